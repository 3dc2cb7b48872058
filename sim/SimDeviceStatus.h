#pragma once

#include "sim/SimNode.h"

#include <array>
#include <map>
#include <optional>

namespace sim
{
/** Which status bit a device sets while its stored-settings switch is on. */
struct StoredSwitchBit
{
    int byte = 0;     ///< status byte 0 to 7
    uint8_t mask = 0; ///< 0: the model has no switch
};

/** The scriptable status of a simulated device: the status bytes its status read answers, its
    stored-settings switch, the level it reports, and the status records that a second-generation
    device (or a digital interface) appends to its ping replies.

    Ping records, in this order: 0x02 while clipped (0x03 once after the clip ended), 0x04 while
    the protection is on, 0x41 to 0x46 with their signed value, 0x47 with the status word, then
    any records queued for the next ping only (raw bytes, so that a test can send other records or
    malformed ones). */
class SimDeviceStatus
{
public:
    static constexpr uint8_t recordClipOn = 0x02;
    static constexpr uint8_t recordClipOff = 0x03;
    static constexpr uint8_t recordProtectionOn = 0x04;
    static constexpr uint8_t recordFirstLevel = 0x41;
    static constexpr uint8_t recordTemperature = 0x41; // degrees Celsius
    static constexpr uint8_t recordInputLevel = 0x42;  // dBFS
    static constexpr uint8_t recordOutputLevels[] = {0x43, 0x44, 0x45};
    static constexpr uint8_t recordLastLevel = 0x46;
    static constexpr uint8_t recordStatusWord = 0x47;

    void setClipped (bool clipped);
    bool isClipped() const { return clipped; }

    void setProtection (bool on) { protection = on; }

    /** Record 0x41 to 0x46 with a signed value (-128 to 127); out-of-range records are ignored. */
    void setLevelRecord (uint8_t record, int value);
    void clearLevelRecords() { levels.clear(); }

    /** Record 0x47; std::nullopt leaves it out. Default 1: the device is well. */
    void setStatusWord (std::optional<int> word) { statusWord = word; }

    /** Raw bytes appended to the next ping reply only. */
    void queueRecords (const Bytes& records);

    /** The records of the next ping reply; takes the one-shot parts. `measured` are the values
        of records 0x41 to 0x46 that the device measures itself (SimDeviceReadings); a record set
        with setLevelRecord wins over its measured value. */
    Bytes takePingRecords (const std::map<uint8_t, int>& measured = {});

    /** The status bytes 0 to 7 (the scripted bytes, with the stored-switch bit while it is on). */
    std::array<uint8_t, 8> getStatusBytes() const;
    void setStatusByte (int index, uint8_t value);

    void setStoredSwitchBit (StoredSwitchBit bitToUse) { storedSwitchBit = bitToUse; }
    StoredSwitchBit getStoredSwitchBit() const { return storedSwitchBit; }
    bool hasStoredSwitch() const { return storedSwitchBit.mask != 0; }

    /** Turns the switch on or off; a model without a switch ignores it (and says so). */
    void setStoredSwitchOn (bool on);
    bool isStoredSwitchOn() const { return storedSwitchOn; }

    /** The level the status read reports; std::nullopt: the level the device runs at. */
    void setReportedLevelDb (std::optional<double> dB) { reportedLevelDb = dB; }
    std::optional<double> getReportedLevelDb() const { return reportedLevelDb; }

private:
    std::array<uint8_t, 8> statusBytes{};
    StoredSwitchBit storedSwitchBit;
    bool storedSwitchOn = false;
    std::optional<double> reportedLevelDb;

    bool clipped = false;
    bool clipEndPending = false;
    bool protection = false;
    std::map<uint8_t, int> levels;
    std::optional<int> statusWord = 1;
    Bytes queued;
};
} // namespace sim
