/*
 * Shows a tile in its layer's colour and starts a drag-and-drop operation from it. A mouse drag
 * calls startDrag(), which hands the nearest drag container the layer number as text and a
 * snapshot of the tile as the drag image.
 */
#include "layout/ui/LayerSelectComponent.h"

namespace
{
constexpr float labelFontHeight = 15.0f;
} // namespace

LayerSelectComponent::LayerSelectComponent (int number) : layerNumber (number)
{
    label.setText (TRANS ("Layer ") + juce::String (layerNumber), juce::dontSendNotification);
    label.setFont (juce::Font (labelFontHeight, juce::Font::plain));
    label.setJustificationType (juce::Justification::centredLeft);
    label.setEditable (false, false, false);
    label.setColour (juce::Label::textColourId, colourFor (layerNumber));
    label.setInterceptsMouseClicks (false, false);
    addAndMakeVisible (label);
}

juce::Colour LayerSelectComponent::colourFor (int number)
{
    switch (number)
    {
    case 1:
        return juce::Colour (0xff0000cd);
    case 2:
        return juce::Colour (0xffffa500);
    case 3:
        return juce::Colour (0xffff0000);
    default:
        return juce::Colour (0xff808080);
    }
}

bool LayerSelectComponent::startDrag()
{
    auto* container = juce::DragAndDropContainer::findParentDragContainerFor (this);

    // mouseDrag() arrives again as the pointer moves, so a container that is already dragging must
    // be left alone. Without a container there is nothing to start the drag in, and the result is
    // false.
    if (container == nullptr || container->isDragAndDropActive())
        return false;

    const auto image = createComponentSnapshot (getLocalBounds(), true, 1.0f).convertedToFormat (juce::Image::ARGB);
    container->startDragging (juce::String (layerNumber), this, juce::ScaledImage (image), false);
    return true;
}

void LayerSelectComponent::mouseDrag (const juce::MouseEvent&)
{
    startDrag();
}

void LayerSelectComponent::resized()
{
    label.setBounds (getLocalBounds());
}
