#pragma once

#include <juce_core/juce_core.h>

/** The time of day, for the stamps the program writes (setup dates, calibration texts, job files).
    Tests pass their own, so that what is written does not depend on when they run. */
class Clock
{
public:
    virtual ~Clock() = default;

    virtual juce::Time now() const = 0;

    /** The real one: the system's current time. */
    static Clock& system();
};

/** A clock that always answers the time it was given (tests, golden files). */
class FixedClock final : public Clock
{
public:
    explicit FixedClock (juce::Time time) : fixed (time) {}

    juce::Time now() const override { return fixed; }
    void set (juce::Time time) { fixed = time; }

private:
    juce::Time fixed;
};
