#pragma once

#include "ui/TextLines.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

/** A component that paints texts of its own rather than showing them in labels (the captions of a
    drawing): each text with the font and the box it is drawn in, laid out by TextLines in as many
    lines as the box's height holds at the font. The rendered-bounds check of the screenshot run
    measures these texts as it measures a label's, so a translation that does not fit is found. */
class PaintedTexts
{
public:
    struct Text
    {
        juce::String text;
        juce::Font font;
        juce::Rectangle<float> area; ///< in the component's coordinates
        juce::Justification justification = juce::Justification::centred;
    };

    virtual ~PaintedTexts() = default;

    /** The texts as they are painted at the component's present size. */
    virtual std::vector<Text> getPaintedTexts() const = 0;

    /** Paints the texts (TextLines: whole, at their font, broken only where the language allows). */
    static void paint (juce::Graphics& g, const std::vector<Text>& texts)
    {
        for (const auto& t : texts)
            TextLines::draw (g, t.text, t.font, t.area, t.justification);
    }
};
