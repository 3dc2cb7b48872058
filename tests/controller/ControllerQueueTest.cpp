// The controller thread's queue as the user meets it: a supervision cycle and the views' turn come
// between two queued commands; group keys pressed while one activation runs end in one more, the
// last one asked for; a quit ends the running activation or discovery at its next step, drops
// what waits, and the file names the group asked for last and every device found so far.

#include "support/ControllerFixture.h"

#include "controller/GroupSettingsOperations.h"
#include "controller/LayoutOperations.h"

#include "setup/SystemSetup.h"

#include <functional>
#include <mutex>
#include <set>

namespace
{
/** Simulated pauses with a hook that sees each one's length on the pausing thread. */
class HookedSleeper final : public Sleeper
{
public:
    void sleepMs (int milliseconds) override
    {
        std::function<void (int)> hook;
        {
            std::lock_guard<std::mutex> guard (lock);
            pauses.push_back (milliseconds);
            hook = onPause;
        }

        if (hook != nullptr)
            hook (milliseconds);
    }

    void setHook (std::function<void (int)> hook)
    {
        std::lock_guard<std::mutex> guard (lock);
        onPause = std::move (hook);
    }

    int count (int milliseconds) const
    {
        std::lock_guard<std::mutex> guard (lock);
        return static_cast<int> (std::count (pauses.begin(), pauses.end(), milliseconds));
    }

private:
    mutable std::mutex lock;
    std::vector<int> pauses;
    std::function<void (int)> onPause;
};

/** A thread that runs the test's work and can be asked to stop, as the controller thread is at a
    quit: the walks look at its stop between two devices. */
class WorkThread final : public juce::Thread
{
public:
    explicit WorkThread (std::function<void()> workToRun) : juce::Thread ("work"), work (std::move (workToRun)) {}
    ~WorkThread() override { stopThread (-1); }

    void run() override { work(); }

private:
    std::function<void()> work;
};
} // namespace

class ControllerQueueTest : public ControllerFixture
{
protected:
    static constexpr int devices = 20;

    MainController& startHooked()
    {
        auto s = services();
        s.sleeper = &hooked;
        auto& c = start (s);
        c.getAdapterNode()->refresh (true);
        return c;
    }

    /** `devices` monitors found and placed, in four groups; group 1 active. */
    void makeFourGroups()
    {
        for (uint32_t i = 0; i < static_cast<uint32_t> (devices); ++i)
            addModel ("Q201A", 0xC000 + i);

        discoverAndSync();

        for (int i = 0; i < setup().getNumDevices(); ++i)
            setup().getDevice (i)->getPlacementLabel (i / 6, i % 6, KNetDevice::defaultLayer, false);

        for (int i = 0; i < 3; ++i)
            controller->getGroups().addGroup();

        runCommands();
        controller->activateGroup (1, false);
        runCommands();
        ASSERT_EQ (setup().getGroupCount(), 4);
        ASSERT_EQ (setup().getActiveGroupNumber(), 1);
    }

    int writtenActiveGroup()
    {
        const auto file = root.getChildFile ("written.tyr");
        EXPECT_TRUE (controller->WriteSetup (file.getFullPathName(), false));
        const auto lines = juce::StringArray::fromLines (file.loadFileAsString());

        for (const auto& line : lines)
            if (line.startsWith ("Active_Group:"))
                return line.fromFirstOccurrenceOf (":", false, false).trim().getIntValue();

        return 0;
    }

    HookedSleeper hooked;
};

TEST_F (ControllerQueueTest, ACycleAndTheViewsTurnComeBetweenTwoQueuedCommands)
{
    startHooked();
    auto& supervision = controller->getSupervision();
    supervision.runCycle();
    std::vector<int> cyclesSeen, announcementsSeen;
    const auto look = [&]
    {
        cyclesSeen.push_back (supervision.getSupervisionCycle());
        announcementsSeen.push_back (ControllerInternals::context (*controller).commandsRan.getSendCount());
    };
    controller->runOnControllerThread (look);
    controller->runOnControllerThread (look);

    EXPECT_TRUE (supervision.runTurn ([] { return true; }));
    EXPECT_TRUE (supervision.runTurn ([] { return true; }));

    ASSERT_EQ (cyclesSeen.size(), 2u);
    EXPECT_EQ (cyclesSeen[1], cyclesSeen[0] + 1) << "a due cycle runs after one command, before the next";
    EXPECT_EQ (announcementsSeen[1], announcementsSeen[0] + 1) << "the snapshot is made after each command";
}

TEST_F (ControllerQueueTest, GroupKeysPressedWhileOneActivationWaitsEndInTheLastOneAskedFor)
{
    startHooked();
    makeFourGroups();
    const int silencesBefore = hooked.count (GroupOperations::groupSilenceMs);

    for (int key = 0; key < 40; ++key)
        controller->activateGroup (1 + (key + 4) % 4, false); // 1, 2, 3, 4, ... the last is 4

    EXPECT_EQ (controller->getAskedGroupNumber(), 4) << logs.getLines().joinIntoString ("\n");
    runCommands();

    EXPECT_EQ (hooked.count (GroupOperations::groupSilenceMs) - silencesBefore, 1) << "one activation ran";
    EXPECT_EQ (setup().getActiveGroupNumber(), 4);
    EXPECT_EQ (controller->getAskedGroupNumber(), 4);
}

TEST_F (ControllerQueueTest, AQuitEndsTheRunningActivationDropsTheWaitingOnesAndTheFileNamesTheLastAskedFor)
{
    startHooked();
    makeFourGroups();
    juce::WaitableEvent inSilence, goOn;
    std::atomic<bool> first{true};
    hooked.setHook (
        [&] (int ms)
        {
            if (ms == GroupOperations::groupSilenceMs && first.exchange (false))
            {
                inSilence.signal();
                goOn.wait (60000); // a bound for a hang, not a measure
            }
        });

    const int refreshesBefore = static_cast<int> (broadcasts (0x04).size());
    const int silencesBefore = hooked.count (GroupOperations::groupSilenceMs);
    controller->activateGroup (2, false);
    controller->startThread();
    ASSERT_TRUE (inSilence.wait (60000));

    // 39 more keys while group 2's activation runs, the last one group 3; then the quit.
    for (int key = 0; key < 39; ++key)
        controller->activateGroup (1 + key % 4, false);

    ASSERT_EQ (controller->getAskedGroupNumber(), 3);
    controller->signalThreadShouldExit();
    goOn.signal();
    controller->stop();
    hooked.setHook ({});

    EXPECT_EQ (logs.count ("did not stop"), 0);
    EXPECT_EQ (hooked.count (GroupOperations::groupSilenceMs) - silencesBefore, 1)
        << "no waiting activation ran after the quit";
    EXPECT_LT (static_cast<int> (broadcasts (0x04).size()) - refreshesBefore, devices)
        << "the running activation ended before it had resent every device";

    controller->nameAskedGroup();
    EXPECT_EQ (writtenActiveGroup(), 3) << "the next start activates the group the user asked for last";
}

TEST_F (ControllerQueueTest, AQuitDuringDiscoveryEndsItAtTheNextDeviceAndTheFileKeepsWhatWasFound)
{
    startHooked();

    for (uint32_t i = 0; i < 30; ++i)
        addModel ("Q201A", 0xD000 + i);

    controller->getEngine()->discoverNodes();
    constexpr int pausesBeforeQuit = 5;
    int discoveryPauses = 0;
    WorkThread walk (
        [this]
        {
            const ControllerOwner::Turn state;
            setup().syncWithNetwork();
        });
    hooked.setHook (
        [&] (int ms)
        {
            if (ms == SystemSetup::discoveryPauseMs && ++discoveryPauses == pausesBeforeQuit)
                walk.signalThreadShouldExit();
        });

    walk.startThread();
    ASSERT_TRUE (walk.waitForThreadToExit (60000));
    hooked.setHook ({});

    const int found = setup().getNumDevices();
    EXPECT_EQ (found, pausesBeforeQuit) << "the walk ends at the device after the quit";

    const auto file = root.getChildFile ("found.tyr");
    ASSERT_TRUE (controller->WriteSetup (file.getFullPathName(), false));
    std::set<juce::String> serials; // a device's serial, and its group models' again

    for (const auto& line : juce::StringArray::fromLines (file.loadFileAsString()))
        if (line.startsWith ("Serial:"))
            serials.insert (line);

    const auto written = static_cast<int> (serials.size());
    EXPECT_EQ (written, found);
}

// The group's name and description and the layout choice are the controller thread's changes
// too: asked for behind a waiting command, they leave the setup as it is until their turn, and
// their completions run once the setup holds them.
TEST_F (ControllerQueueTest, APagesGroupNameDescriptionAndLayoutWaitTheirTurn)
{
    startHooked();
    placeInGroup ("Q201A", 0x10A001, 0, 0);
    runCommands();
    auto& group = *setup().getActiveGroup();
    group.setName ("Before");
    group.setDescription ("old");
    setup().setLayoutSize ("Stereo");
    setup().setGridSize (3);

    controller->runOnControllerThread ([] {});
    std::vector<juce::String> seenInCompletions;
    const auto see = [&]
    {
        seenInCompletions.push_back (group.getName() + "|" + group.getDescription() + "|" + setup().getLayoutSize() +
                                     "|" + juce::String (setup().getGridSize()));
    };

    controller->getGroupSettings().setGroupName ("Desk", see);
    controller->getGroupSettings().setDescription ("mic at the desk", see);
    controller->getLayout().chooseLayout ("5.1", 5, see);

    EXPECT_EQ (group.getName(), "Before") << "the message thread leaves the group as it is";
    EXPECT_EQ (group.getDescription(), "old");
    EXPECT_EQ (setup().getLayoutSize(), "Stereo");
    EXPECT_EQ (setup().getGridSize(), 3);
    EXPECT_TRUE (seenInCompletions.empty());

    runCommands();

    EXPECT_EQ (group.getName(), "Desk");
    EXPECT_EQ (group.getDescription(), "mic at the desk");
    EXPECT_EQ (setup().getLayoutSize(), "5.1");
    EXPECT_EQ (setup().getGridSize(), 5);
    const std::vector<juce::String> expected{"Desk|old|Stereo|3", "Desk|mic at the desk|Stereo|3",
                                             "Desk|mic at the desk|5.1|5"};
    EXPECT_EQ (seenInCompletions, expected) << "each completion runs after its own change, in order";
}

TEST_F (ControllerQueueTest, APagesLevelMuteAndDimWaitTheirTurnAndTheLastOneAskedForWins)
{
    startHooked();
    placeInGroup ("Q201A", 0x10A001, 0, 0);
    runCommands();
    auto& commands = ControllerInternals::context (*controller).commands;

    // Something waits already: the page's changes go behind it, and the message thread sends
    // nothing and leaves the setup as it is.
    controller->runOnControllerThread ([] {});
    const auto sentBefore = requests().size();
    const float storedBefore = setup().getVolume();
    bool muteDone = false;

    controller->setVolume (-20.0f, false);
    controller->setVolume (-10.0f, false);
    controller->setMute (true, false, [&] { muteDone = true; });
    controller->setDim (true, false);
    controller->setDim (false, false);

    EXPECT_EQ (requests().size(), sentBefore) << "nothing goes on the bus from the message thread";
    EXPECT_EQ (setup().getVolume(), storedBefore);
    EXPECT_FALSE (setup().getActiveGroup()->isMute());
    EXPECT_FLOAT_EQ (controller->getCurrentVolume(), -10.0f) << "the level asked for is the state at once";
    EXPECT_TRUE (controller->isSystemMuted());
    EXPECT_FALSE (muteDone);
    EXPECT_EQ (commands.size(), 3) << "the second level replaced the first; the dim and its undo cancelled";

    runCommands();

    EXPECT_TRUE (muteDone);
    EXPECT_FLOAT_EQ (setup().getVolume(), -10.0f);
    EXPECT_TRUE (setup().getActiveGroup()->isMute());
    EXPECT_FALSE (setup().getActiveGroup()->isDim());
    EXPECT_GT (requests().size(), sentBefore);
}
