#include "ui/TypedNumber.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <string>

namespace TypedNumber
{
namespace
{
bool isBlank (juce::juce_wchar c)
{
    return c == ' ' || c == '\t';
}

bool isDigit (juce::juce_wchar c)
{
    return c >= '0' && c <= '9';
}
} // namespace

std::optional<double> parse (const juce::String& text)
{
    // A comma is read as the decimal point, whatever the reader's locale: the text is read with
    // a point, and std::from_chars knows no locale.
    const auto withPoint = text.replaceCharacter (',', '.');
    auto p = withPoint.getCharPointer();

    while (isBlank (*p))
        ++p;

    bool negative = false;

    if (*p == '+' || *p == '-')
    {
        negative = *p == '-';
        ++p;

        while (isBlank (*p))
            ++p;
    }

    if (!isDigit (*p) && !(*p == '.' && isDigit (*(p + 1))))
        return std::nullopt;

    const auto digits = juce::String (p).toStdString();
    double value = 0.0;
    const auto result = std::from_chars (digits.data(), digits.data() + digits.size(), value);

    if (result.ec != std::errc() || !std::isfinite (value) || std::abs (value) > std::numeric_limits<float>::max())
        return std::nullopt;

    return negative ? -value : value;
}
} // namespace TypedNumber
