#pragma once

#include <juce_core/juce_core.h>

#include <string>

/** Input streams for tests of the readers: memory with a copy of the bytes, and two streams that
    behave as some real ones do. */
namespace TestStreams
{
inline juce::MemoryInputStream streamOf (const std::string& bytes)
{
    return juce::MemoryInputStream (bytes.data(), bytes.size(), true);
}

/** A stream that cannot tell its length (as some network or archive streams). */
class UnknownLengthStream : public juce::InputStream
{
public:
    explicit UnknownLengthStream (const std::string& bytes) : inner (bytes.data(), bytes.size(), true) {}

    juce::int64 getTotalLength() override { return -1; }
    bool isExhausted() override { return inner.isExhausted(); }
    int read (void* dest, int numBytes) override { return inner.read (dest, numBytes); }
    juce::int64 getPosition() override { return inner.getPosition(); }
    bool setPosition (juce::int64 position) override { return inner.setPosition (position); }

private:
    juce::MemoryInputStream inner;
};

/** A stream that gives its first bytes and then fails: it still counts missingBytes that no
    read delivers (a file on a share that went away). */
class FailingStream : public juce::InputStream
{
public:
    FailingStream (const std::string& bytesBeforeFailure, juce::int64 missingBytes)
        : inner (bytesBeforeFailure.data(), bytesBeforeFailure.size(), true), missing (missingBytes)
    {
    }

    juce::int64 getTotalLength() override { return inner.getTotalLength() + missing; }
    bool isExhausted() override { return false; }
    int read (void* dest, int numBytes) override { return inner.read (dest, numBytes); }
    juce::int64 getPosition() override { return inner.getPosition(); }
    bool setPosition (juce::int64 position) override { return inner.setPosition (position); }

private:
    juce::MemoryInputStream inner;
    juce::int64 missing;
};
/** An output stream that takes its first `capacity` bytes and then refuses every write (a full
    disk): what it took is kept for the test to look at. */
class FullDiskStream : public juce::OutputStream
{
public:
    explicit FullDiskStream (size_t capacityInBytes) : capacity (capacityInBytes) {}

    void flush() override {}
    bool setPosition (juce::int64) override { return false; }
    juce::int64 getPosition() override { return static_cast<juce::int64> (taken.size()); }

    bool write (const void* data, size_t numBytes) override
    {
        if (taken.size() + numBytes > capacity)
            return false;

        const auto* bytes = static_cast<const char*> (data);
        taken.append (bytes, numBytes);
        return true;
    }

    std::string taken;

private:
    size_t capacity;
};
} // namespace TestStreams
