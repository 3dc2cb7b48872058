#include "devices/sections/SetupNumber.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>
#include <limits>
#include <string>

namespace
{
bool isWhiteSpace (char c)
{
    return c == ' ' || (c >= 9 && c <= 13);
}

bool isDigit (char c)
{
    return c >= '0' && c <= '9';
}

/** The text after its leading white space and sign, and whether the sign was a minus. */
std::string_view afterSign (std::string_view text, bool& isNegative)
{
    while (!text.empty() && isWhiteSpace (text.front()))
        text.remove_prefix (1);

    isNegative = !text.empty() && text.front() == '-';

    if (!text.empty() && (text.front() == '+' || text.front() == '-'))
        text.remove_prefix (1);

    return text;
}

/** Whether a number from_chars found beyond the range of a double is too large rather than too
    small: its first non-zero digit stands at 10^1 or above, counted with the exponent. */
bool isTooLarge (std::string_view number)
{
    const auto e = std::min (number.find_first_of ("eE"), number.size());
    const auto mantissa = number.substr (0, e);
    const auto point = std::min (mantissa.find ('.'), mantissa.size());
    const auto first = mantissa.find_first_of ("123456789");

    // A number beyond the range has a non-zero digit and an exponent (a digit run alone is never
    // too small, and one too large reaches the range only beyond 308 digits).
    if (first == std::string_view::npos)
        return false;

    const auto leading =
        first < point ? static_cast<long long> (point - first) - 1 : -static_cast<long long> (first - point);

    long long exponent = 0;

    if (e < number.size())
    {
        auto digits = number.substr (e + 1);
        const bool isNegative = digits.front() == '-';

        if (digits.front() == '+' || digits.front() == '-')
            digits.remove_prefix (1);

        // An exponent beyond 64 bits is far beyond every digit count a line can hold.
        constexpr long long beyondAnyLine = LLONG_MAX / 2;
        const auto result = std::from_chars (digits.data(), digits.data() + digits.size(), exponent);

        if (result.ec != std::errc())
            exponent = beyondAnyLine;

        exponent = std::min (exponent, beyondAnyLine);

        if (isNegative)
            exponent = -exponent;
    }

    return leading + exponent > 0;
}
} // namespace

std::optional<double> SetupNumber::readDecimal (std::string_view text, Point point)
{
    bool isNegative = false;
    auto number = afterSign (text, isNegative);

    // from_chars takes "inf", "nan" and a second sign, which are no numbers here.
    const bool startsWithDigit =
        !number.empty() &&
        (isDigit (number[0]) || ((number[0] == '.' || number[0] == ',') && number.size() > 1 && isDigit (number[1])));

    if (!startsWithDigit || (point == Point::pointOnly && number[0] == ','))
        return std::nullopt;

    // A comma point is read as a point; a later comma then ends the number as a second point does.
    std::string withPoint;

    if (point == Point::pointOrComma && number.find (',') != std::string_view::npos)
    {
        withPoint.assign (number);
        std::replace (withPoint.begin(), withPoint.end(), ',', '.');
        number = withPoint;
    }

    double value = 0.0;
    const auto* end = number.data() + number.size();
    const auto result = std::from_chars (number.data(), end, value);

    if (result.ec == std::errc::result_out_of_range)
        value = isTooLarge (number.substr (0, static_cast<size_t> (result.ptr - number.data())))
                    ? std::numeric_limits<double>::infinity()
                    : 0.0;
    else if (result.ec != std::errc())
        return std::nullopt;

    return isNegative ? -value : value;
}

int SetupNumber::readLeadingInt (std::string_view text)
{
    bool isNegative = false;
    const auto digits = afterSign (text, isNegative);

    unsigned long long magnitude = 0;
    const auto result = std::from_chars (digits.data(), digits.data() + digits.size(), magnitude);

    if (result.ec == std::errc::invalid_argument)
        return 0;

    // One past INT_MAX is still INT_MIN's magnitude.
    constexpr auto limit = static_cast<unsigned long long> (INT_MAX) + 1;

    if (result.ec == std::errc::result_out_of_range)
        magnitude = limit;

    magnitude = std::min (magnitude, limit);

    if (isNegative)
        return static_cast<int> (-static_cast<long long> (magnitude));

    return static_cast<int> (std::min (magnitude, static_cast<unsigned long long> (INT_MAX)));
}
