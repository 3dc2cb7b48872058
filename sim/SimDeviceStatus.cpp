/*
 * Keeps the state that a script sets on a simulated device and turns it into the bytes of its
 * replies. Setters only store; takePingRecords() builds the record list and uses up the one-shot
 * parts, the clip end and the queued bytes, so it must run once per ping reply. getStatusBytes()
 * changes nothing and can be called at will.
 */
#include "sim/SimDeviceStatus.h"

#include <algorithm>

namespace sim
{
void SimDeviceStatus::setClipped (bool nowClipped)
{
    // Compares with the old value, so this must come before the assignment; switching off twice
    // queues no second end record.
    if (clipped && !nowClipped)
        clipEndPending = true;

    clipped = nowClipped;
}

void SimDeviceStatus::setLevelRecord (uint8_t record, int value)
{
    if (record < recordFirstLevel || record > recordLastLevel)
    {
        juce::Logger::writeToLog ("Simulated device: status record 0x" + juce::String::toHexString (record) +
                                  " is no level record; ignored");
        return;
    }

    levels[record] = std::clamp (value, -128, 127);
}

void SimDeviceStatus::queueRecords (const Bytes& records)
{
    queued.insert (queued.end(), records.begin(), records.end());
}

Bytes SimDeviceStatus::takePingRecords (const std::map<uint8_t, int>& measured)
{
    Bytes records;

    if (clipped)
        records.push_back (recordClipOn);
    else if (clipEndPending)
        records.push_back (recordClipOff);

    // Also cleared while clipped: off and on again between two pings reports only 0x02, not a
    // stale end.
    clipEndPending = false;

    if (protection)
        records.push_back (recordProtectionOn);

    auto reported = levels;
    reported.insert (measured.begin(), measured.end()); // a scripted record stays as it is

    for (const auto& level : reported)
    {
        // Scripted levels were checked when set, but measured keys come straight from the caller.
        if (level.first < recordFirstLevel || level.first > recordLastLevel)
            continue;

        records.push_back (level.first);
        // The cast gives the two's complement byte: -18 becomes 0xEE.
        records.push_back (static_cast<uint8_t> (std::clamp (level.second, -128, 127)));
    }

    if (statusWord.has_value())
    {
        records.push_back (recordStatusWord);
        records.push_back (static_cast<uint8_t> (*statusWord));
    }

    records.insert (records.end(), queued.begin(), queued.end());
    queued.clear();
    return records;
}

std::array<uint8_t, 8> SimDeviceStatus::getStatusBytes() const
{
    auto bytes = statusBytes;

    // Sets the bit in the copy, so the scripted byte shows again unchanged once the switch is off.
    if (storedSwitchOn && hasStoredSwitch())
        bytes[static_cast<size_t> (storedSwitchBit.byte)] |= storedSwitchBit.mask;

    return bytes;
}

void SimDeviceStatus::setStatusByte (int index, uint8_t value)
{
    if (index >= 0 && index < static_cast<int> (statusBytes.size()))
        statusBytes[static_cast<size_t> (index)] = value;
}

void SimDeviceStatus::setStoredSwitchOn (bool on)
{
    if (on && !hasStoredSwitch())
        juce::Logger::writeToLog ("Simulated device: this model has no stored-settings switch");

    storedSwitchOn = on && hasStoredSwitch();
}
} // namespace sim
