#include "calibration/ui/CalibrationProgressWindow.h"

#include <gtest/gtest.h>

#include <atomic>

namespace
{
/** Waits a minute unless it is told to stop, and says how the pause ended. */
class PausingJob final : public CalibrationJob
{
public:
    void run (CalibrationJobProgress& progress) override
    {
        pausing = true;
        stoppedInPause = !progress.wait (60000);
    }

    std::atomic<bool> pausing{false};
    bool stoppedInPause = false;
};

void runUntil (const std::function<bool()>& done)
{
    // A bound for a broken run, not a measure.
    for (int i = 0; i < 500 && !done(); ++i)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
}
} // namespace

TEST (CalibrationProgressWindow, RunsTheJobAndHandsItToTheCompletionThenGoes)
{
    struct QuickJob final : CalibrationJob
    {
        void run (CalibrationJobProgress& progress) override { ran = progress.wait (1); }
        bool ran = false;
    };

    bool ran = false, cancelled = true;
    (new CalibrationProgressWindow ("Measuring", CalibrationProgressWindow::measuringStopTimeoutMs,
                                    std::make_unique<QuickJob>(),
                                    [&] (CalibrationJob& job, bool wasCancelled)
                                    {
                                        ran = static_cast<QuickJob&> (job).ran;
                                        cancelled = wasCancelled;
                                    }))
        ->launchThread();
    runUntil ([] { return CalibrationProgressWindow::getLiveCount() == 0; });

    EXPECT_TRUE (ran);
    EXPECT_FALSE (cancelled);
}

TEST (CalibrationProgressWindow, AStopEndsAPauseAtOnce)
{
    bool stoppedInPause = false;
    auto job = std::make_unique<PausingJob>();
    auto* pausing = &job->pausing;
    auto* window = new CalibrationProgressWindow (
        "Optimizing", CalibrationProgressWindow::optimizingStopTimeoutMs, std::move (job),
        [&] (CalibrationJob& finished, bool) { stoppedInPause = static_cast<PausingJob&> (finished).stoppedInPause; });
    window->launchThread();
    runUntil ([&] { return pausing->load(); });
    window->signalThreadShouldExit();
    runUntil ([] { return CalibrationProgressWindow::getLiveCount() == 0; });

    EXPECT_EQ (CalibrationProgressWindow::getLiveCount(), 0);
    EXPECT_TRUE (stoppedInPause);
}
