#include "layout/ui/DrawImageTestComponent.h"

#include "devices/record/KNetDevice.h"
#include "layout/DevicePictureNames.h"
#include "layout/ui/DevicePictureLibrary.h"
#include "layout/ui/GridColours.h"

namespace
{
constexpr int initialWidth = 600; // the cell gives the picture its real bounds
constexpr int initialHeight = 400;
constexpr int badgeBottomGap = 2; // the badge ends this far above the picture's bottom
} // namespace

DrawImageTestComponent::DrawImageTestComponent (KNetDevice* deviceToShow) : device (deviceToShow)
{
    drawingName = DevicePictureNames::drawingForKey (device != nullptr ? device->getPictureKey() : juce::String());
    deviceDrawing = DevicePictureLibrary::create (drawingName);
    setSize (initialWidth, initialHeight);
    setStatusIcon (0);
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

    drawingColour = c;
}

void DrawImageTestComponent::setStatusIcon (int index)
{
    // The cell sets the badge at every paint: parse it only when it changes.
    if (index == statusIndex && statusBadge != nullptr)
        return;

    statusBadge = DevicePictureLibrary::create (DevicePictureNames::badgeForIndex (index));
    statusIndex = index;
    repaint();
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
    const auto area = getLocalBounds().toFloat();

    if (deviceDrawing != nullptr)
    {
        const bool inGroup = device != nullptr && device->isGroupOn();
        deviceDrawing->drawWithin (g, area, juce::RectanglePlacement::centred, inGroup ? 1.0f : outOfGroupOpacity);
    }

    if (statusBadge != nullptr)
    {
        const int half = getHeight() / 2;
        const auto badgeArea = juce::Rectangle<int> (0, half, getWidth(), half - badgeBottomGap).toFloat();

        if (!badgeArea.isEmpty())
            statusBadge->drawWithin (g, badgeArea, juce::RectanglePlacement::xRight | juce::RectanglePlacement::yBottom,
                                     1.0f);
    }
}
