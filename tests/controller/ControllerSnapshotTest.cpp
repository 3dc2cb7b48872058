/*
 * Checks the snapshot that a controller makes of its setup, and the publisher that remakes it and
 * tells its subscribers which changes it covers. The earlier tests run without the controller
 * thread: they change the setup, then make a snapshot directly or dispatch a broadcaster's pending
 * messages by hand. The later ones start that thread, turn the message loop until a first snapshot
 * has been handed over, and compare what completions, callbacks and refreshes see. A noted
 * listener is declared before its subscription, because the callback points back into it and must
 * not outlive it.
 */
#include "controller/ControllerSnapshot.h"
#include "controller/SnapshotPublisher.h"
#include "sim/SimAdapter.h"
#include "support/BusyOwnerTurn.h"
#include "support/ControllerFixture.h"
#include "support/TurnMessageLoop.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <set>
#include <thread>

namespace
{
/** A controller on the simulated network with devices placed in its one group. */
class ControllerSnapshotTest : public ControllerFixture
{
protected:
    /** Discovered, placed and in the active group. */
    KNetDevice& placeInGroup (const juce::String& model, uint32_t uniqueId, int ring, int index)
    {
        // A place in the layout alone does not make the device count for the group. The model's
        // group flag does that, and later tests clear it again to see the group's subwoofer or
        // woofer extension disappear from the snapshot.
        auto& device = place (model, uniqueId, ring, index);
        device.getModel()->setGroupOn (true);
        return device;
    }

    // The result points into the snapshot passed in, so the caller keeps that snapshot in a local
    // variable. A device that is missing is reported as a failure without ending the test, and the
    // caller then reads an empty device instead of following a null pointer.
    static const ControllerSnapshot::Device& deviceOf (const ControllerSnapshot& snapshot, KNetDevice& device)
    {
        const auto* found = snapshot.findDevice (device.getDisplayModelName());
        EXPECT_NE (found, nullptr) << device.getDisplayModelName();
        // Static, since a reference to it is returned and must stay valid after the call.
        static const ControllerSnapshot::Device none;
        return found != nullptr ? *found : none;
    }
};

/** Notes what a publisher told it. */
struct NotedChanges
{
    // The callback captures this object by address, so the object must stay where it is for as
    // long as the subscription lasts.
    SnapshotPublisher::Callback callback()
    {
        return [this] (const ControllerSnapshot& snapshot, SnapshotPublisher::Changes changes)
        {
            // Copies the few values the tests compare, so an entry does not depend on the snapshot
            // after the call. The entry is added before the hook runs, so a hook that changes
            // subscriptions cannot lose it.
            told.push_back ({snapshot.sequence, changes, snapshot.audio.level});

            if (onTold != nullptr)
                onTold();
        };
    }

    struct Told
    {
        uint64_t sequence;
        SnapshotPublisher::Changes changes;
        float level;
    };

    std::vector<Told> told;
    std::function<void()> onTold;
};
} // namespace

// Values go in by three routes, the controller, the models and the setup itself, and all come out
// of one snapshot. The queue is never run here, yet the stored level and the group's dim are
// expected at once: with no controller thread and nothing waiting, the controller carries these
// out within the call.
TEST_F (ControllerSnapshotTest, HoldsWhatThePagesShow)
{
    start();
    controller->getAdapterNode()->refresh (true);
    auto& monitor = placeInGroup ("Q201A", 0x10A001, 0, 0);
    auto& sub = placeInGroup ("Q401A", 0x10A002, 1, 0);
    // The crossover is one half of active bass management, the subwoofer's group flag the other.
    // Below, the flag is cleared while the crossover stays, and that alone turns
    // bassManagementActive off.
    sub.getModel()->setCrossover (85, false);
    monitor.getModel()->setCalibrationStatusFlag (4);

    // The limit lies above the level that follows: -20 is under -10, so the level is kept as asked
    // and both the live and the stored level can be expected as -20.
    setup().setVolumeMaxLimit (-10.0f);
    controller->setVolume (-20.0f, false);
    controller->setDim (true, false);
    // The second and third values come back as loudnessTarget 85 and loudnessCalibrated -30.
    // Having them makes hasReference() true but leaves isCalibrated() false, so the two answers
    // are independent.
    controller->setReferenceLevel (-23, 85, -30.0f);
    controller->getActiveGroup()->setVolumePreset (1, -35.0f);
    controller->getActiveGroup()->setName ("Stereo");
    setup().getSettings().setupName = "Control Room";

    const auto snapshot = controller->makeSnapshot();

    EXPECT_TRUE (snapshot.hasSetup);
    EXPECT_EQ (snapshot.setupName, "Control Room");
    EXPECT_FLOAT_EQ (snapshot.audio.level, -20.0f);
    EXPECT_TRUE (snapshot.audio.dim);
    EXPECT_FALSE (snapshot.audio.mute);
    EXPECT_FLOAT_EQ (snapshot.levelLimit, -10.0f);
    EXPECT_FLOAT_EQ (snapshot.storedLevel, -20.0f);
    EXPECT_EQ (snapshot.gridSize, setup().getGridSize());

    // These two end the test on failure, because the lines after them follow the active group's
    // pointer.
    ASSERT_EQ (snapshot.groups.size(), 1u);
    ASSERT_NE (snapshot.activeGroup(), nullptr);
    EXPECT_EQ (snapshot.activeGroup()->name, "Stereo");
    EXPECT_FLOAT_EQ (snapshot.activeGroup()->preset1, -35.0f);
    EXPECT_EQ (snapshot.activeGroup()->loudnessTarget, 85);
    EXPECT_FLOAT_EQ (snapshot.activeGroup()->loudnessCalibrated, -30.0f);
    EXPECT_TRUE (snapshot.activeGroup()->hasReference());
    EXPECT_FALSE (snapshot.activeGroup()->isCalibrated());
    EXPECT_TRUE (snapshot.activeGroup()->dim) << "the dim the controller stored in the group";

    const auto& m = deviceOf (snapshot, monitor);
    EXPECT_EQ (m.serial, monitor.getDisplayModelName());
    EXPECT_EQ (m.ring, 0);
    EXPECT_EQ (m.index, 0);
    EXPECT_EQ (m.modelName, "Q201A");
    EXPECT_EQ (m.className, monitor.getClassName());
    EXPECT_EQ (m.pictureKey, monitor.getPictureKey());
    EXPECT_EQ (m.kind, ModelTraits::Kind::monitor);
    EXPECT_TRUE (m.inGroup);
    EXPECT_TRUE (m.online);
    EXPECT_EQ (deviceOf (snapshot, sub).kind, ModelTraits::Kind::subwoofer);

    EXPECT_TRUE (snapshot.bassManagementActive) << "a placed subwoofer with a crossover";
    EXPECT_TRUE (snapshot.calibrationModified) << "a model modified by hand";
    EXPECT_FALSE (snapshot.groupDeviceOffline);
    EXPECT_TRUE (snapshot.adapter.present);
    EXPECT_TRUE (snapshot.adapter.online);
    EXPECT_FALSE (snapshot.microphone.present);

    // Two changes made after the first snapshot. The monitor is still in the group, so its being
    // offline sets groupDeviceOffline in the second snapshot, while the first must go on saying
    // that it is online.
    monitor.setOnline (false);
    sub.getModel()->setGroupOn (false);
    const auto later = controller->makeSnapshot();
    EXPECT_TRUE (later.groupDeviceOffline);
    EXPECT_FALSE (later.bassManagementActive) << "the subwoofer left the group";
    EXPECT_TRUE (snapshot.findDevice (monitor.getDisplayModelName())->online) << "a snapshot never changes";
}

// The calibration pages and the store dialog start from the snapshot: the setup's stored values
// and room, the active group's calibration choices, and whether its woofer extensions are paired.
TEST_F (ControllerSnapshotTest, HoldsWhatTheCalibrationAndStorePagesStartFrom)
{
    // Three snapshots of one setup: the extension unpaired, then paired, then out of the group.
    // Between them only the extension's model changes, so each difference has a single cause.
    start();
    auto& monitor = placeInGroup ("Q203A", 0x10A011, 1, 1);
    auto& extension = placeInGroup ("R602A", 0x10A012, 1, 0);

    // The five stored values differ from one another, as do the three room sizes, so a snapshot
    // that fills one field from its neighbour fails here.
    auto& settings = setup().getSettings();
    settings.startupLevel = -25.0f;
    settings.zdtDelay = 45;
    settings.zdtSensitivity = 2;
    settings.ledDisable = 0;
    settings.inputMode = 1;
    settings.roomWidth = 4.5;
    settings.roomLength = 6.25;
    settings.roomHeight = 2.75;

    auto& group = *controller->getActiveGroup();
    group.setDescription ("Mix room");
    group.setMicrophoneSerial ("204500");
    group.setRoomFitCloud (false);
    group.setSymmetricalEQ (0);
    group.setBassExtensionRange (2, 175, 275);

    const auto unpaired = controller->makeSnapshot();
    EXPECT_FLOAT_EQ (unpaired.storedValues.startupLevel, -25.0f);
    EXPECT_EQ (unpaired.storedValues.zdtDelay, 45);
    EXPECT_EQ (unpaired.storedValues.zdtSensitivity, 2);
    EXPECT_EQ (unpaired.storedValues.ledDisable, 0);
    EXPECT_EQ (unpaired.storedValues.inputMode, 1);
    EXPECT_DOUBLE_EQ (unpaired.roomWidth, 4.5);
    EXPECT_DOUBLE_EQ (unpaired.roomLength, 6.25);
    EXPECT_DOUBLE_EQ (unpaired.roomHeight, 2.75);

    ASSERT_NE (unpaired.activeGroup(), nullptr);
    const auto& g = *unpaired.activeGroup();
    EXPECT_EQ (g.description, "Mix room");
    EXPECT_EQ (g.microphoneSerial, "204500");
    EXPECT_FALSE (g.roomFitCloud);
    EXPECT_EQ (g.symmetricalEq, 0);
    // Mode and both frequencies are joined into one text, so a failure shows all three at once: 2,
    // 175 and 275 read "2 175/275".
    EXPECT_EQ (juce::String (g.bassExtensionMode) + " " + juce::String (g.bassExtensionMinHz) + "/" +
                   juce::String (g.bassExtensionMaxHz),
               "2 175/275");

    EXPECT_TRUE (unpaired.hasWooferExtension);
    EXPECT_FALSE (unpaired.wooferExtensionsPaired) << "the extension names no monitor";

    // The pairing is held as text: the extension's model stores the serial of the monitor it was
    // calibrated with. A change to how serials are written must therefore reach both sides, or the
    // pair is no longer found.
    extension.getModel()->setPhaseCalibratedWith (monitor.getModel()->getSerialText());
    EXPECT_TRUE (controller->makeSnapshot().wooferExtensionsPaired);

    // The extension stays in the setup and keeps the monitor's serial. Leaving the group is enough
    // for the snapshot to report no extension.
    extension.getModel()->setGroupOn (false);
    const auto without = controller->makeSnapshot();
    EXPECT_FALSE (without.hasWooferExtension) << "the extension left the group";
}

// Pages address a device by its serial, so two devices sharing one could not be told apart. The
// set drops duplicates, which makes equal sizes mean that every serial is different; the check for
// more than one device keeps this from passing trivially.
TEST_F (ControllerSnapshotTest, EveryDeviceHasASerialOfItsOwnTheTkChannelsToo)
{
    start();
    placeInGroup ("RAZ503I", 0x10A005, 1, 1);
    const auto snapshot = controller->makeSnapshot();

    std::set<juce::String> serials;

    for (const auto& device : snapshot.devices)
        serials.insert (device.serial);

    EXPECT_GT (snapshot.devices.size(), 1u) << "the TK subwoofer brings its channels";
    EXPECT_EQ (serials.size(), snapshot.devices.size());
}

// Calls the making function directly with a null setup and never starts a controller. What the
// sources carry still arrives, groups and devices stay empty, and activeGroup() is null, which a
// page has to test before using it.
TEST_F (ControllerSnapshotTest, WithoutASetupOnlyTheSystemState)
{
    SnapshotSources sources;
    sources.audio.level = -42.0f;
    sources.audio.mute = true;
    sources.setupFileName = "Studio.tyr";
    const auto snapshot = makeControllerSnapshot (nullptr, sources);

    EXPECT_FALSE (snapshot.hasSetup);
    EXPECT_TRUE (snapshot.groups.empty());
    EXPECT_TRUE (snapshot.devices.empty());
    EXPECT_EQ (snapshot.activeGroup(), nullptr);
    EXPECT_FLOAT_EQ (snapshot.audio.level, -42.0f);
    EXPECT_TRUE (snapshot.audio.mute);
    EXPECT_EQ (snapshot.setupFileName, "Studio.tyr");
    EXPECT_FALSE (snapshot.adapter.present);
}

TEST_F (ControllerSnapshotTest, CellCommandsNameTheDeviceBySerial)
{
    start();
    auto& a = placeInGroup ("Q201A", 0x10A001, 0, 0);
    auto& b = placeInGroup ("Q201A", 0x10A002, 1, 0);
    a.setLayoutState (DeviceStateCode::normal);
    b.setLayoutState (DeviceStateCode::normal);

    // A solo acts on the whole layout: the named device becomes soloed and the other one muted,
    // though only the first serial is passed.
    controller->soloDevice (a.getDisplayModelName(), true);
    EXPECT_EQ (a.getLayoutState(), "soloed");
    EXPECT_EQ (b.getLayoutState(), "muted");

    controller->muteDevice (a.getDisplayModelName(), false);
    EXPECT_EQ (a.getLayoutState(), "muted");

    controller->clearSoloMute();
    EXPECT_EQ (a.getLayoutState(), "normal");
    EXPECT_EQ (b.getLayoutState(), "normal");

    // Both calls name no device of this setup. They must leave the states cleared just before as
    // they are, and the lookup below answers null for such a serial.
    controller->soloDevice ("4242", true);
    controller->muteDevice ({}, true);
    EXPECT_EQ (a.getLayoutState(), "normal") << "a serial the setup does not hold changes nothing";
    EXPECT_EQ (controller->findDeviceBySerialText ("4242"), nullptr);
    EXPECT_EQ (controller->findDeviceBySerialText (b.getDisplayModelName()), &b);

    controller->setReferenceLevelActive (true);
    EXPECT_TRUE (controller->makeSnapshot().activeGroup()->referenceActive);
}

//==============================================================================
TEST_F (ControllerSnapshotTest, ThePublisherRemakesAfterEveryAnnouncement)
{
    start();
    SnapshotPublisher publisher (*controller);
    NotedChanges listener;
    auto subscription = publisher.subscribe (listener.callback());
    // Kept across the remakes that follow, to show that the publisher replaces its snapshot
    // instead of writing into the one a page still holds.
    const auto first = publisher.get();

    controller->setVolume (-33.0f, true); // from a remote: volumeChanged
    // Delivers the announcement within this call, so the test needs no running message loop and
    // can check the listener on the next line.
    controller->volumeChanged.dispatchPendingMessages();
    ASSERT_EQ (listener.told.size(), 1u);
    EXPECT_EQ (listener.told[0].changes, SnapshotPublisher::volumeChange);
    EXPECT_FLOAT_EQ (listener.told[0].level, -33.0f);
    EXPECT_GT (listener.told[0].sequence, first->sequence);
    EXPECT_NE (first->audio.level, -33.0f) << "the snapshot kept from before is not changed";

    struct Case
    {
        ControllerBroadcaster& broadcaster;
        SnapshotPublisher::Change change;
    };

    // Each broadcaster is paired with the one change it must be reported as. The volume is checked
    // above and the microphone state below, as they are triggered differently.
    const Case cases[] = {{controller->networkChanged, SnapshotPublisher::networkChange},
                          {controller->hardwareControlChanged, SnapshotPublisher::hardwareControlChange},
                          {controller->acousticSettingsChanged, SnapshotPublisher::acousticSettingsChange},
                          {controller->groupChanged, SnapshotPublisher::groupChange},
                          {controller->muteChanged, SnapshotPublisher::muteChange},
                          {controller->dimChanged, SnapshotPublisher::dimChange},
                          {controller->spareChanged, SnapshotPublisher::spareChange},
                          {controller->bassBypassChanged, SnapshotPublisher::bassBypassChange}};

    for (const auto& c : cases)
    {
        listener.told.clear();
        c.broadcaster.send();
        c.broadcaster.dispatchPendingMessages();
        ASSERT_EQ (listener.told.size(), 1u) << c.change;
        // Compares the whole set of changes and not just one bit, so a change left over from the
        // case before would fail here.
        EXPECT_EQ (listener.told[0].changes, static_cast<SnapshotPublisher::Changes> (c.change));
    }

    // This broadcaster belongs to the adapter node, not to the controller, and is sent with JUCE's
    // own message call, so it does not fit the table above.
    auto& remote = controller->getAdapterNode()->getRemoteBroadcaster();
    listener.told.clear();
    remote.sendChangeMessage();
    remote.dispatchPendingMessages();
    ASSERT_EQ (listener.told.size(), 1u);
    EXPECT_EQ (listener.told[0].changes, SnapshotPublisher::microphoneStateChange);

    listener.told.clear();
    publisher.refresh();
    EXPECT_TRUE (listener.told.empty()) << "a refresh after a page's own command tells nobody";
    // Passing a change is what makes the publisher tell its subscribers, and it does so before the
    // call returns: the check follows without any dispatch.
    publisher.refresh (SnapshotPublisher::periodicRefresh);
    ASSERT_EQ (listener.told.size(), 1u);
    EXPECT_EQ (listener.told[0].changes, SnapshotPublisher::periodicRefresh);

    listener.told.clear();
    subscription.reset();
    publisher.refresh (SnapshotPublisher::periodicRefresh);
    EXPECT_TRUE (listener.told.empty()) << "unsubscribed";
}

// A page's command runs later on the controller thread and announces nothing of its own: the
// publisher makes the snapshot again once the queued commands ran, with their outcome.
TEST_F (ControllerSnapshotTest, ThePublisherRemakesAfterQueuedCommandsRan)
{
    start();
    placeInGroup ("Q201A", 0x10A001, 1, 0);
    SnapshotPublisher publisher (*controller);
    NotedChanges listener;
    auto subscription = publisher.subscribe (listener.callback());

    // None of these three announces a change of its own. That is why the listener is later told
    // once, with commandsRanChange as the only bit, although three commands ran.
    controller->setCalibrationBypass (true);
    controller->setSystemStandby (true);
    controller->addGroup();
    EXPECT_EQ (publisher.snapshot().groups.size(), 1u) << "queued, not run yet";

    // Runs the waiting commands on the test's thread. The setup starts with one group and the
    // queued addGroup makes it two, which the publisher shows only after the dispatch below.
    runCommands();
    auto& ran = controller->getCommandsRanBroadcaster();
    ran.dispatchPendingMessages();
    ASSERT_EQ (listener.told.size(), 1u) << "one announcement for the commands run together";
    EXPECT_EQ (listener.told[0].changes, SnapshotPublisher::commandsRanChange);
    EXPECT_EQ (publisher.snapshot().groups.size(), 2u);
    EXPECT_TRUE (publisher.snapshot().audio.calibrationBypass);
    EXPECT_TRUE (publisher.snapshot().audio.standby);

    listener.told.clear();
    runCommands(); // nothing queued: nothing announced
    ran.dispatchPendingMessages();
    EXPECT_TRUE (listener.told.empty());
}

TEST_F (ControllerSnapshotTest, PagesMayComeAndGoWhileTheyAreTold)
{
    start();
    SnapshotPublisher publisher (*controller);
    NotedChanges first, going, added;
    auto firstSubscription = publisher.subscribe (first.callback());
    // Held by pointer so that the first callback can destroy it in the middle of a round, as
    // closing a page would.
    auto goingSubscription = std::make_unique<SnapshotPublisher::Subscription> (publisher.subscribe (going.callback()));
    SnapshotPublisher::Subscription addedSubscription;

    // The first one told deletes the other's page and subscribes a new one: the deleted one is not
    // called, the new one is told from the next change on.
    first.onTold = [&]
    {
        goingSubscription.reset();
        addedSubscription = publisher.subscribe (added.callback());
        first.onTold = nullptr;
    };

    // Relies on subscribers being told in the order they subscribed: the first one's callback runs
    // before the second one's turn comes, so the second is already gone. The one added during this
    // round has to wait for the next.
    publisher.refresh (SnapshotPublisher::periodicRefresh);
    EXPECT_EQ (first.told.size(), 1u);
    EXPECT_TRUE (going.told.empty());
    EXPECT_TRUE (added.told.empty());

    publisher.refresh (SnapshotPublisher::periodicRefresh);
    EXPECT_EQ (first.told.size(), 2u);
    EXPECT_EQ (added.told.size(), 1u);

    // A callback that ends its own subscription while it is told.
    added.onTold = [&] { addedSubscription.reset(); };
    // In the first round the added listener reaches 2 and ends its own subscription; in the second
    // it is no longer there and stays at 2. The first listener hears both rounds and goes from 2
    // to 4.
    publisher.refresh (SnapshotPublisher::periodicRefresh);
    publisher.refresh (SnapshotPublisher::periodicRefresh);
    EXPECT_EQ (added.told.size(), 2u);
    EXPECT_EQ (first.told.size(), 4u);

    // A moved subscription keeps its place; the one it was moved from holds none.
    auto moved = std::move (firstSubscription);
    // Looking at the moved-from object is intended: it must report itself inactive, so that only
    // the new holder ends the subscription. The next round still reaches the listener and takes it
    // from 4 to 5.
    EXPECT_FALSE (firstSubscription.isActive());
    EXPECT_TRUE (moved.isActive());
    publisher.refresh (SnapshotPublisher::periodicRefresh);
    EXPECT_EQ (first.told.size(), 5u);
}

//==============================================================================
// "Not plugged in" and "plugged in but not the user's" are told apart: each supervision cycle reads
// why the link cannot open the adapter, the snapshot carries it (announced as a network change) and
// it goes once the adapter opens, which it does without a restart.
TEST_F (ControllerSnapshotTest, AnAdapterThatCannotBeOpenedIsCarriedUntilItOpens)
{
    // Unplugged before the start, so the first cycle finds no adapter at all, which must be
    // reported differently from one that is present but refuses to open.
    network->unplug();
    start();
    auto& link = controller->getEngine()->getLink();
    auto& supervision = controller->getSupervision();
    SnapshotPublisher publisher (*controller);
    NotedChanges listener;
    auto subscription = publisher.subscribe (listener.callback());
    std::vector<juce::String> toldProblems;
    // Reads the publisher's snapshot from inside the callback, which also checks that the new
    // snapshot is in place before anyone is told about it.
    listener.onTold = [&] { toldProblems.push_back (publisher.snapshot().adapter.openProblem); };

    // Each step: what the link's thread finds, then one supervision cycle and its announcements.
    auto cycle = [&]
    {
        // The attempt to open comes first, since supervision then reads why it failed. The other
        // way round, each step would report the result of the step before it.
        link.connect();
        supervision.supervise();
        controller->networkChanged.dispatchPendingMessages();
        return controller->makeSnapshot().adapter;
    };

    auto adapter = cycle();
    EXPECT_FALSE (adapter.online);
    EXPECT_EQ (adapter.openProblem, "") << "no adapter listed: nothing to say why";

    network->plugBack();
    // EACCES is the system's error for an open without the needed rights, and its text,
    // "Permission denied", is what the snapshot passes on.
    network->setOpenRefused (true, EACCES);
    adapter = cycle();
    EXPECT_FALSE (adapter.online);
    EXPECT_EQ (adapter.openProblem, "Permission denied");
    ASSERT_FALSE (toldProblems.empty());
    EXPECT_EQ (toldProblems.back(), "Permission denied") << "the pages are told";

    adapter = cycle();
    EXPECT_EQ (adapter.openProblem, "Permission denied") << "carried while it lasts";

    network->setOpenRefused (false); // the rule installed, the adapter plugged in again
    // Emptied so that the check below needs a new announcement: the entries from the refused
    // attempts would otherwise satisfy the test for not being empty.
    toldProblems.clear();
    adapter = cycle();
    EXPECT_TRUE (adapter.online) << "the program kept trying";
    EXPECT_EQ (adapter.openProblem, "");
    ASSERT_FALSE (toldProblems.empty());
    EXPECT_EQ (toldProblems.back(), "") << "the pages are told that it opened";
}

//==============================================================================
// While the controller thread runs, it makes the snapshot after each command and hands it over:
// the message thread's refresh takes it without waiting for the setup's owner (here another thread
// holds a turn throughout), and finds each command's change in its completion.
TEST_F (ControllerSnapshotTest, WhileTheThreadRunsARefreshTakesItsSnapshotWithoutWaitingForTheOwner)
{
    start();
    placeInGroup ("Q201A", 0x10A001, 0, 0);
    SnapshotPublisher publisher (*controller);
    std::vector<juce::String> toldNames;
    auto subscription = publisher.subscribe (
        [&toldNames] (const ControllerSnapshot& snapshot, SnapshotPublisher::Changes changes)
        {
            // Tests the bit and not equality, because one call may report several changes
            // together.
            if ((changes & SnapshotPublisher::commandsRanChange) != 0 && snapshot.activeGroup() != nullptr)
                toldNames.push_back (snapshot.activeGroup()->name);
        });

    controller->startThread();
    // Until the thread has handed over its first snapshot there is nothing for a refresh to take.
    // Waiting here makes sure that the loop below tests the handed-over path.
    ASSERT_TRUE (turnMessageLoopUntil ([this] { return controller->getHandedOverSnapshot() != nullptr; }));

    for (int i = 1; i <= 3; ++i)
    {
        const auto name = "Room " + juce::String (i);
        bool completed = false, seen = false, lockLeftAlone = false;

        // The first function runs on the controller thread and the second, its completion, on the
        // message thread. The name is captured by value because the change is made later, on
        // another thread.
        controller->runOnControllerThread (
            [this, name]
            {
                const ControllerOwner::Turn state;
                controller->getActiveGroup()->setName (name);
            },
            [&, name]
            {
                // Another thread holds the owner's turn from here until release(). The refresh and
                // the read of its result both lie in between, so they have to manage without that
                // turn, and release() then says whether they did.
                BusyOwnerTurn other;
                publisher.refresh();
                seen = publisher.snapshot().activeGroup()->name == name;
                lockLeftAlone = other.release();
                completed = true;
            });

        ASSERT_TRUE (turnMessageLoopUntil ([&completed] { return completed; }));
        EXPECT_TRUE (lockLeftAlone) << "the refresh waited for the owner's turn";
        EXPECT_TRUE (seen) << "the command's change is in the snapshot its completion finds";
        // A wait of its own, because the announcement may arrive after the completion. The
        // completion's silent refresh tells nobody, so the name can only get into the list through
        // that announcement.
        EXPECT_TRUE (
            turnMessageLoopUntil ([&toldNames, &name] { return !toldNames.empty() && toldNames.back() == name; }))
            << "the pages are told of the command with a snapshot that holds it";
    }

    controller->stop();
    publisher.refresh();
    EXPECT_EQ (publisher.snapshot().activeGroup()->name, "Room 3") << "made by the publisher once the thread stopped";
}

// What the Setup menu ticks follows each of its changes once the controller thread made it.
TEST_F (ControllerSnapshotTest, TheSetupControlsFollowTheControllerThreadsChange)
{
    // One row per menu setting: the call that changes it, the way to read it from a snapshot, and
    // the text expected before and after. Everything is compared as text, so the on/off flags and
    // the numeric LED value fit the same type.
    struct Case
    {
        const char* name;
        std::function<void (MainController&)> change;
        std::function<juce::String (const ControllerSnapshot::Controls&)> read;
        juce::String before, after;
    };
    const auto flag = [] (bool on) { return juce::String (on ? "on" : "off"); };
    const std::vector<Case> cases{
        {"automatic wake-up", [] (MainController& c) { c.setAutomaticPowerUp (false); },
         [flag] (const ControllerSnapshot::Controls& c) { return flag (c.automaticPowerUp); }, "on", "off"},
        {"automatic shutdown", [] (MainController& c) { c.setAutomaticShutDown (true); },
         [flag] (const ControllerSnapshot::Controls& c) { return flag (c.automaticShutDown); }, "off", "on"},
        {"knob", [] (MainController& c) { c.setKnobEnabled (true); },
         [flag] (const ControllerSnapshot::Controls& c) { return flag (c.knobEnabled); }, "off", "on"},
        {"LEDs", [] (MainController& c) { c.setLedState (1); },
         [] (const ControllerSnapshot::Controls& c) { return juce::String (c.ledOff); }, "0", "1"},
    };

    start();
    SnapshotPublisher publisher (*controller);
    controller->startThread();
    ASSERT_TRUE (turnMessageLoopUntil ([this] { return controller->getHandedOverSnapshot() != nullptr; }));

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        publisher.refresh();
        // Confirms the starting value first: a setting that already had its new value would make
        // the check after the change meaningless.
        EXPECT_EQ (c.read (publisher.snapshot().controls), c.before);

        bool completed = false;
        juce::String seen;
        c.change (*controller);
        // The change is called without a completion, so an empty command is queued behind it.
        // Commands run in order, so when this one completes the change has been made and is in the
        // snapshot taken by the refresh.
        controller->runOnControllerThread ([] {},
                                           [&]
                                           {
                                               publisher.refresh();
                                               seen = c.read (publisher.snapshot().controls);
                                               completed = true;
                                           });

        ASSERT_TRUE (turnMessageLoopUntil ([&completed] { return completed; }));
        EXPECT_EQ (seen, c.after);
    }

    controller->stop();
}

// Each command changes the group's name and its first preset together; the pages, told and
// refreshing while commands and cycles run, only ever see both of one command.
TEST_F (ControllerSnapshotTest, ASnapshotMadeOnTheControllerThreadReachesThePagesWhole)
{
    start();

    for (uint32_t i = 0; i < 8; ++i)
        placeInGroup ("Q201A", 0x10A001 + i, 0, static_cast<int> (i));

    SnapshotPublisher publisher (*controller);
    // Plain variables are enough for these counts: the subscriber's callback and the commands'
    // completions run on the message thread, and the controller thread never touches them.
    int told = 0, torn = 0;
    uint64_t lastSequence = 0;
    bool backwards = false;
    auto check = [&] (const ControllerSnapshot& snapshot)
    {
        const auto* group = snapshot.activeGroup();

        // The name is always the preset with its sign reversed. Command 5 writes "35" and -35,
        // which match; a snapshot holding "36" with -35 would have caught a command halfway and
        // counts as torn.
        if (group == nullptr || group->name.getIntValue() != -static_cast<int> (group->preset1))
            ++torn;

        // An equal sequence is allowed, since the same snapshot may be told twice, once by a
        // completion's refresh and once by the announcement. Only a step back to a lower number is
        // wrong.
        backwards = backwards || snapshot.sequence < lastSequence;
        lastSequence = snapshot.sequence;
    };
    auto subscription = publisher.subscribe (
        [&] (const ControllerSnapshot& snapshot, SnapshotPublisher::Changes)
        {
            ++told;
            check (snapshot);
        });

    {
        // The matching pair must be in place before the thread makes its first snapshot, or that
        // one would be counted as torn.
        const ControllerOwner::Turn state;
        controller->getActiveGroup()->setName ("30");
        controller->getActiveGroup()->setVolumePreset (1, -30.0f);
    }

    controller->startThread();
    constexpr int commands = 40;
    int completed = 0;

    // All forty are queued before the message loop turns, so the controller thread works through
    // them while completions and announcements are being delivered here.
    for (int i = 1; i <= commands; ++i)
        controller->runOnControllerThread (
            [this, i]
            {
                // One turn covers both writes. If each took its own, a snapshot could be made
                // between them, with the new name and the old preset.
                const ControllerOwner::Turn state;
                controller->getActiveGroup()->setName (juce::String (30 + i));
                controller->getActiveGroup()->setVolumePreset (1, -static_cast<float> (30 + i));
            },
            [&]
            {
                ++completed;
                // Passing a change makes each completion tell the subscriber, so the check runs at
                // least once per command. The announcements come on top, which is why the count
                // below is expected to be forty or more.
                publisher.refresh (SnapshotPublisher::periodicRefresh);
            });

    ASSERT_TRUE (turnMessageLoopUntil ([&completed] { return completed == commands; }));
    controller->stop();

    EXPECT_GE (told, commands);
    EXPECT_EQ (torn, 0) << "a page saw half of a command's change";
    EXPECT_FALSE (backwards) << "a page saw an older snapshot after a newer one";
    // The last command writes 30 + 40, so the final name is "70".
    EXPECT_EQ (publisher.snapshot().activeGroup()->name, juce::String (30 + commands));
}

// A page's own change asked on the message thread (Mute All: the group's mute
// with the system's) is read back at once by its refresh, before the controller thread's next
// snapshot holds it: the main view sets its buttons from it.
TEST_F (ControllerSnapshotTest, WhileTheThreadRunsAPagesMuteIsMadeThereAndItsCompletionReadsItBack)
{
    start();
    placeInGroup ("Q201A", 0x10A001, 0, 0);
    SnapshotPublisher publisher (*controller);
    controller->startThread();
    ASSERT_TRUE (turnMessageLoopUntil ([this] { return controller->getHandedOverSnapshot() != nullptr; }));

    // Optional, so that a completion that has not run yet is told apart from one that ran and
    // found the group not muted.
    std::optional<bool> groupMuteSeen;
    controller->setMute (true, false,
                         [&]
                         {
                             publisher.refresh();
                             groupMuteSeen = publisher.snapshot().activeGroup()->mute;
                         });
    // The message loop has not turned since the request, so the completion cannot have run. The
    // system's mute must therefore come from the state asked for, while the group's mute is only
    // expected later, in the completion.
    publisher.refresh();
    EXPECT_TRUE (publisher.snapshot().audio.mute) << "the mute asked for is the state at once";

    ASSERT_TRUE (turnMessageLoopUntil ([&] { return groupMuteSeen.has_value(); }));
    EXPECT_TRUE (*groupMuteSeen) << "the completion finds the controller thread's snapshot that holds it";
    controller->stop();
}
