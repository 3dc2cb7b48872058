// The progress window of a long job never kills its worker: a cancelled worker is waited for,
// however long past its stop time-out, while the window goes on turning; the completion then runs
// with the cancel flag. A quit sees every window alive and the ones that protect a device.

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
    explicit HeldJobWindow (int stopTimeout, bool protects = false)
        : JobProgressWindow ("Held job", true, true, stopTimeout), protectsItsDevice (protects)
    {
    }

    ~HeldJobWindow() override { stopAndJoin(); }

    void run() override
    {
        started.signal();
        sawStop = false;

        while (!release.wait (1))
            sawStop = sawStop || threadShouldExit();

        sawStop = sawStop || threadShouldExit();
    }

    void threadComplete (bool cancelled) override
    {
        completions->push_back (cancelled);
        delete this;
    }

    bool protectsDevice() const override { return protectsItsDevice && isThreadRunning(); }

    juce::WaitableEvent started, release;
    std::atomic<bool> sawStop{false};
    std::vector<bool>* completions = nullptr;
    const bool protectsItsDevice;
};

bool turnUntil (const std::function<bool()>& done)
{
    // A bound for a broken run, not a measure.
    for (int i = 0; i < 500 && !done(); ++i)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (10);

    return done();
}
} // namespace

// JUCE's own progress window ends a worker still running at its stop time-out by force. Here a
// worker that takes far longer than its 1 ms stop time-out is waited for: the window turns on,
// the late end is logged once, and the completion comes with the cancel flag when it returned.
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
    EXPECT_TRUE (window->isThreadRunning()) << "not killed";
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

// What a quit sees: every window alive, the ones protecting a device while they run, and a stop
// for all; the shutdown deletes what is left without its completion, each after its worker.
TEST (JobProgressWindow, AQuitSeesTheWindowsAndTheShutdownJoinsThem)
{
    std::vector<bool> completions;
    auto* plain = new HeldJobWindow (1000);
    auto* firmware = new HeldJobWindow (1000, true);

    for (auto* w : {plain, firmware})
    {
        w->completions = &completions;
        w->launchThread();
        ASSERT_TRUE (w->started.wait (10000));
    }

    EXPECT_EQ (JobProgressWindow::getLiveCount(), 2);
    EXPECT_TRUE (JobProgressWindow::anyProtectsDevice());

    JobProgressWindow::stopAll();
    EXPECT_TRUE (plain->isStopRequested());
    EXPECT_TRUE (firmware->isStopRequested());

    plain->release.signal();
    EXPECT_TRUE (turnUntil ([] { return JobProgressWindow::getLiveCount() == 1; }));
    EXPECT_EQ (completions, std::vector<bool> ({true}));

    // The shutdown: the window left goes once its worker returned (here at once: it is let go).
    firmware->release.signal();
    JobProgressWindow::shutdownAll();
    EXPECT_EQ (JobProgressWindow::getLiveCount(), 0);
    EXPECT_FALSE (JobProgressWindow::anyProtectsDevice());
    EXPECT_EQ (completions.size(), 1u) << "no completion at the shutdown";
}
