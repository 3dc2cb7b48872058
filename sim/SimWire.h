#pragma once

#include "network/HidTransport.h"
#include "sim/SimNode.h"

#include <array>

namespace sim
{
/** The KNet frame and the HID reports as the simulated adapter puts them on the wire. */
namespace SimWire
{
constexpr int inputReportSize = 64; // as read: count byte and 63 bytes, or 64 raw sample bytes
constexpr int bytesPerReport = 63;
constexpr uint8_t lastReportBit = 0x80;

using Report = std::array<uint8_t, inputReportSize>;

/** [address][ack or opcode][data] -> the same with CRC, flag and byte stuffing. */
Bytes frame (const Bytes& unframed);

/** Reverses the stuffing of a received frame (from offset 2, up to and without the flag) and
    checks its CRC. False when the frame has no flag at its end, is too short or its CRC is wrong;
    `unframed` then holds what could be read. */
bool unframe (const Bytes& received, Bytes& unframed);

/** A frame cut into input reports: byte 0 the count (bit 7 set on the last report), then up to
    63 frame bytes, zero-filled. */
std::vector<Report> toInputReports (const Bytes& framed);

/** How a simulated adapter is listed: the adapter's vendor and product id with this path and serial. */
HidDeviceInfo adapterListing (const juce::String& path, const juce::String& serialNumber);

/** A frame cut into 65-byte output reports as the link writes them. */
std::vector<Bytes> toOutputReports (const Bytes& framed);
} // namespace SimWire
} // namespace sim
