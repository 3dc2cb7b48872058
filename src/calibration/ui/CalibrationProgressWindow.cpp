#include "calibration/ui/CalibrationProgressWindow.h"

#include "app/ui/Utils.h"

#include <atomic>

namespace
{
std::atomic<int> liveWindows{0};
std::atomic<double> waitScale{1.0};
} // namespace

CalibrationProgressWindow::CalibrationProgressWindow (const juce::String& title, int stopTimeoutMs,
                                                      std::unique_ptr<CalibrationJob> jobToRun, Completion done)
    : juce::ThreadWithProgressWindow (title, true, true, stopTimeoutMs, {}, Utils::PlacementWindow()),
      job (std::move (jobToRun)), completion (std::move (done))
{
    setStatusMessage (TRANS ("Preparing..."));
    ++liveWindows;
}

int CalibrationProgressWindow::getLiveCount()
{
    return liveWindows.load();
}

void CalibrationProgressWindow::setWaitScale (double factor)
{
    waitScale = factor > 0.0 && factor <= 1.0 ? factor : 1.0;
}

void CalibrationProgressWindow::run()
{
    if (job != nullptr)
        job->run (*this);
}

void CalibrationProgressWindow::threadComplete (bool userPressedCancel)
{
    if (completion && job != nullptr)
        completion (*job, userPressedCancel);

    --liveWindows;
    delete this;
}

bool CalibrationProgressWindow::shouldStop() const
{
    return juce::Thread::currentThreadShouldExit();
}

void CalibrationProgressWindow::setProgress (double progress)
{
    postProgress (progress);
}

void CalibrationProgressWindow::postProgress (double progress)
{
    progressRelay.value = progress;
    progressRelay.pending = true;
}

void CalibrationProgressWindow::ProgressRelay::timerCallback()
{
    if (pending.exchange (false))
        window.setProgress (value.load());
}

void CalibrationProgressWindow::setStatus (const juce::String& text)
{
    setStatusMessage (text);
}

bool CalibrationProgressWindow::wait (int milliseconds)
{
    // In short slices: the request to exit does not wake a waiting thread, and a cancel must end
    // the pause within a fraction of a second.
    constexpr int sliceMs = 50;
    const auto scaled = juce::roundToInt (juce::jmax (0, milliseconds) * waitScale.load());
    const auto end = juce::Time::getMillisecondCounter() + static_cast<juce::uint32> (scaled);

    while (!juce::Thread::currentThreadShouldExit())
    {
        const auto now = juce::Time::getMillisecondCounter();

        if (now >= end)
            return true;

        juce::Thread::wait (static_cast<int> (juce::jmin<juce::uint32> (sliceMs, end - now)));
    }

    return false;
}
