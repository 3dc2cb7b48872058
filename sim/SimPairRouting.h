#pragma once

#include "sim/SimNode.h"

namespace sim
{
/** The adapter's side of the paired signal routing: one request to the adapter,
    [01] 15 05 0B 00 00 0F A0, then for each of two parts its length n and n bytes, where a part is
    a complete request frame without flag and without byte stuffing: address, opcode, payload and
    the two CRC bytes. The adapter takes both parts off and puts them on the bus together, so that
    a subwoofer and a monitor start their signal states at the same moment. A part of length 0 is
    empty (nothing to send for that device). */
namespace SimPairRouting
{
constexpr uint8_t opcode = 0x15;
constexpr uint8_t sub = 0x05;

struct Part
{
    SimRequest request;
    bool crcOk = false;
};

struct Unwrapped
{
    bool wellFormed = false; ///< the header is right and the lengths add up to the request
    juce::String error;      ///< what is wrong when it is not
    std::vector<Part> parts; ///< the non-empty parts, in order
};

/** Whether a request to the adapter is the paired routing (opcode 0x15, sub 0x05). */
bool matches (const SimRequest& request);

/** Takes the parts off; checks each part's CRC. */
Unwrapped unwrap (const SimRequest& request);
} // namespace SimPairRouting
} // namespace sim
