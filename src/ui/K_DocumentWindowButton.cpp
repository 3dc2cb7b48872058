#include "ui/K_DocumentWindowButton.h"

namespace
{
/** The button's background where no themed window holds it. */
const juce::Colour fallbackBackground{0xff808080};
/** Alpha of the symbol of a disabled or pressed button. */
constexpr juce::uint8 dimmedSymbolAlpha = 0x99;
/** The symbol's margin inside the button's square, as a share of the button's height. */
constexpr float symbolMargin = 0.3f;
} // namespace

K_DocumentWindowButton::K_DocumentWindowButton (const juce::String& name, juce::Colour symbolColour,
                                                const juce::Path& normal, const juce::Path& toggled)
    : juce::Button (name), colour (symbolColour), normalShape (normal), toggledShape (toggled)
{
}

void K_DocumentWindowButton::paintButton (juce::Graphics& g, bool shouldDrawButtonAsHighlighted,
                                          bool shouldDrawButtonAsDown)
{
    auto background = fallbackBackground;

    if (auto* window = findParentComponentOfClass<juce::ResizableWindow>())
        if (auto* lf = dynamic_cast<juce::LookAndFeel_V4*> (&window->getLookAndFeel()))
            background = lf->getCurrentColourScheme().getUIColour (
                juce::LookAndFeel_V4::ColourScheme::UIColour::windowBackground);

    g.fillAll (background);

    auto symbolColour = colour;

    if (!isEnabled() || shouldDrawButtonAsDown)
        symbolColour = symbolColour.withAlpha (dimmedSymbolAlpha);

    if (shouldDrawButtonAsHighlighted)
    {
        g.fillAll (symbolColour);
        g.setColour (background);
    }
    else
    {
        g.setColour (symbolColour);
    }

    auto& shape = getToggleState() ? toggledShape : normalShape;
    const auto h = getHeight();
    const auto area = juce::Rectangle<int> ((getWidth() - h) / 2, 0, h, h).toFloat().reduced ((float)h * symbolMargin);
    g.fillPath (shape, shape.getTransformToScaleToFit (area, true));
}
