/*
 * Reads 16-bit PCM WAV files into float samples of their first channel, and writes such files from
 * interleaved integers. read checks the file's size and header, then walks the chunks, takes the
 * format from "fmt " and stops at "data", so the format has to come first. What the chunks claim
 * is held against the bytes actually loaded before anything is converted. write lays down a fixed
 * header with the same two chunks, which read accepts.
 */
#include "sim/optimisers/WavFile.h"

#include <cstring>

namespace sim::optimisers
{
namespace
{
constexpr int headerBytes = 12; // "RIFF", size, "WAVE"
constexpr int chunkHeaderBytes = 8;
constexpr int pcmFormat = 1;
constexpr int bitsPerSample = 16;
constexpr int bytesPerSample = 2;
constexpr int minFormatBytes = 16;
// Maps -32768 to -1 exactly and 32767 to just under 1.
constexpr float fullScale = 32768.0f;

uint32_t readU32 (const uint8_t* p)
{
    // Put together byte by byte, so neither the machine's byte order nor the pointer's alignment
    // matters. The casts come before the shifts because a byte shifted by 24 could overflow an
    // int.
    return static_cast<uint32_t> (p[0]) | (static_cast<uint32_t> (p[1]) << 8) | (static_cast<uint32_t> (p[2]) << 16) |
           (static_cast<uint32_t> (p[3]) << 24);
}

uint16_t readU16 (const uint8_t* p)
{
    return static_cast<uint16_t> (p[0] | (p[1] << 8));
}

int16_t readS16 (const uint8_t* p)
{
    return static_cast<int16_t> (readU16 (p));
}

struct Format
{
    int channels = 0;
    int sampleRate = 0;
    int bits = 0;
    int tag = 0;
};
} // namespace

std::optional<Recording> WavFile::read (const juce::File& file, juce::String& error)
{
    if (!file.existsAsFile())
    {
        error = "missing";
        return std::nullopt;
    }

    if (file.getSize() > maxFileBytes)
    {
        error = "larger than " + juce::String (maxFileBytes) + " bytes";
        return std::nullopt;
    }

    juce::MemoryBlock bytes;
    if (!file.loadFileAsData (bytes))
    {
        error = "cannot be read";
        return std::nullopt;
    }

    const auto* data = static_cast<const uint8_t*> (bytes.getData());
    const auto size = bytes.getSize();

    // The size is tested first so that the comparisons stay within the block. The length stored in
    // bytes 4 to 7 is not used.
    if (size < static_cast<size_t> (headerBytes) || std::memcmp (data, "RIFF", 4) != 0 ||
        std::memcmp (data + 8, "WAVE", 4) != 0)
    {
        error = "not a WAV file";
        return std::nullopt;
    }

    Format format;
    const uint8_t* samples = nullptr;
    size_t sampleBytes = 0;

    // A chunk header must fit whole, which also keeps size - body from wrapping below 0.
    for (size_t position = headerBytes; position + chunkHeaderBytes <= size;)
    {
        const auto* chunk = data + position;
        const size_t length = readU32 (chunk + 4);
        const auto body = position + chunkHeaderBytes;
        const auto available = std::min (length, size - body);

        if (std::memcmp (chunk, "fmt ", 4) == 0 && available >= static_cast<size_t> (minFormatBytes))
        {
            format.tag = readU16 (data + body);
            format.channels = readU16 (data + body + 2);
            // The cap keeps a huge stored rate from turning negative as an int.
            format.sampleRate = static_cast<int> (std::min<uint32_t> (readU32 (data + body + 4), 1000000));
            format.bits = readU16 (data + body + 14);
        }
        else if (std::memcmp (chunk, "data", 4) == 0)
        {
            samples = data + body;
            sampleBytes = available; // a data chunk cut short counts as far as it goes
            break;
        }

        // A chunk of 5 bytes moves the position on by 8 + 5 + 1 = 14.
        position = body + length + (length & 1); // chunks are padded to an even length
    }

    // Without a usable "fmt " chunk the fields are still 0 and fail here. At least one channel
    // also keeps frameBytes from being 0 in the division below.
    if (format.tag != pcmFormat || format.bits != bitsPerSample || format.channels < 1 || format.sampleRate <= 0)
    {
        error = "not a 16-bit PCM WAV file";
        return std::nullopt;
    }

    if (samples == nullptr)
    {
        error = "without samples";
        return std::nullopt;
    }

    const auto frameBytes = static_cast<size_t> (format.channels * bytesPerSample);
    // An incomplete last frame is dropped: 10 bytes of stereo give 2 frames. An empty data chunk
    // gives a recording without samples, not an error.
    const auto frames = sampleBytes / frameBytes;

    Recording recording;
    recording.sampleRate = format.sampleRate;
    recording.samples.resize (frames);

    for (size_t i = 0; i < frames; ++i)
        recording.samples[i] = static_cast<float> (readS16 (samples + i * frameBytes)) / fullScale;

    return recording;
}

bool WavFile::write (const juce::File& file, const std::vector<int16_t>& interleaved, int channels, int sampleRate)
{
    // FileOutputStream appends to an existing file, so the old one has to go first.
    file.deleteFile();
    juce::FileOutputStream out (file);

    if (out.failedToOpen())
        return false;

    const auto dataBytes = static_cast<int> (interleaved.size() * bytesPerSample);
    out.write ("RIFF", 4);
    // The 36 bytes are "WAVE" (4), the format chunk (8 + 16) and the data chunk's header (8).
    out.writeInt (36 + dataBytes);
    out.write ("WAVE", 4);
    out.write ("fmt ", 4);
    out.writeInt (minFormatBytes);
    out.writeShort (pcmFormat);
    out.writeShort (static_cast<short> (channels));
    out.writeInt (sampleRate);
    out.writeInt (sampleRate * channels * bytesPerSample);
    out.writeShort (static_cast<short> (channels * bytesPerSample));
    out.writeShort (bitsPerSample);
    out.write ("data", 4);
    out.writeInt (dataBytes);

    for (const auto sample : interleaved)
        out.writeShort (sample);

    // Flushed before the status is read, so that a failure to write buffered data shows in the
    // result.
    out.flush();
    return out.getStatus().wasOk();
}
} // namespace sim::optimisers
