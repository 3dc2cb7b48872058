#pragma once

#include "cloud/ui/CloudPageServices.h"
#include "platform/BackgroundRequest.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** The login page: the community account's e-mail address and password (each with a hint shown
    while it is empty), the keep-me-logged-in toggle and the community link. The login runs on a
    thread of its own; its answer comes back to the page, which shows the outcome. */
class CloudLogin final : public juce::Component, public juce::Button::Listener
{
public:
    static constexpr int pageWidth = 600, pageHeight = 400;

    explicit CloudLogin (CloudPageServices services);
    ~CloudLogin() override;

    /** Both fields filled; otherwise the "Error" box for the empty one (or both). */
    bool checkFields();

    /** True while a login request runs (tests). */
    bool isLoggingIn() const { return request != nullptr && !request->isDone(); }

    void paint (juce::Graphics& g) override;
    void resized() override;
    void buttonClicked (juce::Button* button) override;
    void mouseUp (const juce::MouseEvent& event) override;
    void mouseEnter (const juce::MouseEvent& event) override;
    void mouseExit (const juce::MouseEvent& event) override;

    juce::TextEditor& getEmailEditor() { return email; }
    juce::TextEditor& getPasswordEditor() { return password; }
    juce::ToggleButton& getKeepToggle() { return keep; }
    juce::Button& getLoginButton() { return loginButton; }
    juce::Label& getEmailHint() { return emailHint; }
    juce::Label& getLink() { return link; }

private:
    void login();
    void showResult (const juce::String& result);
    void updateHints();
    void setLinkHighlighted (bool on);

    CloudPageServices services;
    juce::Label information, link, keepLabel, emailHint, passwordHint;
    juce::TextEditor email, password;
    juce::ToggleButton keep;
    juce::TextButton loginButton, cancelButton;
    bool emailFocused = false;
    std::unique_ptr<BackgroundRequest> request;
};
