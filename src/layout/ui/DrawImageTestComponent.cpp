/*
 * Draws a device picture and keeps its two tints in step with the theme. A recolour searches the
 * drawing for the colour that stands for body or details now, so drawingColour and detailColour
 * have to match what the drawing currently contains. Each is therefore updated right after its
 * replacement.
 */
#include "layout/ui/DrawImageTestComponent.h"

#include "layout/DevicePictureNames.h"
#include "layout/ui/DevicePictureLibrary.h"
#include "layout/ui/GridColours.h"

namespace
{
constexpr int initialWidth = 600; // the cell gives the picture its real bounds
constexpr int initialHeight = 400;
} // namespace

DrawImageTestComponent::DrawImageTestComponent (const juce::String& key) : pictureKey (key)
{
    drawingName = DevicePictureNames::drawingForKey (pictureKey);
    deviceDrawing = DevicePictureLibrary::create (drawingName);
    setSize (initialWidth, initialHeight);
    applyTheme();
}

DrawImageTestComponent::~DrawImageTestComponent() = default;

void DrawImageTestComponent::setDrawingColour (juce::Colour c)
{
    if (deviceDrawing != nullptr && c != drawingColour)
    {
        deviceDrawing->replaceColour (drawingColour, c);
        repaint();
    }

    // Stored even without a drawing, so getDrawingColour() gives the same answer whether or not
    // the picture could be loaded.
    drawingColour = c;
}

void DrawImageTestComponent::setInGroup (bool isInGroup)
{
    // repaint() only marks the area as dirty; paint() runs later from the message loop and by then
    // sees the new inGroup.
    if (inGroup != isInGroup)
        repaint();

    inGroup = isInGroup;
}

void DrawImageTestComponent::applyTheme()
{
    const auto detail = GridColours::find (*this, KorvanLookAndFeel::foregroundColourId);

    if (deviceDrawing != nullptr && detail != detailColour)
        deviceDrawing->replaceColour (detailColour, detail);

    detailColour = detail;
    setDrawingColour (GridColours::find (*this, KorvanLookAndFeel::surfaceColourId));
    repaint();
}

void DrawImageTestComponent::lookAndFeelChanged()
{
    applyTheme();
}

void DrawImageTestComponent::parentHierarchyChanged()
{
    // A picture takes its look and feel from the cell it is put into.
    applyTheme();
}

void DrawImageTestComponent::paint (juce::Graphics& g)
{
    if (deviceDrawing != nullptr)
        deviceDrawing->drawWithin (g, getLocalBounds().toFloat(), juce::RectanglePlacement::centred,
                                   inGroup ? 1.0f : outOfGroupOpacity);
}
