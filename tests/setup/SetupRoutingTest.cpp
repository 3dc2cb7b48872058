/*
 * Checks what group membership brings about in a setup: crossovers and bass management, digital
 * routing, the pairing of woofer extensions and the order of the devices. Devices are built from
 * setup file text and stay offline unless a test sets them online. Tests using the fixture's group
 * add their devices first, since makeGroup sets membership only on those already there. They then
 * change the state of single models, call the setup and read the outcome back from devices and
 * group, so later steps in a test often rest on what earlier ones left.
 */
#include "support/SetupBuilder.h"

#include <gtest/gtest.h>

namespace
{
/** A device record of this model on this cell (ring -1: not placed). */
std::unique_ptr<KNetDevice> placed (const juce::String& model, int64_t uniqueId, int ring, int index)
{
    auto device = std::make_unique<KNetDevice>();
    // The same text lines a setup file holds, closed by the end line, so the device gets its
    // model, serial and cell through its own reader and not through setters.
    const auto section = "Model:" + model + "\r\nSerial:" + juce::String (uniqueId) +
                         "\r\nXPos:" + juce::String (ring) + "\r\nYPos:" + juce::String (index) + "\r\nData_End: \r\n";
    // The byte count leaves out the terminating zero, and the stream keeps a copy of its own.
    juce::MemoryInputStream in (section.toRawUTF8(), section.getNumBytesAsUTF8(), true);
    device->readSetupSection (in);
    return device;
}

// Reads from the device's current model, so call it only once the device has one. The getter
// answers through its argument.
int crossoverOf (KNetDevice& device)
{
    int hz = 0;
    device.getModel()->getCrossover (hz);
    return hz;
}
} // namespace

/** A setup in memory (offline devices, no engine): one group with a model per device. */
class SetupRoutingTest : public ::testing::Test
{
protected:
    // The setup owns the device and the reference points into it. Each device gets the next
    // serial, 1001, 1002 and so on, which matters where pairing goes by serial text.
    KNetDevice& add (const juce::String& model, int ring = 1, int index = 0)
    {
        return *setup.addDevice (placed (model, nextId++, ring, index));
    }

    /** The group, every device pointing at its model, all in the group unless said. */
    SpeakerGroup& makeGroup (int inputMode, bool allIn = true)
    {
        SetupBuilder::addGroups (setup, {"Group"});
        auto& group = *setup.getActiveGroup();
        group.setInputMode (inputMode);

        // Membership belongs to the model and not to the device, so it can be set only after the
        // group has been added.
        for (int i = 0; i < setup.getNumDevices(); ++i)
            setup.getDevice (i)->getModel()->setGroupOn (allIn);

        return group;
    }

    SystemSetup setup;
    // The fixture is built anew for each test, so the serials start from 1001 every time.
    int64_t nextId = 1001;
};

TEST_F (SetupRoutingTest, MembershipFollowsClassAndInputMode)
{
    constexpr int digital = SpeakerGroup::digitalInputMode, analog = SpeakerGroup::analogInputMode;

    struct Case
    {
        const char* model;
        int mode;
        bool joins;
    };

    // Q201A joins in analog mode only and Q502A in digital mode only, while Q202A joins in both.
    // The two interfaces tried in analog mode, like Q502A, are turned away.
    const Case cases[] = {
        {"Q201A", digital, false}, {"Q201A", analog, true},  {"Q202A", digital, true},   {"Q202A", analog, true},
        {"Q502A", digital, true},  {"Q502A", analog, false}, {"RAZ503I", analog, false}, {"Q901B", analog, false},
        {"Q901A", digital, true},  {"Q401A", analog, true},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.model) + " in mode " + juce::String (c.mode));
        SystemSetup fresh;
        fresh.addDevice (placed (c.model, 1001, 1, 0));
        SetupBuilder::addGroups (fresh, {"Group"});
        fresh.getActiveGroup()->setInputMode (c.mode);
        auto* device = fresh.getDevice (0);
        // Starts outside the group, so that the first toggle is an attempt to join and a refusal
        // shows as still being out.
        device->getModel()->setGroupOn (false);

        fresh.toggleGroupMembership (device);
        EXPECT_EQ (device->isGroupOn(), c.joins);

        // Only for those that joined: for a refused device a second toggle would be another
        // attempt to join, not a way out.
        if (c.joins)
        {
            fresh.toggleGroupMembership (device);
            EXPECT_FALSE (device->isGroupOn()) << "a second click takes it out again";
        }
    }
}

TEST_F (SetupRoutingTest, BassManagementStartsAndEndsWithTheSubwooferInAGlobalCrossoverGroup)
{
    auto& monitor = add ("Q202A", 1, 0);
    auto& sub = add ("Q401A", 1, 1);
    auto& group = makeGroup (SpeakerGroup::digitalInputMode);
    group.setCrossoverMode (80, true);
    // Set here so that the last check of the test can show that it has been cleared.
    group.setSubwooferBypass (true);
    ASSERT_TRUE (setup.isBassManagementActive());
    EXPECT_TRUE (setup.hasSubwoofer());

    setup.toggleGroupMembership (&sub); // the only bass-managed subwoofer leaves

    EXPECT_FALSE (sub.isGroupOn());
    EXPECT_FALSE (setup.isBassManagementActive());
    // The monitor's own crossover is reset along with the group's; left at 80 Hz, its low end
    // would have no subwoofer to go to.
    EXPECT_EQ (crossoverOf (monitor), SpeakerGroup::fullBandCrossoverHz);
    int hz = 0;
    bool global = false;
    group.getCrossoverMode (hz, global);
    EXPECT_EQ (hz, SpeakerGroup::fullBandCrossoverHz);

    // A subwoofer with its own crossover joining starts bass management at 85 Hz.
    sub.getModel()->setCrossover (100, false);
    setup.toggleGroupMembership (&sub);

    EXPECT_TRUE (setup.isBassManagementActive());
    group.getCrossoverMode (hz, global);
    // Neither the 80 Hz the group had before nor the subwoofer's own 100 Hz comes back, but the
    // default, and the monitor follows it.
    EXPECT_EQ (hz, SpeakerGroup::defaultCrossoverHz);
    EXPECT_EQ (crossoverOf (monitor), SpeakerGroup::defaultCrossoverHz);
    EXPECT_FALSE (group.isSubwooferBypass());
}

TEST_F (SetupRoutingTest, ApplyBassManagementGivesFullBandDevicesTheGroupCrossoverOrFullBand)
{
    auto& monitor = add ("Q202A", 1, 0);
    auto& sub = add ("Q401A", 1, 1);
    auto& group = makeGroup (SpeakerGroup::digitalInputMode);
    group.setCrossoverMode (90, true);
    // The two starting points differ on purpose: full band is replaced by the group's 90 Hz, while
    // a crossover already set, 120 Hz, is left alone.
    monitor.getModel()->setCrossover (SpeakerGroup::fullBandCrossoverHz, false);
    sub.getModel()->setCrossover (120, false);
    group.setSubwooferBypass (true);

    setup.applyBassManagement();
    EXPECT_EQ (crossoverOf (monitor), 90) << "full band takes the global crossover";
    EXPECT_EQ (crossoverOf (sub), 120) << "its own crossover is kept";
    EXPECT_FALSE (group.isSubwooferBypass());

    sub.getModel()->setGroupOn (false);
    setup.applyBassManagement();
    EXPECT_EQ (crossoverOf (monitor), SpeakerGroup::fullBandCrossoverHz);
    // The 120 Hz kept a moment ago goes too, though the subwoofer is now out of the group: without
    // bass management both devices end at full band.
    EXPECT_EQ (crossoverOf (sub), SpeakerGroup::fullBandCrossoverHz);
}

TEST_F (SetupRoutingTest, DigitalRoutingFollowsTheFirstInterfaceInTheGroup)
{
    struct Case
    {
        const char* interfaceModel;
        bool inGroup;
        int expected;
    };

    for (const auto& c : {Case{"Q901B", true, 2}, Case{"Q901A", true, 1}, Case{"Q901B", false, 0}, Case{"", true, 0}})
    {
        SCOPED_TRACE (juce::String (c.interfaceModel) + (c.inGroup ? " in the group" : " out of it"));
        SystemSetup fresh;
        fresh.addDevice (placed ("Q401A", 1001, 1, 0));
        fresh.addDevice (placed ("Q402A", 1002, 1, 1));

        if (juce::String (c.interfaceModel).isNotEmpty())
            fresh.addDevice (placed (c.interfaceModel, 1003, 1, 2));

        SetupBuilder::addGroups (fresh, {"Group"});

        // The two subwoofers are always in; only the interface, third in the list, follows the
        // case.
        for (int i = 0; i < fresh.getNumDevices(); ++i)
            fresh.getDevice (i)->getModel()->setGroupOn (i < 2 || c.inGroup);

        // Without this a mode of 0 could simply be the value the model started with, and the cases
        // expecting 0 would prove nothing.
        fresh.getDevice (0)->getModel()->setMultiChannelAes (3, false); // something to overwrite
        fresh.updateDigitalRouting();

        for (int i = 0; i < 2; ++i)
        {
            // No case expects -1, so a getter that wrote nothing would fail.
            int mode = -1;
            fresh.getDevice (i)->getModel()->getMultiChannelAes (mode);
            EXPECT_EQ (mode, c.expected);
        }
    }
}

TEST_F (SetupRoutingTest, WooferExtensionsArePairedOnlyWithTheirOwnOnlineMonitors)
{
    EXPECT_FALSE (setup.areWooferExtensionsPaired()) << "an empty setup";

    auto& monitor = add ("Q203A", 1, 0);
    auto& extension = add ("R601A", 1, 1);
    auto& second = add ("R601A", 1, 2);
    makeGroup (SpeakerGroup::digitalInputMode);

    for (auto* d : {&monitor, &extension, &second})
        d->setOnline (true);

    const auto monitorText = monitor.getModel()->getSerialText();
    extension.getModel()->setPhaseCalibratedWith (monitorText);
    // Taken out because it names no monitor yet; this leaves one extension in the group, paired
    // with one monitor.
    second.getModel()->setGroupOn (false);
    EXPECT_TRUE (setup.areWooferExtensionsPaired());

    second.getModel()->setGroupOn (true);
    second.getModel()->setPhaseCalibratedWith (monitorText);
    EXPECT_FALSE (setup.areWooferExtensionsPaired()) << "two extensions naming the same monitor";

    // Back to the single pair that passed above, so the offline monitor is the only reason left to
    // fail.
    second.getModel()->setGroupOn (false);
    monitor.setOnline (false);
    EXPECT_FALSE (setup.areWooferExtensionsPaired()) << "the monitor is offline";
}

TEST_F (SetupRoutingTest, AWooferExtensionTakesItsMonitorsBassExtensionInAndOut)
{
    auto& monitor = add ("Q203A", 1, 0);
    auto& extension = add ("R601A", 1, 1);
    makeGroup (SpeakerGroup::digitalInputMode);
    extension.getModel()->setGroupOn (false);
    // Only the extension names its partner so far. Joining must write the other half, the
    // extension's serial in the monitor's model, and leaving must clear it again.
    extension.getModel()->setPhaseCalibratedWith (monitor.getModel()->getSerialText());

    setup.toggleGroupMembership (&extension);
    EXPECT_TRUE (extension.isGroupOn());
    EXPECT_EQ (monitor.getModel()->getPhaseCalibratedWith(), extension.getModel()->getSerialText());

    setup.toggleGroupMembership (&extension);
    EXPECT_FALSE (extension.isGroupOn());
    EXPECT_EQ (monitor.getModel()->getPhaseCalibratedWith(), "");
    // Started at 0 so that the full band value below can only have come from the getter.
    int mode = 0, hz = 0;
    monitor.getModel()->getBassExtension (mode, hz);
    EXPECT_EQ (hz, SpeakerGroup::fullBandCrossoverHz);
}

TEST_F (SetupRoutingTest, DevicesAreOrderedByCellSubwoofersAfterLoudspeakersUnplacedLast)
{
    // Ring 1 in the order 5, 0, 1, 4, 3, 2; the list starts in the reverse order of that.
    for (int index : {2, 3, 4, 1, 0, 5})
        add ("Q202A", 1, index);

    add ("Q401A", 0, 0);   // a subwoofer in the centre still comes after every loudspeaker
    add ("Q202A", -1, -1); // not placed
    add ("Q202A", 6, 3);   // beyond the table: after ring 5, before the subwoofers
    add ("Q202A", 6, 1);
    add ("Q202A", 0, 0);
    add ("Q401A", 1, 5);
    makeGroup (SpeakerGroup::digitalInputMode);

    setup.sortDevicesByPosition();

    std::vector<std::pair<int, int>> cells;
    std::vector<juce::String> models;

    for (int i = 0; i < setup.getNumDevices(); ++i)
    {
        cells.emplace_back (setup.getDevice (i)->getRing(), setup.getDevice (i)->getIndex());
        models.push_back (setup.getDevice (i)->getModelName());
    }

    // Entries 0 to 8 are the loudspeakers: the centre, ring 1 in its table order, then ring 6 by
    // plain index, 1 before 3. Entries 9 and 10 are the subwoofers, ordered by cell in the same
    // way, and 11 is the device without a cell.
    const std::vector<std::pair<int, int>> expected{{0, 0}, {1, 5}, {1, 0}, {1, 1}, {1, 4}, {1, 3},
                                                    {1, 2}, {6, 1}, {6, 3}, {0, 0}, {1, 5}, {-1, -1}};
    EXPECT_EQ (cells, expected);
    // Cells 0,0 and 1,5 each occur twice, once for a loudspeaker and once for a subwoofer, so only
    // the model tells which came first.
    EXPECT_EQ (models[9], "Q401A");
    EXPECT_EQ (models[10], "Q401A");
    EXPECT_EQ (models[0], "Q202A");
}

TEST_F (SetupRoutingTest, PredicatesOfTheActiveGroup)
{
    // Asked before any group exists, where there is no active group to read the mode from: the
    // answer is 0.
    EXPECT_EQ (setup.getGroupInputType(), 0) << "without groups";

    add ("Q202A", 1, 0);
    auto& sub = add ("Q502A", -1, -1); // in the group but not placed
    add ("Q210A", 1, 1);
    makeGroup (SpeakerGroup::analogInputMode);
    // The count below takes in online devices only; this is the one device set online here.
    sub.setOnline (true);

    EXPECT_FALSE (setup.hasSubwoofer()) << "only placed subwoofers count";
    int n = 0;
    setup.countGroupSubwoofers (n);
    EXPECT_EQ (n, 1) << "online in-group subwoofers, placed or not";
    EXPECT_TRUE (SystemSetup::isFirstGenerationSubwoofer (&sub));
    // Q210A was never set online, so this looks at the model in the group and not at the
    // connection.
    EXPECT_TRUE (setup.hasQ210A());
    EXPECT_FALSE (setup.hasWooferExtension());
}
