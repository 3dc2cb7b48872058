#include "devices/sections/SetupLevel.h"

#include "devices/sections/SetupNumber.h"
#include "devices/sections/SetupText.h"

#include <algorithm>

namespace
{
bool isWhiteSpace (char c)
{
    return c == ' ' || (c >= 9 && c <= 13);
}

bool isAllWhiteSpace (std::string_view text)
{
    return std::all_of (text.begin(), text.end(), isWhiteSpace);
}
} // namespace

std::optional<float> SetupLevel::read (std::string_view text)
{
    // Read by the file's own decimal rule, so that a level reads as every other decimal does, but
    // only when the number is all the text holds ("0x7fffffff" is a 0 followed by other text).
    const auto level = SetupNumber::readDecimal (text, SetupNumber::Point::pointOrComma);

    if (!level.value.has_value() || level.outOfRange || !isAllWhiteSpace (text.substr (level.end)) ||
        *level.value > static_cast<double> (loudestDb))
        return std::nullopt;

    return static_cast<float> (*level.value);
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
