#pragma once

#include "layout/ui/DrawImageTestComponent.h"
#include "layout/ui/GridHostPage.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <memory>

class DeviceCellActions;
class KNetDevice;

/** One hexagonal cell of the room grid (or one of the layout page's "UnPlaced" and "Not Used"
    cells): the picture of the device placed there inside a hexagon outline, fills and rings for
    the device's state with the matching badge and tooltip, an optional level meter, and on some
    pages a label under the picture. A cell of the grid's outermost ring draws only a fading edge
    facing the centre and takes neither clicks nor drops.

    The cell behaves by the page that hosts it (GridHostPage): the main control view shows level
    meters when the user asked for them and decides left clicks by its click mode; the phase
    alignment and woofer-system pages number the pairs under the pictures; the storing page shows
    the stored-settings switch. Every other press, drag and drop goes to the page's
    DeviceCellActions.

    The device is read, not owned; the state drawn is read from it at every paint. Message thread
    only. */
class HexTestComponent : public juce::Component,
                         public juce::DragAndDropTarget,
                         public juce::SettableTooltipClient,
                         public juce::Button::Listener
{
public:
    static constexpr juce::uint32 initialTextColour = 0xffafafaf;
    static constexpr juce::uint32 protectionFill = 0xffffa500;
    static constexpr juce::uint32 alertPictureColour = 0xffff0000;
    static constexpr juce::uint32 offlineFill = 0x66000000;
    static constexpr juce::uint32 dragHoverFill = 0x7fffff00;
    static constexpr float stateRingAlpha = 0.85f;
    static constexpr float stateRingWidth = 5.0f;
    static constexpr float meterAlpha = 0.4f;
    static constexpr float hitTolerance = 1.0f;
    static constexpr int innerOutlineInset = 3;
    static constexpr float labelFontHeight = 12.0f;

    HexTestComponent (int ring, int index, bool border);
    ~HexTestComponent() override;

    /** Shows this device (nullptr: none): a new picture for it, or no picture and an empty label. */
    void setDevice (KNetDevice* device);
    KNetDevice* getDevice() const { return device; }

    /** Re-reads the device's state into the picture colour and, by page, the label. */
    void refresh();

    void setClickMode (const juce::String& mode) { clickMode = mode; }
    juce::String getClickMode() const { return clickMode; }

    void setShowLevelMeter (bool on) { showLevelMeter = on; }
    bool isShowingLevelMeter() const { return showLevelMeter; }

    /** Layer 0 to 3 and its colour (1 blue, 2 orange, 0 and 3 red); the drawing does not use it. */
    void setLayer (int layer);
    int getLayer() const { return layer; }
    juce::Colour getLayerColour() const { return layerColour; }

    int getRing() const { return ring; }
    int getIndex() const { return index; }
    bool isBorder() const { return border; }
    bool isLabelUnderPicture() const { return labelUnderPicture; }
    bool isDragHovering() const { return dragHover; }
    juce::Colour getTextColour() const { return textColour; }
    const juce::Path& getOutline() const { return outline; }
    const juce::Path& getInnerOutline() const { return innerOutline; }
    const std::array<juce::Point<int>, 6>& getVertices() const { return vertices; }
    juce::Rectangle<int> getPictureArea() const { return pictureArea; }
    DrawImageTestComponent* getPicture() const { return picture.get(); }
    juce::Label& getLabel() { return label; }

    /** The solo and mute toggles of the click modes and the context menu. Each first runs the
        system-unmute step. toggleSolo: solo the device (exclusive or not) unless it is soloed, else
        clear all solo and mute states; toggleMute the same with mute; soloOrMute: solo unless
        soloed, else mute (not exclusive); muteOrSolo: mute unless muted, else solo (not
        exclusive). Nothing without a device or without the page's actions. */
    void toggleSolo (bool exclusive);
    void toggleMute (bool exclusive);
    void soloOrMute();
    void muteOrSolo();

    /** The page hosting the cell and its actions (nullptr when none). */
    GridHostPage::Kind getPageKind() { return GridHostPage::kindAround (this); }
    DeviceCellActions* findActions();

    //==============================================================================
    void mouseEnter (const juce::MouseEvent&) override {}
    void mouseExit (const juce::MouseEvent& event) override;
    void mouseDown (const juce::MouseEvent& event) override;
    void mouseDrag (const juce::MouseEvent& event) override;
    void mouseDoubleClick (const juce::MouseEvent&) override {}
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override {}
    void mouseMagnify (const juce::MouseEvent&, float) override {}
    void parentHierarchyChanged() override;
    bool hitTest (int x, int y) override;
    void lookAndFeelChanged() override;
    void paint (juce::Graphics& g) override;
    void resized() override;

    bool isInterestedInDragSource (const SourceDetails& details) override;
    void itemDragEnter (const SourceDetails& details) override;
    void itemDragMove (const SourceDetails&) override {}
    void itemDragExit (const SourceDetails& details) override;
    void itemDropped (const SourceDetails& details) override;

    void buttonClicked (juce::Button*) override {}

private:
    void paintBorder (juce::Graphics& g);
    void paintLevelMeter (juce::Graphics& g);
    void paintDeviceState (juce::Graphics& g);
    void paintEmptyCell (juce::Graphics& g);
    void handleClickMode();
    void refreshLabel();
    void repaintGrid();

    std::array<juce::Point<int>, 6> vertices;
    bool showLevelMeter = false;
    bool dragHover = false;
    KNetDevice* device = nullptr;
    juce::Path outline;
    juce::Path innerOutline;
    juce::Rectangle<int> pictureArea;
    std::unique_ptr<DrawImageTestComponent> picture;
    int ring = 0, index = 0;
    int layer = 0;
    juce::Colour layerColour{0xff696969};
    juce::Label label;
    bool border = false;
    juce::String clickMode;
    juce::Point<int> gradientStart, gradientEnd;
    bool labelUnderPicture = false;
    juce::Colour textColour{initialTextColour};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HexTestComponent)
};
