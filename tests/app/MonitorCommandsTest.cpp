/*
 * Runs keyboard commands by their id through MonitorCommands::perform() against a controller on a
 * simulated network. A command gets the controller to act on and a snapshot, from which it takes
 * what it needs to know, such as the preset levels and whether bass management is active. The
 * effects are read in three places: the state of the controller, the calls recorded by the MIDI
 * feedback, and the send counts of the broadcasters, which takeSends() turns into differences.
 * Tests therefore discard the sends of their own preparation first, and call runCommands() before
 * they look at announcements they expect.
 */
#include "app/MonitorCommands.h"
#include "support/ControllerFixture.h"
#include "support/RecordingFeedback.h"

#include <map>

namespace
{
/** A controller on the simulated network with three groups, group 2 active. */
class MonitorCommandsTest : public ControllerFixture
{
protected:
    // Two groups are added to the one already there. The middle one is made active so that a step
    // up and a step down both have a group to go to.
    MonitorCommandsTest()
    {
        start();
        auto* setup = &ControllerFixture::setup();
        setup->addGroup();
        setup->addGroup();
        controller->activateGroup (2, true);
        runCommands();
        // Attached last, so that starting and activating the group leave no calls in the
        // recording.
        controller->setMidiFeedback (&feedback);
    }

    // The feedback is a member of this class and is destroyed before the base class with its
    // controller, so the controller must let go of it first.
    ~MonitorCommandsTest() override { controller->setMidiFeedback (nullptr); }

    /** Bass management is active when a placed subwoofer of the active group crosses over above
        full band: with it, a subwoofer at 85 Hz is placed; without it, only two monitors are, the
        group's own crossover left at 85 Hz (which says nothing about the devices). */
    void setBassManagement (bool active)
    {
        // The group is given counting from zero, so 1 is the active group 2; the last argument is
        // a separate position for each device.
        placeInGroup ("Q201A", 0x10A001, 1, 0);
        placeInGroup ("Q201A", 0x10A002, 1, 1);
        // Set in both cases, so that only the subwoofer makes the difference.
        controller->getActiveGroup()->setCrossoverMode (SpeakerGroup::defaultCrossoverHz, true);

        if (active)
            placeInGroup ("Q401A", 0x10A003, 1, 2).getModel()->setCrossover (SpeakerGroup::defaultCrossoverHz, false);
    }

    /** Sends of each named broadcaster since the last call. */
    std::map<juce::String, int> takeSends()
    {
        const std::map<juce::String, ControllerBroadcaster*> all{
            {"volume", &controller->volumeChanged}, {"mute", &controller->muteChanged},
            {"dim", &controller->dimChanged},       {"bypass", &controller->bassBypassChanged},
            {"group", &controller->groupChanged},   {"network", &controller->networkChanged}};
        // Holds only broadcasters that sent something, so comparing the whole map also proves that
        // the others stayed silent.
        std::map<juce::String, int> sends;

        for (const auto& [name, broadcaster] : all)
        {
            // The count only grows, so the sends are the difference from the last call: 5 then and
            // 7 now give 2. A name not seen before starts from 0, and the first call reports
            // everything since the start.
            const int count = broadcaster->getSendCount();
            if (count != lastCounts[name])
                sends[name] = count - lastCounts[name];
            lastCounts[name] = count;
        }

        return sends;
    }

    RecordingFeedback feedback;
    std::map<juce::String, int> lastCounts;
};
} // namespace

// The keyboard acts as the view for mute and groups (MIDI feedback, no own change message) and as
// a remote for dim, presets and bypass (the operation announces the change itself); every command
// then announces its change once more.
TEST_F (MonitorCommandsTest, EachCommandCallsItsOperationAndAnnouncesTheChange)
{
    struct Case
    {
        int id;
        juce::StringArray midi;
        std::map<juce::String, int> sends;
    };

    // Both presets differ from each other and from the -60 dB set below, so each preset key really
    // changes the level.
    setup().setPresetLevel (1, -25.0f);
    setup().setPresetLevel (2, -40.0f);
    controller->setVolume (-60.0f, false);
    // Without it the bypass key would do nothing, and its row expects feedback and sends.
    setBassManagement (true);

    // One send is the command's own announcement; two mean that the operation has announced the
    // change as well. The rows run on one controller without a reset: preset 2 leaves -40 dB, from
    // where the volume rows step up and back down.
    const Case cases[] = {
        {MonitorCommands::toggleMute, {"mute"}, {{"mute", 1}}},
        {MonitorCommands::toggleDim, {"dim"}, {{"dim", 2}}},
        {MonitorCommands::setPreset1, {"preset"}, {{"volume", 2}}},
        {MonitorCommands::setPreset2, {"preset"}, {{"volume", 2}}},
        {MonitorCommands::toggleBassBypass, {"bypass"}, {{"bypass", 2}}},
        {MonitorCommands::volumeUp, {"volume"}, {{"volume", 1}}},
        {MonitorCommands::volumeDown, {"volume"}, {{"volume", 1}}},
        {MonitorCommands::groupUp, {"group"}, {{"group", 1}}},
        {MonitorCommands::groupDown, {"group"}, {{"group", 1}}},
        {11, {"group"}, {{"group", 1}}},
    };

    // Discards the sends of the preparation above, which would otherwise be counted for the first
    // row.
    takeSends();

    for (const auto& c : cases)
    {
        feedback.calls.clear();
        // A new snapshot for each command, so that it sees what the previous rows have changed.
        EXPECT_TRUE (MonitorCommands::perform (c.id, *controller, controller->makeSnapshot())) << c.id;
        runCommands();
        EXPECT_EQ (feedback.calls, c.midi) << c.id;
        EXPECT_EQ (takeSends(), c.sends) << c.id;
    }
}

TEST_F (MonitorCommandsTest, TogglesPresetsAndBypassChangeTheState)
{
    setup().setPresetLevel (1, -25.0f);
    setup().setPresetLevel (2, -40.0f);

    // The same id is sent twice: the first call switches mute on, the second must find it on and
    // switch it off.
    MonitorCommands::perform (MonitorCommands::toggleMute, *controller, controller->makeSnapshot());
    EXPECT_TRUE (controller->getMute());
    MonitorCommands::perform (MonitorCommands::toggleMute, *controller, controller->makeSnapshot());
    EXPECT_FALSE (controller->getMute());

    MonitorCommands::perform (MonitorCommands::toggleDim, *controller, controller->makeSnapshot());
    EXPECT_TRUE (controller->getDim());

    MonitorCommands::perform (MonitorCommands::setPreset1, *controller, controller->makeSnapshot());
    // Dim was left on above, yet the volume is expected to be the plain preset level.
    EXPECT_FLOAT_EQ (controller->getVolume(), -25.0f);
    MonitorCommands::perform (MonitorCommands::setPreset2, *controller, controller->makeSnapshot());
    EXPECT_FLOAT_EQ (controller->getVolume(), -40.0f);

    setBassManagement (true);
    EXPECT_TRUE (controller->makeSnapshot().bassManagementActive);
    MonitorCommands::perform (MonitorCommands::toggleBassBypass, *controller, controller->makeSnapshot());
    EXPECT_TRUE (controller->getBassManagementBypass());
    MonitorCommands::perform (MonitorCommands::toggleBassBypass, *controller, controller->makeSnapshot());
    EXPECT_FALSE (controller->getBassManagementBypass());
}

TEST_F (MonitorCommandsTest, BypassWithoutBassManagementDoesNothing)
{
    setBassManagement (false);
    EXPECT_FALSE (controller->makeSnapshot().bassManagementActive);
    takeSends();
    // Compared by size afterwards, because earlier steps have already sent frames.
    const auto framesBefore = requests().size();

    // The result says that the id is a monitor command, not that something has changed, so it is
    // true here as well.
    EXPECT_TRUE (MonitorCommands::perform (MonitorCommands::toggleBassBypass, *controller, controller->makeSnapshot()));

    EXPECT_FALSE (controller->getBassManagementBypass());
    EXPECT_TRUE (takeSends().empty());
    EXPECT_TRUE (feedback.calls.isEmpty());
    EXPECT_EQ (requests().size(), framesBefore) << "no bypass frames";
}

// The bypass key follows the snapshot it is given (the controller's latest), whatever the setup
// says at that moment.
TEST_F (MonitorCommandsTest, TheBypassKeyFollowsTheSnapshotNotTheSetup)
{
    struct Case
    {
        const char* what;
        bool inSetup, inSnapshot;
    };

    placeInGroup ("Q201A", 0x10A001, 1, 0);
    auto& subwoofer = *placeInGroup ("Q401A", 0x10A003, 1, 2).getModel();
    controller->getActiveGroup()->setCrossoverMode (SpeakerGroup::defaultCrossoverHz, true);

    for (const auto& c : {Case{"the snapshot has it, the setup not yet", false, true},
                          Case{"the setup has it, the snapshot not yet", true, false}})
    {
        SCOPED_TRACE (c.what);
        // The subwoofer stays in place in both cases; only its crossover decides whether the setup
        // has bass management, at 85 Hz yes and at 1 no.
        subwoofer.setCrossover (c.inSetup ? SpeakerGroup::defaultCrossoverHz : 1, false); // 1: full band
        // The first case ends with the bypass on, so it is switched off again to give the second
        // the same start.
        controller->setBassManagementBypass (false, false);
        runCommands();
        auto snapshot = controller->makeSnapshot();
        // Makes sure that the two really disagree once the snapshot is changed in the next step.
        ASSERT_EQ (snapshot.bassManagementActive, c.inSetup);
        snapshot.bassManagementActive = c.inSnapshot;

        MonitorCommands::perform (MonitorCommands::toggleBassBypass, *controller, snapshot);
        runCommands();
        // The bypass started off, so it is on now only if the command went by the snapshot.
        EXPECT_EQ (controller->getBassManagementBypass(), c.inSnapshot);
    }
}

// The preset keys set the levels of the snapshot they are given (the controller's latest), not
// the setup's of that moment.
TEST_F (MonitorCommandsTest, ThePresetKeysSetTheSnapshotsLevels)
{
    setup().setPresetLevel (1, -25.0f);
    setup().setPresetLevel (2, -40.0f);
    auto snapshot = controller->makeSnapshot();
    // Group numbers start at 1 and the list at 0: active group 2 is element 1.
    auto& group = snapshot.groups.at (static_cast<size_t> (snapshot.activeGroupNumber - 1));
    ASSERT_FLOAT_EQ (group.preset1, -25.0f);
    // Only the copy is changed; the setup keeps -25 and -40 dB, so the level reached tells which
    // of the two was used.
    group.preset1 = -33.0f;
    group.preset2 = -47.0f;

    MonitorCommands::perform (MonitorCommands::setPreset1, *controller, snapshot);
    runCommands();
    EXPECT_FLOAT_EQ (controller->getVolume(), -33.0f);
    MonitorCommands::perform (MonitorCommands::setPreset2, *controller, snapshot);
    runCommands();
    EXPECT_FLOAT_EQ (controller->getVolume(), -47.0f);

    // The active group number still says 2 although the list is now empty, so the command must not
    // index with it unchecked. It falls back to a fixed level.
    snapshot.groups.clear(); // a setup without groups
    MonitorCommands::perform (MonitorCommands::setPreset1, *controller, snapshot);
    runCommands();
    EXPECT_FLOAT_EQ (controller->getVolume(), SystemSetup::otherPresetLevelDb);
}

TEST_F (MonitorCommandsTest, LevelStepsAreHalfDecibelsClampedAtZeroTheLimitAndOff)
{
    struct Case
    {
        const char* what;
        float limit;
        float start;
        int id;
        float expected;
    };

    // Steps are 0.5 dB and the result is clamped, not refused: -0.2 + 0.5 = 0.3 becomes 0, -10.3 +
    // 0.5 = -9.8 becomes the limit of -10, and -129.8 - 0.5 = -130.3 becomes -130, which is off.
    const Case cases[] = {
        {"up one step", 0.0f, -20.0f, MonitorCommands::volumeUp, -19.5f},
        {"down one step", 0.0f, -20.0f, MonitorCommands::volumeDown, -20.5f},
        {"up at 0 dB", 0.0f, 0.0f, MonitorCommands::volumeUp, 0.0f},
        {"up just below 0 dB", 0.0f, -0.2f, MonitorCommands::volumeUp, 0.0f},
        {"up at the limit", -10.0f, -10.0f, MonitorCommands::volumeUp, -10.0f},
        {"up just below the limit", -10.0f, -10.3f, MonitorCommands::volumeUp, -10.0f},
        {"down at off", 0.0f, -130.0f, MonitorCommands::volumeDown, -130.0f},
        {"down just above off", 0.0f, -129.8f, MonitorCommands::volumeDown, -130.0f},
    };

    for (const auto& c : cases)
    {
        // Set for each case, since the setup would otherwise keep the -10 dB limit of an earlier
        // row.
        setup().setVolumeMaxLimit (c.limit);
        controller->setVolume (c.start, false);
        MonitorCommands::perform (c.id, *controller, controller->makeSnapshot());
        EXPECT_FLOAT_EQ (controller->getVolume(), c.expected) << c.what;
    }
}

TEST_F (MonitorCommandsTest, GroupStepsAndKeysOutsideTheGroupsChangeNothing)
{
    ASSERT_EQ (controller->getGroupCount(), 3);

    struct Case
    {
        const char* what;
        int active;
        int id;
        int expected;
    };

    // Steps do not wrap around at the ends, and a key for a group that does not exist leaves the
    // active one as it is.
    const Case cases[] = {
        {"up", 2, MonitorCommands::groupUp, 3},
        {"down", 2, MonitorCommands::groupDown, 1},
        {"up from the last", 3, MonitorCommands::groupUp, 3},
        {"down from the first", 1, MonitorCommands::groupDown, 1},
        {"group 1", 3, MonitorCommands::activateGroup1, 1},
        {"group 3", 1, MonitorCommands::activateGroup1 + 2, 3},
        {"group 4 of 3", 2, MonitorCommands::activateGroup1 + 3, 2},
        {"group 10 of 3", 2, MonitorCommands::activateGroup10, 2},
    };

    for (const auto& c : cases)
    {
        controller->activateGroup (c.active, true);
        runCommands();
        // Discards the sends of activating the starting group, so that the single one expected
        // below belongs to the command.
        takeSends();
        EXPECT_TRUE (MonitorCommands::perform (c.id, *controller, controller->makeSnapshot())) << c.what;
        runCommands();
        EXPECT_EQ (controller->getActiveGroupNumber(), c.expected) << c.what;
        EXPECT_EQ (takeSends()["group"], 1) << c.what << ": the group change is announced all the same";
    }

    // Steps pass the neighbouring number on unchecked and the controller refuses it: down from 1
    // asks for 0, up from 3 asks for 4. The key for group 4 asks for 4 as well, hence two lines
    // for that id.
    EXPECT_EQ (logs.count ("tried to activate invalid group with id: 0"), 1);
    EXPECT_EQ (logs.count ("tried to activate invalid group with id: 4"), 2);
    EXPECT_EQ (logs.count ("tried to activate invalid group with id: 10"), 1);
}

TEST_F (MonitorCommandsTest, IdsOutsideOneToNineteenAreNotMonitorCommands)
{
    takeSends();
    const float level = controller->getVolume();

    // Covers both sides of the range, including the first id past its end, 20. The result false
    // tells the caller that the id was not handled here.
    for (int id : {0, -1, 20, 21, 22, 23, 1000})
        EXPECT_FALSE (MonitorCommands::perform (id, *controller, controller->makeSnapshot())) << id;

    EXPECT_TRUE (takeSends().empty());
    EXPECT_TRUE (feedback.calls.isEmpty());
    EXPECT_FLOAT_EQ (controller->getVolume(), level);
}
