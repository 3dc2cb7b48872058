#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

/** One MIDI message as it came from a port or goes to one: its bytes and its time stamp in seconds
    (on the clock of juce::Time::getMillisecondCounterHiRes / 1000). The bytes are kept as they
    arrived; the readers below check them, so that a short or garbled message is never read beyond
    its end and a data byte with its top bit set never passes as a value. */
class RawMidiMessage
{
public:
    RawMidiMessage() = default;
    RawMidiMessage (const std::uint8_t* data, std::size_t size, double timeStampSeconds);
    RawMidiMessage (std::vector<std::uint8_t> data, double timeStampSeconds);

    /** A control change on channel 1..16 (out-of-range channels are limited) with the controller number
        and value cut to seven bits: the form of every message the system sends. */
    static RawMidiMessage controllerEvent (int channel, int controller, int value);

    const std::vector<std::uint8_t>& getBytes() const { return bytes; }
    std::size_t getSize() const { return bytes.size(); }
    double getTimeStamp() const { return timeStamp; }
    void setTimeStamp (double seconds) { timeStamp = seconds; }

    /** The first byte, or 0 for an empty message. */
    int getStatus() const;
    /** (status AND 0x0F) + 1 for a channel message, 0 for a system message (status 0xF0 and above)
        and for bytes that do not start with a status byte. */
    int getChannel() const;
    /** The status byte's upper half (0x80 to 0xF0), or 0 when the first byte is no status byte. */
    int getKind() const;

    /** True when the message starts with a status byte, has the length that status asks for and
        its data bytes are below 0x80 (a system-exclusive message: starts with 0xF0 and ends with
        0xF7 with only data bytes between). */
    bool isWellFormed() const;

    /** The data byte at index (1 or 2), or -1 when the message has none there. */
    int getDataByte (std::size_t index) const;

    bool isControlChange() const;
    bool isNoteOn() const;
    bool isNoteOff() const;

    /** Bytes a message of this status byte has, status included; 0 for a system-exclusive start and
        for a byte that is no status byte. */
    static std::size_t expectedLength (int status);

private:
    std::vector<std::uint8_t> bytes;
    double timeStamp = 0.0;
};
