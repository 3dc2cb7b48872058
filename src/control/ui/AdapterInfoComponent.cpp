/*
 * Shows the state of the adapter and its microphone as a fixed column of captions and values, and
 * offers the firmware update. The constructor lays everything out once from the rowTexts table,
 * reads the firmware status that decides the button's text and question, and asks for the
 * microphone's serial. From then on the timer calls refresh(), which copies the latest snapshot
 * into the value labels. A click on the button asks first; the answer arrives in a callback that
 * may outlive the panel.
 */
#include "control/ui/AdapterInfoComponent.h"

#include "control/AdapterProblem.h"
#include "platform/PromptService.h"
#include "ui/TextRoom.h"

namespace
{
// The heights have to fit panelHeight. Inside the margins there are 390 pixels: the title takes
// 28, five separators 8 each with their gaps, nine rows 22 each and the firmware row 66, together
// 332. The button needs 24 of the 58 left at the bottom, so a further row of 22 still fits, but
// two do not.
constexpr int margin = 5;
constexpr int rowHeight = 22;
constexpr int titleHeight = 28;
constexpr int separatorHeight = 2;
constexpr int separatorWidth = 240;
constexpr int separatorGap = 6;
constexpr int buttonWidth = 110; // wide enough for "Up-to-date" and its translations on one line
constexpr int buttonHeight = 24;
constexpr float titleFontHeight = 15.0f;
constexpr float textFontHeight = 14.0f;
constexpr int captionShare = 60; // per cent of a row's width

using Row = AdapterInfoComponent::Row;

// One line of the panel. The texts stay in English here and go through TRANS when the rows are
// built, so they follow the language in force at that moment. The layout takes the rows in table
// order, while the labels are found by the Row value.
struct RowText
{
    Row row;
    const char* caption;
    const char* initial;
    const char* tooltip;
    // An index into the separators array, whose entry 0 is already used under the title. Each
    // index may appear once, since a label can only be in one place.
    int separatorAfter; // the separator below the row, or -1
};

// Separator 0 (light) sits under the title.
const RowText rowTexts[] = {
    {Row::status, "Status:", "Normal", "The ORV adapter status.", 1},
    {Row::potentiometer, "Potentiometer:", "Disconnected", "The wired potentiometer status.", -1},
    {Row::level, "Level", "-", "The wired volume potentiometer level.", 2},
    {Row::microphone, "Microphone", "Disconnected", "The ORV microphone status.", -1},
    {Row::serial, "Serial:", "------", "The ORV microphone serial number.", -1},
    {Row::peak, "Peak", "-", "The measured ORV microphone peak level.", -1},
    {Row::rms, "RMS", "-", "The measured ORV microphone RMS level.", 3},
    {Row::remote, "RF Remote", "Disconnected", "", -1},
    {Row::lastCommand, "Last Command", "-", "Last RF remote command received.", 4},
    {Row::firmware, "Firmware Version:", "-", "The current firmware version.", -1},
};

juce::String connectedText (bool connected)
{
    return connected ? TRANS ("Connected") : TRANS ("Disconnected");
}
} // namespace

AdapterInfoComponent::AdapterInfoComponent (LatestSnapshot latestSnapshot, PromptService& promptsToUse,
                                            Actions actionsToUse, juce::Component* mainViewThatOpened)
    : latest (std::move (latestSnapshot)), prompts (promptsToUse), actions (std::move (actionsToUse)),
      mainView (mainViewThatOpened), updateButton (TRANS ("update"))
{
    buildRows();
    setSize (panelWidth, panelHeight);

    // The shared pointer keeps this snapshot alive while it is read, even if the controller
    // publishes a newer one meanwhile.
    const auto snapshot = latest != nullptr ? latest() : nullptr;
    const bool hasAdapter = snapshot != nullptr && snapshot->adapter.present;

    if (hasAdapter)
    {
        title.setText (snapshot->adapter.name, juce::dontSendNotification);
        title.getProperties().set ("keptAsItIs", true); // the adapter's own name
        setValue (Row::firmware, snapshot->adapter.versionText);
        firmwareStatus = snapshot->adapter.firmwareStatus;
    }

    startTimer (refreshMs);

    // An up-to-date firmware keeps the button enabled, because the update can be repeated. Only
    // noFirmwareUpdate disables it, which is also the value that stays when there is no adapter.
    updateButton.setButtonText (firmwareStatus == ControllerSnapshot::firmwareUpToDate ? TRANS ("Up-to-date")
                                                                                       : TRANS ("update"));
    updateButton.setEnabled (firmwareStatus != ControllerSnapshot::noFirmwareUpdate);

    if (hasAdapter && actions.requestMicrophoneSerial != nullptr)
        actions.requestMicrophoneSerial();

    // Fills the rows now; otherwise they would show their initial texts until the first timer
    // tick, 500 ms later.
    refresh();
}

AdapterInfoComponent::~AdapterInfoComponent()
{
    // The timer's refresh() uses the snapshot source and the labels, so it ends before they are
    // destroyed.
    stopTimer();
    updateButton.removeListener (this);
}

void AdapterInfoComponent::buildRows()
{
    title.setText (TRANS ("ORV Adapter"), juce::dontSendNotification);
    title.setFont (juce::Font (titleFontHeight, juce::Font::bold));
    title.setJustificationType (juce::Justification::centred);
    title.setColour (juce::Label::backgroundColourId, juce::Colours::grey.withAlpha (0.3f));
    addAndMakeVisible (title);

    for (size_t i = 0; i < separators.size(); ++i)
    {
        separators[i].setColour (juce::Label::backgroundColourId,
                                 i == 0 ? juce::Colours::lightgrey : juce::Colours::darkgrey);
        addAndMakeVisible (separators[i]);
    }

    // The constructor calls this before setSize, when the local bounds are still empty, so the
    // size is given explicitly. Since resized() does nothing, these positions are final. Each
    // removeFromTop below cuts a strip off area, which makes the order of the calls the order on
    // screen.
    auto area = getLocalBounds().withSize (panelWidth, panelHeight).reduced (margin);
    title.setBounds (area.removeFromTop (titleHeight));
    auto placeSeparator = [&area, this] (int index)
    {
        // Takes 3 + 2 + 3 = 8 pixels of the height and centres the 240 pixel line in the strip.
        area.removeFromTop (separatorGap / 2);
        separators[static_cast<size_t> (index)].setBounds (
            area.removeFromTop (separatorHeight).withSizeKeepingCentre (separatorWidth, separatorHeight));
        area.removeFromTop (separatorGap / 2);
    };
    placeSeparator (0);

    for (const auto& r : rowTexts)
    {
        auto& caption = captions[static_cast<size_t> (r.row)];
        auto& label = value (r.row);
        caption.setText (TRANS (r.caption), juce::dontSendNotification);
        caption.setFont (juce::Font (textFontHeight, juce::Font::bold));
        caption.setJustificationType (juce::Justification::centredLeft);
        label.setText (TRANS (r.initial), juce::dontSendNotification);
        label.setFont (juce::Font (textFontHeight));
        label.setJustificationType (juce::Justification::centredRight);

        // A row with an empty tooltip text gets no tooltip at all.
        if (*r.tooltip != 0)
            label.setTooltip (TRANS (r.tooltip));

        addAndMakeVisible (caption);
        addAndMakeVisible (label);

        auto line = area.removeFromTop (rowHeight);

        if (r.row == Row::firmware) // the version is long: it has two lines of its own, all of the width
        {
            caption.setBounds (line);
            label.setBorderSize (juce::BorderSize<int> (1, 0, 1, 0));
            label.setBounds (area.removeFromTop (2 * rowHeight));
        }
        else
        {
            // The captions are the longer texts in most languages; the values are short words, each
            // given at least the room it needs.
            const int valueWidth =
                juce::jmax (line.getWidth() * (100 - captionShare) / 100, TextRoom::labelWidth (label));
            // The value is cut off first and the caption gets what remains of the line. Of 240
            // pixels that is 96 for the value and 144 for the caption, unless the value's text
            // asks for more. The label's text and font are set above because the width depends on
            // them.
            label.setBounds (line.removeFromRight (valueWidth));
            caption.setBounds (line);
        }

        if (r.separatorAfter >= 0)
            placeSeparator (r.separatorAfter);
    }

    updateButton.setTooltip (TRANS ("Start to update the firmware."));
    updateButton.addListener (this);
    updateButton.setBounds (getLocalBounds()
                                .withSize (panelWidth, panelHeight)
                                .reduced (margin)
                                .removeFromBottom (buttonHeight)
                                .removeFromRight (buttonWidth));
    addAndMakeVisible (updateButton);
}

void AdapterInfoComponent::setValue (Row row, const juce::String& text)
{
    value (row).setText (text, juce::dontSendNotification);
}

// Sets the tooltip in both cases, so that a problem shown earlier disappears once it is over.
void AdapterInfoComponent::showStatusTooltip (const juce::String& openProblem)
{
    // An adapter that is plugged in but cannot be opened says why; otherwise the row's own tooltip.
    const auto problem = AdapterProblem::text (openProblem);
    value (Row::status).setTooltip (problem.isNotEmpty() ? problem : TRANS ("The ORV adapter status."));
}

juce::String AdapterInfoComponent::getValueText (Row row) const
{
    return values[static_cast<size_t> (row)].getText();
}

void AdapterInfoComponent::refresh()
{
    const auto snapshot = latest != nullptr ? latest() : nullptr;

    // Comes before the early return below, so the tooltip is also reset when there is no snapshot
    // or no adapter.
    showStatusTooltip (snapshot != nullptr && !snapshot->adapter.online ? snapshot->adapter.openProblem
                                                                        : juce::String());

    if (snapshot == nullptr || !snapshot->adapter.present)
    {
        // Only the status changes when the adapter is gone; the other rows keep what they last
        // showed.
        setValue (Row::status, TRANS ("Offline"));
        return;
    }

    const auto& adapter = snapshot->adapter;
    const auto& microphone = snapshot->microphone;
    setValue (Row::lastCommand, adapter.lastCommand);
    setValue (Row::level, juce::String (adapter.potentiometerLevelDb, 1));
    // While the firmware is being updated the potentiometer shows as disconnected, whatever the
    // snapshot says of it.
    setValue (Row::potentiometer, connectedText (adapter.potentiometerConnected && !adapter.firmwareBusy));
    setValue (Row::microphone, connectedText (microphone.present));
    // An adapter can be present without being online. It then reads "Offline" here, but its other
    // rows are still filled.
    setValue (Row::status, adapter.online ? TRANS ("Online") : TRANS ("Offline"));
    setValue (Row::rms, juce::String (microphone.levelDb));
    setValue (Row::peak, juce::String (microphone.peakDb));
    setValue (Row::firmware, adapter.versionText);

    // The serial arrives some time after the request, so the dashes stay until a snapshot carries
    // it, and a later empty one does not erase it.
    if (adapter.microphoneSerial.isNotEmpty())
        setValue (Row::serial, adapter.microphoneSerial);
}

// Uses the firmware status read at construction, the same one that chose the button's text, so
// question and button agree. Any other status asks nothing.
void AdapterInfoComponent::buttonClicked (juce::Button*)
{
    juce::String question;

    if (firmwareStatus == ControllerSnapshot::firmwareUpToDate)
        question = TRANS ("Firmware already UP-TO-DATE, it will be redone, are you sure?");
    else if (firmwareStatus == ControllerSnapshot::firmwareUpdateAvailable)
        question = TRANS ("Firmware will be updated, are you sure? ");
    else
        return;

    // The panel may be deleted before the user answers, so the callback holds a SafePointer, which
    // turns null then, instead of a plain this.
    prompts.ask (TRANS ("Firmware update"), question, TRANS ("Yes"), TRANS ("No"),
                 [panel = juce::Component::SafePointer<AdapterInfoComponent> (this)] (bool yes)
                 {
                     // A panel closed meanwhile (with its page) starts nothing.
                     if (!yes || panel == nullptr)
                         return;

                     if (panel->actions.startUpdate != nullptr)
                         panel->actions.startUpdate();

                     // The call-out box closes (and deletes this panel) when its dismiss message arrives.
                     if (auto* box = panel->findParentComponentOfClass<juce::CallOutBox>())
                         box->dismiss();
                 });
}

void AdapterInfoComponent::paint (juce::Graphics& g)
{
    g.fillAll (findColour (juce::ResizableWindow::backgroundColourId));
}
