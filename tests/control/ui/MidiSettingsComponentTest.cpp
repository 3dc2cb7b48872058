/*
 * Drives the MIDI settings dialog from code: a test stores values in the user settings, opens the
 * dialog on the fixture's handler and ports, changes controls or calls buttonClicked, and then
 * looks at what was stored, warned or painted. A control's synchronous notification writes to the
 * settings at once, while the handler takes the new values later through the message loop, so
 * checks of the handler wait with dispatchMessagesUntil. Settings have to be stored before open(),
 * because the dialog takes its opening values and its device lists there.
 */
#include "control/ui/MidiSettingsComponent.h"
#include "support/MidiHandlerFixture.h"
#include "support/TypedText.h"
#include "ui/KorvanLookAndFeel.h"

namespace
{
class MidiSettingsDialogTest : public MidiHandlerFixture
{
protected:
    // Puts two recorders in place of the dialog's callbacks: a warning is kept as "title: message"
    // and a close request is counted, so no message box and no window are needed. The callbacks
    // capture this and the dialog is given the fixture's handler, ports and settings, so it must
    // not outlive the test.
    std::unique_ptr<MidiSettingsComponent> open()
    {
        auto dialog = std::make_unique<MidiSettingsComponent> (*handler, ports, *userSettings);
        dialog->showWarning = [this] (const juce::String& title, const juce::String& message)
        { warnings.add (title + ": " + message); };
        dialog->closeDialog = [this] { ++closeRequests; };
        return dialog;
    }

    // Reads the raw text, whatever type was written, so numbers are compared as strings, such as
    // "9" for channel 9.
    juce::String stored (const char* key) const { return userSettings->getValue (key); }

    int closeRequests = 0;
};
} // namespace

TEST_F (MidiSettingsDialogTest, OpensWithTheStoredValues)
{
    userSettings->setValue (MidiSettings::channelKey, 7);
    userSettings->setValue ("dimMessageId", 99);
    userSettings->setValue ("dimMessageType", juce::var (MidiFunctionType::toggle));
    userSettings->setValue ("Group3Enabled", false);
    // Stored in capitals although the port's identifier is "fader2-in": the match must ignore case
    // and still select "Fader Box 2".
    userSettings->setValue (MidiSettings::inputDeviceKey, "FADER2-IN");
    auto dialog = open();

    EXPECT_GE (expectTypedNumbersFollowTheRule (*dialog, "MIDI settings"), 3); // channel, step, controllers
    EXPECT_EQ (dialog->getWidth(), 820);
    EXPECT_EQ (dialog->getHeight(), 700);
    EXPECT_TRUE (dialog->getEnableToggle().getToggleState());
    EXPECT_EQ (dialog->getInputList().getText(), "Fader Box 2");
    EXPECT_EQ (dialog->getOutputList().getText(), "Fader Box");
    EXPECT_EQ (dialog->getOutputList().getItemText (0), "No output");
    EXPECT_EQ (dialog->getChannelBox().getValue(), 7.0);
    EXPECT_EQ (dialog->getControllerBox (MidiFunction::dim).getValue(), 99.0);
    EXPECT_EQ (dialog->getTypeList (MidiFunction::dim)->getText(), "Toggle");
    EXPECT_EQ (dialog->getTypeList (MidiFunction::mute)->getText(), "Momentary");
    EXPECT_FALSE (dialog->getFunctionToggle (MidiFunction::group3).getToggleState());
    // These two functions have no message type and therefore no list, so a caller must expect a
    // null pointer from getTypeList.
    EXPECT_EQ (dialog->getTypeList (MidiFunction::volume), nullptr);
    EXPECT_EQ (dialog->getTypeList (MidiFunction::groupChange), nullptr);
    EXPECT_EQ (dialog->getFunctionToggle (MidiFunction::groupChange).getButtonText(), "Groupx");
    EXPECT_EQ (dialog->getFunctionToggle (MidiFunction::groupChange).getBounds(),
               juce::Rectangle<int> (426, 608, 152, 24));
    // The two buttons sit at the edges of the dialog: 670 + 150 = 820, its width, and 0 on the
    // left.
    EXPECT_EQ (dialog->getConfirmButton().getBounds(), juce::Rectangle<int> (670, 659, 150, 32));
    EXPECT_EQ (dialog->getCancelButton().getBounds(), juce::Rectangle<int> (0, 659, 150, 32));
}

TEST_F (MidiSettingsDialogTest, NoStoredOutputSelectsNothing)
{
    // An empty identifier is what picking "No output" stores, but opening with it leaves the list
    // without a selection (id 0) instead of selecting that entry, which has id 1.
    userSettings->setValue (MidiSettings::outputDeviceKey, "");
    auto dialog = open();
    EXPECT_EQ (dialog->getOutputList().getSelectedId(), 0);
    EXPECT_EQ (dialog->getOutputList().getText(), "");
}

TEST_F (MidiSettingsDialogTest, ChangesAreLiveAndReachTheHandler)
{
    auto dialog = open();

    // sendNotificationSync runs the dialog's listeners before the call returns, so the stored
    // values can be checked below without running the message loop.
    dialog->getChannelBox().setValue (9, juce::sendNotificationSync);
    dialog->getControllerBox (MidiFunction::mute).setValue (77, juce::sendNotificationSync);
    // Index 0 is "Toggle", and the index itself is what is stored: "0" in the settings, isToggle
    // in the handler.
    dialog->getTypeList (MidiFunction::mute)->setSelectedItemIndex (0, juce::sendNotificationSync);
    dialog->getStepBox().setValue (2.5, juce::sendNotificationSync);

    EXPECT_EQ (stored (MidiSettings::channelKey), "9");
    EXPECT_EQ (MidiSettings::readInt (*userSettings, "muteMessageId", 0), 77);
    EXPECT_EQ (stored ("muteMessageType"), "0");
    EXPECT_EQ (stored (MidiSettings::volumeStepKey).getDoubleValue(), 2.5);

    // The handler follows later, through messages. Once channel 9 has arrived the mute values
    // written before it can be read too; if it never does, ASSERT ends the test here.
    ASSERT_TRUE (dispatchMessagesUntil ([this] { return handler->getSettings().channel == 9; }));
    EXPECT_EQ (handler->getSettings()[MidiFunction::mute].controller, 77);
    EXPECT_TRUE (handler->getSettings().isToggle (MidiFunction::mute));
}

TEST_F (MidiSettingsDialogTest, CancelRestoresEveryOpeningValue)
{
    // A change to one control writes the others as well. The list has no entry for 5, so nothing
    // is selected and -1 is stored as soon as another control changes; Cancel has to bring back
    // the 5, not what the list shows.
    userSettings->setValue ("bmBypassMessageType", 5); // a type the list cannot show
    // This has to be a copy: getAllProperties returns a reference, which would follow the changes
    // below and make the comparison at the end meaningless.
    const auto before = userSettings->getAllProperties();
    auto dialog = open();

    dialog->getEnableToggle().setToggleState (false, juce::sendNotificationSync);
    // Ids count from 1. In the input list 2 is the second device; in the output list 1 is "No
    // output", which stores an empty identifier.
    dialog->getInputList().setSelectedId (2, juce::sendNotificationSync);
    dialog->getOutputList().setSelectedId (1, juce::sendNotificationSync);
    dialog->getControllerBox (MidiFunction::group10).setValue (5, juce::sendNotificationSync);
    dialog->getFunctionToggle (MidiFunction::dim).setToggleState (false, juce::sendNotificationSync);
    EXPECT_EQ (stored (MidiSettings::outputDeviceKey), "");
    EXPECT_EQ (stored ("bmBypassMessageType"), "-1");

    dialog->buttonClicked (&dialog->getCancelButton());
    EXPECT_EQ (closeRequests, 1);
    // Destroyed before the comparison, so whatever its destruction writes is covered by the checks
    // too.
    dialog.reset();

    for (const auto& key : before.getAllKeys())
        EXPECT_EQ (stored (key.toRawUTF8()), before[key]) << key;
    EXPECT_EQ (stored (MidiSettings::inputDeviceKey), "fader-in");
    EXPECT_EQ (stored (MidiSettings::outputDeviceKey), "fader-out");
    EXPECT_TRUE (userSettings->getBoolValue (MidiSettings::enabledKey));

    // Restored settings must also reach the handler: enabled, its output open again, group10 back
    // on controller 40 and the first input open.
    ASSERT_TRUE (dispatchMessagesUntil ([this] { return handler->getSettings().enabled && handler->hasOutput(); }));
    EXPECT_EQ (handler->getSettings()[MidiFunction::group10].controller, 40);
    EXPECT_EQ (ports.getOpenInput(), "fader-in");
}

TEST_F (MidiSettingsDialogTest, ConfirmKeepsTheChanges)
{
    auto dialog = open();
    dialog->getControllerBox (MidiFunction::dim).setValue (90, juce::sendNotificationSync);
    dialog->buttonClicked (&dialog->getConfirmButton());

    EXPECT_TRUE (dialog->isConfirmed());
    EXPECT_EQ (closeRequests, 1);
    // Destroying a confirmed dialog must not roll back: 90 is still stored afterwards.
    dialog.reset();
    EXPECT_EQ (MidiSettings::readInt (*userSettings, "dimMessageId", 0), 90);
}

TEST_F (MidiSettingsDialogTest, DuplicateControllerNumbersAreRefusedButZeroMayRepeat)
{
    auto dialog = open();
    // Mute and dim share 0, which is allowed; group1 and groupChange share 5, and that pair is
    // what the confirmation refuses.
    dialog->getControllerBox (MidiFunction::mute).setValue (0, juce::sendNotificationSync);
    dialog->getControllerBox (MidiFunction::dim).setValue (0, juce::sendNotificationSync);
    dialog->getControllerBox (MidiFunction::group1).setValue (5, juce::sendNotificationSync);
    dialog->getControllerBox (MidiFunction::groupChange).setValue (5, juce::sendNotificationSync);

    dialog->buttonClicked (&dialog->getConfirmButton());
    EXPECT_EQ (warnings, juce::StringArray ("MIDI Setting Error: Duplicate MIDI CC number found. Use unique MIDI CC "
                                            "numbers for each ORV function."));
    EXPECT_FALSE (dialog->isConfirmed());
    EXPECT_EQ (closeRequests, 0);
    EXPECT_EQ (MidiSettings::readInt (*userSettings, "groupChangeMessageId", 0), 5) << "applied values stay applied";

    // Moving one of the pair to 6 settles the clash, so the second confirmation passes and the
    // warning count stays at one.
    dialog->getControllerBox (MidiFunction::groupChange).setValue (6, juce::sendNotificationSync);
    dialog->buttonClicked (&dialog->getConfirmButton());
    EXPECT_TRUE (dialog->isConfirmed());
    EXPECT_EQ (warnings.size(), 1);
}

TEST_F (MidiSettingsDialogTest, DevicesAreStoredByTheIdentifierOfTheEntryPicked)
{
    // "Fader Box" is contained in "Fader Box 2": the entry picked is stored, not the last name match.
    auto dialog = open();
    // Changing the channel stores the devices again as well, so this unrelated change shows
    // whether the selected entries lead back to their own identifiers.
    dialog->getChannelBox().setValue (2, juce::sendNotificationSync);
    EXPECT_EQ (stored (MidiSettings::inputDeviceKey), "fader-in");
    EXPECT_EQ (stored (MidiSettings::outputDeviceKey), "fader-out");

    // Output ids are one higher than input ids for the same device, because "No output" takes id
    // 1: here 2 is "Fader Box" and 3 is "Fader Box 2".
    dialog->getOutputList().setSelectedId (3, juce::sendNotificationSync);
    EXPECT_EQ (stored (MidiSettings::outputDeviceKey), "fader2-out");
}

TEST_F (MidiSettingsDialogTest, NothingPickedKeepsTheStoredDevice)
{
    userSettings->setValue (MidiSettings::inputDeviceKey, "unplugged-in");
    auto dialog = open();
    EXPECT_EQ (dialog->getInputList().getSelectedId(), 0);

    // This makes the dialog store its values while the input list has no selection. The identifier
    // must stay as it is, or a device that is unplugged for a while would be lost from the
    // settings.
    dialog->getChannelBox().setValue (3, juce::sendNotificationSync);
    EXPECT_EQ (stored (MidiSettings::inputDeviceKey), "unplugged-in");
}

TEST_F (MidiSettingsDialogTest, DevicesAreTakenFromTheListsOfOpening)
{
    auto dialog = open();
    // The new port pushes the others down in the live list. Id 2 still has to mean index 1 of the
    // list taken at opening, "fader2-in"; looked up in the live list it would give "fader-in".
    ports.inputs.insert (0, MidiDeviceEntry{"Late Keys", "late-in"});

    dialog->getInputList().setSelectedId (2, juce::sendNotificationSync);
    EXPECT_EQ (stored (MidiSettings::inputDeviceKey), "fader2-in");
}

TEST_F (MidiSettingsDialogTest, LogViewShowsTheNewestFirst)
{
    auto dialog = open();
    EXPECT_TRUE (dialog->getLogView().getText().isEmpty());

    // Twelve messages with the values 0 to 11 go into a log of ten lines, so 0 and 1 drop out: the
    // first line shows 11 and the tenth shows 2.
    for (int i = 0; i < 12; ++i)
        receive (cc (100, i));

    ASSERT_TRUE (dispatchMessagesUntil ([&] { return dialog->getLogView().getText().contains ("Value: 11"); }));
    // The text ends with a line break, which fromLines would turn into an eleventh, empty line;
    // trimEnd takes it off.
    const auto lines = juce::StringArray::fromLines (dialog->getLogView().getText().trimEnd());
    ASSERT_EQ (lines.size(), 10);
    EXPECT_TRUE (lines[0].endsWith ("Value: 11"));
    EXPECT_TRUE (lines[9].endsWith ("Value: 2"));
    EXPECT_TRUE (dialog->getLogView().getText().endsWith ("\n"));
}

TEST_F (MidiSettingsDialogTest, PaintsEveryControl)
{
    auto dialog = open();
    receive (cc (20, 64));
    dispatchMessagesUntil ([&] { return dialog->getLogView().getText().isNotEmpty(); });

    const auto image = dialog->createComponentSnapshot (dialog->getLocalBounds());
    ASSERT_EQ (image.getWidth(), MidiSettingsComponent::dialogWidth);

    // ORV_SCREENSHOT_DIR keeps the picture for a look by eye.
    const auto folder = juce::SystemStats::getEnvironmentVariable ("ORV_SCREENSHOT_DIR", {});
    if (folder.isNotEmpty())
    {
        const auto file = juce::File (folder).getChildFile ("midi-settings.png");
        // FileOutputStream writes on at the end of an existing file, so an older picture has to go
        // first.
        file.deleteFile();
        juce::FileOutputStream out (file);
        juce::PNGImageFormat().writeImageToStream (image, out);
    }

    // The background and the controls differ: something besides the fill was drawn.
    const auto background = image.getPixelAt (810, 5);
    // Each seventh pixel in both directions is enough: 118 columns by 100 rows make 11800 samples,
    // of which more than 500 must differ.
    int differing = 0;
    for (int y = 0; y < image.getHeight(); y += 7)
        for (int x = 0; x < image.getWidth(); x += 7)
            if (image.getPixelAt (x, y) != background)
                ++differing;
    EXPECT_GT (differing, 500);
}

TEST_F (MidiSettingsDialogTest, HeadingsAndTogglesReadInBothThemes)
{
    for (const bool dark : {true, false})
    {
        KorvanLookAndFeel theme (dark ? juce::LookAndFeel_V4::getDarkColourScheme()
                                      : juce::LookAndFeel_V4::getLightColourScheme());
        auto dialog = open();
        dialog->setLookAndFeel (&theme);
        const auto window = dialog->findColour (juce::ResizableWindow::backgroundColourId);
        int texts = 0;

        for (auto* child : dialog->getChildren())
        {
            juce::Colour text;

            if (auto* label = dynamic_cast<juce::Label*> (child))
                text = label->findColour (juce::Label::textColourId);
            else if (auto* toggle = dynamic_cast<juce::ToggleButton*> (child))
                text = toggle->findColour (juce::ToggleButton::textColourId);
            else
                continue;

            ++texts;
            // A text colour may be translucent, so it is laid over the window colour first and the
            // contrast is taken from the colour the eye gets.
            EXPECT_GE (KorvanLookAndFeel::contrastRatio (window.overlaidWith (text), window),
                       KorvanLookAndFeel::minimumTextContrast)
                << (dark ? "dark" : "light") << " " << child->getName() << " " << text.toDisplayString (true);
        }

        // Guards against a loop that matched no children and so checked nothing.
        EXPECT_GT (texts, 10);
        dialog->setLookAndFeel (nullptr);
    }
}
