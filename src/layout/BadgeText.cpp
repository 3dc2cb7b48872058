#include "layout/BadgeText.h"

#include <algorithm>

namespace BadgeText
{
Choice choose (const juce::String& word, const juce::String& abbreviation, float fontHeight, float room, float padding,
               const Measure& measure)
{
    constexpr float tolerance = 0.01f, step = 0.5f;
    const auto at = [&] (const juce::String& text, float height)
    {
        const float width = measure (text, height) + 2.0f * padding;
        return Choice{text, height, width, width <= room + tolerance};
    };

    // 1. The word, else its abbreviation, at the band's font.
    Choice narrower;

    for (const auto& text : {word, abbreviation})
    {
        if (text.isEmpty())
            continue;

        const auto choice = at (text, fontHeight);

        if (choice.fits)
            return choice;

        if (narrower.text.isEmpty() || choice.width < narrower.width)
            narrower = choice;
    }

    if (narrower.text.isEmpty())
        return {};

    // 2. The narrower at a smaller font, as long as it reads; else whole at the smallest.
    const float smallest = std::min (minimumFontHeight, fontHeight);

    for (float height = fontHeight - step; height >= smallest - tolerance; height -= step)
        if (const auto choice = at (narrower.text, std::max (height, smallest)); choice.fits)
            return choice;

    return at (narrower.text, smallest);
}
} // namespace BadgeText
