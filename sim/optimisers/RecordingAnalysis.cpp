/*
 * Turns a recording's samples into arrival time, level and frequency response, and merges several
 * positions into one result. analyse turns away short or silent input and finds the onset; the
 * level then comes from the onset to the end, the response from a tapered stretch around it, with
 * one Goertzel pass per axis frequency. The functions share no state. levelCorrection needs the
 * quietest level, so callers use it once all loudspeakers are analysed.
 */
#include "sim/optimisers/RecordingAnalysis.h"

#include <algorithm>
#include <cmath>

namespace sim::optimisers
{
namespace
{
constexpr float onsetFractionOfPeak = 0.001f; // -60 dB: where the sound rises out of the silence
constexpr double responseLimitDb = 60.0;
// Equals -180 dB and keeps the logarithms below from being given 0.
constexpr double floorMagnitude = 1.0e-9;

/** The windowed stretch's magnitude at a frequency (Goertzel), scaled so that a full-scale sine
    reads 1. */
double magnitudeAt (const std::vector<float>& windowed, double windowSum, double frequencyHz, int sampleRate)
{
    // From half the sample rate up a frequency cannot be told from its alias, so it counts as
    // absent; at 32 kHz sampling this starts at 16 kHz.
    if (frequencyHz >= sampleRate / 2.0)
        return 0.0;

    const auto omega = 2.0 * juce::MathConstants<double>::pi * frequencyHz / sampleRate;
    const auto coefficient = 2.0 * std::cos (omega);
    double s1 = 0.0, s2 = 0.0;

    for (const auto x : windowed)
    {
        const auto s0 = x + coefficient * s1 - s2;
        s2 = s1;
        s1 = s0;
    }

    // Rounding can leave the power a hair below 0, which the square root must not be given. A sine
    // of amplitude 1 sums to about windowSum / 2, hence the factor 2.
    const auto power = s1 * s1 + s2 * s2 - coefficient * s1 * s2;
    return 2.0 * std::sqrt (std::max (0.0, power)) / windowSum;
}
/** The window: 1 over the first half of the stretch, a half-Hann fade to 0 over the second. */
double taperAt (int i, int length)
{
    const auto half = length / 2;

    if (i < half)
        return 1.0;

    // For length 16384 the fade takes 8191 steps, from 1 at i = 8192 to 0 at i = 16383. The
    // minimum of 1 prevents a division by zero for tiny lengths.
    const auto fadeLength = std::max (1, length - half - 1);
    return 0.5 + 0.5 * std::cos (juce::MathConstants<double>::pi * (i - half) / fadeLength);
}
} // namespace

double RecordingAnalysis::levelCorrection (double measuredDb, double quietestDb)
{
    return std::min (0.0, quietestDb - measuredDb);
}

float RecordingAnalysis::meanOver (const Response& response, float lowHz, float highHz)
{
    const auto& axis = FlatResponse::frequencies();
    double sum = 0.0;
    int count = 0;

    for (size_t i = 0; i < axis.size(); ++i)
        if (axis[i] >= lowHz && axis[i] <= highHz)
        {
            sum += response[i];
            ++count;
        }

    return count > 0 ? static_cast<float> (sum / count) : 0.0f;
}

std::optional<Analysis> RecordingAnalysis::analyse (const Recording& recording, Band band, juce::String& error)
{
    const auto& samples = recording.samples;
    const auto frames = static_cast<int> (samples.size());

    if (frames < preambleFrames + minimumSignalFrames)
    {
        error = "too short (" + juce::String (frames) + " frames, at least " +
                juce::String (preambleFrames + minimumSignalFrames) + " needed)";
        return std::nullopt;
    }

    // The preamble is left out, as a louder sound in it would raise the onset threshold.
    float peak = 0.0f;
    for (int i = preambleFrames; i < frames; ++i)
        peak = std::max (peak, std::abs (samples[static_cast<size_t> (i)]));

    if (peak <= 0.0f)
    {
        error = "silent";
        return std::nullopt;
    }

    int onset = preambleFrames;
    // Needs no end check because the peak frame itself passes the threshold. That relies on a peak
    // above 0, so the silence test has to come first.
    while (std::abs (samples[static_cast<size_t> (onset)]) < onsetFractionOfPeak * peak)
        ++onset;

    Analysis analysis;
    analysis.timeOfFlightSeconds = static_cast<double> (onset - preambleFrames) / recording.sampleRate;

    double energy = 0.0;
    for (int i = onset; i < frames; ++i)
        energy += static_cast<double> (samples[static_cast<size_t> (i)]) * samples[static_cast<size_t> (i)];

    analysis.levelDb = 10.0 * std::log10 (std::max (energy / (frames - onset), floorMagnitude * floorMagnitude));

    const auto start = std::max (preambleFrames, onset - preOnsetFrames);
    const auto length = std::min (responseFrames, frames - start);
    std::vector<float> windowed (static_cast<size_t> (length));
    double windowSum = 0.0;

    for (int i = 0; i < length; ++i)
    {
        const auto w = taperAt (i, length);
        windowed[static_cast<size_t> (i)] = static_cast<float> (w * samples[static_cast<size_t> (start + i)]);
        windowSum += w;
    }

    const auto& axis = FlatResponse::frequencies();
    for (size_t i = 0; i < axis.size(); ++i)
    {
        const auto magnitude = magnitudeAt (windowed, windowSum, axis[i], recording.sampleRate);
        analysis.responseDb[i] = static_cast<float> (20.0 * std::log10 (std::max (magnitude, floorMagnitude)));
    }

    // Taken before the loop changes the values. With a mean of -40 dB, a point at -46 dB becomes
    // -6.
    const auto reference = meanOver (analysis.responseDb, band.referenceLowHz, band.referenceHighHz);
    for (auto& value : analysis.responseDb)
        value = static_cast<float> (
            std::clamp (static_cast<double> (value - reference), -responseLimitDb, responseLimitDb));

    return analysis;
}

Analysis RecordingAnalysis::combine (const std::vector<Analysis>& positions)
{
    // The copy keeps the first position's time of flight; level and response are cleared because
    // they are summed from 0. Levels of -20 and -24 dB give -22.
    Analysis combined = positions.front();
    const auto count = static_cast<double> (positions.size());

    combined.levelDb = 0.0;
    combined.responseDb.fill (0.0f);

    for (const auto& position : positions)
    {
        combined.levelDb += position.levelDb / count;
        for (size_t i = 0; i < combined.responseDb.size(); ++i)
            combined.responseDb[i] += static_cast<float> (position.responseDb[i] / count);
    }

    return combined;
}
} // namespace sim::optimisers
