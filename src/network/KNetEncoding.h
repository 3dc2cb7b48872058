#pragma once

#include <array>
#include <cstdint>

class KNetTransaction;

/** The wire forms of the values that KNet requests carry: gains, coefficients, delays,
    frequencies, 32-bit values and the small packed codes.

    Every function takes any input, NaN, infinities and out-of-range values included, and
    returns a field that fits its bytes: out-of-range values are clamped to the nearest end,
    NaN gives the parameter's default (or the neutral value where it has none). Nothing here
    converts an out-of-range float to an integer.
*/
namespace KNetEncoding
{
/** 1.0 (0 dB) in the devices' 24-bit fixed point with 23 fractional bits. */
constexpr int32_t q23FullScale = 0x7FFFFF;

/** The largest value of a three-byte field. */
constexpr int32_t field24Max = 0xFFFFFF;

using Field24 = std::array<uint8_t, 3>;
using Field32 = std::array<uint8_t, 4>;

/** Bits 16 to 23, 8 to 15 and 0 to 7 of v (high byte first). */
Field24 toField24 (uint32_t v);

/** The three bytes read back as a 24-bit unsigned number, high byte first. */
uint32_t fromField24 (uint8_t high, uint8_t middle, uint8_t low);

/** Appends a three-byte field, high byte first. */
void putField24 (KNetTransaction& t, uint32_t v);

/** Appends four bytes in the order given. */
void putField32 (KNetTransaction& t, const Field32& bytes);

/** Appends an IEEE-754 single-precision value, least significant byte first. */
void putFloatLittleEndian (KNetTransaction& t, float value);

/** Q23 gain: 10^(min(dB, 0) / 20) x 8,388,607, truncated; 0 dB is 0x7FFFFF. NaN is 0 dB. */
int32_t gainQ23 (double dB);

/** The same without the 0 dB cap (the adapter's output gain), clamped to 0xFFFFFF (about +6 dB)
    so that the field never wraps. NaN is 0 dB. */
int32_t gainQ23Uncapped (double dB);

/** Half-gain field: 10^(dB / 20) x 0.5 x 8,388,607, truncated, no cap below the field's
    0xFFFFFF (about +12 dB). NaN is 0 dB. */
int32_t halfGainQ23 (double dB);

/** Q23 coefficient field: x x 8,388,607 truncated, as 24-bit two's complement.
    x is clamped to -1 .. 1; NaN gives 0. */
uint32_t coefficientQ23 (double x);

/** Reads a Q23 coefficient field back: above 0x7FFFFF it stands for
    (v AND 0x7FFFFF) / 8,388,607 - 1, otherwise for v / 2^23. Only the low 24 bits count. */
double decodeQ23Field (uint32_t field);

/** Delay in samples at 48 kHz: floor(ms x 48 + 0.5), the product in single precision.
    Negative and NaN delays give 0; the count is clamped to 0xFFFFFF. */
int32_t delaySamples (float ms);

/** Which full-scale value the sine-tone field of a signal state multiplies the frequency by. */
enum class SineScale
{
    powerOfTwo, ///< 2^23: first-generation subwoofers and the TK monitor channels
    fullScale   ///< 8,388,607: the first-generation monitors
};

/** The highest test-tone frequency sent; the devices run at 48 kHz. Lower bound 0 Hz. */
constexpr int maxSineHz = 24000;

/** Sine-tone field: truncation of (Hz x scale) x 2 pi / 192,000, pi in single precision,
    formed in 64 bits. Hz is clamped to 0 .. maxSineHz. 40 Hz gives 0x2AE4 (2^23 form). */
int32_t sineField (int hz, SineScale scale);

/** 24-bit frequency: floor(Hz + 0.5), clamped to 0 .. 0xFFFFFF; NaN gives 0. */
int32_t frequency24 (double hz);

/** 8-bit frequency of the crossover request: floor(Hz + 0.5), clamped to 0 .. 255; NaN gives 0. */
uint8_t frequency8 (double hz);

/** 32-bit form of the power-saving requests: floor(v / 0xFF0000), floor(v / 0xFF00),
    floor(v / 0xFF) and v, each modulo 256. -75 gives FF FF FF B5, 255 gives 00 00 01 FF. */
Field32 powerSavingValue (int32_t v);

/** 32-bit form of the eight-channel routing: big-endian (a negative v as its two's complement). */
Field32 routingValue (int32_t v);

/** The two bytes of an AES channel-pair request: k is added to the pair's base, c follows. */
struct AesPairCode
{
    uint8_t k;
    uint8_t c;
};

AesPairCode aesPairCode (int type);

/** The two payload bytes of the LFE channel request. */
struct LfeBytes
{
    uint8_t x;
    uint8_t y;
};

LfeBytes lfeBytes (int channel, bool plus10, bool redirect);

/** (a AND 3) + 4 (b AND 3) + 16 (c AND 3) + 64 (d AND 3). */
uint8_t subInputMask (int a, int b, int c, int d);

/** Optional gain of the second generation: truncation of dB x 10 (single precision),
    clamped to 0 .. 180; NaN gives 0. */
uint8_t optionalGainGen2 (float dB);

/** Optional gain code of the first generation: 1, 2, 3 for exactly 6, 12, 18 dB, else 0. */
uint8_t optionalGainGen1 (float dB);

/** Roll-off byte: -(v / 2), the division truncating toward zero, clamped to 0 .. 255. */
uint8_t rollOffGen1 (int v);

/** The coefficient terms of a first-generation notch. */
struct NotchGeometry
{
    double c = 0;       ///< -cos w0
    double t = 0;       ///< tan (w0 / 2Q)
    double r = 0;       ///< (1 - t) / (1 + t)
    double s = 0;       ///< sin w0
    double u = 0;       ///< sqrt (1 - r^2)
    int sampleRate = 0; ///< the rate the terms were computed for (and that the request carries)
};

/** The notch terms for a centre frequency, quality and sample rate (whole Hz). */
NotchGeometry notchGeometryGen1 (float frequency, float q, int sampleRate);
} // namespace KNetEncoding
