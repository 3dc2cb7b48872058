#pragma once

#include "ui/PaintedTexts.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

/** The drawing of the room-definition dialog that shows where the microphone goes: the embedded
    picture of one listening position or of several, in the theme's colours, with its captions
    ("Listening position", "Upwards", "Ear Height", "Floor") painted over it in the program's
    language. The picture carries no words: each caption has a box of the picture, where it is
    written whole at the dialog's caption font, on more lines where a translation is long.

    The picture keeps its proportions, centred in the component; the boxes follow it. Message
    thread. */
class MicrophonePositionDrawing : public juce::Component, public PaintedTexts
{
public:
    /** The picture's own size, in which the caption boxes are given. */
    static constexpr float canvasWidth = 600.0f, canvasHeight = 200.0f;

    /** singlePoint: the picture of one listening position, else of several; fontHeight: the
        captions' font, the dialog's own. */
    MicrophonePositionDrawing (bool singlePoint, float fontHeight);
    ~MicrophonePositionDrawing() override;

    /** "micophonepositionsinglepoint_svg" or "micophonepositionmultipoint_svg". */
    const juce::String& getDrawingName() const { return drawingName; }

    std::vector<Text> getPaintedTexts() const override;

    void paint (juce::Graphics& g) override;
    void lookAndFeelChanged() override;

private:
    void applyTheme();
    juce::AffineTransform canvasToComponent() const;

    juce::String drawingName;
    float fontHeight;
    std::unique_ptr<juce::Drawable> drawing;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MicrophonePositionDrawing)
};
