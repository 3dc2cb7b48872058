// The progress window of a long job never kills its work: cancelled work is waited for, however
// long past its stop time-out, while the window goes on turning; the completion then runs with the
// cancel flag. The work is a job of a runner: a quit sees it in the registry, the ones that protect
// a device among them, until the completion begins, and the completion learns of a quit after that.

#include "ui/JobProgressWindow.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <atomic>

namespace
{
/** A job that ends only when the test lets it (its stop is seen, but it goes on), and notes how
    its window ended. */
class HeldJobWindow final : public JobProgressWindow
{
public:
    explicit HeldJobWindow (int stopTimeout, JobRunner& runner = JobRunner::pages(), bool protects = false,
                            const juce::String& title = "Held job")
        : JobProgressWindow (title, true, true, stopTimeout, {}, runner), protectsItsDevice (protects)
    {
    }

    ~HeldJobWindow() override { stopAndJoin(); }

    void run() override
    {
        started.signal();
        sawStop = false;

        while (!release.wait (1))
            sawStop = sawStop || isStopRequested();

        sawStop = sawStop || isStopRequested();
        returned = true;
    }

    void threadComplete (bool cancelled) override
    {
        completions->push_back (cancelled);

        if (atCompletion != nullptr)
            atCompletion (*this);

        delete this;
    }

    bool protectsDevice() const override { return protectsItsDevice; }

    juce::WaitableEvent started, release;
    std::atomic<bool> sawStop{false}, returned{false};
    std::vector<bool>* completions = nullptr;
    std::function<void (HeldJobWindow&)> atCompletion;
    const bool protectsItsDevice;
};

bool turnUntil (const std::function<bool()>& done)
{
    // A bound for a broken run, not a measure.
    for (int i = 0; i < 500 && !done(); ++i)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (10);

    return done();
}

/** Waits without turning the message loop, so that no completion can begin meanwhile. */
bool waitUntil (const std::function<bool()>& done)
{
    // A bound for a broken run, not a measure.
    for (int i = 0; i < 10000 && !done(); ++i)
        juce::Thread::sleep (1);

    return done();
}
} // namespace

// JUCE's own progress window ends a worker still running at its stop time-out by force. Here work
// that takes far longer than its 1 ms stop time-out is waited for: the window turns on, the late
// end is logged once, and the completion comes with the cancel flag when it returned.
TEST (JobProgressWindow, ACancelledWorkerIsWaitedForNeverKilled)
{
    LogCapture logs;
    std::vector<bool> completions;
    auto* window = new HeldJobWindow (1);
    window->completions = &completions;
    window->launchThread();
    ASSERT_TRUE (window->started.wait (10000));

    window->requestStop();
    EXPECT_TRUE (turnUntil ([&] { return logs.count ("is still ending 1 ms after its stop") == 1; }));

    for (int turn = 0; turn < 20; ++turn) // more turns of the window, past its time-out
        juce::MessageManager::getInstance()->runDispatchLoopUntil (10);

    ASSERT_EQ (JobProgressWindow::getLiveCount(), 1);
    EXPECT_TRUE (window->isWorkRunning()) << "not killed";
    EXPECT_TRUE (window->sawStop.load());
    EXPECT_TRUE (completions.empty());
    EXPECT_EQ (logs.count ("is still ending"), 1);

    window->release.signal();
    EXPECT_TRUE (turnUntil ([] { return JobProgressWindow::getLiveCount() == 0; }));
    EXPECT_EQ (completions, std::vector<bool> ({true}));
}

// The window's Cancel button is the user's stop: the same path.
TEST (JobProgressWindow, TheCancelButtonStopsTheWorkerTheSameWay)
{
    std::vector<bool> completions;
    auto* window = new HeldJobWindow (1000);
    window->completions = &completions;
    window->launchThread();
    ASSERT_TRUE (window->started.wait (10000));

    window->getAlertWindow()->exitModalState (0); // what the Cancel button does
    EXPECT_TRUE (turnUntil ([window] { return window->isStopRequested(); }));
    EXPECT_TRUE (turnUntil ([window] { return window->sawStop.load(); }));

    window->release.signal();
    EXPECT_TRUE (turnUntil ([] { return JobProgressWindow::getLiveCount() == 0; }));
    EXPECT_EQ (completions, std::vector<bool> ({true}));
}

// What a quit sees is the registry: every window's job, the ones protecting a device, and a stop
// for all; the shutdown deletes what is left of the windows without their completion, each after
// its work, and their jobs leave the registry with them.
TEST (JobProgressWindow, AQuitSeesTheJobsInTheRegistryAndTheShutdownJoinsThem)
{
    JobRegistry registry;
    JobRunner runner ("windows", 2, registry);
    std::vector<bool> completions;
    auto* plain = new HeldJobWindow (1000, runner, false, "Plain job");
    auto* firmware = new HeldJobWindow (1000, runner, true, "Firmware job");

    for (auto* w : {plain, firmware})
    {
        w->completions = &completions;
        w->launchThread();
        ASSERT_TRUE (w->started.wait (10000));
    }

    EXPECT_EQ (registry.getNames(), juce::StringArray ({"Plain job", "Firmware job"}));
    EXPECT_TRUE (registry.anyProtectsDevice());

    registry.stopAll();
    EXPECT_TRUE (plain->isStopRequested());
    EXPECT_TRUE (firmware->isStopRequested());

    plain->release.signal();
    EXPECT_TRUE (turnUntil ([] { return JobProgressWindow::getLiveCount() == 1; }));
    EXPECT_EQ (completions, std::vector<bool> ({true}));
    EXPECT_EQ (registry.getNames(), juce::StringArray ("Firmware job"));

    // The shutdown: the window left goes once its work returned (here at once: it is let go).
    firmware->release.signal();
    JobProgressWindow::shutdownAll();
    EXPECT_EQ (JobProgressWindow::getLiveCount(), 0);
    EXPECT_FALSE (registry.anyRunning());
    EXPECT_FALSE (registry.anyProtectsDevice());
    EXPECT_EQ (completions.size(), 1u) << "no completion at the shutdown";
}

// The job counts as running until its work has returned and the completion begins, not while the
// completion asks its question. A quit that stops every job then reaches the completion all the
// same (its question ended unanswered); one that came after the work returned but before the
// completion began makes it a cancel; a window launched after a quit's stop is not stopped by it.
TEST (JobProgressWindow, TheJobCountsUntilTheCompletionBeginsAndAQuitStillReachesTheCompletion)
{
    JobRegistry registry;
    JobRunner runner ("windows", 1, registry);

    struct Case
    {
        const char* name;
        bool quitBeforeCompletion, quitAtQuestion;
        bool cancelled, stoppedAtQuestion;
    };

    const Case cases[] = {
        {"a quit at the completion's question", false, true, false, true},
        {"a quit after the work, before the completion", true, false, true, true},
        {"no quit since the launch", false, false, false, false},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        std::vector<bool> completions;
        bool runningAtCompletion = true, stoppedAtQuestion = false;
        auto* window = new HeldJobWindow (1000, runner);
        window->completions = &completions;
        window->atCompletion = [&] (HeldJobWindow& w)
        {
            runningAtCompletion = registry.anyRunning();

            if (c.quitAtQuestion)
                registry.stopAll(); // what a quit does while the question is open

            stoppedAtQuestion = w.isStopRequested();
        };

        window->launchThread();
        ASSERT_TRUE (window->started.wait (10000));
        window->release.signal();
        ASSERT_TRUE (waitUntil ([window] { return window->returned.load(); }));
        EXPECT_TRUE (registry.anyRunning()) << "the work returned, the completion has not begun";

        if (c.quitBeforeCompletion)
            registry.stopAll();

        ASSERT_TRUE (turnUntil ([] { return JobProgressWindow::getLiveCount() == 0; }));
        EXPECT_FALSE (runningAtCompletion);
        EXPECT_EQ (completions, std::vector<bool> ({c.cancelled}));
        EXPECT_EQ (stoppedAtQuestion, c.stoppedAtQuestion);
    }
}
