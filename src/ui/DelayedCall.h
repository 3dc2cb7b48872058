#pragma once

#include <juce_events/juce_events.h>

#include <functional>

/** A call made once, a delay after start(), on the message thread, unless its owner is gone by
    then: it belongs to the component that starts it (as juce::Timer::callAfterDelay's call does
    not), so nothing of it is left when the component goes, at a quit in its first seconds too. */
class DelayedCall final : private juce::Timer
{
public:
    DelayedCall() = default;
    ~DelayedCall() override { stopTimer(); }

    /** Calls `call` once after `delayMs` (a call started before and not yet made is replaced). */
    void start (int delayMs, std::function<void()> callToMake)
    {
        call = std::move (callToMake);
        startTimer (delayMs);
    }

    bool isPending() const { return isTimerRunning(); }

private:
    void timerCallback() override
    {
        stopTimer();

        if (auto made = std::move (call))
            made();
    }

    std::function<void()> call;
};
