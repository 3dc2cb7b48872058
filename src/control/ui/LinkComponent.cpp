/*
 * Paints a bracket as a rectangle whose height follows the component's and whose left edge lies
 * outside it.
 */
#include "control/ui/LinkComponent.h"

namespace
{
constexpr float outlineLeft = -18.0f; // left of the component: the left side is clipped away
constexpr float outlineTop = 13.0f;
constexpr float outlineWidth = 32.0f;
constexpr float outlineHeightLess = 24.0f;
constexpr float lineThickness = 2.0f;
} // namespace

LinkComponent::LinkComponent()
{
    setSize (initialWidth, initialHeight);
}

void LinkComponent::paint (juce::Graphics& g)
{
    const auto background = findColour (juce::ResizableWindow::backgroundColourId);
    g.fillAll (background);

    // At the initial height of 100 the box runs from y 13 to 89, with its right edge at x 14.
    const juce::Rectangle<float> bracket (outlineLeft, outlineTop, outlineWidth,
                                          static_cast<float> (getHeight()) - outlineHeightLess);
    g.setColour (background);
    g.fillRect (bracket);
    g.setColour (findColour (juce::Label::textColourId));
    g.drawRect (bracket, lineThickness);
}
