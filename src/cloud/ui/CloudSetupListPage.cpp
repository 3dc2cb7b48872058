/*
 * Lists the setups stored in the Cloud as rows with one tick among them, and hands the ticked one
 * to a progress window that opens or replaces it. The base page builds its rows hidden, asks for
 * the list in the background and reveals a row for each entry once the reply comes. The two
 * derived pages differ in the name they make of the ticked row, in the window they launch and in
 * the copy option of the replace page. A confirm without a ticked row ends in a prompt, and no
 * transfer starts.
 */
#include "cloud/ui/CloudSetupListPage.h"

#include "cloud/ui/CloudProgressWindow.h"
#include "platform/PromptService.h"
#include "ui/ControlLog.h"

namespace
{
constexpr int rowHeight = 32, buttonWidth = 150, buttonHeight = 32, toggleSize = 24, margin = 40;

juce::String t (const char* text)
{
    return juce::translate (text);
}
} // namespace

CloudSetupListPage::CloudSetupListPage (CloudPageServices s, const juce::String& titleText,
                                        const juce::String& confirmText)
    : services (std::move (s))
{
    title.setText (titleText, juce::dontSendNotification);
    title.setFont (juce::Font (15.0f, juce::Font::bold));
    title.setJustificationType (juce::Justification::centredLeft);
    addAndMakeVisible (title);

    // The rows are fixed in number and start hidden, so until the reply arrives there is nothing
    // to tick. The shared radio group lets at most one tick be on, which getSelectedRowText relies
    // on.
    for (size_t i = 0; i < names.size(); ++i)
    {
        names[i].setFont (juce::Font (15.0f));
        names[i].addMouseListener (this, false);
        addChildComponent (names[i]);
        ticks[i].setRadioGroupId (1);
        addChildComponent (ticks[i]);
        separators[i].setColour (juce::Label::backgroundColourId, juce::Colours::grey);
        addChildComponent (separators[i]);
    }

    // The top line shows from the start, even when the list turns out empty.
    separators[0].setVisible (true);
    confirmButton.setButtonText (confirmText);
    cancelButton.setButtonText (t ("Cancel"));

    for (auto* button : {&confirmButton, &cancelButton})
    {
        button->addListener (this);
        addAndMakeVisible (*button);
    }

    setSize (pageWidth, pageHeight);

    // The list comes from the service on a thread of its own; the rows appear when it arrives.
    const auto access = services.storageAccess ? services.storageAccess() : CloudStorageAccess{};
    // The request's cancel flag exists only inside the call, so the job puts it into its own copy
    // of the access. The page may be closed before the reply comes: the SafePointer is then null
    // and the reply is dropped. Without an http object the reply is an empty string, which still
    // goes through fillRows.
    listRequest = std::make_unique<BackgroundRequest> (
        "Cloud setup list",
        [access] (const std::atomic<bool>& cancel)
        {
            auto a = access;
            a.cancel = &cancel;
            return a.http != nullptr ? Utils::ListCloudSetups (a) : juce::String();
        },
        [safe = juce::Component::SafePointer<CloudSetupListPage> (this)] (const juce::String& reply)
        {
            if (safe != nullptr)
                safe->fillRows (reply);
        });
}

CloudSetupListPage::~CloudSetupListPage()
{
    for (auto& name : names)
        name.removeMouseListener (this);
}

// Entry i goes to row i. Entries beyond the last row are not shown, though the logged count
// includes them.
void CloudSetupListPage::fillRows (const juce::String& reply)
{
    const auto entries = CloudSetupList::parse (reply);

    for (int i = 0; i < entries.size() && i < static_cast<int> (names.size()); ++i)
    {
        const auto row = static_cast<size_t> (i);
        names[row].setText (entries[i], juce::dontSendNotification);
        names[row].setVisible (true);
        NamedControls::setName (ticks[row], entries[i]);
        ticks[row].setVisible (true);
        separators[row].setVisible (true);
    }

    // Set for an empty list too: it tells that the reply was handled, not that there are rows.
    listed = true;

    // The rows' ticks, named after their setups, then the line that says they are there.
    if (isShowing())
        ControlLog::logPage (*this);

    juce::Logger::writeToLog ("Cloud setups listed: " + juce::String (entries.size()));
}

juce::String CloudSetupListPage::getSelectedRowText() const
{
    for (size_t i = 0; i < ticks.size(); ++i)
        if (ticks[i].isVisible() && ticks[i].getToggleState())
            return names[i].getText();

    return {};
}

juce::StringArray CloudSetupListPage::getShownRows() const
{
    juce::StringArray shown;

    for (auto& name : names)
        if (name.isVisible())
            shown.add (name.getText());

    return shown;
}

void CloudSetupListPage::paint (juce::Graphics& g)
{
    g.fillAll (getLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId));
}

void CloudSetupListPage::resized()
{
    // The content is centred, 40 pixels in from each side of the page width. Rows follow each
    // other every 40 pixels (32 + 8): separators at y = 70, 110, 150 and so on, with the name and
    // tick 6 below each.
    const int centre = getWidth() / 2;
    const int left = centre - pageWidth / 2 + margin, width = pageWidth - 2 * margin;
    title.setBounds (left, 20, width, rowHeight);
    int y = 70;

    for (size_t i = 0; i < names.size(); ++i)
    {
        separators[i].setBounds (left, y, width, 2);
        names[i].setBounds (left, y + 6, width - toggleSize - 10, rowHeight - 8);
        ticks[i].setBounds (left + width - toggleSize, y + 6, toggleSize, toggleSize);
        y += rowHeight + 8;
    }

    layOutExtras ({left, y + 10, width, rowHeight});
    const int buttonY = getHeight() - 42 - buttonHeight;
    cancelButton.setBounds (centre - buttonWidth - 10, buttonY, buttonWidth, buttonHeight);
    confirmButton.setBounds (centre + 10, buttonY, buttonWidth, buttonHeight);
}

// A click on a name ticks its row, as a click on the tick itself does. Passing true rather than
// toggling keeps a row ticked when its name is clicked again.
void CloudSetupListPage::mouseUp (const juce::MouseEvent& event)
{
    for (size_t i = 0; i < names.size(); ++i)
        if (event.eventComponent == &names[i] && ticks[i].isVisible())
            ticks[i].setToggleState (true, juce::sendNotification);
}

void CloudSetupListPage::buttonClicked (juce::Button* button)
{
    if (button == &confirmButton)
        confirm();
    else if (button == &cancelButton && services.showMainView)
        services.showMainView(); // deletes this page
}

// Returns true when the caller must stop. That holds without a prompt service too; only the
// message is then missing.
bool CloudSetupListPage::refuseWithoutRow (const juce::String& selected, const char* message)
{
    if (selected != setupNotSelected)
        return false;

    if (services.prompts != nullptr)
        services.prompts->inform (PromptService::Icon::warning, t ("Action Required"), t (message));

    return true;
}

//==============================================================================
CloudOpen::CloudOpen (CloudPageServices s)
    : CloudSetupListPage (std::move (s), t ("Select one setup from the Cloud and then press Open"), t ("Open"))
{
}

juce::String CloudOpen::getSelectedSetupName() const
{
    const auto row = getSelectedRowText();
    return row.isEmpty() ? juce::String (setupNotSelected) : CloudSetupList::cloudNameOf (row, true);
}

// The window deletes itself after its completion, so nothing here keeps the pointer.
void CloudOpen::confirm()
{
    const auto name = getSelectedSetupName();

    if (!refuseWithoutRow (name, "Please select a setup from the Cloud, then press Open."))
        (new CloudOpenThread (name, services))->launchThread();
}

//==============================================================================
CloudUserSpace::CloudUserSpace (CloudPageServices s)
    : CloudSetupListPage (std::move (s), t ("You can keep max 3 measurements to the Cloud. Select one to replace"),
                          t ("Replace"))
{
    copyLabel.setText (t ("Copy selected setup to local computer before replacing."), juce::dontSendNotification);
    copyLabel.setFont (juce::Font (15.0f, juce::Font::bold));
    addAndMakeVisible (copyLabel);
    addAndMakeVisible (copyToggle);
    // The base constructor's setSize laid the page out before this class was constructed, when the
    // call to layOutExtras could not reach the override below. This second pass places the label
    // and the toggle.
    resized();
}

// Unlike CloudOpen, this gives the row's text unchanged, since the replace window takes the name
// as listed.
juce::String CloudUserSpace::getSelectedSetupName() const
{
    const auto row = getSelectedRowText();
    return row.isEmpty() ? juce::String (setupNotSelected) : row;
}

void CloudUserSpace::layOutExtras (juce::Rectangle<int> area)
{
    // removeFromRight also shrinks the area, so the toggle must come first. The label gets the
    // rest less a gap of 10, which lines both up with the names and ticks above.
    copyToggle.setBounds (area.removeFromRight (toggleSize).withSizeKeepingCentre (toggleSize, toggleSize));
    copyLabel.setBounds (area.withTrimmedRight (10));
}

void CloudUserSpace::confirm()
{
    const auto name = getSelectedSetupName();

    if (!refuseWithoutRow (name, "Please select one setup to replace."))
        (new CloudReplaceSetupThread (name, isCopyToLocal(), services))->launchThread();
}
