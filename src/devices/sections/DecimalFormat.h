#pragma once

#include <cstddef>
#include <cstdint>

/** The two decimal forms of the setup file, written into a character buffer byte for byte as
    std::to_chars writes them (correctly rounded, ties to even), without its general conversion
    for the values a setup file mostly holds.

    A setup file holds tens of thousands of decimals (filter frequencies, gains and Q values,
    levels, coefficients); the general conversion of a double to a given precision costs several
    hundred instructions each, most of the writing of a large setup. The values met in practice
    are whole numbers or lie between 1e-4 and 1e6, where the digits follow from one exact scaling
    and a rounding that can be checked; every other value goes through std::to_chars as before.
*/
namespace DecimalFormat
{
/** 10^0 to 10^19: every power of ten a 64-bit unsigned integer holds, for the readers and
    writers of decimals that scale whole digits. */
inline constexpr uint64_t powersOfTen[] = {1ULL,
                                           10ULL,
                                           100ULL,
                                           1000ULL,
                                           10000ULL,
                                           100000ULL,
                                           1000000ULL,
                                           10000000ULL,
                                           100000000ULL,
                                           1000000000ULL,
                                           10000000000ULL,
                                           100000000000ULL,
                                           1000000000000ULL,
                                           10000000000000ULL,
                                           100000000000000ULL,
                                           1000000000000000ULL,
                                           10000000000000000ULL,
                                           100000000000000000ULL,
                                           1000000000000000000ULL,
                                           10000000000000000000ULL};

/** The largest number of bytes either form writes: the longest double in general form, and a
    single-precision value with up to 17 decimals (39 digits before the point, sign and point). */
constexpr size_t maxChars = 64;

/** The general form with six significant digits (printf's "%g"): "-999", "0.5", "73.25",
    "1e-05", "1.23457e+06". The value must be finite. Returns the number of bytes written; the
    bytes after them may have been written as well. */
size_t general6 (char (&out)[maxChars], double value);

/** Fixed notation with the given number of decimals (0 to 17) of a finite single-precision
    value, its sign kept (a negative value that rounds to zero writes "-0.000"). Returns the
    number of bytes written. */
size_t fixed (char (&out)[maxChars], float value, int decimals);
} // namespace DecimalFormat
