/*
 * Draws an embedded picture scaled to the component and paints translated captions over it.
 * Picture and caption boxes go through the same transform, canvasToComponent(), so they stay
 * aligned at any size, while the caption font keeps its given height. applyTheme() loads and
 * recolours the picture at construction and whenever the look and feel changes; paint() uses what
 * it left.
 */
#include "calibration/ui/MicrophonePositionDrawing.h"

#include "resources/EmbeddedResources.h"
#include "ui/KorvanLookAndFeel.h"

namespace
{
// The colours to look for in the embedded pictures. replaceColour() matches them exactly, so a
// picture drawn in other shades would keep its own colours.
const juce::Colour drawingLight (0xFFD7D7D7), drawingDark (0xFF3C3C3C);

/** A caption and its box on the picture's canvas (600 x 200): where the picture leaves room for it. */
struct Caption
{
    juce::String text;
    juce::Rectangle<float> box;
    juce::Justification justification;
};

// Built anew on each call, so that TRANS gives the texts in the language in use at that moment.
std::vector<Caption> captions()
{
    return {
        // Under the room, above the floor line: two lines.
        {TRANS ("Listening position"), {40.0f, 140.0f, 220.0f, 38.0f}, juce::Justification::centred},
        // Above the microphone's arrow: two lines.
        {TRANS ("Upwards"), {340.0f, 2.0f, 160.0f, 31.0f}, juce::Justification::centredBottom},
        // Right of the ear-height line, above the mark B: two lines.
        {TRANS ("Ear Height"), {488.0f, 92.0f, 112.0f, 36.0f}, juce::Justification::centredLeft},
        // Under the floor line: one line.
        {TRANS ("Floor"), {250.0f, 182.0f, 150.0f, 18.0f}, juce::Justification::centred},
    };
}
} // namespace

MicrophonePositionDrawing::MicrophonePositionDrawing (bool singlePoint, float captionFontHeight)
    : drawingName (singlePoint ? "micophonepositionsinglepoint_svg" : "micophonepositionmultipoint_svg"),
      fontHeight (captionFontHeight)
{
    setInterceptsMouseClicks (false, false);
    applyTheme();
}

MicrophonePositionDrawing::~MicrophonePositionDrawing() = default;

juce::AffineTransform MicrophonePositionDrawing::canvasToComponent() const
{
    // In a component of 300 x 300 the scale is 0.5 and the picture lies at y 100 to 200; the box
    // {40, 140, 220, 38} becomes {20, 170, 110, 19}.
    return juce::RectanglePlacement (juce::RectanglePlacement::centred)
        .getTransformToFit ({0.0f, 0.0f, canvasWidth, canvasHeight}, getLocalBounds().toFloat());
}

std::vector<PaintedTexts::Text> MicrophonePositionDrawing::getPaintedTexts() const
{
    std::vector<Text> texts;

    if (getWidth() <= 0 || getHeight() <= 0)
        return texts;

    const auto transform = canvasToComponent();
    const juce::Font font (fontHeight, juce::Font::plain);

    for (const auto& caption : captions())
        texts.push_back ({caption.text, font, caption.box.transformedBy (transform), caption.justification});

    return texts;
}

void MicrophonePositionDrawing::applyTheme()
{
    // Loaded afresh each time: recolouring overwrites the two source colours, so an already themed
    // drawing could not be matched again for the next theme.
    drawing.reset();
    size_t size = 0;

    if (const auto* data = EmbeddedResources::find (drawingName, size))
        drawing = juce::Drawable::createFromImageData (data, size);

    if (drawing != nullptr)
    {
        auto& look = getLookAndFeel();
        drawing->replaceColour (drawingLight, look.findColour (KorvanLookAndFeel::foregroundColourId));
        drawing->replaceColour (drawingDark, look.findColour (KorvanLookAndFeel::surfaceColourId));
    }

    repaint();
}

void MicrophonePositionDrawing::lookAndFeelChanged()
{
    applyTheme();
}

void MicrophonePositionDrawing::paint (juce::Graphics& g)
{
    if (drawing != nullptr)
        drawing->draw (g, 1.0f, canvasToComponent());

    g.setColour (getLookAndFeel().findColour (KorvanLookAndFeel::foregroundColourId));
    PaintedTexts::paint (g, getPaintedTexts());
}
