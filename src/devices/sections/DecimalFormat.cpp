#include "devices/sections/DecimalFormat.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace
{
constexpr int significantDigits = 6;
constexpr uint32_t sixDigitLimit = 1000000; // one past the largest six-digit number

// The general form writes fixed notation for decimal exponents -4 to 5 (of six significant
// digits); decades[x + 4] is 10^x as a double. The doubles of 10^-1 to 10^-4 lie just above the
// powers themselves, so no double lies between a power and its double: comparing with them gives
// the exponent exactly.
constexpr int smallestFixedExponent = -4;
constexpr int largestFixedExponent = 5;
constexpr double decades[] = {1e-4, 1e-3, 1e-2, 1e-1, 1e0, 1e1, 1e2, 1e3, 1e4, 1e5};
constexpr double wholeNumberLimit = 1e6;

// Powers of ten a double holds exactly: one multiplication by them is correctly rounded.
constexpr double exactScales[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9};

// The scaled value lies below 1e6, so its rounding error is below 1.2e-10: a fraction farther
// than this from one half rounds as the exact value does. Closer ones (ties) take the fallback.
constexpr double tieMargin = 1e-7;

constexpr int maxFixedDecimals = 17;
constexpr int maxScaledDigits = 19; // a scaled value lies below 2^63
constexpr uint64_t powersOfFive[] = {
    1ULL,         5ULL,          25ULL,         125ULL,         625ULL,          3125ULL,
    15625ULL,     78125ULL,      390625ULL,     1953125ULL,     9765625ULL,      48828125ULL,
    244140625ULL, 1220703125ULL, 6103515625ULL, 30517578125ULL, 152587890625ULL, 762939453125ULL};

constexpr int floatMantissaBits = 23;
constexpr int floatExponentBias = 150; // 127 + 23: the value is mantissa * 2^(biased - 150)
constexpr int smallestFloatExponent = -149;

size_t generalViaToChars (char* out, double value)
{
    const auto result =
        std::to_chars (out, out + DecimalFormat::maxChars, value, std::chars_format::general, significantDigits);
    return static_cast<size_t> (result.ptr - out);
}

size_t fixedViaToChars (char* out, float value, int decimals)
{
    const auto result = std::to_chars (out, out + DecimalFormat::maxChars, static_cast<double> (value),
                                       std::chars_format::fixed, decimals);
    return static_cast<size_t> (result.ptr - out);
}

size_t writeUnsigned (char* out, uint64_t value)
{
    return static_cast<size_t> (std::to_chars (out, out + DecimalFormat::maxChars, value).ptr - out);
}

/** value / 2^dropped (dropped >= 1), rounded to the nearest integer, ties to even. */
uint64_t shiftRightRoundingToEven (uint64_t value, int dropped)
{
    constexpr int bits = 64;

    if (dropped > bits) // below half of the divisor
        return 0;

    if (dropped == bits) // only the half itself is a tie, and it rounds to the even 0
        return value > (1ULL << (bits - 1)) ? 1 : 0;

    const uint64_t quotient = value >> dropped;
    const uint64_t rest = value - (quotient << dropped);
    const uint64_t half = 1ULL << (dropped - 1);
    return quotient + ((rest > half || (rest == half && (quotient & 1) != 0)) ? 1 : 0);
}

/** The two digits of every number below 100. */
constexpr std::array<char, 200> makeDigitPairs()
{
    std::array<char, 200> pairs{};

    for (int n = 0; n < 100; ++n)
    {
        pairs[static_cast<size_t> (2 * n)] = static_cast<char> ('0' + n / 10);
        pairs[static_cast<size_t> (2 * n + 1)] = static_cast<char> ('0' + n % 10);
    }

    return pairs;
}

constexpr auto digitPairs = makeDigitPairs();

/** The two digits of a number below 100. */
void writeTwoDigits (char* out, uint32_t value)
{
    std::memcpy (out, digitPairs.data() + 2 * value, 2);
}

/** The eight digits of a number below 10^8, with leading zeros: in 32-bit steps. */
void writeEightDigits (char* out, uint32_t value)
{
    constexpr uint32_t tenThousand = 10000, hundred = 100;
    const uint32_t high = value / tenThousand, low = value % tenThousand;
    writeTwoDigits (out, high / hundred);
    writeTwoDigits (out + 2, high % hundred);
    writeTwoDigits (out + 4, low / hundred);
    writeTwoDigits (out + 6, low % hundred);
}

/** `count` digits of the value, with leading zeros: eight at a time, then two at a time. */
void writeDigits (char* out, uint64_t value, int count)
{
    constexpr uint64_t hundredMillion = 100000000, hundred = 100;

    while (count >= 8)
    {
        count -= 8;
        writeEightDigits (out + count, static_cast<uint32_t> (value % hundredMillion));
        value /= hundredMillion;
    }

    while (count >= 2)
    {
        count -= 2;
        writeTwoDigits (out + count, static_cast<uint32_t> (value % hundred));
        value /= hundred;
    }

    if (count == 1)
        out[0] = static_cast<char> ('0' + value % 10);
}

/** The six digits of n (100000 to 999999) as n * 10^(x - 5) in fixed notation, without the
    trailing zeros of the fraction (nor its point when nothing is left of it). */
size_t writeSixDigitsFixed (char* out, uint32_t n, int x)
{
    char digits[significantDigits];
    writeDigits (digits, n, significantDigits);

    // Digits after index x belong to the fraction (all of them when x < 0).
    int last = significantDigits - 1;
    while (last > x && last > 0 && digits[last] == '0')
        --last;

    char* p = out;

    if (x >= 0)
    {
        std::memcpy (p, digits, static_cast<size_t> (x + 1));
        p += x + 1;

        if (last > x)
        {
            *p++ = '.';
            std::memcpy (p, digits + x + 1, static_cast<size_t> (last - x));
            p += last - x;
        }
    }
    else
    {
        *p++ = '0';
        *p++ = '.';
        std::memset (p, '0', static_cast<size_t> (-x - 1));
        p += -x - 1;
        std::memcpy (p, digits, static_cast<size_t> (last + 1));
        p += last + 1;
    }

    return static_cast<size_t> (p - out);
}
} // namespace

size_t DecimalFormat::general6 (char (&out)[maxChars], double value)
{
    if (value == 0.0)
    {
        const char* zero = std::signbit (value) ? "-0" : "0";
        const auto length = std::strlen (zero);
        std::memcpy (out, zero, length);
        return length;
    }

    const double magnitude = std::abs (value);
    char* p = out;

    // A whole number below a million has at most six digits: written as it stands.
    if (magnitude < wholeNumberLimit && magnitude == std::floor (magnitude))
    {
        if (value < 0.0)
            *p++ = '-';

        return static_cast<size_t> (p - out) + writeUnsigned (p, static_cast<uint64_t> (magnitude));
    }

    if (!(magnitude >= decades[0] && magnitude < wholeNumberLimit))
        return generalViaToChars (out, value);

    int x = largestFixedExponent;
    while (magnitude < decades[x - smallestFixedExponent])
        --x;

    // Six significant digits before the point: one correctly rounded multiplication.
    const double scaled = magnitude * exactScales[largestFixedExponent - x];
    const double whole = std::floor (scaled);
    const double fraction = scaled - whole;

    if (std::abs (fraction - 0.5) < tieMargin)
        return generalViaToChars (out, value);

    auto n = static_cast<uint32_t> (whole) + (fraction > 0.5 ? 1U : 0U);

    if (n == sixDigitLimit) // rounded up to the next decade
    {
        n /= 10;

        if (++x > largestFixedExponent)
            return generalViaToChars (out, value);
    }

    if (value < 0.0)
        *p++ = '-';

    return static_cast<size_t> (p - out) + writeSixDigitsFixed (p, n, x);
}

size_t DecimalFormat::fixed (char (&out)[maxChars], float value, int decimals)
{
    if (!std::isfinite (value) || decimals < 0 || decimals > maxFixedDecimals)
        return fixedViaToChars (out, value, decimals);

    // value = mantissa * 2^exponent exactly; value * 10^decimals = mantissa * 5^decimals *
    // 2^(exponent + decimals), formed as an integer (rounded to even when bits are shifted out).
    uint32_t bits = 0;
    std::memcpy (&bits, &value, sizeof (bits));
    const bool isNegative = (bits >> 31) != 0;
    const auto biased = static_cast<int> ((bits >> floatMantissaBits) & 0xFF);
    uint64_t mantissa = bits & ((1U << floatMantissaBits) - 1);
    int exponent = smallestFloatExponent;

    if (biased != 0)
    {
        mantissa |= 1U << floatMantissaBits;
        exponent = biased - floatExponentBias;
    }

    const uint64_t product = mantissa * powersOfFive[decimals]; // below 2^24 * 5^17 < 2^64
    const int shift = exponent + decimals;
    uint64_t scaled = 0;

    if (shift >= 0)
    {
        if (shift >= 64 || (product >> (63 - shift)) != 0)
            return fixedViaToChars (out, value, decimals); // beyond 64 bits: a large value

        scaled = product << shift;
    }
    else
    {
        scaled = shiftRightRoundingToEven (product, -shift);
    }

    // The digits of the scaled value with at least one before the point (a leading zero), the
    // last `decimals` of them after it: written in pairs, without a division by 10^decimals.
    int count = decimals + 1;

    while (count < maxScaledDigits && scaled >= powersOfTen[count])
        ++count;

    // Each part is moved in a copy of a fixed size, without a call: maxScaledDigits bytes from a
    // buffer of twice that, into `out`, which has room for them after a sign and a point.
    static_assert (2 + 2 * maxScaledDigits <= DecimalFormat::maxChars);
    char digits[2 * maxScaledDigits] = {};
    writeDigits (digits, scaled, count);

    char* p = out;

    if (isNegative)
        *p++ = '-';

    const int wholeDigits = count - decimals;
    std::memcpy (p, digits, maxScaledDigits);
    p += wholeDigits;

    if (decimals > 0)
    {
        *p++ = '.';
        std::memcpy (p, digits + wholeDigits, maxScaledDigits);
        p += decimals;
    }

    return static_cast<size_t> (p - out);
}
