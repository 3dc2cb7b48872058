#include "devices/sections/SetupNumber.h"

#include <algorithm>
#include <cfloat>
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

/** The length of the name of an infinity or NaN that the text begins with, as from_chars would
    take it ("inf", "infinity", "nan", any case); 0 when it begins with none. */
size_t nonFiniteNameLength (std::string_view text)
{
    const auto startsWith = [text] (std::string_view name)
    {
        if (text.size() < name.size())
            return false;

        for (size_t i = 0; i < name.size(); ++i)
            if ((text[i] | 0x20) != name[i])
                return false;

        return true;
    };

    if (startsWith ("infinity"))
        return 8;

    return startsWith ("inf") || startsWith ("nan") ? 3 : 0;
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

SetupNumber::Decimal SetupNumber::readDecimal (std::string_view text, Point point)
{
    bool isNegative = false;
    auto number = afterSign (text, isNegative);
    const auto numberStart = text.size() - number.size();
    Decimal read;

    if (const auto nameLength = nonFiniteNameLength (number); nameLength > 0)
    {
        read.end = numberStart + nameLength;
        read.outOfRange = true;
        return read;
    }

    // from_chars takes a second sign, which is no number here.
    const bool startsWithDigit =
        !number.empty() &&
        (isDigit (number[0]) || ((number[0] == '.' || number[0] == ',') && number.size() > 1 && isDigit (number[1])));

    if (!startsWithDigit || (point == Point::pointOnly && number[0] == ','))
        return read;

    // A comma point is read as a point; a later comma then ends the number as a second point does.
    std::string withPoint;

    if (point == Point::pointOrComma && number.find (',') != std::string_view::npos)
    {
        withPoint.assign (number);
        std::replace (withPoint.begin(), withPoint.end(), ',', '.');
        number = withPoint;
    }

    double value = 0.0;
    const auto result = std::from_chars (number.data(), number.data() + number.size(), value);
    const auto length = static_cast<size_t> (result.ptr - number.data());

    if (result.ec == std::errc::result_out_of_range)
        value = isTooLarge (number.substr (0, length)) ? std::numeric_limits<double>::infinity() : 0.0;
    else if (result.ec != std::errc())
        return read;

    read.value = isNegative ? -value : value;
    read.end = numberStart + length;
    read.outOfRange = std::abs (value) > static_cast<double> (FLT_MAX);
    return read;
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
