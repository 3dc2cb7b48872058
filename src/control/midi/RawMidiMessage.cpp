#include "control/midi/RawMidiMessage.h"

#include <algorithm>

namespace
{
constexpr int statusBit = 0x80;    // set in a status byte, clear in a data byte
constexpr int kindMask = 0xF0;     // upper half of a status byte: the message kind
constexpr int channelMask = 0x0F;  // lower half of a channel message's status byte
constexpr int systemStatus = 0xF0; // first status byte of the system messages
constexpr int sysExStart = 0xF0;   // system exclusive: any number of data bytes up to 0xF7
constexpr int sysExEnd = 0xF7;     // end of a system-exclusive message
constexpr int controlChangeKind = 0xB0;
constexpr int noteOffKind = 0x80;
constexpr int noteOnKind = 0x90;
constexpr int dataMask = 0x7F; // seven bits of a data byte
constexpr int lowestChannel = 1;
constexpr int highestChannel = 16;
} // namespace

RawMidiMessage::RawMidiMessage (const std::uint8_t* data, std::size_t size, double timeStampSeconds)
    : bytes (data, data + (data != nullptr ? size : 0)), timeStamp (timeStampSeconds)
{
}

RawMidiMessage::RawMidiMessage (std::vector<std::uint8_t> data, double timeStampSeconds)
    : bytes (std::move (data)), timeStamp (timeStampSeconds)
{
}

RawMidiMessage RawMidiMessage::controllerEvent (int channel, int controller, int value)
{
    const int channelIndex = std::clamp (channel, lowestChannel, highestChannel) - lowestChannel;
    return RawMidiMessage ({static_cast<std::uint8_t> (controlChangeKind | channelIndex),
                            static_cast<std::uint8_t> (controller & dataMask),
                            static_cast<std::uint8_t> (value & dataMask)},
                           0.0);
}

int RawMidiMessage::getStatus() const
{
    return bytes.empty() ? 0 : bytes.front();
}

int RawMidiMessage::getChannel() const
{
    const int status = getStatus();

    if ((status & statusBit) == 0 || status >= systemStatus)
        return 0;

    return (status & channelMask) + 1;
}

int RawMidiMessage::getKind() const
{
    const int status = getStatus();
    return (status & statusBit) != 0 ? (status & kindMask) : 0;
}

std::size_t RawMidiMessage::expectedLength (int status)
{
    if ((status & statusBit) == 0 || status == sysExStart)
        return 0;

    if (status < systemStatus)
    {
        switch (status & kindMask)
        {
        case 0xC0: // program change
        case 0xD0: // channel pressure
            return 2;
        default:
            return 3;
        }
    }

    switch (status)
    {
    case 0xF1: // time code quarter frame
    case 0xF3: // song select
        return 2;
    case 0xF2: // song position
        return 3;
    default: // tune request, end of exclusive, real-time messages
        return 1;
    }
}

bool RawMidiMessage::isWellFormed() const
{
    if (bytes.empty())
        return false;

    const int status = bytes.front();

    if ((status & statusBit) == 0)
        return false;

    const auto isData = [] (std::uint8_t b) { return (b & statusBit) == 0; };

    if (status == sysExStart)
        return bytes.size() >= 2 && bytes.back() == sysExEnd &&
               std::all_of (bytes.begin() + 1, bytes.end() - 1, isData);

    return bytes.size() == expectedLength (status) && std::all_of (bytes.begin() + 1, bytes.end(), isData);
}

int RawMidiMessage::getDataByte (std::size_t index) const
{
    return index > 0 && index < bytes.size() ? bytes[index] : -1;
}

bool RawMidiMessage::isControlChange() const
{
    return getKind() == controlChangeKind && getChannel() != 0;
}

bool RawMidiMessage::isNoteOn() const
{
    return getKind() == noteOnKind && getChannel() != 0 && getDataByte (2) > 0;
}

bool RawMidiMessage::isNoteOff() const
{
    return getChannel() != 0 && (getKind() == noteOffKind || (getKind() == noteOnKind && getDataByte (2) == 0));
}
