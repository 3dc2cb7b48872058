/*
 * Keeps the flash of a first-generation node as a byte array and answers the requests that erase,
 * write, read, start and boot it. isFlashRequest() checks the shape of a request and take() picks
 * the handler, so the first must have accepted a request before the second sees it. Starting the
 * application records the tag found in memory, and a later boot reports that tag through onBooted.
 * An erase or write marks the node as programming until a boot or interrupt() clears the mark.
 */
#include "sim/SimGen1Flash.h"

namespace sim
{
SimGen1Flash::SimGen1Flash (juce::String modelToUse) : model (std::move (modelToUse)), memory (flashSize, 0xFF)
{
    Bytes settings (storedSettingsBytes);

    // A repeatable pattern that wraps at a byte: index 1 holds 10, index 2 holds 17, and index 37
    // holds 262 & 0xFF = 6. The rest of the chip starts as 0xFF, the erased state.
    for (size_t i = 0; i < settings.size(); ++i)
        settings[i] = static_cast<uint8_t> ((i * 7 + 3) & 0xFF);

    settings[0] = 0x55; // settings worth keeping
    setStoredSettings (settings);
}

// An erase is the sub byte and three address bytes, a write adds at least one data byte, and a
// read is three address bytes and a count. The handlers rely on these sizes: write() subtracts 4
// from the payload size, which would wrap for a shorter one.
bool SimGen1Flash::isFlashRequest (const SimRequest& r)
{
    if (r.opcode == opSystem)
        return (r.payloadByte (0) == subErase && r.payload.size() == 4) ||
               (r.payloadByte (0) == subWrite && r.payload.size() > 4);

    if (r.opcode == opRead)
        return r.payload.size() == 4;

    return (r.opcode == opStartApplication || r.opcode == opBoot) && r.payload.empty();
}

SimAnswer SimGen1Flash::take (const SimRequest& r)
{
    switch (r.opcode)
    {
    case opSystem:
        return r.payloadByte (0) == subErase ? erase (r) : write (r);
    case opRead:
        return read (r);
    case opStartApplication:
        return startApplication();
    // Catches opBoot, but also any opcode that isFlashRequest() would have turned away.
    default:
        return boot();
    }
}

uint32_t SimGen1Flash::addressOf (const SimRequest& r, size_t first)
{
    // Three bytes, highest first: 01 20 00 gives 0x012000. The address starts at payload byte 1
    // after a sub byte, and at 0 in a read.
    return (static_cast<uint32_t> (r.payloadByte (first)) << 16) |
           (static_cast<uint32_t> (r.payloadByte (first + 1)) << 8) | r.payloadByte (first + 2);
}

bool SimGen1Flash::interrupt()
{
    const bool wasProgramming = programming;
    programming = false;
    // Forgets a started program, so the next boot reports nothing unless the application is
    // started again. The memory keeps whatever was erased or written so far.
    running.reset();
    return wasProgramming;
}

SimAnswer SimGen1Flash::erase (const SimRequest& r)
{
    // Rounds down to the start of the sector, so any address inside it erases the whole. This
    // needs a sector size that is a power of two: with 0x1000 bytes, 0x12345 would become 0x12000.
    const auto address = addressOf (r, 1) & ~(sectorBytes - 1);
    programming = true;

    if (address + sectorBytes > flashSize)
        return SimAnswer::acknowledge ("eraseFlashSector"); // beyond the chip: nothing to erase

    std::fill (memory.begin() + address, memory.begin() + address + sectorBytes, uint8_t (0xFF));
    ++erases;
    return SimAnswer::acknowledge ("eraseFlashSector");
}

SimAnswer SimGen1Flash::write (const SimRequest& r)
{
    using Kind = SimFirmwareFault::Kind;
    const auto address = addressOf (r, 1);
    const auto count = r.payload.size() - 4;
    programming = true;
    // Counted before the faults are checked, so a refused write uses up its number and its repeat,
    // one higher, passes. The three fault branches return before the copy and leave the memory
    // unchanged.
    ++writeRequests;

    if (writeRequests == scripted.chunkOf (Kind::powerLost))
    {
        if (onPowerLost != nullptr)
            onPowerLost();

        return SimAnswer::silent ("writeFlashBlock (power lost)");
    }

    if (writeRequests == scripted.chunkOf (Kind::refusedChunk))
    {
        auto refused = SimAnswer::acknowledge ("writeFlashBlock (refused write " + juce::String (writeRequests) + ")");
        refused.ack = 0x00;
        return refused;
    }

    if (writeRequests == scripted.chunkOf (Kind::lostAcknowledgement))
        return SimAnswer::silent ("writeFlashBlock (answer lost)");

    if (address + count > flashSize)
        return SimAnswer::acknowledge ("writeFlashBlock"); // beyond the chip: nothing is kept

    // Replaces the old bytes whether or not the sector was erased first.
    std::copy (r.payload.begin() + 4, r.payload.end(), memory.begin() + address);
    ++writes;
    return SimAnswer::acknowledge ("writeFlashBlock");
}

SimAnswer SimGen1Flash::read (const SimRequest& r)
{
    const auto address = addressOf (r, 0);
    // One byte, so a read returns at most 255 bytes; a count of 0 gives an empty answer, which is
    // why the corruption below tests for empty data.
    const size_t count = r.payloadByte (3);

    if (address + count > flashSize)
        return SimAnswer::acknowledge ("readFlash", Bytes (count, 0xFF)); // beyond the chip: erased

    Bytes data (memory.begin() + address, memory.begin() + address + static_cast<std::ptrdiff_t> (count));

    // Inverts the first byte of the reply only, not of the memory, and only when a read starts
    // exactly at corruptAt. Since 0 means off, a read at address 0 cannot be corrupted.
    if (corruptAt != 0 && address == corruptAt && !data.empty())
        data[0] = static_cast<uint8_t> (~data[0]);

    ++reads;
    return SimAnswer::acknowledge ("readFlash", data);
}

SimAnswer SimGen1Flash::startApplication()
{
    // The tag is looked for at programStart, not at the start of the chip. If it is absent or
    // names another model, running keeps its value and onRestart is not called.
    const auto tag = SimFirmwareImages::readTag (memory.data() + programStart, flashSize - programStart);

    if (!tag.has_value() || !tag->fits (model))
        return SimAnswer::silent ("startApplication (refused: no program for " + model + ")");

    running = tag;

    if (onRestart != nullptr)
        onRestart();

    // Silent in both outcomes, so the sender cannot tell from the answer whether the program
    // started.
    return SimAnswer::silent ("startApplication");
}

SimAnswer SimGen1Flash::boot()
{
    ++boots;
    programming = false;

    // A boot that keeps the previous program, or a scripted old build: the node boots the program
    // it ran before.
    if (running.has_value() && onBooted != nullptr && !bootsPrevious &&
        scripted.kind != SimFirmwareFault::Kind::oldBuild)
        onBooted (*running);

    // Cleared even when the callback was skipped, so a second boot without a new start reports
    // nothing.
    running.reset();
    return SimAnswer::silent ("boot");
}

Bytes SimGen1Flash::getStoredSettings() const
{
    return {memory.begin() + storedSettingsAddress, memory.begin() + storedSettingsAddress + storedSettingsBytes};
}

void SimGen1Flash::setStoredSettings (const Bytes& settings)
{
    // Longer input is cut to the settings area, and shorter input leaves the rest of the area as
    // it was.
    std::copy_n (settings.begin(), std::min (settings.size(), storedSettingsBytes),
                 memory.begin() + storedSettingsAddress);
}
} // namespace sim
