#pragma once

#include "calibration/CalibrationJob.h"

#include <functional>

/** Runs a calibration job on the test's thread at once: no pause is waited; a cancel comes after
    a number of pauses when asked (stopAfterWaits), and every status line is kept. eachWait, when
    given, runs in every pause (a controller's supervision step, as its thread takes meanwhile). */
class ImmediateJobProgress final : public CalibrationJobProgress
{
public:
    int stopAfterWaits = -1;
    int waits = 0;
    juce::StringArray statuses;
    std::function<void()> eachWait;

    bool shouldStop() const override { return stopAfterWaits >= 0 && waits >= stopAfterWaits; }
    void setProgress (double) override {}
    void setStatus (const juce::String& text) override { statuses.add (text); }
    bool wait (int) override
    {
        ++waits;

        if (eachWait != nullptr)
            eachWait();

        return !shouldStop();
    }
};
