// Two threads at a time on one controller, as the program runs them: the controller thread's
// cycles and commands against the message thread and the workers. The ThreadSanitizer stage runs
// these; without it they check that nothing is lost or torn.

#include "controller/ControllerInternals.h"
#include "controller/ControllerSnapshot.h"
#include "support/ControllerFixture.h"

#include <atomic>
#include <chrono>
#include <thread>

namespace
{
class ControllerRacesTest : public ControllerFixture
{
protected:
    static constexpr uint32_t monitorA = 0x10A001, monitorB = 0x10A002, stored = 0x10B003;

    /** Runs `work` `rounds` times on a thread of its own that stands in for the controller thread:
        it owns the setup, hands its first snapshot over as it starts, does each round and runs
        the commands handed to it in turns of its own (as that thread runs each command and
        cycle), and goes on until `alongside`, run `rounds` times here meanwhile, is done. */
    template <typename Work, typename Alongside> void together (int rounds, Work work, Alongside alongside)
    {
        auto& context = ControllerInternals::context (*controller);
        std::atomic<bool> started{false}, alongsideDone{false};
        std::thread other (
            [&]
            {
                context.owner.threadStarted ([&context] { context.snapshots.remake(); });
                started = true;

                for (int i = 0; i < rounds; ++i)
                {
                    {
                        const ControllerOwner::Turn turn;
                        work (i);
                    }
                    serve (context);
                }

                while (!alongsideDone.load())
                    if (!serve (context))
                        std::this_thread::yield();

                serve (context);
                context.owner.threadEnded();
            });

        while (!started.load())
            std::this_thread::yield();

        for (int i = 0; i < rounds; ++i)
            alongside (i);

        alongsideDone = true;
        other.join();
    }

    /** The commands that wait, run by the calling thread; true when any ran. */
    static bool serve (ControllerContext& context)
    {
        bool ran = false;

        for (;;)
        {
            const ControllerOwner::Turn turn;

            if (!context.commands.runNext())
                return ran;

            ran = true;
        }
    }

    void discover()
    {
        do
            controller->getSupervision().runCycle();
        while (controller->getSupervision().getSupervisionCycle() != 0);
    }
};
} // namespace

TEST_F (ControllerRacesTest, StoringAndCountingNeverMeetASupervisionThatBindsAReturningDevice)
{
    auto& c = start();
    place ("Q201A", monitorA, 0, 0);
    place ("Q207B", stored, 0, 1);
    c.getAdapterNode()->refresh (true);
    discover();

    // The controller thread's cycles, a device falling silent and returning now and then, against
    // the runner's store and count on the same devices and transactions: handed by their worker to
    // the controller thread, run between two cycles.
    together (
        40,
        [&] (int i)
        {
            if (i % 10 == 3)
                network->apply (sim::SimNetwork::Happening::deviceSilent, monitorA);
            else if (i % 10 == 7)
                network->apply (sim::SimNetwork::Happening::deviceBackReset, monitorA);

            c.getSupervision().runCycle();
        },
        [&] (int i)
        {
            std::thread worker (
                [&c, i]
                {
                    if (i % 2 == 0)
                        c.getDevices().storeSettingsToDevices();
                    else
                        c.getDevices().countStoredSwitchOff();
                });
            worker.join();
        });

    EXPECT_TRUE (ControllerInternals::context (c).commands.isEmpty()) << "a worker's step was left waiting";

    for (int i = 0; i < 3 * Supervision::discoveryCycle; ++i)
        c.getSupervision().runCycle();
}

TEST_F (ControllerRacesTest, TheStoredLevelIsWrittenByTheOwnerWhoeverAsks)
{
    auto& c = start();
    c.getAdapterNode()->refresh (true);

    // The message thread's level, the potentiometer's and the knob's steps against a reader of the
    // setup (the snapshot reads "Volume" in the owner's turn).
    together (
        200,
        [&] (int i)
        {
            if (i % 2 == 0)
                c.getAudio().stepLevel (i % 4 == 0 ? 0.5f : -0.5f);
            else
                c.getAudio().applyPotentiometerLevel (-40.0f - static_cast<float> (i % 7));
        },
        [&] (int i)
        {
            c.setVolume (-30.0f - static_cast<float> (i % 5), i % 2 == 0);
            const ControllerOwner::Turn state;
            EXPECT_LE (setup().getVolume(), 0.0f);
        });

    const ControllerOwner::Turn state;
    EXPECT_FLOAT_EQ (setup().getVolume(), c.getVolume()) << "the last writer's level, whole";
}

TEST_F (ControllerRacesTest, AStateChangeWhileAllIsMutedNeverTakesTheModelAwayFromAReader)
{
    auto& c = start();
    auto& a = place ("Q201A", monitorA, 0, 0);
    place ("Q201A", monitorB, 0, 1);
    auto* model = a.getModel();
    ASSERT_NE (model, nullptr);
    std::atomic<int> missing{0};

    together (
        300,
        [&] (int)
        {
            // A reader of the record beside the owner's turn, as a cycle's presence check is.
            if (a.getModel() != model)
                ++missing;
        },
        [&] (int i)
        {
            const ControllerOwner::Turn state;
            setup().states().muteAll (true);
            setup().states().soloDevice (&a, i % 2 == 0, true);
        });

    EXPECT_EQ (missing.load(), 0);
    EXPECT_EQ (a.getModel(), model);
    (void)c;
}

TEST_F (ControllerRacesTest, TheThreadStartsOnlyOnceTheCloudMembersExist)
{
    // The adapter answers at once, so the first cycle reads the microphone file through the cloud
    // members: they must exist before the thread that reads them runs.
    auto& c = start (true);
    const auto deadline = juce::Time::getMillisecondCounter() + 5000;

    while (!c.getAdapterNode()->isOnline() && juce::Time::getMillisecondCounter() < deadline)
        juce::Thread::sleep (5);

    EXPECT_TRUE (c.getAdapterNode()->isOnline());
    EXPECT_NE (c.getCloud().getMicrophoneFiles(), nullptr);
    c.stop();
    EXPECT_FALSE (c.isThreadRunning());
}

TEST_F (ControllerRacesTest, TheGroupQuestionsOfTheMessageThreadReadTheHandedOverSnapshot)
{
    auto& c = start();
    c.getGroups().addGroup();
    runCommands();
    setup().groups().getGroup (1)->setVolumePreset (1, -41.0f);
    setup().groups().getGroup (2)->setVolumePreset (1, -42.0f);

    // The controller thread's activations (a group button, the knob, a MIDI message) against the
    // MIDI feedback and the commands of the message thread, which ask for the active group, the
    // group count and the preset level.
    together (
        100,
        [&] (int i)
        {
            c.activateGroup (i % 2 + 1, true);
            runCommands();
        },
        [&] (int)
        {
            const int active = c.getActiveGroupNumber();
            EXPECT_TRUE (active == 1 || active == 2) << active;
            EXPECT_EQ (c.getGroupCount(), 2);
            const float preset = c.getPresetLevel (1);
            EXPECT_TRUE (preset == -41.0f || preset == -42.0f) << preset;
        });
}

TEST_F (ControllerRacesTest, AResendOfEverySettingMeetsTheMainViewsStatesOnlyUnderTheLock)
{
    auto& c = start();
    addModel ("RAZ503I", 0x50F006); // the TK subwoofer and its eight channels: their sound is their indication
    discoverAndSync();
    c.getAdapterNode()->refresh (true);
    juce::StringArray serials;

    for (int i = 0; i < setup().getNumDevices(); ++i)
    {
        auto* device = setup().getDevice (i);
        device->getPlacementLabel (2, i, KNetDevice::defaultLayer, false);
        device->getModel()->setGroupOn (true);
        device->setLayoutState (DeviceStateCode::normal);
        serials.add (device->getDisplayModelName());
    }

    // A group activation's resend on the controller thread (or the phase run's, on its worker)
    // against the main view's solo, clear and snapshot on the message thread, on the same models.
    together (
        40, [&] (int) { c.resendAllDeviceSettings(); },
        [&] (int i)
        {
            if (i % 3 == 0)
                c.clearSoloMute();
            else if (i % 3 == 1)
                c.soloDevice (serials[i % serials.size()], true);
            else
                EXPECT_EQ (c.makeSnapshot().devices.size(), 9u);
        });

    const auto snapshot = c.makeSnapshot();
    ASSERT_EQ (snapshot.devices.size(), 9u);
}

// The program's threads at once, as a user meets them: the controller thread running its cycles
// and commands while devices come and go, the message thread's page changes (solo, mute, layout
// states, group keys, the switches), and a worker's store and count on the same devices. The
// ThreadSanitizer stage sees any shared write; here every change asked for is in place at the end.
TEST_F (ControllerRacesTest, PageChangesTheCyclesAndAJobsStepsRunAtOnce)
{
    auto& c = start();
    std::vector<juce::String> serials;

    for (uint32_t i = 0; i < 6; ++i)
        serials.push_back (placeInGroup ("Q201A", monitorA + 16 * i, 1, static_cast<int> (i)).getDisplayModelName());

    c.getGroups().addGroup();
    runCommands();
    c.getAdapterNode()->refresh (true);
    c.startThread();

    std::atomic<bool> stop{false};
    std::thread job (
        [&]
        {
            for (int i = 0; !stop.load(); ++i)
            {
                if (i % 2 == 0)
                    c.getDevices().countStoredSwitchOff();
                else
                    c.getDevices().storeSettingsToDevices();
            }
        });

    for (int i = 0; i < 60; ++i)
    {
        const auto& serial = serials[static_cast<size_t> (i) % serials.size()];

        if (i % 10 == 4)
            network->apply (sim::SimNetwork::Happening::deviceSilent, monitorA + 16);
        else if (i % 10 == 8)
            network->apply (sim::SimNetwork::Happening::deviceBackReset, monitorA + 16);

        switch (i % 6)
        {
        case 0:
            c.getGroups().soloDevice (serial, i % 12 == 0);
            break;
        case 1:
            c.getGroups().muteDevice (serial, false);
            break;
        case 2:
            c.getGroups().setDeviceLayoutState (serial, DeviceStateCode::normal);
            break;
        case 3:
            c.activateGroup (1 + (i / 6) % 2, false);
            break;
        case 4:
            c.setMute (!c.isSystemMuted(), false);
            break;
        default:
            c.setBassManagementBypass (!c.isBassManagementBypassed(), false);
            break;
        }

        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
    }

    const int asked = c.getAskedGroupNumber();
    const bool muted = c.isSystemMuted();
    stop = true;
    job.join();

    // The last changes run before the thread stops: a command that posts nothing more ends the queue.
    juce::WaitableEvent drained (true); // stays signalled
    c.runOnControllerThread ([] {}, [&drained] { drained.signal(); });

    for (int turn = 0; turn < 12000 && !drained.wait (0); ++turn) // a bound for a hang, not a measure
        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);

    ASSERT_TRUE (drained.wait (0));

    c.stop();
    EXPECT_EQ (setup().getActiveGroupNumber(), asked);
    EXPECT_EQ (c.isSystemMuted(), muted);
    EXPECT_EQ (logs.count ("did not stop"), 0);
}

TEST_F (ControllerRacesTest, AViewReadingWhileTheControllerThreadStartsNeverWaitsForItsTurn)
{
    // A start with its controller thread, stopped again: what it handed over stays.
    auto& c = start (true);
    c.stop();
    auto& context = ControllerInternals::context (c);
    const auto first = context.snapshots.newest();
    ASSERT_NE (first, nullptr);

    // A controller thread that is starting holds the owner's turn before it runs (and then runs the
    // start-up's pause in it): the message thread's read takes what was handed over and returns
    // while that turn is still held.
    std::atomic<bool> held{false}, returned{false}, released{false};
    std::thread starting (
        [&]
        {
            const ControllerOwner::Turn turn;
            held = true;

            // Bounded, so that a read that waits for this turn fails instead of hanging.
            for (int i = 0; i < 10000 && !returned.load(); ++i)
                std::this_thread::sleep_for (std::chrono::milliseconds (1));

            released = true;
        });

    while (!held.load())
        std::this_thread::yield();

    const auto snapshot = c.makeSnapshot();
    const bool stillHeld = !released.load();
    returned = true;
    starting.join();

    EXPECT_TRUE (stillHeld) << "the message thread waited for another thread's turn";
    EXPECT_EQ (snapshot.sequence, first->sequence);
}
