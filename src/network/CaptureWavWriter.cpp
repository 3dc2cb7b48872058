/*
 * Writes a RIFF header field by field and the samples behind it, in a callback that works on the
 * stream FileReplacement gives it. The chain of writes stops at the first one that fails, and the
 * callback returns that failure.
 */
#include "network/CaptureWavWriter.h"

#include "platform/FileReplacement.h"

namespace CaptureWavWriter
{
namespace
{
constexpr int headerBytesAfterSize = 36; // the RIFF size counts the header after its own field
constexpr int formatChunkBytes = 16;
constexpr short pcmFormat = 1;
constexpr int bytesPerValue = 2; // 16-bit samples

juce::File fileFromPath (const juce::String& path)
{
    // juce::File expects an absolute path, so a relative one is resolved before a File is made
    // from it.
    if (juce::File::isAbsolutePath (path))
        return juce::File (path);

    return juce::File::getCurrentWorkingDirectory().getChildFile (path);
}

bool writeWav (juce::OutputStream& out, const int16_t* values, int valueCount, int channels, int sampleRate)
{
    // For 1000 values the data takes 2000 bytes and the RIFF size reads 2036: 4 for WAVE, 24 for
    // the format chunk and 8 for the data chunk's own header.
    const auto dataBytes = static_cast<uint32_t> (valueCount * bytesPerValue);
    bool ok = out.write ("RIFF", 4) && out.writeInt (static_cast<int> (headerBytesAfterSize + dataBytes)) &&
              out.write ("WAVE", 4) && out.write ("fmt ", 4) && out.writeInt (formatChunkBytes) &&
              out.writeShort (pcmFormat) && out.writeShort (static_cast<short> (channels)) &&
              out.writeInt (sampleRate) && out.writeInt (sampleRate * channels * bytesPerValue) &&
              out.writeShort (static_cast<short> (channels * bytesPerValue)) &&
              out.writeShort (static_cast<short> (8 * bytesPerValue)) && out.write ("data", 4) &&
              out.writeInt (static_cast<int> (dataBytes));

#if JUCE_LITTLE_ENDIAN
    // Memory already has the file's byte order here, so the samples go out in one block; elsewhere
    // writeShort turns each value.
    ok = ok && out.write (values, dataBytes);
#else
    for (int i = 0; i < valueCount && ok; ++i)
        ok = out.writeShort (values[i]);
#endif

    return ok;
}
} // namespace

bool write (const juce::String& path, const int16_t* values, int valueCount, int channels, int sampleRate,
            juce::String& error)
{
    if (path.isEmpty())
    {
        error = "no capture file path is set";
        return false;
    }

    // A negative count gives a header with no samples.
    return FileReplacement::write (
        fileFromPath (path),
        [&] (juce::OutputStream& out)
        { return writeWav (out, values, juce::jmax (0, valueCount), channels, sampleRate); },
        &error);
}
} // namespace CaptureWavWriter
