#pragma once

#include "sim/optimisers/RecordingAnalysis.h"
#include "sim/optimisers/WavFile.h"

#include <cmath>
#include <cstdint>
#include <vector>

/** Measurement recordings as the adapter writes them (48 kHz, two channels, the microphone on
    the first, the preamble first), with a signal the tests know: after a delay, a click at the
    peak level, then deterministic noise at a lower level and, if asked, a tone on top. */
namespace Recordings
{
constexpr int sampleRate = 48000;
constexpr int signalFrames = 24000;

struct Signal
{
    int delayFrames = 0;   // after the preamble
    double peak = 16000.0; // the click
    double noise = 4000.0; // amplitude of the noise
    double toneHz = 0.0;   // 0 for none
    double toneAmplitude = 0.0;
    int frames = signalFrames; // from the click on
};

/** The first-channel samples, preamble included. */
inline std::vector<int16_t> samplesOf (const Signal& signal)
{
    std::vector<int16_t> samples (
        static_cast<size_t> (sim::optimisers::RecordingAnalysis::preambleFrames + signal.delayFrames), 0);
    uint32_t state = 12345;

    for (int i = 0; i < signal.frames; ++i)
    {
        state = state * 1664525u + 1013904223u;
        const auto noise = (static_cast<double> (state >> 8) / (1 << 24) * 2.0 - 1.0) * signal.noise;
        const auto tone = signal.toneHz > 0.0 ? signal.toneAmplitude * std::sin (2.0 * juce::MathConstants<double>::pi *
                                                                                 signal.toneHz * i / sampleRate)
                                              : 0.0;
        const auto value = i == 0 ? signal.peak : noise + tone;
        samples.push_back (static_cast<int16_t> (juce::jlimit (-32768.0, 32767.0, std::round (value))));
    }

    return samples;
}

/** The RMS level in dBFS of the samples from the click on, as the optimiser should find it. */
inline double levelOf (const Signal& signal)
{
    const auto samples = samplesOf (signal);
    double energy = 0.0;
    const auto start = static_cast<size_t> (sim::optimisers::RecordingAnalysis::preambleFrames + signal.delayFrames);

    for (auto i = start; i < samples.size(); ++i)
        energy += (samples[i] / 32768.0) * (samples[i] / 32768.0);

    return 10.0 * std::log10 (energy / static_cast<double> (samples.size() - start));
}

/** Writes the recording, stereo with a silent second channel. */
inline bool write (const juce::File& file, const Signal& signal)
{
    std::vector<int16_t> interleaved;
    for (const auto sample : samplesOf (signal))
    {
        interleaved.push_back (sample);
        interleaved.push_back (0);
    }

    return sim::optimisers::WavFile::write (file, interleaved, 2, sampleRate);
}
} // namespace Recordings
