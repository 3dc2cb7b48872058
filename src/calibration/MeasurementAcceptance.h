#pragma once

#include <juce_core/juce_core.h>

/** What one measurement attempt left: the length of the recording, whether the device played, and
    the recording's peak and average level in dBFS. */
struct MeasurementCapture
{
    juce::int64 samples = 0;
    bool played = false;
    double peakDb = -120.0;
    double averageDb = -120.0;
};

/** Whether a recording is good enough for the optimiser, and the level offset of the next attempt
    when it is not. */
namespace MeasurementAcceptance
{
constexpr juce::int64 minimumSamples = 200000; // a recording must be longer than this
constexpr double loudestPeakDb = -5.0;         // a peak at or below it is not clipped
constexpr double quietestPeakDb = -55.0;       // a peak must lie above it
constexpr double audibleAverageDb = -60.0;     // a quiet recording at or above it may be raised
constexpr float tooLoudStepDb = -5.0f;
constexpr float tooQuietStepDb = 6.0f;
constexpr float highestOffsetDb = 0.0f;

struct Verdict
{
    bool accepted = false;
    float nextOffsetDb = 0.0f; ///< the offset of the next attempt (the same when accepted)
};

/** Accepted when longer than minimumSamples, played, and the peak lies in (-55, -5] dBFS.
    Otherwise, only when length and play passed: too loud lowers the offset by 5 dB; too quiet
    raises it by 6 dB when the average is at or above -60 dBFS (the signal is there, only low),
    else resets it to 0 dB; the offset never rises above 0 dB. A non-finite level counts as silence. */
Verdict judge (const MeasurementCapture& capture, float offsetDb);

/** The recording's file name in the calibration folder: "<serial>.wav" at the primary position,
    "<serial>_<n>.wav" at optional position n. */
juce::String recordingFileName (const juce::String& serialText, int position);

/** False for the classes never measured in a room run: digital interfaces, woofer extensions and
    unrecognised devices (the class name compared ignoring case). */
bool isMeasuredClass (const juce::String& className);
} // namespace MeasurementAcceptance
