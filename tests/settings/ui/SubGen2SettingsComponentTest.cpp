/*
 * Drives the settings dialog of the Q401A, Q402A, Q405A and Q406A subwoofers and compares the
 * model, the group and the logged requests with what the dialog shows. Group input, interfaces,
 * crossover and partner texts are prepared before the dialog opens, since it reads them then; to
 * see another setup a test opens a new one. Changes go from a control to the model and the
 * simulated device, and the dialog then refreshes its controls from the result. The later tests
 * cover a device that is gone, an owner that is busy during a click, and the width needed by
 * translated items.
 */
#include "settings/ui/SubGen2SettingsComponent.h"

#include "controller/ControllerInternals.h"
#include "settings/ui/DialogFixture.h"
#include "support/BusyControllerThread.h"
#include "support/BusyOwnerTurn.h"
#include "support/TypedText.h"
#include "ui/TextRoom.h"

namespace
{
class SubGen2DialogTest : public DialogFixture
{
protected:
    static constexpr uint32_t subId = 0x401A01, monitorId = 0x203A01, otherMonitorId = 0x203A02;
    static constexpr int highPassOn = 0; ///< the stored crossover of the high-pass

    KNetDevice& sub (const char* model = "Q401A") { return placeInGroup (model, subId, 0, 0); }

    // The two sides of a pairing store different texts: a monitor holds this serial text of the
    // subwoofer, while the subwoofer holds the monitor's getUniqueIdText().
    static juce::String serialOf (KNetDevice& device) { return device.getModel()->getSerialText(); }
    static juce::String partnerOf (KNetDevice& device) { return device.getModel()->getPhaseCalibratedWith(); }
};
} // namespace

// Which controls a digital group enables, and that the interface toggles follow the interfaces
// in the group whatever its input.
TEST_F (SubGen2DialogTest, EnablingFollowsTheGroupInputAndItsInterfaces)
{
    startOnline();
    auto& device = sub();
    auto& interface = placeInGroup ("Q901A", 0x901A01, 1, 0);

    struct Case
    {
        int inputMode;
        bool digital;
    };

    // Input mode 1 stands for the digital group here and 4 for the analog one; the expectations
    // for the analog controls are the reverse of the digital ones.
    for (const auto& k : {Case{1, true}, Case{4, false}})
    {
        setInputMode (k.inputMode);
        // The interface's own channels would make the analog group play digital.
        interface.getModel()->setInputSelect (k.digital ? 3 : 4, false, false, false, false);
        auto d = open<SubGen2SettingsComponent> (device);
        SCOPED_TRACE (k.inputMode);
        EXPECT_GE (expectTypedNumbersFollowTheRule (*d, "subwoofer dialog"), 1); // the subwoofer group ID

        for (juce::Component* c : std::initializer_list<juce::Component*>{
                 &d->getDigitalAButton(), &d->getDigitalBButton(), &d->getDigitalLabel(), &d->getLfeChannelLabel()})
            EXPECT_EQ (c->isEnabled(), k.digital);

        EXPECT_EQ (d->getAnalogButton().isEnabled(), !k.digital);
        EXPECT_EQ (d->getAnalogLabel().isEnabled(), !k.digital);
        EXPECT_EQ (d->getLfeBox().isVisible(), k.digital);
        EXPECT_TRUE (d->getQ901AButton().isEnabled()) << "an in-group Q901A exists";
        EXPECT_FALSE (d->getQ901BButton().isEnabled()) << "no Q901B in the group";
    }

    // Leaving the group is enough to lose the toggle; the dialog is opened again because the
    // earlier ones took their state from the group as it was then.
    interface.getModel()->setGroupOn (false);
    auto d = open<SubGen2SettingsComponent> (device);
    EXPECT_FALSE (d->getQ901AButton().isEnabled()) << "an interface outside the group does not count";
}

// "On" stays on (disabled) in a digital group: turning on "A" stores and sends mask 5, also as the
// digital channel of input 1; the LFE goes first at 120 Hz.
TEST_F (SubGen2DialogTest, ChannelTogglesStoreAndSendTheMask)
{
    startOnline();
    auto& device = sub();
    setInputMode (1);
    auto d = open<SubGen2SettingsComponent> (device);
    dispatch();
    // The mask is A = 1, B = 2 and On = 4. With On already set, clicking A gives 4 + 1 = 5; had On
    // been off the result would be 1, so this is checked first.
    ASSERT_TRUE (d->getAnalogButton().getToggleState());
    sim (subId).clearRequestLog();

    click (d->getDigitalAButton());
    EXPECT_EQ (device.getModel()->getInputSelect(), 5);
    EXPECT_EQ (device.getModel()->getAesChannel (1), 5);
    EXPECT_EQ (device.getModel()->getLfeRouting().crossoverHz, 120);
    const auto names = sent (subId);
    EXPECT_FALSE (names.contains ("unknown")) << names.joinIntoString (", ");
    EXPECT_GE (sim (subId).countRequests ("setInputRouting"), 2) << names.joinIntoString (", ");

    // The LFE on channel B with +10 dB.
    d->getLfeBox().setSelectedItemIndex (2, juce::sendNotificationSync);
    // Item 2 is channel B, stored as 2; the toggle then keeps that channel and adds the flag.
    click (d->getPlus10Button());
    EXPECT_EQ (lfeOf (device), 2);
    EXPECT_TRUE (device.getModel()->getLfeRouting().plus10Db);
}

// The interface toggles exclude each other; each change sends the mode and the dialog shows what
// the model then holds (channels A and B, LFE on B, all three locked).
TEST_F (SubGen2DialogTest, UsedWithTogglesExcludeEachOtherAndRefresh)
{
    startOnline();
    auto& device = sub();
    placeInGroup ("Q901A", 0x901A01, 1, 0);
    placeInGroup ("Q901B", 0x901B01, 1, 1);
    setInputMode (1);
    auto d = open<SubGen2SettingsComponent> (device);
    sim (subId).clearRequestLog();

    click (d->getQ901AButton());
    int mode = -1;
    device.getModel()->getMultiChannelAes (mode);
    EXPECT_EQ (mode, 1);
    EXPECT_TRUE (d->getDigitalAButton().getToggleState());
    EXPECT_TRUE (d->getDigitalBButton().getToggleState());
    EXPECT_FALSE (d->getAnalogButton().getToggleState());
    EXPECT_EQ (d->getLfeBox().getText(), "LFE in B");
    EXPECT_FALSE (d->getDigitalAButton().isEnabled());
    EXPECT_FALSE (d->getDigitalBButton().isEnabled());
    EXPECT_FALSE (d->getLfeBox().isEnabled());

    // Q901B is clicked while Q901A is still on, so the mode goes from 1 straight to 2.
    click (d->getQ901BButton());
    EXPECT_FALSE (d->getQ901AButton().getToggleState());
    device.getModel()->getMultiChannelAes (mode);
    EXPECT_EQ (mode, 2);

    click (d->getQ901BButton());
    device.getModel()->getMultiChannelAes (mode);
    EXPECT_EQ (mode, 0);
    EXPECT_TRUE (d->getLfeBox().isEnabled());
    // The request uses other numbers than the model: modes 1, 2 and 0 are sent as 18, 24 and 0.
    // The exact array also shows that changing from Q901A to Q901B sends no 0 in between.
    EXPECT_EQ (sentField (subId, "setMultiChannelAes", "value"), juce::StringArray ({"18", "24", "0"}))
        << sent (subId).joinIntoString (", ");
}

TEST_F (SubGen2DialogTest, HighPassOnlyOnTheLargeModelsAndStoredZeroLocksTheCrossover)
{
    startOnline();

    struct Case
    {
        const char* model;
        bool shown;
    };

    for (const auto& k : {Case{"Q401A", false}, Case{"Q406A", false}, Case{"Q402A", true}, Case{"Q405A", true}})
    {
        // The id is moved by 0 to 255, taken from the model name, so that the rows do not all
        // place their device under subId.
        auto& device =
            placeInGroup (k.model, subId + static_cast<uint32_t> (juce::String (k.model).hashCode() & 0xFF), 0, 0);
        device.getModel()->setCrossover (0, false);

        for (const bool global : {true, false})
        {
            setCrossoverMode (85, global);
            // Stored again after the mode change, so that the dialog finds 0 whatever the new mode
            // did to the device's own crossover.
            device.getModel()->setCrossover (0, false);
            auto d = open<SubGen2SettingsComponent> (device);
            SCOPED_TRACE (juce::String (k.model) + (global ? " global" : " individual"));
            EXPECT_EQ (d->getHighPassButton().isVisible(), k.shown);
            // A stored 0 turns the toggle on even in the models that hide it, so the crossover box
            // is locked there too, with individual crossovers as well as with a global one.
            EXPECT_TRUE (d->getHighPassButton().getToggleState());
            EXPECT_EQ (d->getCrossoverBox().getText(), "85Hz");
            EXPECT_FALSE (d->getCrossoverBox().isEnabled());
            // The note shows with individual crossovers too: opening with a stored 0 leaves it
            // visible, while clicking the high-pass on in an open dialog hides it.
            EXPECT_TRUE (d->getGlobalNote().isVisible());
        }
    }
}

// On: crossover 0. Off: 85 with individual crossovers, the group's with a global one.
TEST_F (SubGen2DialogTest, HighPassToggleSendsItsCrossover)
{
    startOnline();
    auto& device = sub ("Q402A");

    struct Case
    {
        int groupHz;
        bool global;
        int offValue;
        const char* offText;
    };

    // The first row shows that the group's 70 Hz is ignored while crossovers are individual: off
    // gives 85. With a global one the group's value is taken, including 1 for Full Band.
    for (const auto& k : {Case{70, false, 85, "85Hz"}, Case{1, true, 1, "Full Band"}, Case{60, true, 60, "60Hz"}})
    {
        setCrossoverMode (k.groupHz, k.global);
        // 90 is not 0, so the dialog opens with the high-pass off and the first click turns it on.
        device.getModel()->setCrossover (90, false);
        auto d = open<SubGen2SettingsComponent> (device);
        SCOPED_TRACE (k.groupHz);
        sim (subId).clearRequestLog();

        click (d->getHighPassButton());
        EXPECT_EQ (crossoverOf (device), 0);
        EXPECT_FALSE (d->getCrossoverBox().isEnabled());
        EXPECT_FALSE (d->getGlobalNote().isVisible());
        // 0 is no frequency to show, so the locked box displays 85Hz while the model holds 0.
        EXPECT_EQ (d->getCrossoverBox().getText(), "85Hz");

        click (d->getHighPassButton());
        EXPECT_EQ (crossoverOf (device), k.offValue);
        EXPECT_EQ (d->getCrossoverBox().getText(), k.offText);
        EXPECT_EQ (d->getCrossoverBox().isEnabled(), !k.global);
        EXPECT_EQ (d->getGlobalNote().isVisible(), k.global);
        EXPECT_FALSE (sent (subId).contains ("unknown")) << sent (subId).joinIntoString (", ");
        EXPECT_FALSE (sim (subId).getRequestLog().empty());
    }
}

// A choice releases every in-group device naming the subwoofer and pairs the chosen one both
// ways; a name with colons still pairs.
TEST_F (SubGen2DialogTest, PhaseAlignChoicePairsBothWays)
{
    startOnline();
    auto& device = sub();
    auto& first = placeInGroup ("Q203A", monitorId, 1, 0);
    auto& second = placeInGroup ("Q203A", otherMonitorId, 1, 1);
    // If the item text joins name and id with a colon, a split at the first colon would yield a
    // wrong id for this name.
    second.setName ("Left : front: main");
    auto d = open<SubGen2SettingsComponent> (device);
    dispatch();
    ASSERT_EQ (d->getPhaseAlignBox().getNumItems(), 2);

    d->getPhaseAlignBox().setSelectedItemIndex (0, juce::sendNotificationSync);
    EXPECT_EQ (partnerOf (first), serialOf (device));
    EXPECT_EQ (partnerOf (device), first.getUniqueIdText());

    // Choosing the second monitor must also clear the first one's text, or two monitors would name
    // the same subwoofer.
    d->getPhaseAlignBox().setSelectedItemIndex (1, juce::sendNotificationSync);
    EXPECT_EQ (partnerOf (first), "0") << "released";
    EXPECT_EQ (partnerOf (second), serialOf (device));
    EXPECT_EQ (partnerOf (device), second.getUniqueIdText());
}

// Opening with a monitor naming the subwoofer selects it and applies the pairing again.
TEST_F (SubGen2DialogTest, OpeningSelectsTheMonitorNamingIt)
{
    startOnline();
    auto& device = sub();
    auto& first = placeInGroup ("Q203A", monitorId, 1, 0);
    auto& second = placeInGroup ("Q203A", otherMonitorId, 1, 1);
    // Upper case and leading blanks do not keep a serial from matching: the first monitor is
    // released and the second, listed later, is selected.
    first.getModel()->setPhaseCalibratedWith (serialOf (device).toUpperCase());
    second.getModel()->setPhaseCalibratedWith ("  " + serialOf (device));
    // A stale partner that no listed monitor has; the monitor naming the subwoofer takes
    // precedence and replaces it.
    device.getModel()->setPhaseCalibratedWith ("12345");

    auto d = open<SubGen2SettingsComponent> (device);
    dispatch();
    EXPECT_EQ (d->getPhaseAlignBox().getSelectedItemIndex(), 1) << "the later match wins";
    EXPECT_EQ (partnerOf (first), "0");
    EXPECT_EQ (partnerOf (second), serialOf (device));
    EXPECT_EQ (partnerOf (device), second.getUniqueIdText());
}

// Without a monitor naming it, opening shows the monitor the subwoofer names (or none) and no
// pairing changes: no monitor is paired merely because it is listed first.
TEST_F (SubGen2DialogTest, OpeningNeverChangesAPairing)
{
    startOnline();
    auto& device = sub();
    auto& first = placeInGroup ("Q201A", monitorId, 1, 0);
    auto& second = placeInGroup ("Q203A", otherMonitorId, 1, 1);

    struct Case
    {
        juce::String subPartner;
        int shown;
    };

    // The first two rows name the second monitor, once with a leading blank, and select index 1.
    // "0", an empty text and an unlisted id select nothing.
    for (const auto& k : {Case{second.getUniqueIdText(), 1}, Case{" " + second.getUniqueIdText(), 1}, Case{"0", -1},
                          Case{{}, -1}, Case{"999999", -1}})
    {
        device.getModel()->setPhaseCalibratedWith (k.subPartner);
        // Keeps the second monitor from naming the subwoofer, which would make the opening choose
        // and pair it.
        second.getModel()->setPhaseCalibratedWith ("0");
        auto d = open<SubGen2SettingsComponent> (device);
        dispatch();
        SCOPED_TRACE (k.subPartner);
        EXPECT_EQ (d->getPhaseAlignBox().getSelectedItemIndex(), k.shown);
        EXPECT_EQ (d->getPhaseAlignBox().getTextWhenNothingSelected(), "No partner");
        EXPECT_EQ (partnerOf (device), k.subPartner);
        EXPECT_EQ (partnerOf (second), "0");
        EXPECT_EQ (partnerOf (first), "");
    }
}

TEST_F (SubGen2DialogTest, GroupWithoutMonitorsListsNothing)
{
    startOnline();
    auto& device = sub();
    auto& outside = placeInGroup ("Q203A", monitorId, 1, 0);
    outside.getModel()->setGroupOn (false);
    // This would select and pair the monitor if it were in the group.
    outside.getModel()->setPhaseCalibratedWith (serialOf (device));
    device.getModel()->setPhaseCalibratedWith ("77");
    auto d = open<SubGen2SettingsComponent> (device);
    dispatch();
    EXPECT_EQ (d->getPhaseAlignBox().getNumItems(), 0);
    EXPECT_EQ (d->getPhaseAlignBox().getSelectedItemIndex(), -1);
    EXPECT_EQ (d->getPhaseAlignBox().getTextWhenNothingSelected(), "No partner") << "not an empty box";
    EXPECT_EQ (d->getPhaseAlignBox().getTextWhenNoChoicesAvailable(), "No partner");
    EXPECT_EQ (partnerOf (outside), serialOf (device)) << "a monitor outside the group is left alone";
    EXPECT_EQ (partnerOf (device), "77");
}

// Stored values outside the lists show the default and stay until the user changes them.
TEST_F (SubGen2DialogTest, OutOfRangeValuesAreShownAndKept)
{
    startOnline();
    auto& device = sub();
    setInputMode (1);
    setCrossoverMode (85, false);

    struct Case
    {
        int crossover;
        int selectedId;
        const char* text;
    };

    // Id 0 means that no list item is selected; the box then shows the stored value as text. 1 is
    // Full Band, not 1 Hz.
    for (const auto& k : {Case{83, 0, "83Hz"}, Case{120, 0, "120Hz"}, Case{1, 1, "Full Band"}, Case{85, 9, "85Hz"}})
    {
        device.getModel()->setCrossover (k.crossover, false);
        auto d = open<SubGen2SettingsComponent> (device);
        EXPECT_EQ (d->getCrossoverBox().getSelectedId(), k.selectedId) << k.crossover;
        EXPECT_EQ (d->getCrossoverBox().getText(), k.text);
        EXPECT_EQ (crossoverOf (device), k.crossover);
    }

    for (const int stored : {-1, 150})
    {
        device.getModel()->setSubwooferGroupId (stored);
        auto d = open<SubGen2SettingsComponent> (device);
        dispatch();
        EXPECT_EQ (d->getSubwooferGroupSlider().getValue(), 0.0);
        EXPECT_EQ (device.getModel()->getSubwooferGroupId(), stored);
        // The slider shows 0, so 4 is a change by the user and replaces the out-of-range value.
        d->getSubwooferGroupSlider().setValue (4.0, juce::sendNotificationSync);
        EXPECT_EQ (device.getModel()->getSubwooferGroupId(), 4);
    }

    for (const int lfe : {3, 9, 17})
    {
        device.getModel()->setLfeRouting (lfe, 120, false, false, 0, false);
        auto d = open<SubGen2SettingsComponent> (device);
        EXPECT_EQ (d->getLfeBox().getSelectedItemIndex(), -1) << lfe;
        // The +10 dB toggle is clicked while the box has no selection, so the channel has to come
        // from the model and not from the box.
        click (d->getPlus10Button());
        EXPECT_EQ (lfeOf (device), lfe) << "kept until an LFE item is chosen";
    }
}

// The first subwoofer joining a group without bass management brings a global 85 Hz crossover;
// the last one leaving does not change the group's crossover.
TEST_F (SubGen2DialogTest, GroupStatusOfTheFirstSubwooferSetsTheGroupCrossover)
{
    startOnline();
    auto& device = sub();
    device.getModel()->setGroupOn (false);
    placeInGroup ("Q201A", monitorId, 1, 0);
    setCrossoverMode (1, false);

    auto d = open<SubGen2SettingsComponent> (device);
    d->getGroupStatusBox().setSelectedId (SubwooferSettingsBase::groupOnId, juce::sendNotificationSync);
    EXPECT_TRUE (device.getModel()->isGroupOn());
    EXPECT_EQ (groupCrossover(), std::make_pair (85, true));

    setCrossoverMode (70, false);
    d->getGroupStatusBox().setSelectedId (SubwooferSettingsBase::groupOffId, juce::sendNotificationSync);
    EXPECT_FALSE (device.getModel()->isGroupOn());
    EXPECT_EQ (groupCrossover().second, false) << "the last subwoofer leaving keeps the mode";
}

TEST_F (SubGen2DialogTest, OpeningChangesNothingAndAGoneDeviceIsLeftAlone)
{
    startOnline();
    auto& device = sub();
    device.setName ("Sub");
    device.getModel()->setSubwooferGroupId (3);
    sim (subId).clearRequestLog();

    {
        // The inner scope also closes the dialog, so the checks after it cover closing as well as
        // opening.
        auto d = open<SubGen2SettingsComponent> (device);
        dispatch();
        EXPECT_EQ (d->getNameEditor().getText(), "Sub");
        EXPECT_EQ (d->getSubwooferGroupSlider().getValue(), 3.0);
    }
    EXPECT_TRUE (sim (subId).getRequestLog().empty()) << sent (subId).joinIntoString (", ");
    EXPECT_EQ (device.getName(), "Sub");
    EXPECT_EQ (device.getModel()->getSubwooferGroupId(), 3);

    // A description whose serial matches no device stands for one that has gone. Clicks and typing
    // in its dialog must find no model to change, and must not fall back on the device it was
    // copied from.
    auto gone = describe (device);
    gone.serial = "999";
    SubGen2SettingsComponent d (*controller, gone, &cell);
    click (d.getAnalogButton());
    click (d.getHighPassButton());
    d.getNameEditor().setText ("x", true);
    dispatch();
    EXPECT_TRUE (sim (subId).getRequestLog().empty());
    EXPECT_EQ (device.getName(), "Sub");
}

// While the setup's owner is busy (another thread's turn), turning the high-pass off neither
// waits for it nor reads the live group: the crossover it turns to is the group's as the
// owner finds it after the commands queued before the click, and the box shows what was made.
TEST_F (SubGen2DialogTest, HighPassOffWhileTheControllerIsBusyTakesTheGroupCrossoverAsMade)
{
    startOnline();
    auto& device = sub ("Q402A");
    setCrossoverMode (70, false);
    device.getModel()->setCrossover (highPassOn, false);
    auto d = open<SubGen2SettingsComponent> (device);
    ASSERT_TRUE (d->getHighPassButton().getToggleState());

    {
        BusyControllerThread cycle (ControllerInternals::context (*controller));
        // Queued before the click, so it runs before the click's own command. At the click the
        // group is still at 70 Hz individual, which would give 85; after this command it is at 60
        // Hz global.
        controller->runOnControllerThread ([this] { setup().getActiveGroup()->setCrossoverMode (60, true); });
        BusyOwnerTurn change;
        click (d->getHighPassButton());
        EXPECT_TRUE (change.release()) << "the click waited for the owner's turn";
    }

    EXPECT_EQ (crossoverOf (device), highPassOn) << "nothing is changed on the message thread";
    // Now the queue runs in order: the group change, then the high-pass change. dispatch() lets
    // the dialog take over the result.
    runCommands();
    dispatch();
    EXPECT_EQ (crossoverOf (device), 60) << "the group's global crossover when the change is made";
    EXPECT_EQ (d->getCrossoverBox().getText(), "60Hz");
    EXPECT_FALSE (d->getCrossoverBox().isEnabled());
    EXPECT_TRUE (d->getGlobalNote().isVisible());
}

// A crossover item longer in the language in use than the box's least width: the box, alone on its
// row, grows to show each item whole on one line.
TEST_F (SubGen2DialogTest, CrossoverBoxTakesItsLongestItem)
{
    // setCurrentMappings() takes ownership of the object, and the mapping is global to the
    // process.
    juce::LocalisedStrings::setCurrentMappings (
        new juce::LocalisedStrings ("\"Full Band\" = \"Banda completa, sin filtro de cruce\"", false));
    startOnline();
    auto d = open<SubGen2SettingsComponent> (sub());
    // Reset before the checks, so that a failing ASSERT cannot leave the translation to later
    // tests; the items keep the text they were built with.
    juce::LocalisedStrings::setCurrentMappings (nullptr);

    auto& box = d->getCrossoverBox();
    ASSERT_EQ (box.getItemText (0), "Banda completa, sin filtro de cruce");
    EXPECT_GT (box.getWidth(), 140);
    EXPECT_EQ (box.getWidth(), TextRoom::comboBoxWidth (box));
    EXPECT_LE (box.getRight(), d->getWidth());
}
