/*
 * Drives the controller's supervision by hand against a simulated network and checks which device
 * records are online, at which address and with which model. Typically a test adds devices to the
 * network, starts the controller and runs cycles up to a discovery, then makes something happen on
 * the network and runs further cycles. Records are looked up by unique id, since addresses may
 * change, and are compared with the engine's address table. The frames the network received show
 * what was sent, so they are cleared just before the step under test. Two tests let cycles run on
 * a second thread to check stopping and the replacing of the setup.
 */
#include "support/ControllerFixture.h"

#include "network/KNetProtocol.h"

using Happening = sim::SimNetwork::Happening;

/** A controller on the simulated network whose cycles the test runs itself (no thread). */
class SupervisionTest : public ControllerFixture
{
protected:
    static constexpr uint32_t monitorA = 0x10A001, monitorB = 0x10A002, subwoofer = 0x20B004;
    static constexpr uint32_t tkFirst = 0x503007, tkSecond = 0x503008;
    // Two full periods and 10 ms on top, so a thread started just before has time to get into its
    // cycles.
    static constexpr int cyclePauseForAFewCyclesMs = 2 * Supervision::cyclePeriodMs + 10;

    /** Starts the controller and runs cycles until the devices were discovered and joined. */
    MainController& startAndDiscover()
    {
        auto& c = start();
        untilDiscovery();
        return c;
    }

    // Counts from wherever the supervision counter stands. After startAndDiscover() it stands at
    // 0, so cycles (4) makes the next cycle the discovery one.
    void cycles (int n)
    {
        for (int i = 0; i < n; ++i)
            controller->getSupervision().runCycle();
    }

    /** Cycles up to and including the next fifth (discovery) cycle. */
    void untilDiscovery()
    {
        // The condition is tested after the cycle, so a call with the counter already at 0 runs a
        // whole round of five rather than none. Two calls in a row after a discovery are ten
        // cycles.
        do
            controller->getSupervision().runCycle();
        while (controller->getSupervision().getSupervisionCycle() != 0);
    }

    // A TK subwoofer and its channels share one serial number. Without a suffix the channels are
    // skipped and the subwoofer's own record is found; with one, the end of the display name
    // decides. The result is nullptr when nothing matches, so tests assert on it where the device
    // may be missing.
    KNetDevice* device (uint32_t uniqueId, const juce::String& tkSuffix = {})
    {
        for (auto* d : controller->copyDeviceList())
            if (static_cast<uint32_t> (d->getSerialNumber()) == uniqueId &&
                (tkSuffix.isEmpty() ? !d->isTkMonitor() : d->getDisplayModelName().endsWith (tkSuffix)))
                return d;

        return nullptr;
    }

    // The channels only, without the subwoofer's own record. The list is empty when there are
    // none, and a loop of expectations over it then checks nothing, so the count matters as well.
    std::vector<KNetDevice*> tkChannels (uint32_t uniqueId)
    {
        std::vector<KNetDevice*> list;

        for (auto* d : controller->copyDeviceList())
            if (d->isTkMonitor() && static_cast<uint32_t> (d->getSerialNumber()) == uniqueId)
                list.push_back (d);

        return list;
    }

    /** Every online device sits at an address the engine's table gives its unique id. */
    ::testing::AssertionResult recordsAgreeWithTable()
    {
        for (auto* d : controller->copyDeviceList())
        {
            // Offline records and those at address 0 have no place on the bus to compare.
            if (!d->isOnline() || d->getAddress() == 0)
                continue;

            // The check goes one way, from record to table: an address in the table without an
            // online record passes. The first mismatch ends the walk and names the device.
            if (controller->getEngine()->getNodeId (d->getAddress()) != static_cast<uint32_t> (d->getSerialNumber()))
                return ::testing::AssertionFailure()
                       << d->getDisplayModelName() << " online at " << d->getAddress() << " against the table";
        }

        return ::testing::AssertionSuccess();
    }

    static void dispatchMessages() { juce::MessageManager::getInstance()->runDispatchLoopUntil (10); }

    int broadcastCount (uint8_t opcode, const Bytes& payload)
    {
        int n = 0;

        // The first two bytes of a frame are its address and opcode, and only the rest is
        // compared. A frame FF 2D 00 thus counts for opcode 0x2D with the payload {0x00}.
        for (const auto& r : broadcasts (opcode))
            if (Bytes (r.begin() + 2, r.end()) == payload)
                ++n;

        return n;
    }
};

//==============================================================================
TEST_F (SupervisionTest, WithoutAdapterEveryCycleAnnouncesAChangeAndSendsNothing)
{
    // Unplugged before the start, so the controller has no adapter from its first cycle on. Seven
    // cycles in a row are sure to include a fifth one, which shows that discovery stays silent
    // too.
    network->unplug();
    auto& c = start();
    network->clearReceivedFrames();
    const int before = c.networkChanged.getSendCount();

    cycles (7);

    EXPECT_EQ (c.networkChanged.getSendCount() - before, 7);
    EXPECT_TRUE (network->getReceivedFrames().empty());
    EXPECT_FALSE (c.getAdapterNode()->isOnline());
}

TEST_F (SupervisionTest, DevicesAreFoundAndJoinedAtTheFifthCycle)
{
    addModel ("Q201A", monitorA);
    addModel ("Q401A", subwoofer);
    auto& c = startAndDiscover();

    ASSERT_NE (device (monitorA), nullptr);
    ASSERT_NE (device (subwoofer), nullptr);
    EXPECT_TRUE (device (monitorA)->isOnline());
    EXPECT_NE (device (monitorA)->getModel(), nullptr);
    EXPECT_TRUE (c.getAdapterNode()->isOnline());
    EXPECT_TRUE (recordsAgreeWithTable());
    EXPECT_FALSE (c.isNetworkRefreshRequested());
}

TEST_F (SupervisionTest, AnUnpluggedAdapterTakesEveryDeviceOfflineAfterOneFailedPingAndOneCycle)
{
    addModel ("Q201A", monitorA);
    addModel ("Q401A", subwoofer);
    auto& c = startAndDiscover();
    // Pauses made while starting up do not count: the search below begins at this index, so the
    // adapter-lost pause must come from the two cycles after the unplugging.
    const auto pausesBefore = sleeper.getPauses().size();

    network->unplug();
    cycles (1); // the ping fails: the node goes offline
    EXPECT_FALSE (c.getAdapterNode()->isOnline());
    cycles (1); // the probe fails: network reset, every device offline

    for (auto* d : c.copyDeviceList())
    {
        EXPECT_FALSE (d->isOnline()) << d->getDisplayModelName();
        EXPECT_EQ (d->getAddress(), 0);
    }

    const auto pauses = sleeper.getPauses();
    EXPECT_NE (
        std::find (pauses.begin() + static_cast<long> (pausesBefore), pauses.end(), Supervision::adapterLostPauseMs),
        pauses.end());
}

TEST_F (SupervisionTest, AReturningAdapterWakesTheSystemOnlyWithAutomaticPowerUp)
{
    for (const bool powerUp : {true, false})
    {
        SCOPED_TRACE (powerUp ? "AutomaticPowerUp" : "without AutomaticPowerUp");
        addModel ("Q201A", powerUp ? monitorA : monitorB);
        auto& c = startAndDiscover();
        // Set after the first discovery and before the adapter goes, so the setting can only
        // affect the return.
        setup().setAutomaticPowerUp (powerUp);

        network->unplug();
        // One cycle for the failing ping and one for the reset that takes the devices offline, as
        // in the test before.
        cycles (2);
        network->plugBack();
        c.getEngine()->getLink().connect(); // the link's own thread does this in the program
        network->clearReceivedFrames();
        untilDiscovery();
        untilDiscovery();

        // Each broadcast is sent twice for one wake-up. Ten cycles have run since the frames were
        // cleared, so a count of 2 also shows that the wake-up is not repeated at the second
        // discovery.
        const int expected = powerUp ? 2 : 0;
        EXPECT_EQ (broadcastCount (KNetProtocol::Opcode::powerSaving, {0x03, 0x7F}), expected);
        EXPECT_EQ (broadcastCount (KNetProtocol::Opcode::powerSaving, {0x03, 0x01}), expected);
        auto* returned = device (powerUp ? monitorA : monitorB);
        ASSERT_NE (returned, nullptr);
        EXPECT_TRUE (returned->isOnline());
        EXPECT_NE (returned->getModel(), nullptr);
        EXPECT_TRUE (recordsAgreeWithTable());

        // The old controller goes before its network is replaced, and the next pass then adds its
        // monitor to an empty network and starts afresh.
        controller.reset();
        network = std::make_shared<sim::SimNetwork>();
    }
}

TEST_F (SupervisionTest, ASilentDeviceGoesOfflineAndIsBoundAgainByUniqueIdAtANewAddress)
{
    addModel ("Q201A", monitorA);
    addModel ("Q201A", monitorB);
    auto& c = startAndDiscover();
    // The pointer is kept over the whole outage: the record must stay in the list while offline
    // and be the very one that comes online again.
    auto* record = device (monitorA);
    const int oldAddress = record->getAddress();
    const auto listSize = c.copyDeviceList().size();

    network->apply (Happening::deviceSilent, monitorA);
    untilDiscovery();
    EXPECT_FALSE (record->isOnline());

    network->apply (Happening::deviceBackReset, monitorA);
    untilDiscovery();

    EXPECT_TRUE (record->isOnline());
    EXPECT_NE (record->getAddress(), 0);
    EXPECT_NE (record->getAddress(), oldAddress) << "discovery gives the next free address";
    EXPECT_EQ (c.copyDeviceList().size(), listSize) << "bound again, not added twice";
    // The record must be tied to the model already in the group, with its settings, and not to a
    // new one.
    EXPECT_EQ (record->getModel(), c.getActiveGroup()->getMember (0));
    EXPECT_TRUE (recordsAgreeWithTable());
    EXPECT_TRUE (device (monitorB)->isOnline());
}

TEST_F (SupervisionTest, ATkSubwooferComesBackWithItsEightChannelsAndLeavesTheOtherOnesAlone)
{
    addModel ("RAZ503I", tkFirst);
    addModel ("RAZ503I", tkSecond);
    auto& c = startAndDiscover();
    // One RAZ503I gives nine records with the same unique id, the subwoofer and eight channels.
    // Two of them are needed to see that an outage is matched by id and not by the kind of device.
    ASSERT_EQ (tkChannels (tkFirst).size(), 8u);
    ASSERT_EQ (tkChannels (tkSecond).size(), 8u);
    const int secondAddress = device (tkSecond)->getAddress();

    network->apply (Happening::deviceSilent, tkFirst);
    untilDiscovery();

    EXPECT_FALSE (device (tkFirst)->isOnline());

    for (auto* channel : tkChannels (tkFirst))
        EXPECT_FALSE (channel->isOnline()) << channel->getDisplayModelName();

    for (auto* channel : tkChannels (tkSecond))
    {
        EXPECT_TRUE (channel->isOnline()) << channel->getDisplayModelName();
        EXPECT_EQ (channel->getAddress(), secondAddress) << "a second TK subwoofer's outputs keep their address";
    }

    network->apply (Happening::deviceBackReset, tkFirst);
    untilDiscovery();

    ASSERT_TRUE (device (tkFirst)->isOnline());

    for (auto* channel : tkChannels (tkFirst))
    {
        EXPECT_TRUE (channel->isOnline()) << channel->getDisplayModelName();
        EXPECT_EQ (channel->getAddress(), device (tkFirst)->getAddress());
    }

    EXPECT_EQ (tkChannels (tkFirst).size(), 8u) << "the channels come back, not again";
    EXPECT_TRUE (recordsAgreeWithTable());
    EXPECT_EQ (c.networkChanged.getSendCount() > 0, true);
}

TEST_F (SupervisionTest, ATkSubwooferReaddressedBelowItsOldAddressTakesItsChannelsAlong)
{
    // Every address but one taken, the TK subwoofer last at the top: once the first monitor is
    // gone, a reset subwoofer is given the freed address at the bottom, which the walk over the
    // table meets while its record is still online at the old one.
    constexpr int monitors = KNetProtocol::lastDeviceAddress - KNetProtocol::firstDeviceAddress;

    for (int i = 0; i < monitors; ++i)
        addModel ("Q201A", monitorA + static_cast<uint32_t> (i));

    addModel ("RAZ503I", tkFirst);
    auto& c = startAndDiscover();
    // The case depends on addresses being given from the bottom up in the order of adding, so both
    // ends are asserted before anything happens.
    ASSERT_EQ (device (tkFirst)->getAddress(), KNetProtocol::lastDeviceAddress);
    ASSERT_EQ (device (monitorA)->getAddress(), KNetProtocol::firstDeviceAddress);

    network->apply (Happening::deviceSilent, monitorA);
    untilDiscovery();
    ASSERT_FALSE (device (monitorA)->isOnline());

    // Reset without falling silent first, unlike the test above: the record has not been taken
    // offline when the device turns up elsewhere.
    network->apply (Happening::deviceReset, tkFirst);
    untilDiscovery();
    untilDiscovery();

    const int address = device (tkFirst)->getAddress();
    ASSERT_TRUE (device (tkFirst)->isOnline());
    EXPECT_EQ (address, KNetProtocol::firstDeviceAddress);
    EXPECT_EQ (c.getEngine()->getNodeId (address), tkFirst);

    for (auto* channel : tkChannels (tkFirst))
    {
        EXPECT_TRUE (channel->isOnline()) << channel->getDisplayModelName();
        EXPECT_EQ (channel->getAddress(), address) << channel->getDisplayModelName() << " follows its subwoofer";
    }

    EXPECT_TRUE (recordsAgreeWithTable());
}

TEST_F (SupervisionTest, FirmwareBusySendsNothingAndLeavesTheEventsPending)
{
    auto& c = startAndDiscover();
    auto* node = c.getAdapterNode();
    network->getAdapter().queuePingEvents (network->getAdapter().volumeEvent (true));
    cycles (1); // the ping reply carries the event; the cycle takes it
    // A second event is queued after the first was taken. It has to be still there after the busy
    // cycles, and the volume must not move.
    network->getAdapter().queuePingEvents (network->getAdapter().volumeEvent (true));

    node->setFirmwareBusy (true);
    network->clearReceivedFrames();
    const float level = c.getVolume();
    // Six cycles take the counter past a fifth one, so discovery is covered by the silence as
    // well.
    cycles (6);

    EXPECT_TRUE (network->getReceivedFrames().empty());
    EXPECT_EQ (network->getAdapter().getQueuedPingCount(), 1) << "no ping took the queued events";
    EXPECT_FLOAT_EQ (c.getVolume(), level);
    node->setFirmwareBusy (false);
}

TEST_F (SupervisionTest, ReadyClearedDuringAFifthCycleOnlyHoldsTheLevelDown)
{
    addModel ("Q201A", monitorA);
    auto& c = startAndDiscover();
    // Leaves the counter one short of a discovery, so the single supervise() below is the fifth
    // cycle.
    cycles (4);
    network->clearReceivedFrames();

    // The fifth cycle's ping is the moment a setup change clears the flag.
    network->setRequestObserver (
        [&c] (const sim::SimRequest& r)
        {
            if (r.address == 0x01 && r.opcode == 0x08)
                ControllerInternals::context (c).ready = false;
        });
    c.supervise();
    // Removed before the log is read, so no later ping clears the flag again.
    network->setRequestObserver ({});

    auto log = requests();
    // The adapter's pings are dropped whatever their number. The comparison then demands that one
    // broadcast be the only other request, so neither discovery nor a refresh got through after
    // the flag was cleared.
    log.erase (std::remove_if (log.begin(), log.end(),
                               [] (const Bytes& r) {
                                   return r == Bytes{0x01, 0x08};
                               }),
               log.end());
    EXPECT_EQ (log, (std::vector<Bytes>{{0xFF, 0x1F, 0x00, 0x00, 0x02}}));
    ControllerInternals::context (c).ready = true;
}

TEST_F (SupervisionTest, APendingRefreshSurvivesADiscoveryThatFindsNothingNew)
{
    addModel ("Q201A", monitorA);
    auto& c = startAndDiscover();
    // With four cycles done the request is made right before the discovery, and clearing the
    // frames leaves those of that one cycle to be counted.
    cycles (4);
    c.requestNetworkRefresh();
    network->clearReceivedFrames();

    cycles (1); // the fifth: discovery finds nothing new

    EXPECT_EQ (broadcastCount (0x2D, {0x00}), 1) << "the network-wide state was sent again";
    EXPECT_EQ (broadcastCount (0x3D, {0x00, 0x00}), 1);
    EXPECT_FALSE (c.isNetworkRefreshRequested());
}

TEST_F (SupervisionTest, AnotherUniqueIdAtAKnownAddressTakesNoRecordOnline)
{
    addModel ("Q201A", monitorA);
    auto& c = startAndDiscover();
    auto* record = device (monitorA);
    const int address = record->getAddress();

    // A stranger answers at the address: the table says so, and the record must not follow.
    network->apply (Happening::deviceSilent, monitorA);
    // The table is changed directly, since the silent monitor cannot answer with another id. The
    // record's online state carries this test, because recordsAgreeWithTable() skips offline
    // records.
    c.getEngine()->setNodeId (address, 0x777777);
    untilDiscovery();

    EXPECT_FALSE (record->isOnline());
    EXPECT_TRUE (recordsAgreeWithTable());
}

TEST_F (SupervisionTest, TheAdapterOutAndBackBetweenTwoReportsNeitherHangsNorCrashes)
{
    addModel ("Q201A", monitorA);
    auto& c = startAndDiscover();

    network->blipAdapterAfterReports (0);
    cycles (3);
    // Connected by hand, as no link thread runs here; the two rounds after it let the adapter
    // return and the devices be joined again.
    c.getEngine()->getLink().connect();
    untilDiscovery();
    untilDiscovery();

    EXPECT_TRUE (c.getAdapterNode()->isOnline());
    EXPECT_TRUE (device (monitorA)->isOnline());
    EXPECT_TRUE (recordsAgreeWithTable());
}

TEST_F (SupervisionTest, AScenarioTimelineLetsADeviceFallSilentAndReturn)
{
    addModel ("Q201A", monitorA);
    auto& c = startAndDiscover();
    // The first number of an entry is the adapter ping at which it takes effect, so the cycles
    // themselves set off both happenings. The return has two rounds, because a reset device is
    // only joined by a discovery after it.
    network->addTimelineEntry ({2, Happening::deviceSilent, monitorA, 0});
    network->addTimelineEntry ({12, Happening::deviceBackReset, monitorA, 0});

    untilDiscovery();
    EXPECT_FALSE (device (monitorA)->isOnline());

    untilDiscovery();
    untilDiscovery();
    EXPECT_TRUE (device (monitorA)->isOnline());
    EXPECT_TRUE (recordsAgreeWithTable());
    (void)c;
}

TEST_F (SupervisionTest, ThreadStartsAndStopsWithoutForceWhileCyclesRun)
{
    addModel ("Q201A", monitorA);
    auto& c = startAndDiscover();

    for (int i = 0; i < 1000; ++i)
    {
        c.startThread();

        // True for i = 0 and i = 500 only. In the other 998 rounds the stop follows the start at
        // once and may meet a thread that has hardly begun.
        if (i % 500 == 0)
            juce::Thread::sleep (cyclePauseForAFewCyclesMs); // now and then a stop meets running cycles

        ASSERT_TRUE (c.stopThread (MainController::stopTimeoutMs));
    }

    // A stop by force would leave its words in the log, so the log is checked besides the result
    // of stopThread().
    EXPECT_EQ (logs.count ("killing thread"), 0);
    EXPECT_EQ (logs.count ("did not stop"), 0);
}

TEST_F (SupervisionTest, ANewSetupDuringRunningCyclesNeverFreesWhatACycleUses)
{
    addModel ("Q201A", monitorA);
    addModel ("Q401A", subwoofer);
    auto& c = startAndDiscover();
    setup().setPowerMateEnabled (true);
    std::atomic<bool> stop{false};

    // Runs cycles without any pause, to make them overlap as often as possible with the setups
    // replaced on the test's own thread. Until the join below, no fatal assertion may leave the
    // test: destroying a thread that is still joinable ends the whole program.
    std::thread cyclesThread (
        [this, &stop]
        {
            while (!stop.load())
                controller->getSupervision().runCycle();
        });

    for (int i = 0; i < 20; ++i)
    {
        c.newSetup();
        runCommands();
    }

    stop = true;
    // Joined before the checks, so that no cycle changes the state while it is read.
    cyclesThread.join();
    EXPECT_TRUE (c.isReady());
    EXPECT_EQ (setup().getGroupCount(), 1);
}

TEST_F (SupervisionTest, AnAdapterFoundOnlineByAnotherWayResetsTheNetworkOnceNotEveryCycle)
{
    addModel ("Q201A", monitorA);
    auto& c = start();
    // Puts the adapter online before the first cycle, so supervision never sees it change from
    // offline to online by its own ping.
    c.getAdapterNode()->refresh (true); // as a page reading the adapter would
    network->clearReceivedFrames();

    untilDiscovery();
    untilDiscovery();

    // A reset in each of the ten cycles would give 20 of these broadcasts instead of 2.
    EXPECT_EQ (broadcasts (0x03).size(), 2u) << "one reset, sent twice";
    EXPECT_TRUE (device (monitorA)->isOnline());
    EXPECT_TRUE (recordsAgreeWithTable());
}

TEST_F (SupervisionTest, GarbledAndSilentRepliesNeitherHangNorTakeARecordOnlineAgainstTheTable)
{
    struct Case
    {
        const char* what;
        sim::ReplyFault fault;
        bool adapter;
    };

    // Each case has its own network and controller, so a fault left over from one cannot reach the
    // next.
    for (const auto& k : {Case{"garbled device", sim::ReplyFault::garbled, false},
                          Case{"truncated device", sim::ReplyFault::truncated, false},
                          Case{"oversized device", sim::ReplyFault::oversized, false},
                          Case{"garbled adapter", sim::ReplyFault::garbled, true},
                          Case{"silent adapter", sim::ReplyFault::silent, true}})
    {
        SCOPED_TRACE (k.what);
        network = std::make_shared<sim::SimNetwork>();
        addModel ("Q201A", monitorA);
        addModel ("Q401A", subwoofer);
        auto& c = startAndDiscover();

        // The adapter's fault ends after 6 replies, so its recovery can be checked below. The
        // device's fault never ends, and nothing is demanded of that device except that its record
        // does not contradict the table.
        if (k.adapter)
            network->getAdapter().injectReplyFault (k.fault, 6);
        else
            network->findDevice (monitorA)->injectReplyFault (k.fault, sim::SimNode::always);

        // Four rounds are 20 cycles, enough to use up the adapter's 6 bad replies and go on with
        // good ones.
        for (int fifth = 0; fifth < 4; ++fifth)
        {
            untilDiscovery();
            EXPECT_TRUE (recordsAgreeWithTable());
            // A damaged reply must not push the volume out of its range, whatever its bytes say.
            EXPECT_GE (c.getVolume(), MainController::offLevelDb);
            EXPECT_LE (c.getVolume(), 0.0f);
        }

        if (k.adapter)
        {
            untilDiscovery();
            EXPECT_TRUE (c.getAdapterNode()->isOnline()) << "the adapter answers again";
            EXPECT_TRUE (device (subwoofer)->isOnline());
        }

        controller.reset();
    }
}

TEST_F (SupervisionTest, TheComingAndGoingScenariosTkSubwooferComesBackAtItsOldAddressWithItsChannels)
{
    // The scenario of devices coming and going: the TK subwoofer falls silent after 200 pings and
    // answers again at its old address 60 pings later (it keeps its address, so discovery never
    // finds it).
    sim::Scenario scenario;
    ASSERT_TRUE (
        scenario.loadFromFile (sim::Scenario::findDataDirectory().getChildFile ("scenarios/coming-and-going.json"))
            .wasOk());
    network = scenario.makeNetwork();
    auto& c = start();

    // Reads the records anew at each call and copes with a missing subwoofer. With no channels it
    // would be true for the subwoofer alone, which is why the count of 8 is asserted separately.
    auto tkOnline = [this]
    {
        bool all = device (tkFirst) != nullptr && device (tkFirst)->isOnline();

        for (auto* channel : tkChannels (tkFirst))
            all = all && channel->isOnline();

        return all;
    };

    // One ping a cycle, and a few more from the start: 150 cycles stay below the 200th ping, 100
    // more end between the 200th and the 260th, and the last 40 pass the 260th by some 30 pings,
    // which leaves room for several discovery cycles.
    cycles (150);
    ASSERT_NE (device (tkFirst), nullptr);
    ASSERT_EQ (tkChannels (tkFirst).size(), 8u);
    EXPECT_TRUE (tkOnline());
    const int address = device (tkFirst)->getAddress();

    cycles (100); // silent from the 200th ping
    EXPECT_FALSE (device (tkFirst)->isOnline());
    for (auto* channel : tkChannels (tkFirst))
        EXPECT_FALSE (channel->isOnline());

    cycles (40); // back from the 260th ping: seen at the next discovery cycle
    EXPECT_TRUE (tkOnline());
    EXPECT_EQ (device (tkFirst)->getAddress(), address) << "at its old address";
    EXPECT_TRUE (recordsAgreeWithTable());
    EXPECT_NE (device (tkFirst)->getModel(), nullptr);
    EXPECT_EQ (c.getEngine()->getNodeId (address), tkFirst);
}

/** A setup file with one device's section 300 times over: the device is bound and sent its
    settings once, as from a clean file, and every request of its binding goes out from the
    setup's owner. */
TEST_F (SupervisionTest, RepeatedSectionsOfADeviceAreBoundOnceAndItsSettingsSentByTheOwner)
{
    addModel ("Q201A", monitorA);
    auto& c = startAndDiscover();
    const auto clean = root.getChildFile ("Clean.tyr");
    ASSERT_TRUE (c.WriteSetup (clean.getFullPathName(), false));

    // The device's section runs from its "Model:" line up to, but not including, "Group_Name:". It
    // is cut from a file the program has just written, so the copies match its real format.
    const auto text = clean.loadFileAsString();
    const auto section =
        text.fromFirstOccurrenceOf ("Model:", true, false).upToFirstOccurrenceOf ("Group_Name:", false, false);
    const auto repeated = root.getChildFile ("Repeated.tyr");
    // The count in the file is raised together with the copies, so that it agrees with the number
    // of sections. The line end belongs to the search text, so only a count of exactly 1 matches.
    repeated.replaceWithText (text.replace ("Devices: 1\r\n", "Devices: 300\r\n")
                                  .replace (section, juce::String::repeatedString (section, 300)));

    struct Sent
    {
        uint8_t opcode;
        bool locked;
        // Lets EXPECT_EQ compare the two lists entry by entry, so order, opcode and ownership all
        // have to agree.
        bool operator== (const Sent& other) const { return opcode == other.opcode && locked == other.locked; }
    };

    /** Reads the file as the user opens it and runs cycles until the device is bound again: the
        requests to the device, each with whether it went out from a thread that does not own the setup. */
    const auto rebind = [&] (const juce::File& file)
    {
        EXPECT_TRUE (c.ReadSetup (file.getFullPathName()));
        runCommands();
        std::vector<Sent> sent;
        network->setRequestObserver (
            [&] (const sim::SimRequest& r)
            {
                // Requests to the adapter and broadcasts are left out. ownsSetup() is asked inside
                // the observer, at the moment of the request, and locked is true when the setup
                // was not owned then.
                if (r.address != 0x01 && r.address != 0xFF) // the one device
                    sent.push_back ({r.opcode, !ownsSetup()});
            });
        untilDiscovery();
        // The observer refers to the local list, so it has to go before the list is returned.
        network->setRequestObserver ({});
        EXPECT_TRUE (device (monitorA)->isOnline());
        return sent;
    };

    // Both files go through the same reading and the same cycles, so the two lists differ only by
    // what the repeated sections cause.
    const auto fromClean = rebind (clean);
    const auto fromRepeated = rebind (repeated);

    EXPECT_EQ (setup().getNumDevices(), 1);
    EXPECT_EQ (fromRepeated, fromClean) << "bound once";

    namespace Opcode = KNetProtocol::Opcode;
    // No request to the device goes out from a thread that does not own the setup: neither the settings nor the short
    // requests whose answers change the record the snapshot reads (its identity, name, signal
    // state, input routing, and the indication a changed status word refreshes together with the
    // device's layout state). Their answers are taken by the owner afterwards.
    const auto settings = std::count_if (fromClean.begin(), fromClean.end(),
                                         [] (const Sent& s) { return s.opcode == Opcode::dspParameter; });
    // Also makes sure the loop below has requests to look at.
    EXPECT_GT (settings, 10) << "the device's filters are sent";

    // Checking one list is enough, as the other was compared with it above.
    for (const auto& s : fromClean)
        EXPECT_FALSE (s.locked) << "request " << juce::String::toHexString (s.opcode)
                                << " went out from a thread that does not own the setup";
}
