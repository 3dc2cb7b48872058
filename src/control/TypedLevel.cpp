#include "control/TypedLevel.h"

#include <cmath>
#include <cstdlib>
#include <limits>

namespace TypedLevel
{
namespace
{
bool isBlank (juce::juce_wchar c)
{
    return c == ' ' || c == '\t';
}
} // namespace

std::optional<double> parse (const juce::String& text)
{
    auto p = text.getCharPointer();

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

    const auto startsWithDigit = [] (juce::String::CharPointerType q)
    {
        if (juce::CharacterFunctions::isDigit (*q))
            return true;

        return *q == '.' && juce::CharacterFunctions::isDigit (*(q + 1));
    };

    if (!startsWithDigit (p))
        return std::nullopt;

    const juce::String rest (p);
    const auto utf8 = rest.toStdString();
    char* end = nullptr;
    const double value = std::strtod (utf8.c_str(), &end);

    if (end == utf8.c_str() || !std::isfinite (value) || std::abs (value) > std::numeric_limits<float>::max())
        return std::nullopt;

    return negative ? -value : value;
}

float toLevel (double number, bool splDisplay, const LevelReference& reference)
{
    if (splDisplay && reference.exists())
        return static_cast<float> (number - reference.targetSpl + reference.calibratedLevel);

    return static_cast<float> (number > 0.0 ? -number : number);
}
} // namespace TypedLevel
