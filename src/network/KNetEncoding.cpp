#include "network/KNetEncoding.h"

#include "network/KNetTransaction.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace KNetEncoding
{
namespace
{
constexpr double q23Scale = q23FullScale;        // 8,388,607
constexpr double powerOfTwo23 = 8388608.0;       // 2^23
constexpr float singlePi = 3.14159265358979f;    // pi as the devices' formulas round it: 3.1415927410125732
constexpr double sineStep = singlePi / 96000.0;  // 2 pi / 192,000 (the sine generator's phase step)
constexpr float samplesPerMs = 48.0f;            // the devices delay in samples at 48 kHz
constexpr uint8_t maxOptionalGainGen2 = 180;     // 18.0 dB in tenths
constexpr int defaultNotchSampleRate = 48000;    // the rate every first-generation device reports
constexpr float defaultNotchFrequency = 1000.0f; // the monitors' notch default
constexpr float defaultNotchQ = 1.0f;            // the notch default
constexpr double maxNotchHalfAngle = 1.5707953;  // just below pi / 2, so that tan stays finite

/** Clamps a double into lo .. hi and truncates it toward zero; NaN gives `ifNaN`. */
int64_t truncateClamped (double value, double lo, double hi, int64_t ifNaN)
{
    if (std::isnan (value))
        return ifNaN;

    return static_cast<int64_t> (std::clamp (value, lo, hi));
}

int64_t floorDivide (int64_t value, int64_t divisor)
{
    const auto quotient = value / divisor;
    return (value % divisor != 0 && value < 0) ? quotient - 1 : quotient;
}

uint8_t lowByte (int64_t value)
{
    return static_cast<uint8_t> (static_cast<uint64_t> (value) & 0xFF);
}

double gainFactor (double dB)
{
    return std::pow (10.0, dB / 20.0);
}
} // namespace

Field24 toField24 (uint32_t v)
{
    return {static_cast<uint8_t> ((v >> 16) & 0xFF), static_cast<uint8_t> ((v >> 8) & 0xFF),
            static_cast<uint8_t> (v & 0xFF)};
}

uint32_t fromField24 (uint8_t high, uint8_t middle, uint8_t low)
{
    return (static_cast<uint32_t> (high) << 16) | (static_cast<uint32_t> (middle) << 8) | low;
}

void putField24 (KNetTransaction& t, uint32_t v)
{
    for (auto byte : toField24 (v))
        t.putByte (byte);
}

void putField32 (KNetTransaction& t, const Field32& bytes)
{
    for (auto byte : bytes)
        t.putByte (byte);
}

void putFloatLittleEndian (KNetTransaction& t, float value)
{
    uint32_t bits = 0;
    static_assert (sizeof (bits) == sizeof (value), "the wire carries 32-bit floats");
    std::memcpy (&bits, &value, sizeof (bits));

    for (int shift = 0; shift < 32; shift += 8)
        t.putByte (static_cast<uint8_t> ((bits >> shift) & 0xFF));
}

int32_t gainQ23 (double dB)
{
    if (std::isnan (dB))
        dB = 0.0; // a level's default

    return static_cast<int32_t> (truncateClamped (gainFactor (std::min (dB, 0.0)) * q23Scale, 0.0, q23Scale, 0));
}

int32_t gainQ23Uncapped (double dB)
{
    if (std::isnan (dB))
        dB = 0.0;

    return static_cast<int32_t> (truncateClamped (gainFactor (dB) * q23Scale, 0.0, field24Max, 0));
}

int32_t halfGainQ23 (double dB)
{
    if (std::isnan (dB))
        dB = 0.0; // a notch's default gain

    return static_cast<int32_t> (truncateClamped (gainFactor (dB) * 0.5 * q23Scale, 0.0, field24Max, 0));
}

uint32_t coefficientQ23 (double x)
{
    const auto v = truncateClamped (x * q23Scale, -q23Scale, q23Scale, 0);
    return static_cast<uint32_t> (v) & static_cast<uint32_t> (field24Max);
}

double decodeQ23Field (uint32_t field)
{
    field &= static_cast<uint32_t> (field24Max);

    if (field > static_cast<uint32_t> (q23FullScale))
        return (field & static_cast<uint32_t> (q23FullScale)) / q23Scale - 1.0;

    return field / powerOfTwo23;
}

int32_t delaySamples (float ms)
{
    const float product = ms * samplesPerMs;
    return static_cast<int32_t> (
        truncateClamped (std::floor (static_cast<double> (product) + 0.5), 0.0, field24Max, 0));
}

int32_t sineField (int hz, SineScale scale)
{
    const int64_t fullScale = scale == SineScale::powerOfTwo ? 8388608 : q23FullScale;
    const int64_t product = static_cast<int64_t> (std::clamp (hz, 0, maxSineHz)) * fullScale;
    return static_cast<int32_t> (static_cast<double> (product) * sineStep);
}

int32_t frequency24 (double hz)
{
    return static_cast<int32_t> (truncateClamped (std::floor (hz + 0.5), 0.0, field24Max, 0));
}

uint8_t frequency8 (double hz)
{
    // Crossovers above 255 Hz do not fit the byte; they are sent as 255 rather than wrapped.
    return static_cast<uint8_t> (truncateClamped (std::floor (hz + 0.5), 0.0, 255.0, 0));
}

Field32 powerSavingValue (int32_t v)
{
    // Divisors 0xFF0000, 0xFF00 and 0xFF, as the devices read the value; not a byte split.
    return {lowByte (floorDivide (v, 0xFF0000)), lowByte (floorDivide (v, 0xFF00)), lowByte (floorDivide (v, 0xFF)),
            lowByte (v)};
}

Field32 routingValue (int32_t v)
{
    const auto bits = static_cast<uint32_t> (v);
    return {static_cast<uint8_t> (bits >> 24), static_cast<uint8_t> ((bits >> 16) & 0xFF),
            static_cast<uint8_t> ((bits >> 8) & 0xFF), static_cast<uint8_t> (bits & 0xFF)};
}

AesPairCode aesPairCode (int type)
{
    switch (type)
    {
    case 1:
        return {1, 1};
    case 2:
        return {1, 2};
    case 3:
        return {1, 3};
    case 4:
        return {0, 1};
    default:
        return {1, 0};
    }
}

LfeBytes lfeBytes (int channel, bool plus10, bool redirect)
{
    const auto x = static_cast<uint8_t> (plus10 ? 2 : (redirect ? 1 : 0));
    const auto y = static_cast<uint8_t> (static_cast<unsigned> (channel) & (redirect ? 0xF0u : 0x0Fu));
    return {x, y};
}

uint8_t subInputMask (int a, int b, int c, int d)
{
    const auto two = [] (int v) { return static_cast<unsigned> (v) & 3u; };
    return static_cast<uint8_t> (two (a) + 4 * two (b) + 16 * two (c) + 64 * two (d));
}

uint8_t optionalGainGen2 (float dB)
{
    const float tenths = dB * 10.0f;
    return static_cast<uint8_t> (truncateClamped (tenths, 0.0, maxOptionalGainGen2, 0));
}

uint8_t optionalGainGen1 (float dB)
{
    if (dB == 6.0f)
        return 1;
    if (dB == 12.0f)
        return 2;
    if (dB == 18.0f)
        return 3;
    return 0;
}

uint8_t rollOffGen1 (int v)
{
    // The byte is not wrapped: a positive value (which would come out negative and wrap to a steep
    // roll-off) is sent as 0, and one below -511 as 255.
    const int64_t attenuation = -(static_cast<int64_t> (v) / 2);
    return static_cast<uint8_t> (std::clamp<int64_t> (attenuation, 0, 255));
}

NotchGeometry notchGeometryGen1 (float frequency, float q, int sampleRate)
{
    NotchGeometry g;

    // A rate too small to halve (not read yet, or garbled) is taken as the rate every device reports.
    g.sampleRate = sampleRate < 2 ? defaultNotchSampleRate : std::min (sampleRate, field24Max);
    const int halfRate = g.sampleRate / 2;

    if (std::isnan (frequency))
        frequency = defaultNotchFrequency;

    if (std::isnan (q) || q <= 0.0f)
        q = defaultNotchQ;

    frequency = std::clamp (frequency, 0.0f, static_cast<float> (halfRate));

    const float ratio = frequency / static_cast<float> (halfRate);
    g.c = std::cos ((1.0 - ratio) * static_cast<double> (singlePi));
    g.s = std::sqrt (std::max (0.0, 1.0 - g.c * g.c));

    // w0 / 2Q beyond pi / 2 would make t negative and r larger than 1 (and u NaN): such a wide
    // notch is sent with the widest bandwidth the terms can express.
    const float w0 = (frequency * singlePi) / static_cast<float> (halfRate);
    const double halfAngle = std::clamp (static_cast<double> (w0) / q * 0.5, 0.0, maxNotchHalfAngle);
    g.t = std::tan (halfAngle);
    g.r = std::clamp ((1.0 - g.t) / (1.0 + g.t), -1.0, 1.0);
    g.u = std::sqrt (std::max (0.0, 1.0 - g.r * g.r));
    return g;
}
} // namespace KNetEncoding
