#include "devices/sections/SetupLevel.h"

#include "devices/sections/SetupText.h"

#include <cfloat>
#include <charconv>
#include <cmath>
#include <string>

namespace
{
bool isWhiteSpace (char c)
{
    return c == ' ' || (c >= 9 && c <= 13);
}

std::string_view trimmed (std::string_view text)
{
    while (!text.empty() && isWhiteSpace (text.front()))
        text.remove_prefix (1);

    while (!text.empty() && isWhiteSpace (text.back()))
        text.remove_suffix (1);

    return text;
}

/** True when the text is one finite decimal number and nothing else: the comma taken as a point,
    a leading '+' allowed ("0x7fffffff" is a 0 followed by other text; "inf" and "nan" are not
    finite). */
bool isOneFiniteDecimal (std::string_view text)
{
    std::string number (text);

    for (auto& c : number)
        if (c == ',')
            c = '.';

    if (!number.empty() && number.front() == '+')
        number.erase (0, 1);

    double value = 0.0;
    const auto* end = number.data() + number.size();
    const auto result = std::from_chars (number.data(), end, value);
    return result.ec == std::errc() && result.ptr == end && std::isfinite (value) &&
           std::abs (value) < static_cast<double> (FLT_MAX);
}
} // namespace

std::optional<float> SetupLevel::read (std::string_view text)
{
    const auto value = trimmed (text);

    if (!isOneFiniteDecimal (value))
        return std::nullopt;

    // Read by the file's own decimal rule, so that a level reads as every other decimal does.
    const auto level = SetupText::parseNumberBytes (value);

    if (!level.has_value() || !std::isfinite (*level) || *level > static_cast<double> (loudestDb))
        return std::nullopt;

    return static_cast<float> (*level);
}

SetupField SetupLevel::field (float& level, std::function<void (const juce::String& text)> unread)
{
    return SetupField::customBytes ([&level] (SetupBytes& lines)
                                    { SetupText::appendDecimal (lines, static_cast<double> (level)); },
                                    [&level, unread = std::move (unread)] (std::string_view text)
                                    {
                                        if (const auto read = SetupLevel::read (text))
                                            level = *read;
                                        else if (unread != nullptr)
                                            unread (SetupText::textOfUtf8 (text));
                                    });
}
