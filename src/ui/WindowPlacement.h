#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <optional>

/** Where the main window goes at start-up, from the four window keys of the user settings. */
namespace WindowPlacement
{
/** The stored keys "Window_Width", "Window_Height", "Window_X", "Window_Y"; a key that is absent
    or not a whole number is empty. Read as 64-bit, so that a huge hand-edited value stays huge. */
struct StoredBounds
{
    std::optional<juce::int64> width, height, x, y;

    static StoredBounds read (const juce::PropertySet& settings);
};

/** Writes the window's bounds under the four keys. */
void store (juce::PropertySet& settings, juce::Rectangle<int> bounds);

/** The window's bounds: each key defaults to the current bounds; a stored size larger than the
    rectangle around all user areas (or smaller than minimumSide) gives way to the current size; the
    stored position is used when it lies on a display's user area (edges included), otherwise the
    window is centred on the main display with its current size. */
juce::Rectangle<int> restore (juce::Rectangle<int> current, const StoredBounds& stored,
                              const juce::Array<juce::Rectangle<int>>& userAreas, juce::Rectangle<int> mainArea);

/** A stored side below this is taken as damage from a hand edit. */
constexpr int minimumSide = 100;
} // namespace WindowPlacement
