/*
 * Checks that the KNetEncoding encoders turn gains, delays, frequencies and codes into exact
 * integers, with NaN, infinities and out-of-range input included. Most of it is one table: each
 * FieldRow holds a callable and its expected value, and a single parameterised test runs the one
 * and compares it with the other. Results of several bytes pass through a packed overload first,
 * so that they fit the same integer column. The later tests cover what a row cannot show:
 * splitting and joining 24-bit fields, decoding within a tolerance, and the identities and bounds
 * of the notch geometry.
 */
#include "network/KNetEncoding.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <functional>
#include <limits>
#include <string>

namespace
{
using namespace KNetEncoding;

constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();
constexpr float nanF = std::numeric_limits<float>::quiet_NaN();
constexpr float infF = std::numeric_limits<float>::infinity();

// Folds the four bytes into one integer, first byte highest, so that a row can state them as one
// hex number: the bytes 00 00 01 FF compare as 0x000001FF.
int64_t packed (const Field32& f)
{
    // Widening comes before the shift: 0xFF shifted by 24 as an int would reach the sign bit,
    // while 0xFFFFFFB5 in the table is a positive int64_t.
    return (int64_t{f[0]} << 24) | (int64_t{f[1]} << 16) | (int64_t{f[2]} << 8) | f[3];
}

int64_t packed (AesPairCode code)
{
    // k lands above c: type 4 is expected as 0x0001, so there k is 0 and c is 1.
    return (code.k << 8) | code.c;
}
int64_t packed (LfeBytes bytes)
{
    return (bytes.x << 8) | bytes.y;
}

/** One encoder call and the field it must give. */
struct FieldRow
{
    // Becomes the test's name through the generator at the end of the table, so it has to be
    // unique there and may hold only letters, digits and underscores.
    const char* name;
    // A callable rather than a value, so that the encoder runs inside the test body and not while
    // the table is being built.
    std::function<int64_t()> encode;
    // The raw field bits, not a signed number: a coefficient of -1.0 is expected as 0x800001,
    // which is 0x1000000 - 0x7FFFFF.
    int64_t expected;
};

// GoogleTest finds this by argument-dependent lookup and prints the row's name in a failure;
// without it the row would be dumped as raw bytes.
void PrintTo (const FieldRow& row, std::ostream* os)
{
    *os << row.name;
}

class Fields : public ::testing::TestWithParam<FieldRow>
{
};

TEST_P (Fields, EncodeAsTheDevicesReadThem)
{
    EXPECT_EQ (GetParam().encode(), GetParam().expected);
}

// Gains scale 10^(dB / 20) by 0x7FFFFF and drop the fraction: -20 dB is 0.1 * 8388607 = 838860.7,
// so 0x0CCCCC. Delays round instead: 0.0105 ms * 48 = 0.504 gives 1. The sine fields agree with 2
// * pi * f / 48000 times 2^21, fraction dropped: 85 Hz gives 23333.9, so 0x5B25. The upper
// power-saving bytes agree with the value divided by 0xFF, 0xFF00 and 0xFF0000, rounded down:
// 100000 / 255 = 392 = 0x188 leaves 0x88. NaN means 0 dB for a gain, but 0 for a coefficient,
// delay or frequency.
INSTANTIATE_TEST_SUITE_P (
    KNetEncoding, Fields,
    ::testing::Values (
        // Q23 gain, capped at 0 dB.
        FieldRow{"gain0dB", [] { return gainQ23 (0.0); }, 0x7FFFFF},
        FieldRow{"gainMinus6", [] { return gainQ23 (-6.0); }, 0x4026E6},
        FieldRow{"gainMinus20", [] { return gainQ23 (-20.0); }, 0x0CCCCC},
        FieldRow{"gainMinus40", [] { return gainQ23 (-40.0); }, 0x0147AE},
        FieldRow{"gainMinus120", [] { return gainQ23 (-120.0); }, 0x000008},
        FieldRow{"gainTestLevelMinus22", [] { return gainQ23 (-22.0); }, 666330},
        FieldRow{"gainTestLevelMinus29", [] { return gainQ23 (-29.0); }, 297639},
        FieldRow{"gainTestLevelMinus122", [] { return gainQ23 (-122.0); }, 6},
        FieldRow{"gainPlus3IsCapped", [] { return gainQ23 (3.0); }, 0x7FFFFF},
        FieldRow{"gainNaNIs0dB", [] { return gainQ23 (nan); }, 0x7FFFFF},
        FieldRow{"gainInfinityIsCapped", [] { return gainQ23 (inf); }, 0x7FFFFF},
        FieldRow{"gainMinusInfinityIsSilence", [] { return gainQ23 (-inf); }, 0},
        FieldRow{"gainMinus1e300IsSilence", [] { return gainQ23 (-1e300); }, 0},

        // Without the cap (adapter output gain).
        FieldRow{"uncapped0dB", [] { return gainQ23Uncapped (0.0); }, 0x7FFFFF},
        FieldRow{"uncappedMinus60", [] { return gainQ23Uncapped (-60.0); }, 0x0020C4},
        FieldRow{"uncappedPlus3", [] { return gainQ23Uncapped (3.0); }, 0xB4CE06},
        FieldRow{"uncappedHugeStopsAtTheField", [] { return gainQ23Uncapped (1e9); }, 0xFFFFFF},
        FieldRow{"uncappedInfinity", [] { return gainQ23Uncapped (inf); }, 0xFFFFFF},
        FieldRow{"uncappedNaN", [] { return gainQ23Uncapped (nan); }, 0x7FFFFF},

        // Half-gain.
        FieldRow{"halfGain0dB", [] { return halfGainQ23 (0.0); }, 0x3FFFFF},
        FieldRow{"halfGainPlus6", [] { return halfGainQ23 (6.0); }, 0x7FB25F},
        FieldRow{"halfGainPlus12", [] { return halfGainQ23 (12.0); }, 0xFEC9DE},
        FieldRow{"halfGainHuge", [] { return halfGainQ23 (400.0); }, 0xFFFFFF},
        FieldRow{"halfGainNaN", [] { return halfGainQ23 (nan); }, 0x3FFFFF},
        FieldRow{"halfGainMinusInfinity", [] { return halfGainQ23 (-inf); }, 0},

        // Q23 coefficient fields.
        FieldRow{"coefficientOne", [] { return coefficientQ23 (1.0); }, 0x7FFFFF},
        FieldRow{"coefficientHalf", [] { return coefficientQ23 (0.5); }, 0x3FFFFF},
        FieldRow{"coefficientMinusOne", [] { return coefficientQ23 (-1.0); }, 0x800001},
        FieldRow{"coefficientTinyNegativeTruncatesToZero", [] { return coefficientQ23 (-4.37e-8); }, 0},
        FieldRow{"coefficientAboveOneIsClamped", [] { return coefficientQ23 (3.0); }, 0x7FFFFF},
        FieldRow{"coefficientBelowMinusOneIsClamped", [] { return coefficientQ23 (-1e300); }, 0x800001},
        FieldRow{"coefficientNaN", [] { return coefficientQ23 (nan); }, 0},

        // Delay in samples at 48 kHz.
        FieldRow{"delay1ms", [] { return delaySamples (1.0f); }, 0x30},
        FieldRow{"delay2_5ms", [] { return delaySamples (2.5f); }, 0x78},
        FieldRow{"delay10ms", [] { return delaySamples (10.0f); }, 0x1E0},
        FieldRow{"delay200ms", [] { return delaySamples (200.0f); }, 0x2580},
        FieldRow{"delayRoundsHalfUp", [] { return delaySamples (0.0105f); }, 1},
        FieldRow{"delayNegative", [] { return delaySamples (-1.0f); }, 0},
        FieldRow{"delayNaN", [] { return delaySamples (nanF); }, 0},
        FieldRow{"delayInfinity", [] { return delaySamples (infF); }, 0xFFFFFF},
        FieldRow{"delayMaxFloat", [] { return delaySamples (std::numeric_limits<float>::max()); }, 0xFFFFFF},

        // Sine-tone field.
        FieldRow{"sine40Hz", [] { return sineField (40, SineScale::powerOfTwo); }, 0x002AE4},
        FieldRow{"sine85Hz", [] { return sineField (85, SineScale::powerOfTwo); }, 0x005B25},
        FieldRow{"sine100Hz", [] { return sineField (100, SineScale::powerOfTwo); }, 0x006B3B},
        FieldRow{"sine85HzFullScale", [] { return sineField (85, SineScale::fullScale); }, 23333},
        FieldRow{"sine15kHzNeeds64Bits", [] { return sineField (15000, SineScale::powerOfTwo); }, 0x3ED4F4},
        FieldRow{"sine15kHzFullScale", [] { return sineField (15000, SineScale::fullScale); }, 0x3ED4F3},
        FieldRow{"sineNegative", [] { return sineField (-40, SineScale::powerOfTwo); }, 0},
        FieldRow{"sineHugeIsHalfTheRate", [] { return sineField (INT_MAX, SineScale::powerOfTwo); }, 0x6487ED},

        // Frequencies.
        FieldRow{"frequency24", [] { return frequency24 (150.0); }, 150},
        FieldRow{"frequency24Rounds", [] { return frequency24 (84.5); }, 85},
        FieldRow{"frequency24Huge", [] { return frequency24 (1e12); }, 0xFFFFFF},
        FieldRow{"frequency24Negative", [] { return frequency24 (-3.0); }, 0},
        FieldRow{"frequency24NaN", [] { return frequency24 (nan); }, 0},
        FieldRow{"frequency8", [] { return frequency8 (85.0); }, 0x55},
        FieldRow{"frequency8Rounds", [] { return frequency8 (119.6); }, 120},
        FieldRow{"frequency8AboveAByteIsClamped", [] { return frequency8 (300.0); }, 255},
        FieldRow{"frequency8MinusInfinity", [] { return frequency8 (-inf); }, 0},
        FieldRow{"frequency8NaN", [] { return frequency8 (nan); }, 0},

        // 32-bit forms.
        FieldRow{"powerSavingMinus75", [] { return packed (powerSavingValue (-75)); }, 0xFFFFFFB5},
        FieldRow{"powerSavingMinus61", [] { return packed (powerSavingValue (-61)); }, 0xFFFFFFC3},
        FieldRow{"powerSaving254", [] { return packed (powerSavingValue (254)); }, 0x000000FE},
        FieldRow{"powerSaving255", [] { return packed (powerSavingValue (255)); }, 0x000001FF},
        FieldRow{"powerSaving65280", [] { return packed (powerSavingValue (65280)); }, 0x00010000},
        FieldRow{"powerSaving100000", [] { return packed (powerSavingValue (100000)); }, 0x000188A0},
        FieldRow{"powerSavingIntMin", [] { return packed (powerSavingValue (INT_MIN)); }, 0x7F7F7F00},
        FieldRow{"routing", [] { return packed (routingValue (0x00015AA5)); }, 0x00015AA5},
        FieldRow{"routingNegative", [] { return packed (routingValue (-2)); }, 0xFFFFFFFE},

        // Packed codes.
        FieldRow{"aesType1", [] { return packed (aesPairCode (1)); }, 0x0101},
        FieldRow{"aesType2", [] { return packed (aesPairCode (2)); }, 0x0102},
        FieldRow{"aesType3", [] { return packed (aesPairCode (3)); }, 0x0103},
        FieldRow{"aesType4", [] { return packed (aesPairCode (4)); }, 0x0001},
        FieldRow{"aesType0", [] { return packed (aesPairCode (0)); }, 0x0100},
        FieldRow{"aesTypeNegative", [] { return packed (aesPairCode (-4)); }, 0x0100},
        FieldRow{"lfePlus10WinsOverRedirect", [] { return packed (lfeBytes (0x35, true, true)); }, 0x0230},
        FieldRow{"lfePlus10", [] { return packed (lfeBytes (0x35, true, false)); }, 0x0205},
        FieldRow{"lfeRedirect", [] { return packed (lfeBytes (0x35, false, true)); }, 0x0130},
        FieldRow{"lfeNegativeChannel", [] { return packed (lfeBytes (-1, false, false)); }, 0x000F},
        FieldRow{"subInputMask", [] { return subInputMask (1, 2, 3, 1); }, 0x79},
        FieldRow{"subInputMaskTwoBitsEach", [] { return subInputMask (7, -1, 4, 2); }, 0x8F},
        FieldRow{"optionalGainGen2", [] { return optionalGainGen2 (6.05f); }, 60},
        FieldRow{"optionalGainGen2Capped", [] { return optionalGainGen2 (18.5f); }, 180},
        FieldRow{"optionalGainGen2Negative", [] { return optionalGainGen2 (-1.0f); }, 0},
        FieldRow{"optionalGainGen2MaxFloat", [] { return optionalGainGen2 (std::numeric_limits<float>::max()); }, 180},
        FieldRow{"optionalGainGen2NaN", [] { return optionalGainGen2 (nanF); }, 0},
        FieldRow{"optionalGainGen1Six", [] { return optionalGainGen1 (6.0f); }, 1},
        FieldRow{"optionalGainGen1Eighteen", [] { return optionalGainGen1 (18.0f); }, 3},
        FieldRow{"optionalGainGen1NearlySix", [] { return optionalGainGen1 (6.001f); }, 0},
        FieldRow{"rollOffMinus24", [] { return rollOffGen1 (-24); }, 12},
        FieldRow{"rollOffMinus7", [] { return rollOffGen1 (-7); }, 3},
        FieldRow{"rollOffZero", [] { return rollOffGen1 (0); }, 0},
        FieldRow{"rollOffPositive", [] { return rollOffGen1 (7); }, 0},
        FieldRow{"rollOffBeyondAByte", [] { return rollOffGen1 (-1000); }, 255}),
    [] (const auto& paramInfo) { return std::string (paramInfo.param.name); });

TEST (KNetEncoding, Field24SplitsHighByteFirstAndReadsBack)
{
    EXPECT_EQ (toField24 (0x123456), (Field24{0x12, 0x34, 0x56}));
    EXPECT_EQ (toField24 (0xFF123456), (Field24{0x12, 0x34, 0x56})) << "only the low 24 bits";
    EXPECT_EQ (fromField24 (0xAB, 0xCD, 0xEF), 0xABCDEFu);
}

TEST (KNetEncoding, Q23FieldsDecodeBackToTheirValues)
{
    // 2.5e-7 is just over two steps of the field, 2 / 8388608 = 2.38e-7. Encoding drops the
    // fraction, which costs up to one step: 0.5 becomes 4194303 and reads back as about
    // 0.49999988. The values stay within -1 to 1 because the encoder clamps anything beyond.
    for (double x : {-1.0, -0.99983, -0.5, -1e-3, 0.0, 1e-3, 0.25, 0.87697, 1.0})
        EXPECT_NEAR (decodeQ23Field (coefficientQ23 (x)), x, 2.5e-7) << x;

    EXPECT_DOUBLE_EQ (decodeQ23Field (0x400000), 0.5);
    // Plain two's complement would read all ones as one step below zero, about -1.2e-7. The
    // decoder has to give zero here, so its negative side is not a bare division by 2^23.
    EXPECT_DOUBLE_EQ (decodeQ23Field (0xFFFFFF), 0.0);
    EXPECT_DOUBLE_EQ (decodeQ23Field (0x800000), -1.0);
    EXPECT_DOUBLE_EQ (decodeQ23Field (0x01400000), 0.5) << "bits above the field are ignored";
}

struct GeometryCase
{
    float frequency;
    float q;
};

TEST (KNetEncoding, NotchGeometryMatchesTheFilterAngles)
{
    constexpr double twoPi = 6.283185307179586;

    // 12000 Hz is a quarter of the rate: w0 is pi / 2, so c comes near 0 and s near 1. With q at
    // 1, t is tan (pi / 4) = 1 and r is (1 - 1) / (1 + 1) = 0.
    for (const auto& c : {GeometryCase{40.0f, 4.5f}, GeometryCase{1000.0f, 1.0f}, GeometryCase{8000.0f, 10.0f},
                          GeometryCase{12000.0f, 1.0f}})
    {
        const auto g = notchGeometryGen1 (c.frequency, c.q, 48000);
        const double w0 = twoPi * c.frequency / 48000.0;
        const double t = std::tan (w0 / (2.0 * c.q));

        EXPECT_EQ (g.sampleRate, 48000);
        EXPECT_NEAR (g.c, -std::cos (w0), 1e-6) << c.frequency;
        EXPECT_NEAR (g.s, std::sin (w0), 1e-6) << c.frequency;
        // A tangent has no upper bound, so the tolerance grows with t instead of staying a fixed
        // 1e-6.
        EXPECT_NEAR (g.t, t, 1e-6 * (1.0 + t)) << c.frequency;
        EXPECT_NEAR (g.r, (1.0 - t) / (1.0 + t), 1e-6) << c.frequency;
        // u has no reference value of its own. The unit circle ties it to r, which fixes its size
        // but not its sign.
        EXPECT_NEAR (g.r * g.r + g.u * g.u, 1.0, 1e-9) << c.frequency;
    }
}

TEST (KNetEncoding, NotchGeometryStaysFiniteForAnyInput)
{
    // Each value serves both as frequency and as q, which makes 800 combinations with the rates.
    // 24000 Hz is exactly half of one of those rates.
    const float floats[] = {nanF, infF, -infF, -1.0f, 0.0f, 1e-30f, 0.01f, 30.0f, 24000.0f, 1e30f};
    const int rates[] = {INT_MIN, -1, 0, 1, 2, 44100, 48000, INT_MAX};

    for (float f : floats)
        for (float q : floats)
            for (int rate : rates)
            {
                const auto g = notchGeometryGen1 (f, q, rate);
                for (double v : {g.c, g.t, g.r, g.s, g.u})
                    ASSERT_TRUE (std::isfinite (v)) << f << " " << q << " " << rate;

                // Zero, negative and INT_MAX rates have to come back between 2 and field24Max, so
                // the returned rate can be divided by and still fits its field.
                ASSERT_GE (g.sampleRate, 2);
                ASSERT_LE (g.sampleRate, field24Max);
                ASSERT_LE (std::abs (g.c), 1.0);
                ASSERT_LE (std::abs (g.r), 1.0);
                // A small q takes w0 / 2q past pi / 2, where the tangent can turn negative: 24000
                // Hz at 48000 with q 0.01 is pi / 0.02, about 157 radians. t still has to be zero
                // or more.
                ASSERT_GE (g.t, 0.0);
            }
}
} // namespace
