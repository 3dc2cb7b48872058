#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** A press on the component at this position (in its own coordinates), as JUCE hands it to
    mouseDown: the way a test clicks a grid cell. */
inline juce::MouseEvent pressOn (juce::Component& component, juce::Point<float> position, juce::ModifierKeys mods = {})
{
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), position, mods, 1.0f, 0.0f, 0.0f, 0.0f,
                             0.0f, &component, &component, now, position, now, 1, false);
}
