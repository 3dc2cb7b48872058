#pragma once

#include <juce_events/juce_events.h>

#include <functional>

/** SIGINT and SIGTERM end the program through its normal shutdown: the handler only raises a
    flag, which this timer sees on the message thread and answers with the quit function. */
class QuitSignals final : private juce::Timer
{
public:
    static constexpr int pollMs = 100;

    explicit QuitSignals (std::function<void()> quit);
    ~QuitSignals() override;

private:
    void timerCallback() override;

    std::function<void()> quit;
};
