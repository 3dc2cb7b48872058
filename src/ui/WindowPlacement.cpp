/*
 * Turns four stored settings into window bounds that fit the displays, and writes such bounds
 * back. Each key is parsed on its own, so one damaged value leaves the others usable. Restoring
 * fills gaps from the current bounds, then checks size before position, in 64 bits until the final
 * narrowing to int.
 */
#include "ui/WindowPlacement.h"

namespace
{
std::optional<juce::int64> readWholeNumber (const juce::PropertySet& settings, const juce::String& key)
{
    if (!settings.containsKey (key))
        return {};

    const auto text = settings.getValue (key).trim();
    // Only a leading minus is set aside: "-" alone, "+5" and "12.5" all count as absent.
    const auto digits = text.startsWithChar ('-') ? text.substring (1) : text;

    // At most 18 digits, so that the number fits in 64 bits.
    if (digits.isEmpty() || digits.length() > 18 || !digits.containsOnly ("0123456789"))
        return {};

    return text.getLargeIntValue();
}

bool onArea (juce::Rectangle<int> area, juce::int64 x, juce::int64 y)
{
    return x >= area.getX() && x <= area.getRight() && y >= area.getY() && y <= area.getBottom();
}
} // namespace

WindowPlacement::StoredBounds WindowPlacement::StoredBounds::read (const juce::PropertySet& settings)
{
    return {readWholeNumber (settings, "Window_Width"), readWholeNumber (settings, "Window_Height"),
            readWholeNumber (settings, "Window_X"), readWholeNumber (settings, "Window_Y")};
}

void WindowPlacement::store (juce::PropertySet& settings, juce::Rectangle<int> bounds)
{
    settings.setValue ("Window_Width", bounds.getWidth());
    settings.setValue ("Window_Height", bounds.getHeight());
    settings.setValue ("Window_X", bounds.getX());
    settings.setValue ("Window_Y", bounds.getY());
}

juce::Rectangle<int> WindowPlacement::restore (juce::Rectangle<int> current, const StoredBounds& stored,
                                               const juce::Array<juce::Rectangle<int>>& userAreas,
                                               juce::Rectangle<int> mainArea)
{
    juce::Rectangle<int> all;

    // The first area replaces the empty start, whose union would stretch the rectangle to the
    // origin.
    for (const auto& area : userAreas)
        all = all.isEmpty() ? area : all.getUnion (area);

    auto width = stored.width.value_or (current.getWidth());
    auto height = stored.height.value_or (current.getHeight());
    const auto x = stored.x.value_or (current.getX());
    const auto y = stored.y.value_or (current.getY());

    // One bad side drops both: with two 1920 x 1080 areas side by side, 3000 x 1000 stays, but
    // 3000 x 1200 becomes the current size.
    if (height > all.getHeight() || width > all.getWidth() || height < minimumSide || width < minimumSide)
    {
        width = current.getWidth();
        height = current.getHeight();
    }

    for (const auto& area : userAreas)
        if (onArea (area, x, y))
            return {(int)x, (int)y, (int)width, (int)height};

    // Reached also when there are no areas; even a valid stored size is dropped here.
    return mainArea.withSizeKeepingCentre (current.getWidth(), current.getHeight());
}
