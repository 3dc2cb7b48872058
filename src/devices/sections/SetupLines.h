#pragma once

#include <juce_core/juce_core.h>

#include <cstring>
#include <memory>
#include <string_view>

/** Lines of a setup file formed in memory: bytes appended in place into one buffer that grows
    in large steps, without a call for each piece.

    A whole file is formed in one such buffer and handed to its stream in one write. The buffer is
    also an output stream, so that the sections of the file write into it directly: a section
    table that is given one appends its lines to it (and forms them in one of its own for any
    other stream).
*/
class SetupLines final : public juce::OutputStream
{
public:
    /** An empty buffer with room for the expected number of bytes. */
    explicit SetupLines (size_t expectedBytes = 0);

    void append (std::string_view bytes)
    {
        // An empty piece may come without any bytes behind it (a null pointer), which memcpy may not take.
        if (bytes.empty())
            return;

        if (bytes.size() > capacity - used)
            grow (bytes.size());

        std::memcpy (data.get() + used, bytes.data(), bytes.size());
        used += bytes.size();
    }

    void append (char byte)
    {
        if (used == capacity)
            grow (1);

        data[used++] = byte;
    }

    /** The rule of SetupText::oneLine() for the bytes from `start` on: each CR and each LF
        becomes a blank, so that a value stays on its line. */
    void blankLineBreaks (size_t start);

    size_t size() const { return used; }
    std::string_view view() const { return {data.get(), used}; }

    //==============================================================================
    void flush() override {}
    bool setPosition (juce::int64) override { return false; }
    juce::int64 getPosition() override { return static_cast<juce::int64> (used); }
    bool write (const void* bytes, size_t numBytes) override;

private:
    void grow (size_t more);

    std::unique_ptr<char[]> data;
    size_t used = 0;
    size_t capacity = 0;
};
