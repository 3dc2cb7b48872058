/*
 * Recognises and unpacks the paired routing request. After the fixed header is compared, one
 * offset runs through the payload: readPart moves it past each length byte and part, and unwrap
 * requires it to end exactly at the payload's end. The first layout error stops the walk and
 * leaves its text in the result, with wellFormed still false and the parts read so far kept.
 */
#include "sim/SimPairRouting.h"

#include "network/KNetFrame.h"

#include <algorithm>

namespace sim::SimPairRouting
{
namespace
{
constexpr uint8_t header[] = {sub, 0x0B, 0x00, 0x00, 0x0F, 0xA0}; // the payload's fixed start
constexpr size_t partCount = 2;                                   // the subwoofer's part and the monitor's
constexpr size_t crcBytes = 2;
constexpr size_t minimumPart = 2 + crcBytes; // address, opcode and CRC

bool readPart (const Bytes& payload, size_t& offset, Unwrapped& result)
{
    if (offset >= payload.size())
    {
        result.error = "a part's length is missing";
        return false;
    }

    const size_t length = payload[offset++];

    // An empty part is valid and adds no entry, so an index in result.parts does not tell which of
    // the two slots it came from.
    if (length == 0)
        return true;

    // The length counts the CRC: the minimum of 4 gives a dataLength of 2 and an empty request
    // payload. The offset is already past the length byte here.
    if (length < minimumPart || offset + length > payload.size())
    {
        result.error = "a part of " + juce::String (static_cast<int> (length)) + " bytes does not fit";
        return false;
    }

    const auto* bytes = payload.data() + offset;
    const auto dataLength = static_cast<int> (length - crcBytes);
    const auto crc = KNetFrame::crc16 (bytes, dataLength);

    Part part;
    // The CRC travels high byte first. A mismatch is only recorded in crcOk, so unwrap can return
    // wellFormed with a damaged part in it.
    part.crcOk = bytes[dataLength] == (crc >> 8) && bytes[dataLength + 1] == (crc & 0xFF);
    part.request.address = bytes[0];
    part.request.opcode = bytes[1];
    part.request.payload.assign (bytes + 2, bytes + dataLength);
    result.parts.push_back (std::move (part));

    offset += length;
    return true;
}
} // namespace

bool matches (const SimRequest& request)
{
    return request.opcode == opcode && request.payloadByte (0) == sub;
}

Unwrapped unwrap (const SimRequest& request)
{
    Unwrapped result;
    const auto& payload = request.payload;

    if (payload.size() < sizeof (header) || !std::equal (std::begin (header), std::end (header), payload.begin()))
    {
        result.error = "the header is not 05 0B 00 00 0F A0";
        return result;
    }

    size_t offset = sizeof (header);

    for (size_t i = 0; i < partCount; ++i)
        if (!readPart (payload, offset, result))
            return result;

    if (offset != payload.size())
    {
        result.error = juce::String (static_cast<int> (payload.size() - offset)) + " bytes follow the second part";
        return result;
    }

    result.wellFormed = true;
    return result;
}
} // namespace sim::SimPairRouting
