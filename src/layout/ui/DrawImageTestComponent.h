#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

/** The picture of one device inside a grid cell: the drawing of its model, chosen by its picture
    key, re-tinted to the theme (body: theme colour 0xFF, details: 0xFE) or to the colour the cell
    asks for. A device outside the active group is drawn at half opacity. The cell draws the badge
    of the device's state over it and tells it the badge's index.

    The drawings use two colours, body #3C3C3C and details #D7D7D7, which the picture replaces by
    the colours it currently stands for; other colours in them stay. Takes no mouse clicks. */
class DrawImageTestComponent : public juce::Component
{
public:
    static constexpr juce::uint32 drawnBodyColour = 0xff3c3c3c;
    static constexpr juce::uint32 drawnDetailColour = 0xffd7d7d7;
    static constexpr float outOfGroupOpacity = 0.5f;

    /** The picture of a device with this picture key. */
    explicit DrawImageTestComponent (const juce::String& pictureKey);
    ~DrawImageTestComponent() override;

    /** Replaces the colour now standing for the body by c (the cell passes red while the device
        reports protection or clip, the theme colour otherwise). */
    void setDrawingColour (juce::Colour c);

    /** Whether the device plays in the active group (drawn whole) or not (half opacity). */
    void setInGroup (bool inGroup);

    /** The index of the badge the cell draws over the picture (0 none, 1 soloed, 2 muted,
        3 offline, 4 clip, 5 protection, 6 info, 7 update). */
    void setStatusIcon (int index) { statusIndex = index; }

    void lookAndFeelChanged() override;
    void parentHierarchyChanged() override;
    void paint (juce::Graphics& g) override;
    void resized() override {}

    juce::String getPictureKey() const { return pictureKey; }
    juce::Colour getDrawingColour() const { return drawingColour; }
    bool isInGroup() const { return inGroup; }
    int getStatusIcon() const { return statusIndex; }
    juce::String getDrawingName() const { return drawingName; }

private:
    /** Details to theme colour 0xFE, body to 0xFF. */
    void applyTheme();

    juce::String pictureKey;
    juce::Colour drawingColour{drawnBodyColour};
    juce::Colour detailColour{drawnDetailColour};
    std::unique_ptr<juce::Drawable> deviceDrawing;
    juce::String drawingName;
    bool inGroup = true;
    int statusIndex = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DrawImageTestComponent)
};
