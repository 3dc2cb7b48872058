#pragma once

#include <juce_core/juce_core.h>

#include <string>
#include <string_view>

/** The bytes of a setup file formed in memory, in one buffer.

    A whole file is formed in one such buffer and handed to its stream in one write. The buffer is
    also an output stream, so that the sections of the file write into it directly: a section
    table that is given one appends its lines to it (and forms them in one of its own for any
    other stream).
*/
class SetupBytes final : public juce::OutputStream
{
public:
    /** An empty buffer with room for the expected number of bytes. */
    explicit SetupBytes (size_t expectedBytes = 0) { bytes.reserve (expectedBytes); }

    void append (std::string_view more) { bytes.append (more.data(), more.size()); }
    void append (char byte) { bytes.push_back (byte); }

    /** The rule of SetupText::oneLine() for the bytes from `start` on: each CR and each LF
        becomes a blank, so that a value stays on its line. */
    void blankLineBreaks (size_t start);

    size_t size() const { return bytes.size(); }
    std::string_view view() const { return bytes; }

    //==============================================================================
    void flush() override {}
    bool setPosition (juce::int64) override { return false; }
    juce::int64 getPosition() override { return static_cast<juce::int64> (bytes.size()); }
    bool write (const void* data, size_t numBytes) override;

private:
    std::string bytes;
};
