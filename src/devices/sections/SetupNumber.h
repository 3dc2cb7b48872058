#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

/** The numbers of the setup file and of the result texts, read with std::from_chars.

    A decimal is the longest leading number of a text: white space (blank and the control
    characters 9 to 13), an optional sign, digits with at most one decimal point among them, and an
    exponent when it has digits ("  -12.5e3x" reads -12500). "nan" and "inf" are no numbers. Where
    the comma rule applies, a comma is a decimal point as well ("-3,5"); elsewhere it ends the
    number.
*/
namespace SetupNumber
{
enum class Point
{
    pointOrComma, ///< the file's rule: "," is a decimal point too
    pointOnly     ///< a comma ends the number
};

/** What the start of a text holds. The file's numbers are single precision: a reader that needs
    one finite number tells from this alone whether the text gave it. */
struct Decimal
{
    /** The number in double precision, correctly rounded: ±infinity beyond the range of a double,
        a zero of the number's sign below it. Nothing when the text does not begin with a number
        ("", "abc", ";", "nan", "inf"). */
    std::optional<double> value;

    /** Where the reading stopped in the text: after the number (with the white space and sign
        before it), after the name of an infinity or NaN ("inf", "infinity", "nan"), or 0 when
        the text begins with neither. */
    size_t end = 0;

    /** No finite single-precision number holds what the text stands for: the number's magnitude
        lies above the largest one ("1e39", "-1e999"), or the text names an infinity or NaN.
        A number too small for single precision is in range: it reads as a zero. */
    bool outOfRange = false;
};

/** The decimal at the start of the text. */
Decimal readDecimal (std::string_view text, Point point);

/** The leading integer: white space, an optional sign, digits up to the first other character
    ("12.7" gives 12); 0 without digits; beyond the 32-bit range the nearest limit. */
int readLeadingInt (std::string_view text);
} // namespace SetupNumber
