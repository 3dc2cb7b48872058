/*
 * Formats each value twice, once with DecimalFormat and once with std::to_chars, and compares the
 * two strings, which makes the standard library the reference for both the six-digit general form
 * and the fixed form. Two wrappers per form turn the character buffers into strings. The inputs
 * are hand-picked edges and large random sets; the generators have fixed seeds, so a failing value
 * comes back on the next run.
 */
#include "devices/sections/DecimalFormat.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

// The setup file's two decimal forms must stay byte for byte what std::to_chars writes: every
// value below is formatted both ways and compared.
namespace
{
std::string general6 (double value)
{
    char out[DecimalFormat::maxChars];
    return std::string (out, DecimalFormat::general6 (out, value));
}

std::string expectedGeneral6 (double value)
{
    char out[DecimalFormat::maxChars];
    const auto result = std::to_chars (out, out + sizeof (out), value, std::chars_format::general, 6);
    return std::string (out, result.ptr);
}

std::string fixed (float value, int decimals)
{
    char out[DecimalFormat::maxChars];
    return std::string (out, DecimalFormat::fixed (out, value, decimals));
}

std::string expectedFixed (float value, int decimals)
{
    // The longest text compared here is the lowest float with 17 decimals: a sign, 39 digits, the
    // point and 17 decimals make 58 characters.
    char out[DecimalFormat::maxChars];
    const auto result =
        std::to_chars (out, out + sizeof (out), static_cast<double> (value), std::chars_format::fixed, decimals);
    return std::string (out, result.ptr);
}

float floatOfBits (uint32_t bits)
{
    float value = 0.0f;
    // Copies the bits because reading an integer through a float pointer breaks the aliasing
    // rules. The pattern may be an infinity or a NaN, which callers have to sort out.
    std::memcpy (&value, &bits, sizeof (value));
    return value;
}

/** Values at the edges of the general form's cases: decades, ties, roundings into the next
    decade, signs and zeros. */
std::vector<double> edgeValues()
{
    // With six digits 999999.4 gives 999999, while 999999.5 rounds up into 1e+06 and changes
    // notation. 12345.25 and 12345.75 are exact ties and go to the even digit, 12345.2 and
    // 12345.8.
    std::vector<double> values{0.0,         -0.0,
                               0.5,         73.25,
                               -999.0,      96000.0,
                               100000.0,    999999.0,
                               999999.4,    999999.5,
                               999999.6,    1e6,
                               1234567.0,   1e-5,
                               0.0001,      0.1,
                               2.0 / 3.0,   12345.25,
                               12345.75,    1.5,
                               0.000123455, 9.999995,
                               9.9999949,   99999.95,
                               0.099999996, 1e-4 * (1.0 - 1e-16),
                               4.2,         -3.25,
                               1e300,       1e-300,
                               5e-324};

    for (int decade = -6; decade <= 7; ++decade)
    {
        const double power = std::pow (10.0, decade);

        // The factor 0.9999995 puts a value about where six digits round into the next decade, and
        // the other two factors just to either side: for 10^6 they give about 999999.5, 999999.49
        // and 999999.51.
        for (double near : {power, std::nextafter (power, 0.0), std::nextafter (power, 1e308), power * 0.9999995,
                            power * 0.99999949, power * 0.99999951})
        {
            values.push_back (near);
            values.push_back (-near);
        }
    }

    return values;
}

TEST (DecimalFormat, GeneralFormMatchesToCharsAtTheEdges)
{
    for (auto value : edgeValues())
        EXPECT_EQ (general6 (value), expectedGeneral6 (value)) << value;
}

TEST (DecimalFormat, GeneralFormMatchesToCharsForSinglePrecisionValuesAndTies)
{
    // The setup file's values are floats widened to double: random bit patterns of every
    // exponent, values with a few decimals (as typed), and exact ties at the sixth digit
    // (an odd multiple of a half unit that a binary fraction holds exactly).
    std::mt19937 random (7);

    for (int i = 0; i < 300000; ++i)
    {
        const float value = floatOfBits (static_cast<uint32_t> (random()));

        if (std::isfinite (value))
        {
            ASSERT_EQ (general6 (value), expectedGeneral6 (value)) << value;
        }
    }

    for (int i = 0; i < 100000; ++i)
    {
        // The remainder becomes an int before the subtraction, which would wrap around in unsigned
        // arithmetic. 1000250 gives 250, and divided by 10^2 a typed 2.5.
        const auto typed = static_cast<float> (static_cast<int> (random() % 2000001) - 1000000) /
                           static_cast<float> (std::pow (10.0, random() % 7));
        ASSERT_EQ (general6 (typed), expectedGeneral6 (typed)) << typed;
    }

    for (int i = 0; i < 100000; ++i)
    {
        const double sixDigits = 100000 + static_cast<double> (random() % 900000);
        // A division by a power of two is exact. With divisor 1, 123456.5 lies midway between two
        // six-digit numbers and goes to the even 123456.
        const double tie = (sixDigits + 0.5) / std::pow (2.0, random() % 12);
        ASSERT_EQ (general6 (tie), expectedGeneral6 (tie)) << tie;
    }
}

TEST (DecimalFormat, GeneralFormMatchesToCharsForDoubles)
{
    std::mt19937_64 random (11);
    // Drawing the exponent gives the decades equal shares and crosses both places where the
    // general form changes notation, 1e-4 and 1e6.
    std::uniform_real_distribution<double> exponent (-8.0, 9.0);

    for (int i = 0; i < 200000; ++i)
    {
        const double value = std::pow (10.0, exponent (random)) * (random() % 2 == 0 ? 1.0 : -1.0);
        ASSERT_EQ (general6 (value), expectedGeneral6 (value)) << value;
    }
}

TEST (DecimalFormat, FixedFormMatchesToCharsForEveryKindOfFloat)
{
    std::mt19937 random (5);
    // Some small values sit near half of a last digit: 5e-16 with 15 decimals falls next to the
    // border between 0 and 1e-15. The last two values lie next to 2^64 and 2^63, where 64-bit
    // integers run out.
    const float limits[] = {0.0f,
                            -0.0f,
                            1.0f,
                            -1.0f,
                            0.5f,
                            std::numeric_limits<float>::denorm_min(),
                            -std::numeric_limits<float>::denorm_min(),
                            std::numeric_limits<float>::min(),
                            std::numeric_limits<float>::max(),
                            -std::numeric_limits<float>::max(),
                            5e-16f,
                            -5e-16f,
                            1.5e-15f,
                            2.5e-15f,
                            6e-18f,
                            1.8446744e19f,
                            9.2233720e18f};

    for (int decimals : {0, 1, 2, 6, 15, 16, 17})
    {
        for (auto value : limits)
            EXPECT_EQ (fixed (value, decimals), expectedFixed (value, decimals)) << value << " " << decimals;

        // Scaled values of 17, 18 and 19 digits.
        for (auto value : {1e16f, 1e17f, 1e18f, -9.9999999e17f})
            EXPECT_EQ (fixed (value, decimals), expectedFixed (value, decimals)) << value << " " << decimals;

        for (int i = 0; i < 40000; ++i)
        {
            const float value = floatOfBits (static_cast<uint32_t> (random()));

            if (std::isfinite (value))
            {
                ASSERT_EQ (fixed (value, decimals), expectedFixed (value, decimals)) << value << " " << decimals;
            }
        }

        // Coefficients of a filter: small values of every sign.
        for (int i = 0; i < 40000; ++i)
        {
            // A whole number below 2^24 over 2^24 is exact in a float and lies in [0, 1); scaling
            // by 2^0 to 2^7 keeps the size under 128.
            const float value =
                std::ldexp (static_cast<float> (random() % 16777216) / 16777216.0f, static_cast<int> (random() % 8)) *
                (random() % 2 == 0 ? 1.0f : -1.0f);
            ASSERT_EQ (fixed (value, decimals), expectedFixed (value, decimals)) << value << " " << decimals;
        }
    }
}
} // namespace
