#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>

/** Writes a microphone capture as a 16-bit PCM WAV file, through the safe-save path: the file is
    replaced whole (temporary file beside it, one sync, rename, folder sync) or left as it was. */
namespace CaptureWavWriter
{
/** The 44-byte header and `valueCount` interleaved 16-bit values of `channels` channels, little
    endian. A relative path is taken from the working folder. False, with the reason in `error`,
    when the path is empty or the file cannot be written; the previous file is then untouched. */
bool write (const juce::String& path, const int16_t* values, int valueCount, int channels, int sampleRate,
            juce::String& error);
} // namespace CaptureWavWriter
