/*
 * Tests the settings dialog of a Q502A subwoofer by working its controls and comparing the
 * device's model with the requests its simulated counterpart logged. A test places the subwoofer
 * in the group, prepares group and model, and then opens the dialog, because the controls take
 * their state from the model at that point. Where requests matter, the log is cleared just before
 * the action, so that setup and opening do not count.
 */
#include "settings/ui/SubGen1SettingsComponent.h"

#include "settings/ui/DialogFixture.h"

namespace
{
class SubGen1DialogTest : public DialogFixture
{
protected:
    static constexpr uint32_t subId = 0x502A01;

    KNetDevice& sub() { return placeInGroup ("Q502A", subId, 0, 0); }
};
} // namespace

TEST_F (SubGen1DialogTest, LfeItemsSendChannelAndCrossover)
{
    startOnline();
    auto& device = sub();
    setInputMode (1);

    // index is the item chosen in the LFE box and channel what the model must then hold: item 0
    // gives 0 (no LFE), item 1 gives 7 and item 2 gives 8.
    struct Case
    {
        int index;
        bool plus10;
        int channel;
    };

    // The row order matters: a row picks another item than the one stored before it, so the box
    // reports a change, and the last row leaves +10 dB stored as on, which the part after the loop
    // needs.
    for (const auto& k : {Case{2, false, 8}, Case{1, true, 7}, Case{0, true, 0}})
    {
        auto d = open<SubGen1SettingsComponent> (device);
        d->getPlus10Button().setToggleState (k.plus10, juce::dontSendNotification);
        sim (subId).clearRequestLog();
        d->getLfeBox().setSelectedItemIndex (k.index, juce::sendNotificationSync);
        SCOPED_TRACE (k.index);
        EXPECT_EQ (lfeOf (device), k.channel);
        EXPECT_EQ (device.getModel()->getLfeRouting().crossoverHz, 120);
        EXPECT_EQ (device.getModel()->getLfeRouting().plus10Db, k.plus10);
        const auto names = sent (subId);
        EXPECT_FALSE (names.contains ("unknown")) << names.joinIntoString (", ");
        // Without this an empty log would pass the check for unknown requests.
        EXPECT_FALSE (names.isEmpty());
    }

    auto d = open<SubGen1SettingsComponent> (device);
    d->getLfeBox().setSelectedItemIndex (2, juce::sendNotificationSync);
    sim (subId).clearRequestLog();
    ASSERT_TRUE (d->getPlus10Button().getToggleState()) << "as stored by the last send";
    // The click turns the toggle off and sends the LFE again; comparing the whole array below
    // shows that this is one setLfeChannel request, still with channel 8.
    click (d->getPlus10Button());
    EXPECT_EQ (lfeOf (device), 8);
    EXPECT_FALSE (device.getModel()->getLfeRouting().plus10Db) << "+10dB goes with every LFE send";
    EXPECT_EQ (sentField (subId, "setLfeChannel", "channel"), juce::StringArray ({"8"}))
        << sent (subId).joinIntoString (", ");
}

// The channel toggles only store the pairs: the model sends them with its other settings.
TEST_F (SubGen1DialogTest, ChannelTogglesStoreWithoutSending)
{
    startOnline();
    auto& device = sub();
    device.getModel()->setAesChannels (0, 0, 0, 0, false, false);
    setInputMode (1);
    auto d = open<SubGen1SettingsComponent> (device);
    sim (subId).clearRequestLog();

    click (d->getChannelButton (2, true));
    juce::StringArray pairs;

    for (int p = 1; p <= 4; ++p)
        pairs.add (juce::String (device.getModel()->getAesChannel (p)));

    // A pair is a mask in which the button asked for with false is 1 and the one with true is 2,
    // so the click on pair 2 turns its 0 into 2 and leaves the others.
    EXPECT_EQ (pairs.joinIntoString (" "), "0 2 0 0");
    EXPECT_TRUE (sim (subId).getRequestLog().empty()) << sent (subId).joinIntoString (", ");
}

TEST_F (SubGen1DialogTest, ToggleEnablingFollowsTheGroupInput)
{
    startOnline();
    auto& device = sub();
    // 3 is 1 + 2, so both buttons of pair 1 light up; 2 in pair 4 lights just the one asked for
    // with true.
    device.getModel()->setAesChannels (3, 0, 0, 2, false, false);

    for (const int mode : {1, 4})
    {
        setInputMode (mode);
        // Its own digital channels would make the analog group play digital: outside the group.
        device.getModel()->setGroupOn (mode == 1);
        auto d = open<SubGen1SettingsComponent> (device);
        SCOPED_TRACE (mode);
        EXPECT_EQ (d->getChannelButton (1, false).isEnabled(), mode == 1);
        EXPECT_EQ (d->getChannelsHeading().isEnabled(), mode == 1);
        EXPECT_TRUE (d->getChannelButton (1, false).getToggleState()) << "shown also when disabled";
        EXPECT_TRUE (d->getChannelButton (1, true).getToggleState());
        EXPECT_TRUE (d->getChannelButton (4, true).getToggleState());
        EXPECT_FALSE (d->getChannelButton (4, false).getToggleState());
    }
}

TEST_F (SubGen1DialogTest, StoredValuesShownWithTheirDefaults)
{
    startOnline();
    auto& device = sub();
    setCrossoverMode (85, false);

    // selectedId 0 is the combo box's answer when no list item is selected: 83 and 120 are not in
    // the list but still appear as text. A stored 0 shows as the 85Hz item.
    struct Case
    {
        int crossover;
        int selectedId;
        const char* text;
    };

    for (const auto& k : {Case{0, 9, "85Hz"}, Case{83, 0, "83Hz"}, Case{120, 0, "120Hz"}, Case{1, 1, "Full Band"}})
    {
        device.getModel()->setCrossover (k.crossover, true);
        device.getModel()->setCrossover (k.crossover, false);
        auto d = open<SubGen1SettingsComponent> (device);
        SCOPED_TRACE (k.crossover);
        EXPECT_EQ (d->getCrossoverBox().getText(), k.text);
        EXPECT_EQ (d->getCrossoverBox().getSelectedId(), k.selectedId);
        EXPECT_TRUE (d->getCrossoverBox().isEnabled());
        EXPECT_EQ (d->getGlobalNote().isVisible(), k.crossover == 0) << "0 leaves the note as it opened";
        EXPECT_EQ (crossoverOf (device), k.crossover);
    }

    for (const int lfe : {3, 9, 17})
    {
        device.getModel()->setLfeRouting (lfe, 120, false, false, 0, false);
        auto d = open<SubGen1SettingsComponent> (device);
        EXPECT_EQ (d->getLfeBox().getText(), "No LFE") << lfe;
    }

    for (const int stored : {-1, 150})
    {
        device.getModel()->setSubwooferGroupId (stored);
        auto d = open<SubGen1SettingsComponent> (device);
        // The slider falls back to 0 for both values; dispatch() comes first so that a delayed
        // write-back to the model would be caught.
        dispatch();
        EXPECT_EQ (d->getSubwooferGroupSlider().getValue(), 0.0);
        EXPECT_EQ (device.getModel()->getSubwooferGroupId(), stored);
    }
}

TEST_F (SubGen1DialogTest, CrossoverAndPassThroughReachTheDevice)
{
    startOnline();
    auto& device = sub();
    setCrossoverMode (85, false);
    auto d = open<SubGen1SettingsComponent> (device);
    sim (subId).clearRequestLog();

    d->getCrossoverBox().setSelectedItemIndex (1, juce::sendNotificationSync);
    EXPECT_EQ (crossoverOf (device), 50);
    // Full Band is stored as 1, a marker and not a frequency.
    d->getCrossoverBox().setSelectedItemIndex (0, juce::sendNotificationSync);
    EXPECT_EQ (crossoverOf (device), 1);

    bool before = false, on = false;
    device.getModel()->getPassThrough (before);
    click (d->getPassThroughButton());
    device.getModel()->getPassThrough (on);
    EXPECT_NE (on, before);
    EXPECT_GE (sim (subId).countRequests ("setPassThrough"), 1) << sent (subId).joinIntoString (", ");
    EXPECT_FALSE (sent (subId).contains ("unknown")) << sent (subId).joinIntoString (", ");
}

// The monitors of the group are listed as "<name>:<id>"; a choice changes nothing.
TEST_F (SubGen1DialogTest, PhaseAlignListsTheGroupsMonitorsAndChangesNothing)
{
    startOnline();
    auto& device = sub();
    auto& monitor = placeInGroup ("Q203A", 0x203A01, 1, 0);
    // An empty name leaves just the colon and the id in the item text. Of the other two devices,
    // one is out of the group and the Q901A is not listed, so one item remains.
    monitor.setName ({});
    auto& outside = placeInGroup ("Q201A", 0x201A01, 1, 1);
    outside.getModel()->setGroupOn (false);
    placeInGroup ("Q901A", 0x901A01, 1, 2);
    auto d = open<SubGen1SettingsComponent> (device);
    auto& box = d->getPhaseAlignBox();
    ASSERT_EQ (box.getNumItems(), 1);
    EXPECT_EQ (box.getItemText (0), ":" + monitor.getUniqueIdText());
    EXPECT_EQ (box.getSelectedItemIndex(), -1);

    const auto before = monitor.getModel()->getPhaseCalibratedWith();
    const auto ownBefore = device.getModel()->getPhaseCalibratedWith();
    box.setSelectedItemIndex (0, juce::sendNotificationSync);
    EXPECT_EQ (monitor.getModel()->getPhaseCalibratedWith(), before);
    EXPECT_EQ (device.getModel()->getPhaseCalibratedWith(), ownBefore) << "nothing stored";
}

TEST_F (SubGen1DialogTest, FirstSubwooferOnMakesTheGroupCrossoverGlobal)
{
    startOnline();
    auto& device = sub();
    device.getModel()->setGroupOn (false);
    setInputMode (1); // a first-generation subwoofer does not join an analog group
    setCrossoverMode (1, false);
    auto d = open<SubGen1SettingsComponent> (device);

    d->getGroupStatusBox().setSelectedId (SubwooferSettingsBase::groupOnId, juce::sendNotificationSync);
    EXPECT_TRUE (device.getModel()->isGroupOn());
    EXPECT_EQ (groupCrossover(), std::make_pair (85, true));
    EXPECT_EQ (d->getGroupStatusBox().getSelectedId(), SubwooferSettingsBase::groupOnId) << "refreshed";

    // 70 Hz individual differs from the 85 Hz global set by joining, so a leaving subwoofer that
    // made the crossover global again would show.
    setCrossoverMode (70, false);
    d->getGroupStatusBox().setSelectedId (SubwooferSettingsBase::groupOffId, juce::sendNotificationSync);
    EXPECT_FALSE (device.getModel()->isGroupOn());
    EXPECT_FALSE (groupCrossover().second);
}
