/*
 * Drives a controller's group operations (adding, activating, stepping, duplicating, deleting,
 * renaming) against a simulated network, and checks the bytes that reach it, the setup's records,
 * the log and the folders on disk. Tests begin with startWatched, which puts the recording sleeper
 * in place. Where a controller call queues a command, runCommands must follow before its outcome
 * is read, because the test thread stands in for the controller thread; a BusyControllerThread
 * takes that place where a test needs a running owner. Expected traffic is mostly recorded, not
 * written out: framesOf notes what one call sends, and the log of the whole operation is then
 * compared with those frames.
 */
#include "support/BusyControllerThread.h"
#include "support/ControllerFixture.h"
#include "support/RecordingFeedback.h"

#include "platform/JobRunner.h"
#include "setup/ModelCommands.h"

#include <atomic>
#include <thread>

#include <algorithm>
#include <map>
#include <set>

namespace
{
/** Simulated pauses that also note whether the setup's owner made each. */
class LockWatchingSleeper final : public Sleeper
{
public:
    // The pause is noted first and then passed to the simulated sleeper, so simulated time still
    // moves on as the code under test expects.
    void sleepMs (int milliseconds) override
    {
        // While no context is set, both flags are false: a pause made before the controller's
        // context is known counts neither for nor against the owner. With a context, exactly one
        // of the two is true.
        pauses.push_back ({milliseconds, context != nullptr && !context->isControllerThread(),
                           context != nullptr && context->isControllerThread()});
        simulated.sleepMs (milliseconds);
    }

    struct Pause
    {
        int ms;
        // True when a known context says that the calling thread is not the controller thread, so
        // a true value means a pause made outside the setup's owner.
        bool underLock;
        bool onControllerThread;
    };

    // Null until startWatched has created the controller, since the context belongs to it. It is
    // not owned here.
    const ControllerContext* context = nullptr;
    // In the order the pauses were made. Tests clear it, or note its size, just before the step
    // they measure, because start-up and discovery may have added to it.
    std::vector<Pause> pauses;
    sim::SimSleeper simulated;
};

/** Every file and folder below a folder (links not followed) with the bytes of each file, once the
    page runner's jobs (the recent list's write) have ended, so that two pictures differ only by
    what the test did between them. */
std::map<juce::String, juce::String> snapshot (const juce::File& folder)
{
    // EXPECT and not ASSERT, because a fatal assertion returns without a value and this function
    // has to return the map.
    EXPECT_TRUE (JobRunner::pages().waitUntilIdle (10000));
    std::map<juce::String, juce::String> entries;

    // The key is the full path, so a file moved or renamed shows as a difference even when its
    // bytes are the same. A folder gets a marker text, which keeps an empty folder apart from an
    // empty file.
    for (const auto& entry :
         folder.findChildFiles (juce::File::findFilesAndDirectories, true, "*", juce::File::FollowSymlinks::no))
        entries[entry.getFullPathName()] = entry.isDirectory() ? juce::String ("<folder>") : entry.loadFileAsString();

    return entries;
}

// Adds to the controller fixture a sleeper and a feedback that record, and helpers that compare
// groups, files and frames. GroupOperationsTest objects are made anew for each test, so the
// counters and records start empty.
class GroupOperationsTest : public ControllerFixture
{
protected:
    // Starts a controller with the recording sleeper in its services. The order matters: the
    // sleeper goes in before the controller is created, the context can be taken only once it
    // exists, and it is set before initialise so that start-up pauses are judged too. The feedback
    // and the window callback come last, so calls made during start-up are not counted.
    MainController& startWatched()
    {
        auto s = services();
        s.sleeper = &watching;
        create (s);
        watching.context = &ControllerInternals::context (*controller);
        controller->initialise (versionText);
        waitForStartupRead();
        finishStartUp();
        controller->setMidiFeedback (&feedback);
        controller->setCloseExtraWindows ([this] { ++windowsClosed; });
        return *controller;
    }

    // Group numbers start at 1, unlike device and member indices, which start at 0; hence the loop
    // up to and including the count.
    juce::StringArray groupNames()
    {
        juce::StringArray names;

        for (int i = 1; i <= setup().getGroupCount(); ++i)
            names.add (setup().getGroupName (i));

        return names;
    }

    /** True when every device with a model points at a member of the active group. */
    bool devicesPointIntoActiveGroup()
    {
        // Compares pointers, not contents: a device still bound to an equal model of another group
        // fails the check. Without an active group, a device that has a model fails as well, while
        // a device without one passes.
        auto* group = setup().getActiveGroup();

        for (int i = 0; i < setup().getNumDevices(); ++i)
        {
            auto* model = setup().getDevice (i)->getModel();
            bool member = model == nullptr;

            for (int m = 0; group != nullptr && m < group->getNumMembers() && !member; ++m)
                member = group->getMember (m) == model;

            if (!member)
                return false;
        }

        return true;
    }

    /** The setup written as "<root>/Setups/Studio.tyr"; its data folder. */
    juce::File saveSetup()
    {
        // The data folder is the setup's name with an underscore in front, beside the setup file:
        // Setups/Studio.tyr goes with Setups/_Studio. The folder returned need not exist yet;
        // makeFile creates what it needs below it.
        const auto file = root.getChildFile ("Setups/Studio.tyr");
        file.getParentDirectory().createDirectory();
        EXPECT_TRUE (controller->WriteSetup (file.getFullPathName(), false));
        return root.getChildFile ("Setups/_Studio");
    }

    // A failed ASSERT leaves only this helper, not the test that called it; the failure is
    // recorded and the test runs on.
    static void makeFile (const juce::File& file, const juce::String& text)
    {
        file.getParentDirectory().createDirectory();
        ASSERT_TRUE (file.replaceWithText (text));
    }

    /** The requests that these calls send, taken off the log again. */
    template <typename Calls> std::vector<Bytes> framesOf (Calls&& calls)
    {
        // Both clearings matter. The first keeps earlier traffic out of the result, the second
        // keeps these frames out of what the test measures next. The calls really run, so whatever
        // they change in the records and the simulated devices stays changed, and frames logged
        // before are lost.
        network->clearReceivedFrames();
        calls();
        auto frames = requests();
        network->clearReceivedFrames();
        return frames;
    }

    // Counts requests equal in all their bytes, so the same opcode with another value or address
    // is not counted.
    static size_t countOf (const std::vector<Bytes>& log, const Bytes& request)
    {
        return static_cast<size_t> (std::count (log.begin(), log.end(), request));
    }

    LockWatchingSleeper watching;
    RecordingFeedback feedback;
    int windowsClosed = 0;
};
} // namespace

//==============================================================================
TEST_F (GroupOperationsTest, NewGroupsAreNamedByTheFirstFreeNumber)
{
    startWatched();
    EXPECT_EQ (groupNames(), juce::StringArray ({"Group"})) << "the first group keeps its name";
    controller->getGroups().addGroup();
    runCommands();
    EXPECT_EQ (groupNames(), juce::StringArray ({"Group", "Group_2"}));

    struct Case
    {
        juce::StringArray others;
        juce::String added, duplicated;
    };

    // The expected names fit a search that starts at the new group's own number, not at 1. With
    // Group_4 and Group_3 present, the third group tries 3 and 4, both taken, and becomes Group_5;
    // its duplicate, the fourth group, tries 4 and 5 and becomes Group_6. With Group_1 and Stereo,
    // 3 is free at once, although 2 is free as well.
    for (const auto& c :
         {Case{{"Group_2", "Group_3"}, "Group_4", "Group_5"}, Case{{"Group_4", "Group_3"}, "Group_5", "Group_6"},
          Case{{"Group_1", "Stereo"}, "Group_3", "Group_4"}})
    {
        // Brings the setup back to a single group, so the next addGroup makes the second and the
        // case's two names cover all groups there are before the third is added.
        controller->newSetup();
        runCommands();
        controller->getGroups().addGroup();
        runCommands();
        // The names are set straight on the records, without RenameGroup and its refusal of taken
        // names, so a case can build the state it wants.
        setup().groups().getGroup (1)->setName (c.others[0]);
        setup().groups().getGroup (2)->setName (c.others[1]);
        controller->getGroups().addGroup();
        runCommands();
        EXPECT_EQ (setup().getActiveGroupNumber(), 3);
        EXPECT_EQ (setup().getGroupName (3), c.added) << c.others.joinIntoString (", ");

        controller->duplicateActiveGroup();
        runCommands();
        EXPECT_EQ (setup().getActiveGroupNumber(), 4);
        EXPECT_EQ (setup().getGroupName (4), c.duplicated) << c.others.joinIntoString (", ");
    }
}

TEST_F (GroupOperationsTest, InvalidGroupNumbersAreLoggedAndChangeNothing)
{
    startWatched();
    controller->getGroups().addGroup();
    runCommands();
    // A level other than the silence of an activation, so that a refused number which had still
    // lowered the level would show below.
    controller->setVolume (-40.0f, false);
    const auto frames = network->getReceivedFrames().size();
    const auto pauses = watching.pauses.size();
    const int changes = controller->groupChanged.getSendCount();

    // With two groups the valid numbers are 1 and 2; these lie just below, just above and in the
    // negative range.
    for (const int number : {0, 3, -1})
    {
        controller->activateGroup (number, true);
        runCommands();
        EXPECT_EQ (logs.count ("tried to activate invalid group with id: " + juce::String (number)), 1);
    }

    // The second group was active before, and the refused numbers must leave it so: they are not
    // clamped to the nearest valid group.
    EXPECT_EQ (setup().getActiveGroupNumber(), 2);
    EXPECT_EQ (network->getReceivedFrames().size(), frames) << "nothing sent";
    EXPECT_EQ (watching.pauses.size(), pauses);
    EXPECT_FLOAT_EQ (controller->getVolume(), -40.0f);
    EXPECT_EQ (controller->groupChanged.getSendCount(), changes);
    EXPECT_EQ (windowsClosed, 3) << "the extra windows close first, whatever the number";
}

// While the controller thread runs, a view's activation is queued or refused by the groups that
// thread handed over last, never by the setup it may be changing: here a snapshot that disagrees.
TEST_F (GroupOperationsTest, AViewsActivationIsDecidedByTheHandedOverGroups)
{
    struct Case
    {
        const char* what;
        size_t handedOver;
        int number;
        bool queued;
    };

    startWatched();
    controller->getGroups().addGroup(); // two groups, the second active
    runCommands();
    auto& context = ControllerInternals::context (*controller);
    const auto held = controller->makeSnapshot();
    ASSERT_EQ (held.groups.size(), 2u);

    // In both cases the snapshot and the setup give opposite answers. Number 3 is valid among
    // three handed-over groups but not among the setup's two; number 1 is valid in the setup but
    // not in an empty snapshot. A decision taken from the setup would therefore fail both rows.
    for (const auto& c : {Case{"the snapshot has a third group, the setup not", 3, 3, true},
                          Case{"the setup has the first group, the snapshot not", 0, 1, false}})
    {
        SCOPED_TRACE (c.what);
        auto snapshot = held;
        // Grows the list with copies of the first group or cuts it down to none; what the copies
        // hold does not matter, only how many there are. The source element lies in held, not in
        // the vector being resized.
        snapshot.groups.resize (c.handedOver, held.groups[0]);
        // Handed over before the busy thread takes its place, so that the changed snapshot is the
        // one the view's call finds.
        context.snapshots.handOver (snapshot);
        BusyControllerThread busy (context);

        controller->activateGroup (c.number, false);

        EXPECT_EQ (!context.commands.isEmpty(), c.queued);
        // A queued activation shows as the asked number at once, before it has run; a refused one
        // leaves the asked number at the active group, 2.
        EXPECT_EQ (controller->getAskedGroupNumber(), c.queued ? c.number : 2);
        busy.release();
        runCommands(); // by the setup's owner, which checks the number against the setup
        // The queued number 3 fails the owner's own check against two groups, and the asked number
        // falls back to the group that is really active.
        EXPECT_EQ (controller->getAskedGroupNumber(), 2);
    }

    EXPECT_EQ (setup().getActiveGroupNumber(), 2);
    EXPECT_EQ (logs.count ("tried to activate invalid group with id: 3"), 1);
}

// While the controller thread runs, the keys' group steps start from the active group that thread
// handed over last, never from the setup it may be changing: here a snapshot that disagrees.
TEST_F (GroupOperationsTest, AViewsGroupStepStartsFromTheHandedOverActiveGroup)
{
    struct Case
    {
        const char* what;
        int activeHandedOver;
        int step;
        bool queued; ///< an activation of the neighbour
    };

    startWatched();
    controller->getGroups().addGroup(); // two groups, the second active
    runCommands();
    auto& context = ControllerInternals::context (*controller);
    const auto held = controller->makeSnapshot();
    ASSERT_EQ (held.activeGroupNumber, 2);

    // The setup has group 2 active while the snapshot says 1, so the rows tell the two sources
    // apart. A step down gives 0 from the snapshot, hence nothing queued, but would give 1 from
    // the setup. A step up gives 2 from the snapshot, hence queued, but would give 3 from the
    // setup.
    for (const auto& c : {Case{"a step down from the first group: none", 1, -1, false},
                          Case{"a step up from the first group: the second", 1, +1, true}})
    {
        SCOPED_TRACE (c.what);
        auto snapshot = held;
        snapshot.activeGroupNumber = c.activeHandedOver;
        context.snapshots.handOver (snapshot);
        BusyControllerThread busy (context);

        EXPECT_EQ (controller->getActiveGroupNumber(), c.activeHandedOver);
        controller->getGroups().stepGroup (c.step);

        EXPECT_EQ (!context.commands.isEmpty(), c.queued);
        // Without a queued command the asked group is the active one of the snapshot, 1; with one
        // it is the neighbour, 2.
        EXPECT_EQ (controller->getAskedGroupNumber(), c.queued ? 2 : 1);
        busy.release();
        runCommands();
    }

    EXPECT_EQ (setup().getActiveGroupNumber(), 2);
}

TEST_F (GroupOperationsTest, ActivationSilencesRebindsResendsAndRestoresTheLevel)
{
    startWatched();
    addModel ("Q201A", 0xA1);   // plays in group 1
    addModel ("Q201A", 0xA2);   // out of group 1
    addModel ("Q502A", 0xA3);   // first-generation subwoofer, out of group 1
    addModel ("RAZ503I", 0xA4); // TK subwoofer with its eight channels, out of group 1
    discoverAndSync();
    // Two Q201A, the Q502A, the RAZ503I and its eight channel records make 12 devices. The count
    // of refreshes below rests on this number.
    ASSERT_EQ (setup().getNumDevices(), 12);
    controller->getAdapterNode()->refresh (true);

    // Gives -1 when no device has the model; the two assertions after it keep that value from
    // being used as a member index.
    const auto indexOf = [this] (const juce::String& modelName)
    {
        for (int i = 0; i < setup().getNumDevices(); ++i)
            if (setup().getDevice (i)->getModelName() == modelName)
                return i;
        return -1;
    };
    const int sub = indexOf ("Q502A"), tk = indexOf ("RAZ503I");
    ASSERT_GE (sub, 0);
    ASSERT_GE (tk, 0);

    // The two models are taken while group 1 is still active. Adding a group binds the devices to
    // the new group's models, after which getModel would give those of group 2.
    auto& group1 = *setup().groups().getGroup (1);
    auto* inGroup = setup().getDevice (0)->getModel();
    auto* outOfGroup = setup().getDevice (1)->getModel();
    // More than a getter: it puts the device on ring 0, index 0 and switches it into the group,
    // which the next assertion relies on.
    setup().getDevice (0)->getPlacementLabel (0, 0, 1, false); // placed: it plays in group 1
    ASSERT_TRUE (inGroup->isGroupOn());
    controller->getGroups().addGroup(); // group 2 active, copied from group 1
    runCommands();
    controller->setVolume (-30.0f, false);

    // What the devices of group 1 are to be sent, each call's requests taken off the log again.
    const auto sendAll = framesOf ([&] { inGroup->sendAllSettings(); });
    // Recorded although these frames must not appear later: the check that device 1 gets no
    // settings needs to know what they would look like.
    const auto sendAllOut = framesOf ([&] { outOfGroup->sendAllSettings(); });
    // The device's index serves as the member's index too, since group 1 was filled in the order
    // in which the devices were found.
    const auto passSub = framesOf ([&] { group1.getMember (sub)->setPassThrough (true, true); });
    const auto passTk = framesOf ([&] { group1.getMember (tk)->setPassThrough (true, true); });
    ASSERT_FALSE (sendAll.empty());
    ASSERT_FALSE (passSub.empty());
    ASSERT_FALSE (passTk.empty());

    const Bytes refresh{0xFF, 0x04};
    // The last three bytes are the gain, 10^(dB/20) x 0x7FFFFF cut to a whole number. At -120 dB
    // that is 8.39, so 00 00 08; at -130 dB it is 2.65, so 00 00 02; at -30 dB it is 265271, so 04
    // 0C 37.
    const Bytes levelOff{0xFF, 0x1F, 0x00, 0x00, 0x08};  // applyVolume (-130): -120 dB on the wire
    const Bytes silence{0xFF, 0x1F, 0x00, 0x00, 0x02};   // the network at -130 dB
    const Bytes levelBack{0xFF, 0x1F, 0x04, 0x0C, 0x37}; // -30 dB
    const Bytes unmuteAll{0x01, 0x2B, 0x00};
    // What the set-up steps and the recordings above left behind is dropped, so the first pause
    // and the list of feedback calls belong to the activation.
    watching.pauses.clear();
    feedback.calls.clear();

    controller->activateGroup (1, false);
    runCommands();
    const auto log = requests();

    // The order protects the listener: the level goes down before a device is bound or given
    // settings, and comes back only after the mute state is sent. The subwoofers outside the group
    // get their pass-through before the device in the group gets its settings.
    std::vector<Bytes> expected{levelOff, silence, refresh};
    expected.insert (expected.end(), passSub.begin(), passSub.end());
    expected.insert (expected.end(), passTk.begin(), passTk.end());
    expected.push_back (refresh);
    expected.insert (expected.end(), sendAll.begin(), sendAll.end());
    expected.push_back (unmuteAll);
    expected.push_back (levelBack);
    EXPECT_TRUE (containsInOrder (log, expected));
    // Nothing may precede the lowering of the level and nothing may follow its return, otherwise
    // settings would change at an audible level.
    EXPECT_EQ (log.front(), levelOff);
    EXPECT_EQ (log.back(), levelBack);
    // The settings may hold refreshes of their own, so these are counted from the recording and
    // added to the 1 + 12 of the activation itself.
    EXPECT_EQ (countOf (log, refresh), 1u + 12u + countOf (sendAll, refresh))
        << "one when the in-group device is bound, one per device resent, those of its settings";
    EXPECT_EQ (countOf (log, silence), 1u);
    EXPECT_FALSE (containsInOrder (log, sendAllOut)) << "only the in-group device gets its settings";

    ASSERT_FALSE (watching.pauses.empty());
    // The first pause is the one that lets the silence take effect, before the rebinding goes on.
    EXPECT_EQ (watching.pauses.front().ms, GroupOperations::groupSilenceMs);
    EXPECT_FALSE (watching.pauses.front().underLock) << "no pause outside the setup's owner";
    EXPECT_TRUE (watching.pauses.front().onControllerThread) << "the binding cannot interleave with supervision";

    EXPECT_EQ (setup().getActiveGroupNumber(), 1);
    EXPECT_TRUE (devicesPointIntoActiveGroup());
    EXPECT_EQ (setup().getDevice (0)->getModel(), inGroup);
    EXPECT_FALSE (setup().states().isAllMuted());
    EXPECT_FLOAT_EQ (controller->getVolume(), -30.0f);
    // The activation was not a remote one, so the controller reports it to the feedback. The
    // remote case, tested further down, tells the views instead and leaves the feedback out.
    EXPECT_EQ (feedback.calls, juce::StringArray ({"group"}));
    EXPECT_EQ (windowsClosed, 1);
}

TEST_F (GroupOperationsTest, TheTkAddressHasItsTestSignalSwitchedOffOncePerActivation)
{
    startWatched();
    addModel ("Q201A", 0xC1);
    addModel ("RAZ503I", 0xC2); // a TK subwoofer: its eight channel records share its address
    discoverAndSync();
    controller->getAdapterNode()->refresh (true);
    controller->getGroups().addGroup();
    runCommands();

    DeviceModel* channel = nullptr;
    int tkChannels = 0;

    // Ends with the last channel found. Which one is kept does not matter, since all eight share
    // one address and the request is the same for each.
    for (int i = 0; i < setup().getNumDevices(); ++i)
        if (setup().getDevice (i)->isTkMonitor())
        {
            channel = setup().getDevice (i)->getModel();
            ++tkChannels;
        }

    ASSERT_EQ (tkChannels, 8);
    ASSERT_NE (channel, nullptr);
    const int tkAddress = channel->getAddress();

    // The idle test signal is one request for every output of the address.
    const auto off = framesOf ([channel] { ModelCommands::testSignalOff (*channel); });
    // The count below compares with this single frame, so the switch-off must be exactly one
    // request and must go to the shared address.
    ASSERT_EQ (off.size(), 1u);
    ASSERT_EQ (off.front().front(), tkAddress);

    // Group 2 is active after addGroup, so each of the three activations is a real change of
    // group. If each channel record sent its own request, the count would be 8 and not 1.
    for (const int group : {1, 2, 1})
    {
        network->clearReceivedFrames();
        controller->activateGroup (group, false);
        runCommands();
        EXPECT_EQ (countOf (requests(), off.front()), 1u) << "activation of group " << group;
    }
}

/** The state every device shows before the activation, and whether the group is muted. */
struct ActivationCase
{
    // A state code that the test puts on each device just before activating; the activation has to
    // replace it with normal or muted.
    const char* stateBefore;
    bool groupMuted;
};

// GoogleTest prints a parameter through this operator when a case fails. It stands in the same
// namespace as the struct, where argument-dependent lookup finds it.
std::ostream& operator<< (std::ostream& out, const ActivationCase& c)
{
    return out << c.stateBefore << (c.groupMuted ? ", group muted" : "");
}

class ActivationRequests : public GroupOperationsTest, public ::testing::WithParamInterface<ActivationCase>
{
};

// The activation has to end in the same state whatever was shown before, so the table pairs
// starting states with the group's mute. In the last row the mute must win over a solo.
INSTANTIATE_TEST_SUITE_P (StatesBefore, ActivationRequests,
                          ::testing::Values (ActivationCase{DeviceStateCode::normal, false},
                                             // as the placement leaves them: a TK output's level is
                                             // its indication, so it was sent, taken back and sent
                                             ActivationCase{DeviceStateCode::layoutFlashingMute, false},
                                             ActivationCase{DeviceStateCode::normal, true},
                                             ActivationCase{DeviceStateCode::soloed, true}));

TEST_P (ActivationRequests, EachRequestGoesOutOnce)
{
    startWatched();
    addModel ("Q201A", 0xD1);   // second-generation two-way
    addModel ("Q202A", 0xD2);   // another second-generation two-way
    addModel ("RAZ503I", 0xD4); // TK subwoofer: its eight channel records share its address
    discoverAndSync();
    ASSERT_EQ (setup().getNumDevices(), 11);
    controller->getAdapterNode()->refresh (true);

    // Every device on a cell of its own, ring by ring, playing in the group.
    for (int i = 0, ring = 0, index = 0; i < setup().getNumDevices(); ++i)
    {
        // Ring 0 has one cell and ring n has 6 x n. Of the 11 devices, number 0 takes ring 0,
        // numbers 1 to 6 fill ring 1 and numbers 7 to 10 take cells 0 to 3 of ring 2.
        auto* device = setup().getDevice (i);
        device->getPlacementLabel (ring, index, KNetDevice::defaultLayer, false);
        device->getModel()->setGroupOn (true);
        // Set after the placement and the membership, so that neither can replace the state the
        // case asks for.
        device->setLayoutState (GetParam().stateBefore);

        if (++index >= (ring == 0 ? 1 : 6 * ring))
        {
            ++ring;
            index = 0;
        }
    }

    setup().setGroupMute (GetParam().groupMuted);
    controller->setVolume (-30.0f, false);

    // The second round starts from the states and values which the first one left, so both a
    // change and a plain repetition are covered.
    for (const int activation : {1, 2})
    {
        // Cleared for each round: the rule holds within one activation, and the second may well
        // send the same bytes as the first.
        network->clearReceivedFrames();
        controller->activateGroup (1, false);
        runCommands();

        // Broadcasts (the refresh before each device) apart, no request goes out twice with the
        // same bytes: a device that took a setting is not sent it again within one activation.
        std::set<Bytes> seen;
        std::vector<Bytes> repeated;

        // The order of the conditions keeps front() away from an empty request and broadcasts out
        // of the set. insert reports false for bytes it already holds, which marks the repetition.
        for (const auto& request : requests())
            if (!request.empty() && request.front() != 0xFF && !seen.insert (request).second)
                repeated.push_back (request);

        // The message is built only when the check fails, but the expression must hold for both
        // outcomes, hence the null and zero for an empty list.
        EXPECT_TRUE (repeated.empty()) << "activation " << activation << ": " << repeated.size()
                                       << " repeated, the first "
                                       << juce::String::toHexString (
                                              repeated.empty() ? nullptr : repeated.front().data(),
                                              repeated.empty() ? 0 : int (repeated.front().size()));

        for (int i = 0; i < setup().getNumDevices(); ++i)
            EXPECT_EQ (setup().getDevice (i)->getLayoutState(),
                       GetParam().groupMuted ? DeviceStateCode::muted : DeviceStateCode::normal)
                << setup().getDevice (i)->getDisplayModelName();
    }
}

TEST_F (GroupOperationsTest, ActivationMutesAsTheGroupSaysAndTellsTheViewsWhenRemote)
{
    startWatched();
    addModel ("Q201A", 0xA1);
    discoverAndSync();
    controller->getAdapterNode()->refresh (true);
    controller->getGroups().addGroup();
    runCommands();
    // Put on the group that is not active, so the muted state seen afterwards can come only from
    // the activation.
    setup().groups().getGroup (1)->setMute (true);
    const int changes = controller->groupChanged.getSendCount();
    feedback.calls.clear();
    network->clearReceivedFrames();

    controller->activateGroup (1, true);
    runCommands();

    // The adapter's mute-all request ends in 1 for muted; the unmuted activation tested above
    // sends the same request ending in 0.
    EXPECT_EQ (countOf (requests(), Bytes{0x01, 0x2B, 0x01}), 1u);
    EXPECT_TRUE (setup().states().isAllMuted());
    EXPECT_EQ (setup().getDevice (0)->getLayoutState(), juce::String (DeviceStateCode::muted));
    // A remote activation is announced to the views once and not to the feedback, the reverse of
    // one started on the page.
    EXPECT_EQ (controller->groupChanged.getSendCount(), changes + 1);
    EXPECT_TRUE (feedback.calls.isEmpty());
}

TEST_F (GroupOperationsTest, EveryPauseOfASequenceIsMadeByTheSetupsOwner)
{
    startWatched();
    addModel ("Q201A", 0xB1);
    addModel ("RAZ503I", 0xB2);
    controller->getAdapterNode()->refresh (true);

    // Discovery through supervision, groups added and activated, the bypasses, standby, a new
    // layout and a new setup: every pause they make.
    for (int i = 0; i < 2 * Supervision::discoveryCycle; ++i)
        controller->getSupervision().runCycle();

    controller->getGroups().addGroup();
    controller->activateGroup (1, false);
    controller->setBassManagementBypass (true, false);
    controller->setCalibrationBypass (true);
    controller->setSystemStandby (false);
    controller->prepareDevicesForNewLayout();
    controller->newSetup();
    // Runs whatever the calls above queued, in order. The new setup comes last, so the empty
    // device list checked at the end shows that the queue was worked through.
    runCommands();
    controller->getSupervision().runCycle();

    std::vector<int> pausesUnderLock;
    for (const auto& pause : watching.pauses)
        if (pause.underLock)
            pausesUnderLock.push_back (pause.ms);

    // Guards the next check, which a recording with no pauses at all would pass too.
    EXPECT_GT (watching.pauses.size(), 10u);
    EXPECT_TRUE (pausesUnderLock.empty()) << pausesUnderLock.size() << " pauses, the first of "
                                          << (pausesUnderLock.empty() ? 0 : pausesUnderLock.front()) << " ms";
    EXPECT_EQ (setup().getNumDevices(), 0) << "the new setup is open";
}

/** Every request of an activation goes out from the setup's owner: the refresh broadcasts, the
    pass-through of the subwoofers outside the group, the test signal, the indications, the input
    routing, the settings and the adapter's mute-all (the master level frame is left out). */
TEST_F (GroupOperationsTest, EveryRequestOfAnActivationGoesOutFromTheSetupsOwner)
{
    startWatched();
    addModel ("Q201A", 0xE1);   // plays in the group
    addModel ("Q201A", 0xE2);   // out of the group
    addModel ("Q502A", 0xE3);   // first-generation subwoofer out of the group: its pass-through
    addModel ("RAZ503I", 0xE4); // TK subwoofer: the channels' test signal and levels
    discoverAndSync();
    controller->getAdapterNode()->refresh (true);
    setup().getDevice (0)->getPlacementLabel (0, 0, 1, false);
    controller->getGroups().addGroup();
    runCommands();
    // At the activation, group 1 has to get a model for this device first, so requests caused by
    // that extra step are observed as well.
    addModel ("Q202A", 0xE5); // found after group 2 was made: group 1 has no model for it yet
    discoverAndSync();
    setup().groups().getGroup (1)->setMute (true);

    struct Sent
    {
        uint8_t address, opcode;
    };
    std::vector<Sent> all, underLock;
    // The observer refers to the two local lists, so it is taken off again straight after the
    // activation.
    network->setRequestObserver (
        [&] (const sim::SimRequest& r)
        {
            if (r.address == 0xFF && r.opcode == KNetProtocol::Opcode::masterLevel)
                return;

            all.push_back ({r.address, r.opcode});

            // ownsSetup is asked while the request goes out, on the thread that sends it; asked
            // after the activation it would say nothing about the sender.
            if (!ownsSetup())
                underLock.push_back ({r.address, r.opcode});
        });

    controller->activateGroup (1, false);
    runCommands();
    network->setRequestObserver ({});

    namespace Opcode = KNetProtocol::Opcode;
    // Address 0 stands for any device here.
    const auto sent = [&all] (uint8_t address, uint8_t opcode)
    {
        return std::any_of (all.begin(), all.end(),
                            [=] (const Sent& s)
                            { return (address == 0 || s.address == address) && s.opcode == opcode; });
    };
    // Each kind of request must have been seen at least once; without that, a kind that was not
    // sent at all would pass as sent by the owner.
    ASSERT_TRUE (sent (0xFF, Opcode::refresh));
    ASSERT_TRUE (sent (0, Opcode::passThrough));
    ASSERT_TRUE (sent (0, Opcode::signalState));
    ASSERT_TRUE (sent (0, Opcode::inputRouting));
    ASSERT_TRUE (sent (0x01, Opcode::indication)) << "the adapter's mute-all";
    ASSERT_TRUE (sent (0, Opcode::dspParameter));
    EXPECT_TRUE (setup().states().isAllMuted());

    // Repeated requests are summed up under one text, so a failure gives one line per kind instead
    // of one per frame.
    std::map<juce::String, int> counted; // "opcode to address": how many went out from another thread
    for (const auto& s : underLock)
        ++counted["opcode " + juce::String::toHexString (s.opcode) + " to " + juce::String::toHexString (s.address)];

    for (const auto& [request, n] : counted)
        ADD_FAILURE() << n << " x " << request << " went out from a thread that does not own the setup";
}

/** The operations the message thread starts are made by the controller thread (here the test, in
    its place): while a command waits before them, the message thread changes no record and sends
    nothing, not even the master level; once they ran, the records show them and their requests
    went out from the setup's owner. */
TEST_F (GroupOperationsTest, OperationsOfTheMessageThreadSendTheirRequestsLaterFromTheOwner)
{
    startWatched();
    // The display name is the key for solo, mute and the state look-up below, so it is kept as
    // text and not as a reference to the device.
    const auto first = place ("Q201A", 0xE1, 0, 0).getDisplayModelName();
    const auto second = place ("Q201A", 0xE2, 0, 1).getDisplayModelName();
    place ("RAZ503I", 0xE4, 0, 2); // the TK subwoofer: its outputs' levels are their indications
    controller->getAdapterNode()->refresh (true);

    for (int i = 0; i < 5; ++i) // the devices' status read: a device shows its state when well
        controller->getSupervision().runCycle();

    runCommands();

    // Looks the device up afresh in a copy of the list each time. A name that is not in the list
    // gives an empty text, which equals none of the states compared here.
    const auto stateOf = [this] (const juce::String& serial)
    {
        for (auto* device : controller->copyDeviceList())
            if (device->getDisplayModelName() == serial)
                return device->getLayoutState();

        return juce::String();
    };
    // Writes the setup and reads the file back, to see what would be saved and not just what the
    // records hold.
    const auto savedText = [this]
    {
        const auto file = root.getChildFile ("Setups/Studio.tyr");
        file.getParentDirectory().createDirectory();
        return controller->WriteSetup (file.getFullPathName(), false) ? file.loadFileAsString() : juce::String();
    };

    namespace Opcode = KNetProtocol::Opcode;
    struct Case
    {
        const char* operation;
        std::function<void()> start;
        std::function<bool()> shown;
        uint8_t heardOpcode;  // a request the operation must send
        uint8_t firstHeardBy; // the address of the first request it sends (0: any)
    };
    // The rows depend on their order, since each must show its result as not yet there before it
    // runs. Solo leaves the first device soloed and the second muted; the mute of one turns the
    // first to muted; clearing makes both normal; only then can the grid cell's mute be seen as a
    // change. In the last row the group count is tested first, so no file is written while there
    // is still one group.
    const std::vector<Case> cases = {
        {"mute", [&] { controller->setMute (true, false); }, [&] { return setup().states().isAllMuted(); },
         Opcode::indication, 0x01},
        {"unmute", [&] { controller->setMute (false, false); }, [&] { return !setup().states().isAllMuted(); },
         Opcode::indication, 0x01},
        {"solo", [&] { controller->soloDevice (first, true); },
         [&] { return stateOf (first) == DeviceStateCode::soloed && stateOf (second) == DeviceStateCode::muted; },
         Opcode::indication, 0},
        {"mute of one", [&] { controller->muteDevice (first, false); },
         [&] { return stateOf (first) == DeviceStateCode::muted; }, Opcode::indication, 0},
        {"clear solo and mute", [&] { controller->clearSoloMute(); },
         [&] { return stateOf (first) == DeviceStateCode::normal && stateOf (second) == DeviceStateCode::normal; },
         Opcode::indication, 0},
        {"grid cell", [&] { controller->setDeviceLayoutState (first, DeviceStateCode::muted); },
         [&] { return stateOf (first) == DeviceStateCode::muted; }, Opcode::indication, 0},
        {"duplicate group", [&] { controller->duplicateActiveGroup(); },
         [&] { return setup().getGroupCount() == 2 && savedText().contains ("Group_2"); }, Opcode::inputRouting, 0},
    };

    struct Sent
    {
        uint8_t address, opcode;
        // duringCall marks a request sent before start() had returned, that is, straight from the
        // caller; underLock marks one sent by a thread that did not own the setup. Either one
        // fails the case.
        bool underLock, duringCall;
    };

    for (const auto& c : cases)
    {
        std::vector<Sent> sent;
        // Captured by reference: the observer reads the value at the moment of each request, and
        // it turns false as soon as the call returns.
        bool duringCall = true;
        network->setRequestObserver (
            [&] (const sim::SimRequest& r)
            {
                const bool levelFrame = r.address == 0xFF && r.opcode == Opcode::masterLevel;

                // A master level frame is ignored once the call has returned, but one sent during
                // the call is kept and fails the case.
                if (levelFrame && !duringCall)
                    return; // made in its turn

                sent.push_back ({r.address, r.opcode, !ownsSetup(), duringCall});
            });

        // An empty command placed first: the operation finds the queue occupied and has to wait
        // its turn, so its result must still be missing at the next check.
        controller->runOnControllerThread ([] {}); // waits before it
        c.start();
        duringCall = false;
        EXPECT_FALSE (c.shown()) << c.operation << ": nothing changed on the message thread";
        runCommands();
        EXPECT_TRUE (c.shown()) << c.operation << ": made once its turn came";
        network->setRequestObserver ({});

        // Fatal, because it also proves that the list is not empty before front() is read below.
        ASSERT_TRUE (std::any_of (sent.begin(), sent.end(), [&] (const Sent& s) { return s.opcode == c.heardOpcode; }))
            << c.operation << " sent no request of opcode " << juce::String::toHexString (c.heardOpcode);

        if (c.firstHeardBy != 0)
        {
            EXPECT_EQ (sent.front().address, c.firstHeardBy) << c.operation << ": the order of its requests";
        }

        std::map<juce::String, int> counted; // "opcode to address, where": how many went out there
        for (const auto& s : sent)
            if (s.underLock || s.duringCall)
                ++counted["opcode " + juce::String::toHexString (s.opcode) + " to " +
                          juce::String::toHexString (s.address) +
                          (s.underLock ? " from a thread that does not own the setup" : " from the calling thread")];

        for (const auto& [request, n] : counted)
            ADD_FAILURE() << c.operation << ": " << n << " x " << request;
    }
}

TEST_F (GroupOperationsTest, StepsThroughGroupsAndStopsAtTheEnds)
{
    startWatched();
    controller->getGroups().addGroup();
    runCommands();
    controller->activateGroup (1, false);
    runCommands();
    // Taken after group 1 is active, so the count covers exactly the three steps that follow.
    const int changes = controller->groupChanged.getSendCount();

    controller->activatePreviousGroup();
    runCommands();
    EXPECT_EQ (setup().getActiveGroupNumber(), 1);
    // A step down from 1 is passed on as number 0 and is refused and logged there; the active
    // group does not wrap round to the last one.
    EXPECT_EQ (logs.count ("tried to activate invalid group with id: 0"), 1);

    controller->activateNextGroup();
    runCommands();
    EXPECT_EQ (setup().getActiveGroupNumber(), 2);
    controller->activateNextGroup();
    runCommands();
    EXPECT_EQ (setup().getActiveGroupNumber(), 2);
    EXPECT_EQ (logs.count ("tried to activate invalid group with id: 3"), 1);
    // Two of the three steps end at an invalid number, and the views are still told. A direct
    // activateGroup with an invalid number does not tell them.
    EXPECT_EQ (controller->groupChanged.getSendCount(), changes + 3) << "each step tells the views";
}

TEST_F (GroupOperationsTest, ResendSendsARefreshPerDeviceAndSettingsToTheGroupOnly)
{
    startWatched();
    addModel ("Q201A", 0xA1);
    addModel ("Q201A", 0xA2);
    discoverAndSync();
    auto* playing = setup().getDevice (0)->getModel();
    playing->setGroupOn (true);
    // Recorded before the resend and taken off the log, so the log read below holds the resend
    // alone.
    const auto sendAll = framesOf ([&] { playing->sendAllSettings(); });
    const auto other = framesOf ([&] { setup().getDevice (1)->getModel()->sendAllSettings(); });

    controller->resendAllDeviceSettings();

    const auto log = requests();
    // For two devices with the first in the group: a refresh, the first one's settings, then a
    // refresh for the second and nothing more. The whole log is compared, so one extra request
    // would fail.
    std::vector<Bytes> expected{{0xFF, 0x04}};
    expected.insert (expected.end(), sendAll.begin(), sendAll.end());
    expected.push_back ({0xFF, 0x04});
    EXPECT_EQ (log, expected);
    EXPECT_EQ (countOf (log, other.front()), 0u);
}

TEST_F (GroupOperationsTest, AJobStoppedWhileItsResendRunsOnTheControllerThreadEndsItAtTheNextDevice)
{
    startWatched();
    addModel ("Q201A", 0xA1);
    addModel ("Q201A", 0xA2);
    discoverAndSync();
    auto& context = ControllerInternals::context (*controller);

    // The job's resend is handed to a busy controller thread; the test then runs it as that
    // thread would, and the job is stopped as the first device's refresh goes out.
    JobRegistry registry;
    JobRunner runner ("resend", 1, registry);
    // Held by a pointer so that the test can end it in the middle, when it takes over as the
    // controller thread itself.
    auto busy = std::make_unique<BusyControllerThread> (context);
    // Written on the job's thread and read by the test, hence atomic.
    std::atomic<bool> returned{false};
    runner.run ("phase run",
                [&] (RunnerJob&)
                {
                    controller->resendAllDeviceSettings();
                    returned = true;
                });

    const auto deadline = juce::Time::getMillisecondCounter() + 60000; // a bound for a hang, not a measure
    // Waits until the job has really queued its resend. Freeing the controller thread's place
    // earlier could let the test run an empty queue and miss it.
    while (context.commands.isEmpty() && juce::Time::getMillisecondCounter() < deadline)
        std::this_thread::yield();
    ASSERT_FALSE (context.commands.isEmpty()) << "the resend was never handed over";

    network->clearReceivedFrames();
    network->setFrameObserver (
        [&] (const sim::SimNetwork::ReceivedFrame& frame)
        {
            // The stop arrives in the middle of the first device's turn. The resend has to notice
            // it before the second device, although it runs on another thread than the job that
            // was stopped.
            if (frame.request == Bytes{0xFF, 0x04})
                runner.stopAll();
        });
    busy.reset();
    runCommands();
    network->setFrameObserver ({});
    // The job has to have ended before its flag is read, and before runner, registry and the flag
    // go out of scope.
    EXPECT_TRUE (runner.waitUntilIdle (60000)); // a bound for a hang, not a measure

    EXPECT_TRUE (returned.load());
    EXPECT_EQ (broadcasts (0x04).size(), 1u) << "the second device was still refreshed after the job's stop";
}

TEST_F (GroupOperationsTest, DeviceFoundAfterAGroupWasMadeGetsAModelThereWhenItIsActivated)
{
    startWatched();
    addModel ("Q201A", 0xA1);
    discoverAndSync();
    controller->getGroups().addGroup();
    runCommands();
    addModel ("Q201A", 0xA2);
    discoverAndSync(); // the new device gets a model in group 2 only
    // Makes sure of the starting point: group 1 lacks the second device, so the model found there
    // later was made by the activation.
    ASSERT_EQ (setup().groups().getGroup (1)->getNumMembers(), 1);

    controller->activateGroup (1, false);
    runCommands();

    ASSERT_EQ (setup().groups().getGroup (1)->getNumMembers(), 2);
    // The new model starts switched out, so a device found later does not begin to play in a group
    // where the user did not place it.
    EXPECT_FALSE (setup().groups().getGroup (1)->getMember (1)->isGroupOn()) << "outside the group it never played in";
    EXPECT_TRUE (devicesPointIntoActiveGroup());

    // Deleting group 2 now leaves no device pointing into it.
    controller->activateGroup (2, false);
    runCommands();
    controller->deleteActiveGroup();
    runCommands();
    EXPECT_TRUE (devicesPointIntoActiveGroup());
    // Device 1 is bound to the very model which the activation added. Without that model, deleting
    // group 2 would leave the device pointing at a deleted one.
    EXPECT_EQ (setup().getDevice (1)->getModel(), setup().groups().getGroup (1)->getMember (1));
}

//==============================================================================
TEST_F (GroupOperationsTest, DeleteRemovesTheActiveGroupAndItsFolder)
{
    startWatched();
    addModel ("Q201A", 0xA1);
    discoverAndSync();
    controller->getGroups().addGroup();
    runCommands();
    controller->getGroups().addGroup();
    runCommands();
    const auto data = saveSetup();
    // One folder for each of the three groups, so that each deletion can be seen to take its own
    // folder.
    for (const auto* name : {"Group", "Group_2", "Group_3"})
        makeFile (data.getChildFile (name).getChildFile ("roomfit.txt"), name);

    const int changes = controller->networkChanged.getSendCount();
    controller->deleteActiveGroup(); // group 3, the last: group 2 becomes active
    runCommands();
    EXPECT_EQ (groupNames(), juce::StringArray ({"Group", "Group_2"}));
    EXPECT_EQ (setup().getActiveGroupNumber(), 2);
    EXPECT_FALSE (data.getChildFile ("Group_3").exists());
    EXPECT_TRUE (devicesPointIntoActiveGroup());
    EXPECT_EQ (controller->networkChanged.getSendCount(), changes + 1);

    // Now the first group is deleted and not the last: the number stays 1, but it stands for what
    // was group 2, and the devices have to be bound to that group.
    controller->activateGroup (1, false);
    runCommands();
    controller->deleteActiveGroup(); // group 1: the old group 2, now group 1, becomes active
    runCommands();
    EXPECT_EQ (groupNames(), juce::StringArray ({"Group_2"}));
    EXPECT_EQ (setup().getActiveGroupNumber(), 1);
    EXPECT_FALSE (data.getChildFile ("Group").exists());
    EXPECT_TRUE (devicesPointIntoActiveGroup());

    // A setup keeps at least one group, so the call changes neither the group nor its folder.
    controller->deleteActiveGroup(); // the only group stays
    runCommands();
    EXPECT_EQ (groupNames(), juce::StringArray ({"Group_2"}));
    EXPECT_TRUE (data.getChildFile ("Group_2/roomfit.txt").existsAsFile());
}

TEST_F (GroupOperationsTest, DeleteKeepsAFolderAnotherGroupOfTheSameNameShares)
{
    startWatched();
    controller->getGroups().addGroup();
    runCommands();
    const auto data = saveSetup();
    // Equal names can be set straight on the records, whereas RenameGroup refuses a name that is
    // taken. Both groups then share one folder on disk, and deleting one must not take the other's
    // calibration.
    setup().groups().getGroup (1)->setName ("Same");
    setup().groups().getGroup (2)->setName ("Same");
    makeFile (data.getChildFile ("Same/roomfit.txt"), "calibration");

    controller->deleteActiveGroup();
    runCommands();

    EXPECT_EQ (setup().getGroupCount(), 1);
    EXPECT_TRUE (data.getChildFile ("Same/roomfit.txt").existsAsFile());
    EXPECT_EQ (logs.count ("is another group's too: kept"), 1);
}

TEST_F (GroupOperationsTest, DuplicateCopiesTheGroupWithItsCalibrationAndFolder)
{
    startWatched();
    addModel ("Q201A", 0xA1);
    discoverAndSync();
    // A status that a new group does not have, so that finding it in group 2 shows it was copied.
    setup().groups().getGroup (1)->setCalibrationTexts ("by tester", "Calibrated");
    const auto data = saveSetup();
    makeFile (data.getChildFile ("Group/roomfit.txt"), "response");
    // A file one level down, to show that the copy takes subfolders along.
    makeFile (data.getChildFile ("Group/Responses/1.gtd"), "rows");
    const int changes = controller->networkChanged.getSendCount();

    controller->duplicateActiveGroup();
    runCommands();

    EXPECT_EQ (groupNames(), juce::StringArray ({"Group", "Group_2"}));
    EXPECT_EQ (setup().getActiveGroupNumber(), 2);
    juce::String text, status;
    setup().groups().getGroup (2)->getCalibrationTexts (text, status);
    EXPECT_EQ (status, "Calibrated");
    EXPECT_EQ (data.getChildFile ("Group_2/roomfit.txt").loadFileAsString(), "response");
    EXPECT_EQ (data.getChildFile ("Group_2/Responses/1.gtd").loadFileAsString(), "rows");
    EXPECT_TRUE (data.getChildFile ("Group/roomfit.txt").existsAsFile());
    EXPECT_TRUE (devicesPointIntoActiveGroup());
    EXPECT_EQ (controller->networkChanged.getSendCount(), changes + 1);

    // The active group is the calibrated duplicate, so a plain addGroup that took over calibration
    // texts from it would show here.
    controller->getGroups().addGroup(); // a new group starts uncalibrated, without a folder
    runCommands();
    setup().groups().getGroup (3)->getCalibrationTexts (text, status);
    EXPECT_NE (status, "Calibrated");
    EXPECT_EQ (setup().getGroupName (3), "Group_3");
    EXPECT_FALSE (data.getChildFile ("Group_3").exists());
}

//==============================================================================
TEST_F (GroupOperationsTest, RenameWithoutASetupFileOnlyLogsItsStart)
{
    startWatched();
    const auto before = logs.getLines().size();
    // RenameGroup takes the text by reference and may set it back, so each call needs a variable
    // whose value is checked afterwards.
    juce::String name ("Stereo");

    EXPECT_EQ (controller->RenameGroup (name), 0);
    EXPECT_EQ (name, "Stereo");
    // Exactly one more line in the whole log: without a setup file there is no folder to copy and
    // no message about one.
    EXPECT_EQ (logs.getLines().size(), before + 1) << logs.getLines().joinIntoString ("\n");
    EXPECT_EQ (logs.count ("RenameGroup START "), 1);
}

TEST_F (GroupOperationsTest, RenameCopiesTheFolderAndRefusesATakenName)
{
    startWatched();
    controller->getGroups().addGroup();
    runCommands();
    const auto data = saveSetup();
    const auto setupFile = root.getChildFile ("Setups/Studio.tyr");
    makeFile (data.getChildFile ("Group_2/roomfit.txt"), "response");

    // The group's own name is accepted with 0 and is not treated as taken, and the folder is not
    // copied onto itself.
    juce::String same ("Group_2");
    EXPECT_EQ (controller->RenameGroup (same), 0);
    EXPECT_EQ (data.getNumberOfChildFiles (juce::File::findDirectories), 1) << "nothing copied";

    juce::String taken ("Group");
    EXPECT_EQ (controller->RenameGroup (taken), -1);
    EXPECT_EQ (taken, "Group_2") << "the caller's text is set back";
    EXPECT_EQ (logs.count ("\tGroup name exists already: Group_2"), 1);
    EXPECT_FALSE (data.getChildFile ("Group").exists());

    // Deleted first, so that finding the file again after the rename proves that RenameGroup wrote
    // it.
    setupFile.deleteFile();
    juce::String fresh ("Stereo");
    EXPECT_EQ (controller->RenameGroup (fresh), 0);
    EXPECT_EQ (data.getChildFile ("Stereo/roomfit.txt").loadFileAsString(), "response");
    EXPECT_TRUE (data.getChildFile ("Group_2/roomfit.txt").existsAsFile()) << "copied, never moved";
    EXPECT_TRUE (setupFile.existsAsFile()) << "the setup is written";
    // One copy in the whole test so far: neither the unchanged name nor the taken one had led to
    // copying.
    EXPECT_EQ (logs.count ("\tCopy directory from "), 1);

    // RenameGroup prepares the files and leaves the group's record alone. Without this line the
    // next rename would still start from the folder Group_2.
    setup().setActiveGroupName (fresh); // what the group page does on 0
    juce::String next ("Movie");
    // With the source folder gone, the rename still succeeds and creates no empty folder in its
    // place.
    data.getChildFile ("Stereo").deleteRecursively();
    EXPECT_EQ (controller->RenameGroup (next), 0);
    EXPECT_EQ (logs.count ("\tNOT directory."), 1);
    EXPECT_FALSE (data.getChildFile ("Movie").exists());
}

TEST_F (GroupOperationsTest, HostileGroupNamesTouchNothingOutsideTheDataFolder)
{
    startWatched();
    addModel ("Q201A", 0xA1); // a setup file holds at least one device
    discoverAndSync();
    controller->getGroups().addGroup();
    runCommands();
    const auto data = saveSetup();
    setup().groups().getGroup (1)->setName ("Keep");
    makeFile (data.getChildFile ("Keep/roomfit.txt"), "keep");
    // The files named x and the one beside the setup lie where a name with a parent step could
    // lead, so a deletion or copy that got out would change the snapshot.
    makeFile (data.getChildFile ("x"), "beside the groups");
    makeFile (root.getChildFile ("Setups/other.txt"), "beside the setup");
    makeFile (root.getChildFile ("x"), "above the setup");

    // Empty, blank, the folder itself, its parent, both kinds of separator and a name of 300
    // characters, longer than common file systems allow.
    const juce::StringArray hostile{"", " ", ".", "..", "a/b", "..\\x", juce::String::repeatedString ("x", 300)};

    for (const auto& name : hostile)
    {
        const auto label = "name " + name.quoted();

        // From the page: refused like a taken name.
        controller->activateGroup (1, false);
        runCommands();
        // Taken after the activation has run, so that a difference can come only from the rename.
        const auto before = snapshot (root);
        juce::String typed (name);
        EXPECT_EQ (controller->RenameGroup (typed), -1) << label;
        EXPECT_EQ (typed, "Keep") << label;
        EXPECT_EQ (snapshot (root), before) << label;

        // From a file: the group keeps the name; its folder operations touch nothing.
        controller->activateGroup (2, false);
        runCommands();
        // Skips the page's check, as a name read from a file would. Writing and reading the setup
        // then shows that the name is kept, apart from blanks at its ends: a single space comes
        // back empty.
        setup().setActiveGroupName (name);
        const auto setupFile = root.getChildFile ("Setups/Studio.tyr").getFullPathName();
        ASSERT_TRUE (controller->WriteSetup (setupFile, false)) << label;
        ASSERT_TRUE (controller->ReadSetup (setupFile)) << label;
        runCommands();
        EXPECT_EQ (setup().getGroupName (2), name.trim()) << label;
        ASSERT_EQ (setup().getActiveGroupNumber(), 2) << label;
        // Taken after the setup was written and read, so those changes are not counted. The setup
        // file itself is in the picture, so its bytes must be the same at the end too.
        const auto read = snapshot (root);
        juce::String renamed ("Fine");
        EXPECT_EQ (controller->RenameGroup (renamed), 0) << label;
        controller->duplicateActiveGroup();
        runCommands();
        // The duplicate became group 3 and active, so group 2 is made active again and deleted.
        // The duplicate moves up to number 2, the count is 2 again, and the next name in the list
        // is put on it.
        controller->activateGroup (2, false);
        runCommands();
        controller->deleteActiveGroup();
        runCommands();
        EXPECT_EQ (setup().getGroupCount(), 2) << label;
        EXPECT_EQ (snapshot (root), read) << label;
    }

    // One line for each name, all from the page's attempt; the operations on a group that already
    // holds such a name do not log this text.
    EXPECT_EQ (logs.count ("\tGroup name is not valid: "), hostile.size());
    EXPECT_EQ (data.getChildFile ("Keep/roomfit.txt").loadFileAsString(), "keep");
    EXPECT_TRUE (root.getChildFile ("Setups/Studio.tyr").existsAsFile());
}

TEST_F (GroupOperationsTest, RenameRefusesANameWhosePlaceLeadsOutOfTheDataFolder)
{
    startWatched();
    const auto data = saveSetup();
    makeFile (data.getChildFile ("Group/roomfit.txt"), "response");
    const auto outside = root.getChildFile ("outside");
    outside.createDirectory();
    // The name Link is valid by itself, but the entry in the data folder leads to a folder outside
    // it, so a check of the characters alone would let the copy through.
    ASSERT_TRUE (outside.createSymbolicLink (data.getChildFile ("Link"), true));

    juce::String name ("Link");
    EXPECT_EQ (controller->RenameGroup (name), -1);
    EXPECT_EQ (name, "Group");
    // The group has a folder with a file to copy, so an empty target shows that the refusal came
    // before the copying.
    EXPECT_EQ (outside.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0);
}

TEST_F (GroupOperationsTest, RelabelKeepsPositionsAndMembership)
{
    startWatched();
    addModel ("Q201A", 0xA1);
    addModel ("Q201A", 0xA2);
    discoverAndSync();
    setup().getDevice (0)->getPlacementLabel (1, 1, 1, false);
    // Switched out after the placement, because placing the device switched it in.
    setup().getDevice (0)->setGroupOn (false);
    setup().getDevice (1)->getPlacementLabel (2, 3, 1, false);
    const int changes = controller->networkChanged.getSendCount();

    controller->relabelDevices();

    EXPECT_EQ (setup().getDevice (0)->getRing(), 1);
    EXPECT_EQ (setup().getDevice (0)->getIndex(), 1);
    EXPECT_FALSE (setup().getDevice (0)->getModel()->isGroupOn()) << "a relabel does not switch devices in";
    // Placing a device switches it into the group, so a relabel done as a fresh placement would
    // have to bring the membership back; this device would show it.
    EXPECT_EQ (setup().getDevice (1)->getRing(), 2);
    EXPECT_EQ (setup().getDevice (1)->getIndex(), 3);
    EXPECT_TRUE (setup().getDevice (1)->getModel()->isGroupOn());
    EXPECT_TRUE (setup().getDevice (1)->getName().startsWith ("Right Side ")) << setup().getDevice (1)->getName();
    // One message for the whole relabel, not one for each device.
    EXPECT_EQ (controller->networkChanged.getSendCount(), changes + 1);
}
