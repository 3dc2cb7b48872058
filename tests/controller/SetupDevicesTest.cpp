/*
 * Drives the setup's device list against simulated loudspeakers on a simulated network. Tests add
 * simulated nodes, let discovery find them and a sync turn them into devices, then check the
 * devices, their models and their group membership. On top of that they cover solo and mute
 * states, limits on stored settings, the replacement of a device, its return at a new address and
 * the knob reader. Where a test calls discovery, sync or the mute states directly on the running
 * controller, it holds a ControllerOwner::Turn for just that block.
 */
#include "control/knob/PowerMateInput.h"
#include "support/ControllerFixture.h"

namespace
{
class SetupDevicesTest : public ControllerFixture
{
protected:
    SetupDevicesTest() { start(); }

    // Goes by position in the setup's list, which the tests expect to follow the order of their
    // addModel calls.
    KNetDevice* device (int i) { return setup().getDevice (i); }

    // Lists the states in device order; joined with commas they compare as one text, so a failure
    // shows all devices at once.
    juce::StringArray states()
    {
        juce::StringArray list;
        for (int i = 0; i < setup().getNumDevices(); ++i)
            list.add (device (i)->getLayoutState());
        return list;
    }

    /** Three two-way monitors, the first two in the active group, the third outside. */
    void threeDevices()
    {
        addModel ("Q201A", 0x10A001);
        addModel ("Q201A", 0x10A002);
        addModel ("Q201A", 0x10A003);
        // The devices exist only after this, so nothing above may ask for one by index.
        discoverAndSync();
        ASSERT_EQ (setup().getNumDevices(), 3);
        // Placed devices play in the group; an unplaced one drops out of it.
        device (0)->getPlacementLabel (0, 0, 1, false);
        // Despite its name this call places the device, and the label is ignored: the first two
        // arguments become its ring and index, as the test of the returning device confirms with 1
        // and 2.
        device (1)->getPlacementLabel (1, 0, 1, false);
        device (0)->getModel()->setGroupOn (true);
        device (1)->getModel()->setGroupOn (true);
        device (2)->getModel()->setGroupOn (false);
    }
};
} // namespace

TEST_F (SetupDevicesTest, DiscoveredDevicesJoinWithModelsOutOfTheGroup)
{
    addModel ("Q201A", 0x10A001);
    addModel ("Q401A", 0x10A002);
    discoverAndSync();

    ASSERT_EQ (setup().getNumDevices(), 2);
    EXPECT_EQ (device (0)->getClassName(), "TwowayGen2");
    EXPECT_EQ (device (1)->getClassName(), "SubwooferGen2");
    EXPECT_TRUE (device (0)->isOnline());
    EXPECT_FALSE (device (0)->getModel()->isGroupOn()) << "not placed: not in the group";
    EXPECT_EQ (setup().getActiveGroup()->getNumMembers(), 2);
    EXPECT_NE (device (0)->getAddress(), 0);
}

TEST_F (SetupDevicesTest, TkSubwooferBringsEightChannels)
{
    addModel ("RAZ503I", 0x50F006);
    discoverAndSync();

    // One subwoofer plus its eight channels. The subwoofer takes position 0, so in the loop below
    // k is both list position and output number.
    ASSERT_EQ (setup().getNumDevices(), 9);
    EXPECT_EQ (device (0)->getModelName(), "RAZ503I");

    for (int k = 1; k <= 8; ++k)
    {
        auto* channel = device (k);
        EXPECT_TRUE (channel->isTkMonitor());
        EXPECT_EQ (channel->getBarcode(), "TK_Cha" + juce::String (k));
        EXPECT_EQ (channel->getTkOutput(), k);
        // Odd outputs take input 1 and even ones input 2: output 3 gives 1, output 4 gives 2.
        EXPECT_EQ (channel->getTkChannelInput(), k % 2 == 1 ? 1 : 2) << k;
        // The channels have no address of their own but share the subwoofer's.
        EXPECT_EQ (channel->getAddress(), device (0)->getAddress());
        EXPECT_LT (channel->getRing(), 0) << "a new channel is unplaced";
    }

    EXPECT_EQ (logs.count ("is not one of the subwoofer's outputs"), 0);
}

TEST_F (SetupDevicesTest, NodesFailingIdentificationAreNotAddedAndTriedAgain)
{
    // Two ways to fail: one node will not reply, the other replies with a model that is not
    // supported.
    auto& silent = addModel ("Q201A", 0x10A001);
    auto& unsupported = addModel ("Q201A", 0x10A002);
    unsupported.setNodeInfoText ("ZZ999 2 0102 0104 0207");
    {
        // Discovery comes before the fault is set, so the silent node is already known and fails
        // only when the sync identifies it.
        const ControllerOwner::Turn state;
        controller->getEngine()->discoverNodes();
    }
    silent.injectReplyFault (sim::ReplyFault::silent, sim::SimNode::always);
    {
        const ControllerOwner::Turn state;
        setup().syncWithNetwork();
    }
    EXPECT_EQ (setup().getNumDevices(), 0) << "nothing half-made";

    silent.clearReplyFaults();
    {
        const ControllerOwner::Turn state;
        setup().syncWithNetwork();
    }
    // One and not two, because only the silent node was mended; the other still reports its
    // unsupported model. No new discovery was needed.
    EXPECT_EQ (setup().getNumDevices(), 1) << "the next sync tries again";
}

TEST_F (SetupDevicesTest, SoloAndMuteStates)
{
    threeDevices();
    auto* a = device (0);
    auto* b = device (1);
    auto* c = device (2);
    // Never part of the setup, for the row that solos a device outside the list.
    KNetDevice stranger;

    struct Case
    {
        const char* name;
        std::function<void()> run;
        juce::StringArray expected;
    };

    auto& s = setup();
    // The rows build on each other, so their order matters: "solo b too" gives two soloed devices
    // only because a was soloed before. The last argument makes a call exclusive: muting a then
    // solos b, and soloing b mutes a. The first row takes the third device's expected state while
    // the table is built, so it only asks that clearing leaves it alone.
    const std::vector<Case> cases{
        {"clear", [&] { s.states().clearSoloMute(); }, {"normal", "normal", c->getLayoutState()}},
        {"solo a", [&] { s.states().soloDevice (a, true, false); }, {"soloed", "muted", "group_off"}},
        {"solo b too", [&] { s.states().soloDevice (b, true, false); }, {"soloed", "soloed", "group_off"}},
        {"clear again", [&] { s.states().clearSoloMute(); }, {"normal", "normal", "group_off"}},
        {"mute a exclusive", [&] { s.states().muteDevice (a, true, true); }, {"muted", "soloed", "group_off"}},
        {"unmute a", [&] { s.states().muteDevice (a, false, false); }, {"normal", "soloed", "group_off"}},
        {"solo exclusive", [&] { s.states().soloDevice (b, true, true); }, {"muted", "soloed", "group_off"}},
        {"target not in list",
         [&]
         {
             s.states().clearSoloMute();
             // No device in the list matches, so both group members end up muted and none soloed.
             s.states().soloDevice (&stranger, true, false);
         },
         {"muted", "muted", "group_off"}},
    };

    for (const auto& k : cases)
    {
        const ControllerOwner::Turn state;
        k.run();
        EXPECT_EQ (states().joinIntoString (","), k.expected.joinIntoString (",")) << k.name;
    }
}

TEST_F (SetupDevicesTest, AllMutedChangesStatesWithoutFrames)
{
    threeDevices();
    // Done before the count is taken, so that its own requests are not searched below.
    controller->getAdapterNode()->refresh (true);
    const auto before = requests().size();
    {
        const ControllerOwner::Turn state;
        setup().states().muteAll (true);
    }
    const auto sent = requests();
    // Only requests from the saved count onwards are searched, so an earlier equal frame cannot
    // satisfy the check.
    EXPECT_TRUE (containsInOrder (std::vector<Bytes> (sent.begin() + static_cast<long> (before), sent.end()),
                                  {{0x01, 0x2B, 0x01}}));
    EXPECT_TRUE (setup().states().isAllMuted());

    auto* sim = network->findDevice (static_cast<uint32_t> (device (0)->getSerialNumber()));
    ASSERT_NE (sim, nullptr);
    // Counted before the solo; the state must change while this number stays the same.
    const auto indications = sim->getIndicationHistory().size();
    {
        const ControllerOwner::Turn state;
        setup().states().soloDevice (device (0), true, false);
    }
    EXPECT_EQ (device (0)->getLayoutState(), "soloed");
    EXPECT_EQ (sim->getIndicationHistory().size(), indications) << "no frame while the system is muted";
    {
        const ControllerOwner::Turn state;
        setup().states().muteAll (false);
    }
    // Unmuting does not bring back the solo made meanwhile: all three read normal, even the third,
    // which is outside the group.
    EXPECT_EQ (states().joinIntoString (","), "normal,normal,normal");
}

TEST_F (SetupDevicesTest, MuteAllWithoutGroupsChangesNothing)
{
    // A setup of its own without any group, so the request has nothing to act on and the flag
    // stays off.
    SystemSetup empty;
    empty.states().muteAll (true);
    EXPECT_FALSE (empty.states().isAllMuted());
}

TEST_F (SetupDevicesTest, RecordClampsAndHeadroom)
{
    auto& s = setup();
    // The limit is held between -60 and 0: 5 becomes 0, -75 becomes -60, and -30 is kept.
    s.setVolumeMaxLimit (5.0f);
    EXPECT_EQ (s.getVolumeMaxLimit(), 0.0f);
    s.setVolumeMaxLimit (-75.0f);
    EXPECT_EQ (s.getVolumeMaxLimit(), -60.0f);
    s.setVolumeMaxLimit (-30.0f);
    EXPECT_EQ (s.getVolumeMaxLimit(), -30.0f);
    EXPECT_EQ (s.getPresetLevel (3), -50.0f);
    s.setInputMode (4);
    // A mode above the range is lowered to 3, not refused.
    EXPECT_EQ (s.getInputMode(), 3);

    EXPECT_EQ (s.getMinimumDelayHeadroom(), 10) << "no usable model";

    addModel ("Q201A", 0x10A001);
    addModel ("Q201A", 0x10A002);
    discoverAndSync();
    ASSERT_EQ (s.getNumDevices(), 2);
    s.setDeviceDelay (0, 20.0, 0);
    s.setDeviceDelay (1, 50.0, 0);
    EXPECT_EQ (s.getMinimumDelayHeadroom(), 149);
    EXPECT_FALSE (s.setDeviceDelay (7, 1.0, 0)) << "index outside the list";

    // NaN is unequal even to itself, so the check below passes only if it was replaced by 0 when
    // set or read.
    s.setGroupSensitivity (std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ (s.getGroupSensitivity(), 0.0f);
}

TEST_F (SetupDevicesTest, ReplacementSwapsIdsInEveryGroup)
{
    addModel ("Q201A", 0x10A001);
    addModel ("Q201A", 0x10A002);
    addModel ("Q401A", 0x10A003);
    discoverAndSync();
    // A second group, so that the swap is checked beyond the active one.
    setup().addGroup();
    ASSERT_EQ (setup().getGroupCount(), 2);

    auto* oldDevice = device (0);
    auto* newDevice = device (1);
    auto* other = device (2);

    EXPECT_FALSE (setup().replaceDevice (oldDevice, newDevice)) << "old device online";
    // Removes the first reason for refusal, so the next call can fail only because the models
    // differ.
    oldDevice->setOnline (false);
    EXPECT_FALSE (setup().replaceDevice (oldDevice, other)) << "different models";
    EXPECT_EQ (oldDevice->getSerialNumber(), 0x10A001);

    newDevice->setBarcode ("NEW");
    oldDevice->setBarcode ("OLD");
    // The objects stay in place and exchange serial numbers: the old entry now stands for the new
    // loudspeaker, while the other is left offline with the old serial and barcode.
    ASSERT_TRUE (setup().replaceDevice (oldDevice, newDevice));
    EXPECT_EQ (oldDevice->getSerialNumber(), 0x10A002);
    EXPECT_EQ (newDevice->getSerialNumber(), 0x10A001);
    EXPECT_FALSE (newDevice->isOnline());
    EXPECT_EQ (newDevice->getBarcode(), "OLD");

    // Groups are numbered from 1, members from 0.
    for (int g = 1; g <= 2; ++g)
    {
        EXPECT_EQ (setup().groups().getGroup (g)->getMember (0)->getSerialNumber(), 0x10A002) << g;
        EXPECT_EQ (setup().groups().getGroup (g)->getMember (1)->getSerialNumber(), 0x10A001) << g;
    }
}

TEST_F (SetupDevicesTest, DeviceReturningAtANewAddressKeepsItsSettingsAndPlace)
{
    auto& sim = addModel ("Q201A", 0x10A001);
    discoverAndSync();
    auto* d = device (0);
    // Level, placement and membership are set before the device drops off; they must all survive
    // its return.
    d->getModel()->setLevel (-6.0, false);
    d->getPlacementLabel (1, 2, 1, false);
    d->getModel()->setGroupOn (true);
    const int oldAddress = d->getAddress();

    // The device drops off and comes back; discovery gives it another address.
    d->setOnline (false);
    // Frees the old address in the engine's table so that another serial can take it. That serial
    // is entered 20 addresses higher first and moved down once its simulated node sits at the old
    // address.
    controller->getEngine()->clearNodeId (oldAddress);
    sim.powerCycle();
    controller->getEngine()->setNodeId (oldAddress + 20, 0x777777); // the old address is taken meanwhile
    sim::SimDevice* squatter = &addModel ("Q201A", 0x777777);
    squatter->setAddress (oldAddress);
    controller->getEngine()->clearNodeId (oldAddress + 20);
    controller->getEngine()->setNodeId (oldAddress, 0x777777);
    discoverAndSync();

    // The returning device and the one that took its address; a third entry would mean the serial
    // was not recognised.
    EXPECT_EQ (setup().getNumDevices(), 2) << "the returning device is not added again";
    EXPECT_TRUE (d->isOnline());
    EXPECT_NE (d->getAddress(), oldAddress);
    EXPECT_EQ (d->getAddress(), sim.getAddress());
    EXPECT_EQ (d->getRing(), 1);
    EXPECT_EQ (d->getIndex(), 2);
    EXPECT_TRUE (d->getModel()->isGroupOn());
    EXPECT_DOUBLE_EQ (d->getModel()->getLevel(), -6.0);
    // The model keeps an address of its own, which has to follow the device's.
    EXPECT_EQ (d->getModel()->getAddress(), d->getAddress());
}

TEST_F (SetupDevicesTest, PowerMateFollowsTheSetting)
{
    setup().setPowerMateEnabled (true);
    ASSERT_NE (setup().getPowerMate(), nullptr);
    // A cast to a reference throws if the reader is of another type, so the test cannot go on with
    // a wrong one.
    auto& reader = dynamic_cast<PowerMateInput&> (*setup().getPowerMate());
    // Polled by hand, so the connection does not have to wait for a timer.
    reader.poll();
    EXPECT_TRUE (reader.isConnected()) << "the program's knob transport";
    setup().setPowerMateEnabled (false);
    EXPECT_EQ (setup().getPowerMate(), nullptr);
    // Switched on again so that clear has a reader to remove.
    setup().setPowerMateEnabled (true);
    setup().clear();
    EXPECT_EQ (setup().getPowerMate(), nullptr) << "clear stops the reader first";
    EXPECT_EQ (setup().getNumDevices(), 0);
}
