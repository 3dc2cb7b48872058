#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>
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
        if (bytes.size() > capacity - used)
            grow (bytes.size());

        copyBytes (data.get() + used, bytes.data(), bytes.size());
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

    /** Makes room for `total` bytes in all at once. */
    void reserve (size_t total)
    {
        if (total > capacity)
            grow (total - used);
    }

    /** Empties the buffer; it keeps its room. */
    void clear() { used = 0; }

    size_t size() const { return used; }
    std::string_view view() const { return {data.get(), used}; }

    //==============================================================================
    void flush() override {}
    bool setPosition (juce::int64) override { return false; }
    juce::int64 getPosition() override { return static_cast<juce::int64> (used); }
    bool write (const void* bytes, size_t numBytes) override;

private:
    void grow (size_t more);

    static void copyLargeBytes (char* to, const char* from, size_t count);

    /** Copies `count` bytes, from one to two Words' worth: the first and the last Word of them,
        which overlap when there are fewer than two. */
    template <typename Word> static void copyHeadAndTail (char* to, const char* from, size_t count)
    {
        Word head = 0, tail = 0;
        std::memcpy (&head, from, sizeof (Word));
        std::memcpy (&tail, from + count - sizeof (Word), sizeof (Word));
        std::memcpy (to, &head, sizeof (Word));
        std::memcpy (to + count - sizeof (Word), &tail, sizeof (Word));
    }

    /** Copies `count` bytes. The pieces of a line (keys, values, line ends) are mostly a few bytes
        long: those up to 16 are copied here in two overlapping moves at most, without a call. An
        empty piece may come without any bytes behind it (a null pointer), which memcpy may not take. */
    static void copyBytes (char* to, const char* from, size_t count)
    {
        constexpr size_t word = sizeof (uint64_t), halfWord = sizeof (uint32_t), largestSmall = 2 * word;

        if (count > largestSmall)
        {
            copyLargeBytes (to, from, count);
        }
        else if (count >= word)
        {
            copyHeadAndTail<uint64_t> (to, from, count);
        }
        else if (count >= halfWord)
        {
            copyHeadAndTail<uint32_t> (to, from, count);
        }
        else if (count > 0)
        {
            to[0] = from[0];
            to[count / 2] = from[count / 2];
            to[count - 1] = from[count - 1];
        }
    }

    std::unique_ptr<char[]> data;
    size_t used = 0;
    size_t capacity = 0;
};
