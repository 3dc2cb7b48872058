/*
 * Lays out the login page and takes a login from the button click to its outcome. A click leads to
 * login, which trims and checks the fields, then starts a background request on copies of them.
 * The worker leaves its answer in a shared PendingLogin; back on the page, completeLogin puts it
 * into effect and showResult reports the result word. Success leaves for the main view, which
 * deletes the page, while a failure keeps it open for another try.
 */
#include "cloud/ui/CloudLogin.h"

#include "cloud/LoginRequest.h"
#include "cloud/ui/FirstPaintFocus.h"
#include "platform/BrowserLauncher.h"
#include "platform/PromptService.h"
#include "ui/NamedControls.h"

namespace
{
constexpr int editorWidth = 352, editorHeight = 28, buttonWidth = 150, buttonHeight = 32, toggleSize = 24;
constexpr juce::juce_wchar bullet = 0x2022;

juce::String t (const char* text)
{
    return juce::translate (text);
}
} // namespace

CloudLogin::CloudLogin (CloudPageServices s) : services (std::move (s))
{
    information.setText (t ("Please log in by using your Korvan Community account. If you have forgotten your "
                            "password, or you want to create a new account please click on address below."),
                         juce::dontSendNotification);
    information.setFont (juce::Font (15.0f));
    information.setJustificationType (juce::Justification::centred);
    link.setText (services.communityAddress, juce::dontSendNotification);
    link.setJustificationType (juce::Justification::centred);
    link.setColour (juce::Label::backgroundColourId, juce::Colours::transparentBlack);
    keepLabel.setText (t ("Keep me logged-in to the Korvan Cloud"), juce::dontSendNotification);
    emailHint.setText (t ("Email Address"), juce::dontSendNotification);
    passwordHint.setText (t ("Password"), juce::dontSendNotification);

    // The theme's text colour: black on the light theme, readable on the dark one.
    for (auto* label : {&information, &link, &keepLabel, &emailHint, &passwordHint})
        addAndMakeVisible (*label);

    password.setPasswordCharacter (bullet);
    NamedControls::setName (email, "Email Address");
    NamedControls::setName (password, "Password");

    for (auto* editor : {&email, &password})
    {
        editor->setMultiLine (false);
        editor->setReturnKeyStartsNewLine (false);
        editor->onTextChange = [this] { updateHints(); };
        addAndMakeVisible (*editor);
    }

    // The hints lie over the editors: they are added after them and pass clicks to the page.
    emailHint.toFront (false);
    passwordHint.toFront (false);

    // Mouse events on these three labels reach the page's own handlers, which tell them apart by
    // eventComponent; false leaves out events of the labels' child components.
    for (auto* label : {&link, &emailHint, &passwordHint})
        label->addMouseListener (this, false);

    keep.setToggleState (true, juce::dontSendNotification);
    addAndMakeVisible (keep);
    loginButton.setButtonText (t ("Login"));
    cancelButton.setButtonText (t ("Cancel"));

    for (auto* button : {&loginButton, &cancelButton})
    {
        button->addListener (this);
        addAndMakeVisible (*button);
    }

    // Comes last because it calls resized, which places the children set up above.
    setSize (pageWidth, pageHeight);
}

CloudLogin::~CloudLogin()
{
    for (auto* label : {&link, &emailHint, &passwordHint})
        label->removeMouseListener (this);
}

void CloudLogin::paint (juce::Graphics& g)
{
    g.fillAll (getLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId));

    focusOnFirstPaint (*this, email, emailFocused);
}

void CloudLogin::resized()
{
    // On the 600 wide page the centre is 300, so the editors span 124 to 476, and the toggle row
    // and the buttons keep to the same two edges.
    const int centre = getWidth() / 2;
    information.setBounds (centre - 270, 20, 540, 60);
    link.setBounds (centre - 200, 86, 400, 24);
    email.setBounds (centre - editorWidth / 2, 130, editorWidth, editorHeight);
    // Covers the left half, 176 pixels: a click there comes through mouseUp, one on the right half
    // goes straight to the editor.
    emailHint.setBounds (email.getBounds().withWidth (editorWidth / 2));
    password.setBounds (centre - editorWidth / 2, 170, editorWidth, editorHeight);
    passwordHint.setBounds (password.getBounds().withWidth (editorWidth / 2));
    // 320 wide, so it ends at 444, 8 pixels short of the toggle at 452.
    keepLabel.setBounds (centre - editorWidth / 2, 214, editorWidth - toggleSize - 8, toggleSize);
    keep.setBounds (centre + editorWidth / 2 - toggleSize, 214, toggleSize, toggleSize);
    // Counted from the bottom: 400 - 42 - 32 puts the buttons at 326.
    const int buttonY = getHeight() - 42 - buttonHeight;
    cancelButton.setBounds (centre - editorWidth / 2, buttonY, buttonWidth, buttonHeight);
    loginButton.setBounds (centre + editorWidth / 2 - buttonWidth, buttonY, buttonWidth, buttonHeight);
}

void CloudLogin::updateHints()
{
    emailHint.setVisible (email.isEmpty());
    passwordHint.setVisible (password.isEmpty());
}

void CloudLogin::setLinkHighlighted (bool on)
{
    link.setMouseCursor (on ? juce::MouseCursor::PointingHandCursor : juce::MouseCursor::NormalCursor);
    link.setFont (link.getFont().withStyle (on ? juce::Font::underlined : juce::Font::plain));
}

void CloudLogin::mouseEnter (const juce::MouseEvent& event)
{
    if (event.eventComponent == &link)
        setLinkHighlighted (true);
}

void CloudLogin::mouseExit (const juce::MouseEvent& event)
{
    if (event.eventComponent == &link)
        setLinkHighlighted (false);
}

void CloudLogin::mouseUp (const juce::MouseEvent& event)
{
    // A hint covers part of its editor, so a click on it has to hand the focus on. The hint itself
    // stays until text is entered, as updateHints goes by the content alone.
    if (event.eventComponent == &link && services.browser != nullptr)
        services.browser->open (juce::URL (services.communityAddress));
    else if (event.eventComponent == &emailHint)
        email.grabKeyboardFocus();
    else if (event.eventComponent == &passwordHint)
        password.grabKeyboardFocus();
}

bool CloudLogin::checkFields()
{
    // An empty message means both fields are filled. Without a prompt service the box is left out,
    // but the result is still false and stops the login.
    const auto message = Utils::checkLoginFields (email.getText(), password.getText());

    if (message.isNotEmpty() && services.prompts != nullptr)
        services.prompts->inform (PromptService::Icon::warning, t ("Error"), juce::translate (message));

    return message.isEmpty();
}

void CloudLogin::buttonClicked (juce::Button* button)
{
    if (button == &cancelButton)
    {
        if (services.showMainView)
            services.showMainView(); // deletes this page
        return;
    }

    // A second login must not start while one runs, since login would replace the request under
    // way.
    if (button == &loginButton && !isLoggingIn())
        login();
}

void CloudLogin::login()
{
    // Trimming comes before the check, so a field holding only blanks counts as empty and gets its
    // hint back.
    email.setText (email.getText().trim(), true);
    password.setText (password.getText().trim(), true);
    updateHints();

    if (!checkFields() || !services.attemptLogin || !services.completeLogin)
        return;

    // The request runs on a thread of its own and changes nothing; the login takes effect here on
    // the message thread when its answer comes while the page is still shown. Leaving the page
    // cancels the request and drops a late answer: a login the user left stays undone.
    loginButton.setEnabled (false);
    // Shared by both lambdas below: the worker fills it in, the answer reads it afterwards, and it
    // lives as long as either still holds it, even if the page has gone.
    auto pending = std::make_shared<PendingLogin>();
    // The field texts and the toggle are captured by value here on the message thread, because the
    // worker must not touch the page's components.
    request = std::make_unique<BackgroundRequest> (
        "Cloud login",
        [attempt = services.attemptLogin, pending, address = email.getText(), secret = password.getText(),
         stay = keep.getToggleState()] (JobStop cancel)
        {
            *pending = attempt (address, secret, stay, cancel);
            return pending->result;
        },
        [safe = juce::Component::SafePointer<CloudLogin> (this), pending] (const juce::String&)
        {
            // The SafePointer turns null once the page is deleted, and completeLogin is then not
            // called at all.
            if (safe != nullptr)
                safe->showResult (safe->services.completeLogin (*pending));
        });
}

void CloudLogin::showResult (const juce::String& result)
{
    // Enabled again before the result is looked at, so that each kind of failure leaves the user
    // able to retry.
    loginButton.setEnabled (true);
    using Icon = PromptService::Icon;
    auto* prompts = services.prompts;

    if (result == Utils::loginOk)
    {
        if (prompts != nullptr)
            prompts->inform (Icon::info, t ("Logged in"), t ("You are now logged in to the Korvan Cloud."));

        if (services.showMainView)
            services.showMainView(); // deletes this page
        return;
    }

    if (prompts == nullptr)
        return;

    // Two known words get a text of their own; another result is shown to the user as it came.
    if (result == CloudPageServices::loginIdProblem)
        prompts->inform (Icon::warning, t ("Login failed"), t ("There was a problem with login ID!"));
    else if (result == Utils::wrongCredential)
        prompts->inform (Icon::warning, t ("Login failed"),
                         t ("Please check your email address and password and try again."));
    else
        prompts->inform (Icon::warning, t ("Login failed"), result);
}
