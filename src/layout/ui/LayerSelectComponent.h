#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** A tile standing for one loudspeaker layer (1, 2 or 3) that can be dragged onto a grid cell; the
    cell takes the layer. The drag's description is the layer number as decimal text. Its label is
    coloured like the layer (1 blue, 2 orange, 3 red, any other grey) and lets every click through
    to the tile. Message thread only. */
class LayerSelectComponent : public juce::Component
{
public:
    explicit LayerSelectComponent (int layerNumber);

    static juce::Colour colourFor (int layerNumber);

    juce::Label& getLabel() { return label; }

    /** Starts the drag in the nearest drag container, unless it already runs one. Returns whether
        a drag was asked for. */
    bool startDrag();

    void mouseDrag (const juce::MouseEvent& event) override;
    void resized() override;
    void paint (juce::Graphics&) override {}

private:
    int layerNumber = 0;
    juce::Label label;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LayerSelectComponent)
};
