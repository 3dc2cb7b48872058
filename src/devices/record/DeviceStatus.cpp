#include "devices/record/DeviceStatus.h"

#include "network/KNetProtocol.h"

#include <algorithm>
#include <limits>

namespace
{
constexpr int minimumFrameLength = 5;    // address, acknowledge, CRC, flag
constexpr int firstDataByte = 2;         // reply data start after the address and the acknowledge
constexpr int shortStatusLength = 7;     // two data bytes: the status word of a device that is well
constexpr int longStatusLength = 9;      // four data bytes: the same
constexpr uint8_t skipRecordMask = 0xC0; // bit 7 set and bit 6 clear: a record of two further bytes
constexpr uint8_t skipRecordBits = 0x80;
constexpr int skipRecordLength = 2;

/** The reply's data end (where the CRC starts), or -1 when its length does not make a frame. */
int dataEndOf (const KNetBuffer& reply)
{
    if (reply.length < minimumFrameLength || reply.length > reply.capacity)
        return -1;

    return reply.length - KNetProtocol::frameTailLength;
}

/** The status a ping reply reports, read into a copy first so that a malformed reply changes nothing. */
struct StatusValues
{
    static constexpr uint8_t firstValueRecord = DeviceStatus::recordStatus41;
    static constexpr uint8_t lastValueRecord = DeviceStatus::recordStatusWord;

    bool clipped = false;
    int clipCount = 0;
    bool protectionOn = false;
    int protectionCount = 0;
    std::array<int, lastValueRecord - firstValueRecord + 1> records{}; // 0x41 to 0x47 (the status word)
    bool statusWordRead = false;
    int unknownBytes = 0;

    int& statusWord() { return records.back(); }

    /** A count one higher; it stays at its largest value rather than wrapping. */
    static int countedOnce (int count) { return count < std::numeric_limits<int>::max() ? count + 1 : count; }

    /** Reads the records between the acknowledge and the CRC; false when one runs into the CRC. */
    bool readRecords (const KNetBuffer& reply, int dataEnd)
    {
        protectionOn = false;

        for (int p = firstDataByte; p < dataEnd;)
        {
            const auto record = reply.at (p++);

            if (record >= firstValueRecord && record <= lastValueRecord)
            {
                if (p >= dataEnd)
                    return false;

                records[static_cast<size_t> (record - firstValueRecord)] = static_cast<int8_t> (reply.at (p++));
                statusWordRead = statusWordRead || record == lastValueRecord;
            }
            else if ((record & skipRecordMask) == skipRecordBits)
            {
                if (p + skipRecordLength > dataEnd)
                    return false;

                p += skipRecordLength;
            }
            else if (record == DeviceStatus::recordClipOn)
            {
                clipped = true;
                clipCount = countedOnce (clipCount);
            }
            else if (record == DeviceStatus::recordClipOff)
                clipped = false;
            else if (record == DeviceStatus::recordProtectionOn)
            {
                protectionOn = true;
                protectionCount = countedOnce (protectionCount);
            }
            else
                ++unknownBytes;
        }

        return true;
    }
};
} // namespace

DeviceStatus::DeviceStatus()
{
    clearLevelRecords();
}

void DeviceStatus::clearLevelRecords()
{
    levelRecords[0] = 0; // record 0x41 is a status, not a level

    for (size_t i = 1; i < levelRecords.size(); ++i)
        levelRecords[i] = quietLevelDb;
}

void DeviceStatus::clearReported()
{
    clearLevelRecords();
    clipped = false;
    protectionOn = false;
}

int DeviceStatus::recordValue (uint8_t record) const
{
    if (record < recordStatus41 || record > recordLevel46)
        return 0;

    return levelRecords[static_cast<size_t> (record - recordStatus41)].load();
}

int DeviceStatus::ioLevelDb() const
{
    const int in43 = recordValue (recordLevel43), in44 = recordValue (recordLevel44),
              in45 = recordValue (recordLevel45);
    return in43 > in45 ? in43 : std::max (in44, in45);
}

DeviceStatus::Outcome DeviceStatus::read (const KNetBuffer& reply, bool readsRecords)
{
    Outcome outcome;
    const int dataEnd = dataEndOf (reply);

    if (dataEnd < 0)
    {
        outcome.reading = Reading::notAFrame;
        return outcome;
    }

    const int oldStatusWord = statusWord.load();

    StatusValues values;
    values.clipped = clipped;
    values.clipCount = clipCount;
    values.protectionOn = protectionOn;
    values.protectionCount = protectionCount;

    for (size_t i = 0; i < levelRecords.size(); ++i)
        values.records[i] = levelRecords[i];

    values.statusWord() =
        reply.length == shortStatusLength || reply.length == longStatusLength ? statusWell : oldStatusWord;

    if (readsRecords && !values.readRecords (reply, dataEnd))
    {
        outcome.reading = Reading::cutShort;
        return outcome;
    }

    clipped = values.clipped;
    clipCount = values.clipCount;
    protectionOn = values.protectionOn;
    protectionCount = values.protectionCount;

    for (size_t i = 0; i < levelRecords.size(); ++i)
        levelRecords[i] = values.records[i];

    statusWord = values.statusWord();

    // Compared with the word before this reply, so a device that reports itself well for the
    // first time shows its lights.
    outcome.statusWordChanged = values.statusWordRead && values.statusWord() != oldStatusWord;
    outcome.unknownBytes = values.unknownBytes;
    outcome.reading = values.unknownBytes > 0 ? Reading::unknownBytes : Reading::taken;
    return outcome;
}
