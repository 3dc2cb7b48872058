/*
 * Turns the level, length and playback of one recording into a verdict and the next level offset.
 * No state is kept between calls, so the current offset comes in with each one.
 */
#include "calibration/MeasurementAcceptance.h"

#include "devices/ModelFactory.h"

#include <cmath>

namespace MeasurementAcceptance
{
namespace
{
// Plus infinity becomes silence too, so such a peak is handled as too quiet, not too loud.
double finiteOrSilent (double db)
{
    return std::isfinite (db) ? db : -120.0;
}
} // namespace

Verdict judge (const MeasurementCapture& capture, float offsetDb)
{
    const auto peak = finiteOrSilent (capture.peakDb);
    const bool recorded = capture.samples > minimumSamples && capture.played;

    if (recorded && peak <= loudestPeakDb && peak > quietestPeakDb)
        return {true, offsetDb};

    if (!recorded)
        return {false, offsetDb}; // too short or not played: the level was not the fault

    if (peak > loudestPeakDb)
        return {false, offsetDb + tooLoudStepDb};

    const bool signalThere = finiteOrSilent (capture.averageDb) >= audibleAverageDb;
    // An audible recording at offset -10 goes to -4, and one at -4 to 0 instead of 2.
    return {false, signalThere ? juce::jmin (highestOffsetDb, offsetDb + tooQuietStepDb) : 0.0f};
}

juce::String recordingFileName (const juce::String& serialText, int position)
{
    return position <= 0 ? serialText + ".wav" : serialText + "_" + juce::String (position) + ".wav";
}

bool isMeasuredClass (const juce::String& className)
{
    return ModelFactory::traitsOfClassIgnoringCase (className).countsAsCalibrated;
}
} // namespace MeasurementAcceptance
