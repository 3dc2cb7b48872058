#pragma once

#include "network/KNetBuffer.h"

#include <array>
#include <atomic>
#include <cstdint>

/** What a device's presence replies report: the status word, the clip and protection flags with
    their counts, and the values of the status records 0x41 to 0x46 (a status and five levels in
    dB). The supervision writes them on the controller thread; pages read them at any time, so
    every value is atomic.
*/
class DeviceStatus
{
public:
    /** Status records of a ping reply. */
    static constexpr uint8_t recordClipOn = 0x02;
    static constexpr uint8_t recordClipOff = 0x03;
    static constexpr uint8_t recordProtectionOn = 0x04;
    static constexpr uint8_t recordStatus41 = 0x41;
    static constexpr uint8_t recordLevel42 = 0x42;
    static constexpr uint8_t recordLevel43 = 0x43;
    static constexpr uint8_t recordLevel44 = 0x44;
    static constexpr uint8_t recordLevel45 = 0x45;
    static constexpr uint8_t recordLevel46 = 0x46;
    static constexpr uint8_t recordStatusWord = 0x47;
    static constexpr int numLevelRecords = recordLevel46 - recordStatus41 + 1;

    /** The status word of a device that is well (and may show its indication). */
    static constexpr int statusWell = 1;

    static constexpr int quietLevelDb = -130; // the level fields while no status reports them

    /** How a reply was taken. */
    enum class Reading
    {
        taken,        ///< every byte read
        unknownBytes, ///< taken, but it held bytes that are no record (skipped)
        notAFrame,    ///< its length makes no frame: nothing changed
        cutShort      ///< a record's value ran into the CRC: nothing changed
    };

    struct Outcome
    {
        Reading reading = Reading::taken;
        bool statusWordChanged = false; ///< a record 0x47 brought another status word
        int unknownBytes = 0;
    };

    DeviceStatus();

    /** Reads an acknowledged ping reply: two or four data bytes make the status word 1; with
        `readsRecords` the records up to the CRC are read too (clip, protection, 0x41 to 0x46, 0x47
        the status word; 0x80 to 0xBF skip two bytes). A malformed reply changes nothing. Nothing
        past the reply's data is read. */
    Outcome read (const KNetBuffer& reply, bool readsRecords);

    /** No acknowledge: the levels fall to -130, status 0x41 to 0, the flags clear. */
    void clearReported();

    /** The value of record 0x41 to 0x46 as last reported; 0 for any other record. */
    int recordValue (uint8_t record) const;

    /** Record 0x42. */
    int inputLevelDb() const { return recordValue (recordLevel42); }

    /** Record 0x43 when it is greater than 0x45, else the greater of 0x44 and 0x45. */
    int ioLevelDb() const;

    int getStatusWord() const { return statusWord.load(); }
    void setStatusWord (int word) { statusWord = word; }
    bool isClipped() const { return clipped.load(); }
    bool isProtectionOn() const { return protectionOn.load(); }
    int getClipCount() const { return clipCount.load(); }
    int getProtectionCount() const { return protectionCount.load(); }

private:
    void clearLevelRecords();

    std::atomic<int> statusWord{0};
    std::atomic<bool> clipped{false};
    std::atomic<int> clipCount{0};
    std::atomic<bool> protectionOn{false};
    std::atomic<int> protectionCount{0};
    std::array<std::atomic<int>, numLevelRecords> levelRecords; // records 0x41 (status41) to 0x46, in dB
};
