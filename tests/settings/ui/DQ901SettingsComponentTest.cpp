/*
 * Drives the settings dialog of the Q901A and Q901B against simulated devices, checking what its
 * controls show, which requests a change sends and what the model holds afterwards. A test goes
 * online, sets the input mode, places the device and prepares its model before opening the dialog,
 * because the controls are filled from the model on opening. Where the requests of a single action
 * are judged, the simulator's log is cleared just before it, so that nothing sent earlier is
 * counted.
 */
#include "settings/ui/DQ901SettingsComponent.h"

#include "settings/ui/DialogFixture.h"
#include "ui/TextRoom.h"

namespace
{
class DQ901DialogTest : public DialogFixture
{
protected:
    // A device is placed under one of these ids and its simulator is looked up by the same one;
    // mixing them would read the wrong request log.
    static constexpr uint32_t fourPairId = 0x901A01, eightPairId = 0x901B01;

    // Joins the masks of pairs 1 to the given count into one text, so that a single comparison
    // covers them all. Pairs are numbered from 1, not 0.
    static juce::String storedMasks (KNetDevice& device, int pairs)
    {
        juce::StringArray masks;

        for (int p = 1; p <= pairs; ++p)
            masks.add (juce::String (device.getModel()->getAesChannel (p)));

        return masks.joinIntoString (" ");
    }
};
} // namespace

TEST_F (DQ901DialogTest, PairsAndLfeItemsFollowTheModel)
{
    startOnline();
    // Mode 1 keeps the channel controls usable; the test with mode 4 below finds them greyed out.
    setInputMode (1);

    struct Case
    {
        const char* model;
        uint32_t id;
        int shownPairs;
        const char* lastLfeItem;
        const char* noteModel;
    };

    for (const auto& k :
         {Case{"Q901A", fourPairId, 4, "LFE in 4B", "Q901A"}, Case{"Q901B", eightPairId, 8, "LFE in 8B", "Q901B"}})
    {
        auto& device = placeInGroup (k.model, k.id, 1, k.shownPairs);
        auto d = open<DQ901SettingsComponent> (device);
        SCOPED_TRACE (k.model);
        EXPECT_EQ (d->getWidth(), 300);
        EXPECT_EQ (d->getHeight(), 360);

        // The dialog has buttons for eight pairs with either model, and the four-pair one hides
        // pairs 5 to 8.
        for (int p = 1; p <= 8; ++p)
            EXPECT_EQ (d->getChannelButton (p, true).isVisible(), p <= k.shownPairs) << p;

        // Checked for both models: the place of pair 5 does not depend on whether it is shown.
        EXPECT_EQ (d->getChannelButton (5, false).getX(), 204);
        EXPECT_EQ (d->getChannelButton (4, true).getBounds(), juce::Rectangle<int> (61, 184, 45, 24));
        // "No LFE" and two channels for each pair: 1 + 2 * 4 = 9 items, or 1 + 2 * 8 = 17.
        EXPECT_EQ (d->getLfeBox().getNumItems(), 1 + 2 * k.shownPairs);
        EXPECT_EQ (d->getLfeBox().getItemText (d->getLfeBox().getNumItems() - 1), k.lastLfeItem);
        EXPECT_TRUE (d->getNote().getText().contains (juce::String ("'Used with ") + k.noteModel + "'"));
    }
}

// One toggle sends the LFE channel first, then every pair; the four-pair model its four masks.
TEST_F (DQ901DialogTest, ToggleSendsLfeThenEveryPair)
{
    startOnline();
    setInputMode (1);
    auto& device = placeInGroup ("Q901A", fourPairId, 1, 0);
    // Must come before the dialog opens. Mask 1 in pair 1 is its first channel, so that button
    // starts out on.
    device.getModel()->setAesChannels (1, 0, 0, 0, false, false);
    auto d = open<DQ901SettingsComponent> (device);
    ASSERT_TRUE (d->getChannelButton (1, false).getToggleState());
    sim (fourPairId).clearRequestLog();

    click (d->getChannelButton (2, true));
    // The second channel of pair 2 is mask 2. Pair 1 keeps its 1, since a change sends the state
    // of all the buttons and not just the one clicked.
    EXPECT_EQ (storedMasks (device, 4), "1 2 0 0");
    const auto names = sent (fourPairId);
    EXPECT_FALSE (names.contains ("unknown")) << names.joinIntoString (", ");
    // Stops the test here when too little was sent, as the first two names are read by index next.
    ASSERT_GE (names.size(), 3) << names.joinIntoString (", ");
    EXPECT_EQ (names[0], "setLfeChannel") << names.joinIntoString (", ");
    EXPECT_EQ (names[1], "setLfeCrossover120");
    // The pairs as one routing word, two bits a pair (1 + 2 << 2), the LFE channel's bit apart.
    EXPECT_EQ (sentField (fourPairId, "setInputRouting", "selector"), juce::StringArray ({"0", "1"}));
    // These line up with the selectors above: 9 went out with selector 0, and 0 with selector 1,
    // as no LFE channel is chosen.
    EXPECT_EQ (sentField (fourPairId, "setInputRouting", "c"), juce::StringArray ({"9", "0"}));
    EXPECT_EQ (sentField (fourPairId, "setLfeCrossover120", "hz"), juce::StringArray ({"120"}));
    EXPECT_EQ (sentField (fourPairId, "setLfeChannel", "plus10"), juce::StringArray ({"0"}));
}

TEST_F (DQ901DialogTest, LfeItemSendsItsChannel)
{
    startOnline();
    setInputMode (1);
    auto& device = placeInGroup ("Q901B", eightPairId, 1, 0);

    struct Case
    {
        const char* item;
        int channel;
    };

    // Channels count through the pairs from 1: 3A is 2 * 2 + 1 = 5 and 8B is 2 * 7 + 2 = 16. "No
    // LFE" comes last, after channel 1, so its 0 must really have been set and cannot be the
    // starting value.
    for (const auto& k : {Case{"LFE in 3A", 5}, Case{"LFE in 8B", 16}, Case{"LFE in 1A", 1}, Case{"No LFE", 0}})
    {
        auto d = open<DQ901SettingsComponent> (device);
        auto& box = d->getLfeBox();

        // Finds the item by its text. Were it missing, nothing would be selected and the channel
        // check below would fail. The synchronous notification runs the dialog's handler before
        // the call returns, so the model can be read at once.
        for (int i = 0; i < box.getNumItems(); ++i)
            if (box.getItemText (i) == k.item)
                box.setSelectedItemIndex (i, juce::sendNotificationSync);

        EXPECT_EQ (lfeOf (device), k.channel) << k.item;
        EXPECT_FALSE (device.getModel()->getLfeRouting().plus10Db);
        EXPECT_EQ (device.getModel()->getLfeRouting().crossoverHz, 120);
    }

    // The log was not cleared between the items, so this covers all four. The eight-pair model has
    // a routing request of its own.
    EXPECT_FALSE (sent (eightPairId).contains ("unknown")) << sent (eightPairId).joinIntoString (", ");
    EXPECT_GE (sim (eightPairId).countRequests ("setAesRouting8"), 1) << sent (eightPairId).joinIntoString (", ");
}

// A stored channel the list does not hold opens on "No LFE"; the next change sends 0.
TEST_F (DQ901DialogTest, OutOfRangeLfeOpensOnNoLfe)
{
    startOnline();
    setInputMode (1);
    auto& device = placeInGroup ("Q901A", fourPairId, 1, 0);

    // 9 is one past the last channel of four pairs, though eight pairs would have it; 17 is past
    // both models and -1 lies below the list.
    for (const int stored : {9, 17, -1})
    {
        device.getModel()->setLfeRouting (stored, 120, false, false, 0, false);
        auto d = open<DQ901SettingsComponent> (device);
        EXPECT_EQ (d->getLfeBox().getSelectedItemIndex(), 0) << stored;
        EXPECT_EQ (lfeOf (device), stored) << "kept until a change";
        // Any change sends the LFE selection along, so a click on a pair is enough to replace the
        // stored channel with the 0 of "No LFE".
        click (d->getChannelButton (3, false));
        EXPECT_EQ (lfeOf (device), 0);
    }
}

TEST_F (DQ901DialogTest, NonDigitalGroupGreysOutAllButTheName)
{
    startOnline();
    setInputMode (4);
    auto& device = placeInGroup ("Q901B", eightPairId, 1, 0);
    // The device's own input selection is made analog as well, in step with the group's mode.
    device.getModel()->setInputSelect (4, false, false, false, false);
    device.setName ("Desk");
    auto d = open<DQ901SettingsComponent> (device);

    for (int p = 1; p <= 8; ++p)
        EXPECT_FALSE (d->getChannelButton (p, false).isEnabled()) << p;

    EXPECT_FALSE (d->getLfeBox().isEnabled());
    EXPECT_FALSE (d->getGroupStatusBox().isEnabled());
    EXPECT_FALSE (d->getChannelsLabel().isEnabled());
    EXPECT_FALSE (d->getNote().isEnabled());
    EXPECT_TRUE (d->getNameEditor().isEnabled());

    // The editor posts its change message, so the new name arrives only once the messages are
    // dispatched.
    d->getNameEditor().setText ("Rack", true);
    dispatch();
    EXPECT_EQ (device.getName(), "Rack");
    d->getNameEditor().setText ({}, true);
    dispatch();
    EXPECT_EQ (device.getName(), "Rack") << "an empty name changes nothing";
}

// The group status flips the membership and tells the second-generation subwoofers which
// interface plays in the group.
TEST_F (DQ901DialogTest, GroupStatusUpdatesTheSubwoofersDigitalRouting)
{
    startOnline();
    setInputMode (1);
    auto& device = placeInGroup ("Q901A", fourPairId, 1, 0);
    auto& sub = placeInGroup ("Q401A", 0x401A01, 0, 0);
    // Opened once both devices are in the group, so that the subwoofer is there to be told.
    auto d = open<DQ901SettingsComponent> (device);

    d->getGroupStatusBox().setSelectedId (DQ901SettingsComponent::groupOffId, juce::sendNotificationSync);
    EXPECT_FALSE (device.getModel()->isGroupOn());
    // Starts at a value neither check expects, so a call that wrote nothing would be noticed.
    // Before the second check it holds 0, which serves the same way for the expected 1.
    int mode = -1;
    sub.getModel()->getMultiChannelAes (mode);
    EXPECT_EQ (mode, 0);

    d->getGroupStatusBox().setSelectedId (DQ901SettingsComponent::groupOnId, juce::sendNotificationSync);
    EXPECT_TRUE (device.getModel()->isGroupOn());
    sub.getModel()->getMultiChannelAes (mode);
    EXPECT_EQ (mode, 1);
}

TEST_F (DQ901DialogTest, OpeningSendsNothingAndAGoneDeviceIsLeftAlone)
{
    startOnline();
    setInputMode (1);
    auto& device = placeInGroup ("Q901A", fourPairId, 1, 0);
    sim (fourPairId).clearRequestLog();
    auto opened = open<DQ901SettingsComponent> (device);
    // Lets whatever opening may have posted run first; without it a late request would be missed.
    dispatch();
    EXPECT_TRUE (sim (fourPairId).getRequestLog().empty());

    // A description whose serial no device has. The dialog is built directly because the helper
    // takes a device that exists.
    auto gone = describe (device);
    gone.serial = "999";
    DQ901SettingsComponent d (*controller, gone, &cell);
    // Changes only the look of the button, so the direct call after it is what tries to send.
    d.getChannelButton (1, false).setToggleState (true, juce::dontSendNotification);
    d.sendChannelSettings();
    d.getNameEditor().setText ("x", true);
    dispatch();
    // The real device is still online, so its empty log shows that the changes did not reach it in
    // place of the missing one.
    EXPECT_TRUE (sim (fourPairId).getRequestLog().empty());
}

namespace
{
/** The model text a setup file gave the device (its class stays as the setup says). */
void setModelText (KNetDevice& device, const juce::String& text)
{
    const juce::String section = "Model: " + text + "\r\nData_End: \r\n";
    // The length leaves out the terminating null, and the stream keeps its own copy of the bytes.
    juce::MemoryInputStream stream (section.toRawUTF8(), section.getNumBytesAsUTF8(), true);
    device.readSetupSection (stream);
    // An ASSERT can only be used in a function that returns void, so this helper must stay one.
    ASSERT_EQ (device.getModelName(), text);
}
} // namespace

// The model text is compared ignoring case; a text of neither model leaves the LFE list with
// "No LFE" alone and unselected, and a toggle then sends LFE channel 0, never -1.
TEST_F (DQ901DialogTest, ModelTextIgnoringCaseAndUnknownText)
{
    startOnline();
    setInputMode (1);
    auto& device = placeInGroup ("Q901B", eightPairId, 1, 0);
    // Channel 3 is 2A. The list index equals the channel, so the dialog must open on index 3.
    device.getModel()->setLfeRouting (3, 120, false, false, 0, false);

    setModelText (device, "q901b");
    {
        auto d = open<DQ901SettingsComponent> (device);
        EXPECT_TRUE (d->getChannelButton (8, true).isVisible());
        EXPECT_EQ (d->getLfeBox().getNumItems(), 17);
        EXPECT_EQ (d->getLfeBox().getSelectedItemIndex(), 3);
        sim (eightPairId).clearRequestLog();
        click (d->getChannelButton (6, false));
        EXPECT_GE (sim (eightPairId).countRequests ("setAesRouting8"), 1) << sent (eightPairId).joinIntoString (", ");
    }

    setModelText (device, "Q901X");
    // A new dialog is needed, as the model text is taken when it opens.
    auto d = open<DQ901SettingsComponent> (device);
    sim (eightPairId).clearRequestLog();
    EXPECT_EQ (d->getLfeBox().getNumItems(), 1);
    EXPECT_EQ (d->getLfeBox().getSelectedItemIndex(), -1);
    click (d->getChannelButton (1, false));
    // The model held 3 until this click, so the 0 was truly set by it.
    EXPECT_EQ (lfeOf (device), 0);
    EXPECT_EQ (sim (eightPairId).countRequests ("setLfeChannel"), 1) << sent (eightPairId).joinIntoString (", ");
}

// An LFE item longer in the language in use than the box's least width: the box grows to show each
// item whole on one line, within the panel.
TEST_F (DQ901DialogTest, LfeBoxTakesItsLongestItem)
{
    // The mappings are global to the process and JUCE takes ownership of the object passed.
    juce::LocalisedStrings::setCurrentMappings (
        new juce::LocalisedStrings ("\"LFE in 8B\" = \"LFE kanavassa 8B, paljon pidempi\"", false));
    startOnline();
    setInputMode (1);
    auto& device = placeInGroup ("Q901B", eightPairId, 1, 8);
    auto d = open<DQ901SettingsComponent> (device);
    // Back to no translation as soon as the dialog has its texts, so that later tests do not
    // inherit this one.
    juce::LocalisedStrings::setCurrentMappings (nullptr);

    auto& box = d->getLfeBox();
    ASSERT_EQ (box.getItemText (box.getNumItems() - 1), "LFE kanavassa 8B, paljon pidempi");
    EXPECT_GT (box.getWidth(), 140);
    // Exactly the width the longest item needs: growing further would be an error too.
    EXPECT_EQ (box.getWidth(), TextRoom::comboBoxWidth (box));
    EXPECT_LE (box.getRight(), d->getWidth());
}
