#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** A title-bar button (close, minimise, maximise) of the program's own title bar: a symbol on the
    window colour, inverted while the mouse is over it. */
class K_DocumentWindowButton : public juce::Button
{
public:
    K_DocumentWindowButton (const juce::String& name, juce::Colour symbolColour, const juce::Path& normalShape,
                            const juce::Path& toggledShape);

    void paintButton (juce::Graphics&, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

private:
    juce::Colour colour;
    juce::Path normalShape, toggledShape;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (K_DocumentWindowButton)
};
