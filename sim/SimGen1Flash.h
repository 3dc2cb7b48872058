#pragma once

#include "sim/SimFirmwareFault.h"
#include "sim/SimFirmwareImages.h"
#include "sim/SimNode.h"

#include <functional>
#include <optional>

namespace sim
{
/** The 64 KB flash of a first-generation device and the requests of its firmware update: erase a
    512-byte sector [0x15][0x30][A2][A1][0x00], write bytes [0x15][0x06][A2][A1][A0][data], read
    bytes [0x07][A2][A1][A0][n], start the application [0x32] and boot [0x1A].

    The program area (0x4000-0x7BFF) starts with the image's tag once the microcontroller program
    is written: the start request restarts the node into it (onRestart, the node drops its address)
    when the tag names the device's model, and the boot that follows reports the tag's versions
    (onBooted). A tag for another model, or none, is refused: the node keeps running as it was.
    The stored settings live at 0x7600 (two sectors); a new flash holds settings worth keeping
    (first byte 0x55) and a deterministic pattern.

    Requests beyond the 64 KB are acknowledged and change nothing (a read gives erased bytes).

    Fault knobs: a read-back at one address gives a wrong first byte; a boot that keeps the previous
    program; a scripted SimFirmwareFault, whose chunks are the write requests (a refused or
    unanswered write, a power loss at a write: onPowerLost), or how the node comes back from the
    restart: not at all (onRestart, then it stays off the bus: isGoneAfterRestart) or with its old
    program (the boot reports nothing new). */
class SimGen1Flash
{
public:
    static constexpr size_t flashSize = 0x10000;
    static constexpr uint32_t sectorBytes = 512;
    static constexpr uint32_t programStart = 0x4000;
    static constexpr uint32_t storedSettingsAddress = 0x7600;
    static constexpr size_t storedSettingsBytes = 1024;
    static constexpr uint8_t opSystem = 0x15, subErase = 0x30, subWrite = 0x06;
    static constexpr uint8_t opRead = 0x07, opStartApplication = 0x32, opBoot = 0x1A;

    explicit SimGen1Flash (juce::String model);

    /** True for the flash requests above. */
    static bool isFlashRequest (const SimRequest& request);

    SimAnswer take (const SimRequest& request);

    /** The node restarts into the new microcontroller program (it drops its address). */
    std::function<void()> onRestart;

    /** The node booted with the program of this tag. */
    std::function<void (const SimFirmwareImages::Tag&)> onBooted;

    /** The node loses power at the write request of a scripted powerLost fault. */
    std::function<void()> onPowerLost;

    /** Ends an update that was under way (the node was switched off): true when the program area
        had been erased or written since the last boot, so that the node has no working program. */
    bool interrupt();

    void script (const SimFirmwareFault& fault) { scripted = fault; }

    /** After its restart into the new program the node stays off the bus (a scripted neverBack). */
    bool isGoneAfterRestart() const { return scripted.kind == SimFirmwareFault::Kind::neverBack; }

    const Bytes& getMemory() const { return memory; }
    Bytes getStoredSettings() const;
    void setStoredSettings (const Bytes& settings);

    int getEraseCount() const { return erases; }
    int getWriteCount() const { return writes; }
    int getReadCount() const { return reads; }
    int getBootCount() const { return boots; }

    /** A read at this address gives its first byte inverted (0: none). */
    void corruptReadAt (uint32_t address) { corruptAt = address; }

    /** The boot after an update starts the program the node ran before (the new one did not take):
        its node info keeps the old versions. */
    void bootPreviousProgram (bool previous) { bootsPrevious = previous; }

private:
    static uint32_t addressOf (const SimRequest& request, size_t first);
    SimAnswer erase (const SimRequest& request);
    SimAnswer write (const SimRequest& request);
    SimAnswer read (const SimRequest& request);
    SimAnswer startApplication();
    SimAnswer boot();

    juce::String model;
    Bytes memory;
    std::optional<SimFirmwareImages::Tag> running; // the program the restart started
    int erases = 0, writes = 0, reads = 0, boots = 0;
    uint32_t corruptAt = 0;
    bool bootsPrevious = false;
    int writeRequests = 0;    // every write request, counted for the scripted fault
    bool programming = false; // erased or written since the last boot
    SimFirmwareFault scripted;
};
} // namespace sim
