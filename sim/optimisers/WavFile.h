#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>
#include <optional>
#include <vector>

namespace sim::optimisers
{
/** A measurement recording as the optimisers take it: the first channel of a 16-bit PCM WAV
    file, as values from -1 to 1. */
struct Recording
{
    int sampleRate = 0;
    std::vector<float> samples;
};

/** Reading and writing the recordings. The adapter writes RIFF/WAVE, 16-bit PCM, 48 kHz, two
    channels (the microphone on the first); the reader takes any channel count and rate, steps
    over chunks it does not know and refuses everything else with a reason. */
namespace WavFile
{
/** A recording is at most a few seconds long; a larger file is refused unread. */
constexpr int64_t maxFileBytes = 64 * 1024 * 1024;

/** The recording, or nothing with the reason in error ("missing", "not a WAV file", ...). */
std::optional<Recording> read (const juce::File& file, juce::String& error);

/** Writes interleaved 16-bit samples as a PCM WAV file; false when it cannot be written. */
bool write (const juce::File& file, const std::vector<int16_t>& interleaved, int channels, int sampleRate);
} // namespace WavFile
} // namespace sim::optimisers
