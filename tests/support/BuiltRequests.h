#pragma once

#include "devices/Gen2FilterBank.h"
#include "network/KNetRequests.h"

#include <cstdint>
#include <vector>

/** Requests as the builders write them, from the address to the last payload byte: what a
    simulated device logs for a request it received. */
namespace BuiltRequests
{
using Bytes = std::vector<uint8_t>;

/** A built request as a device logs it: without the places of CRC and flag. */
inline Bytes withoutTail (const KNetTransaction& t)
{
    return Bytes (t.request.getData(), t.request.getData() + t.request.length - 3);
}

template <typename Build> Bytes built (Build&& build)
{
    KNetTransaction t;
    build (t);
    return withoutTail (t);
}

/** A second-generation filter request [addr] 0x10 0x0E n [coefficients] 0x00. */
inline Bytes gen2Filter (int address, int number, FilterKind kind, float frequency, float gain, float q, int sampleRate,
                         Gen2FilterBank::ShelfSlope highShelfSlope = Gen2FilterBank::ShelfSlope::plain)
{
    const auto c = Gen2FilterBank::computeWireCoefficients (kind, frequency, gain, q, sampleRate, highShelfSlope);
    return built ([&] (KNetTransaction& t) { Gen2FilterBank::buildFilterRequest (t, address, number, c); });
}

inline Bytes delay (int address, float ms)
{
    return built ([=] (KNetTransaction& t) { KNetRequests::setDelaySamples (t, address, ms); });
}

inline Bytes level (int address, float dB)
{
    return built ([=] (KNetTransaction& t) { KNetRequests::setLevelGain (t, address, dB); });
}

inline Bytes optionalGainGen2 (int address, float dB)
{
    return built ([=] (KNetTransaction& t) { KNetRequests::setOptionalGainGen2 (t, address, dB); });
}
} // namespace BuiltRequests
