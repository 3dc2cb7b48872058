#pragma once

#include "controller/ControllerSnapshot.h"
#include "layout/ui/DrawImageTestComponent.h"
#include "layout/ui/GridHostPage.h"
#include "ui/NamedControls.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <memory>
#include <optional>

/** One hexagonal cell of the room grid (or one of the layout page's "UnPlaced" and "Not Used"
    cells): the picture of the device placed there inside a hexagon outline, fills and rings for
    the device's state with the matching badge and tooltip, an optional level meter, and on some
    pages a caption under the picture. A cell of the grid's outermost ring draws only a fading edge
    facing the centre and takes neither clicks nor drops.

    The cell shows a device's display state (ControllerSnapshot::Device), a value it keeps: it
    holds no pointer into the setup and names its device by serial text. The page that hosts it
    (GridHostPage) says whether it shows level meters and captions, what the captions say, and
    what presses, drags and drops do; the cell's solo and mute toggles give the page's device
    commands. In the log of named controls a cell goes by the serial of its device and by its
    own name (a template's channel, "UnPlaced"); a border cell by neither. Message thread only. */
class HexTestComponent : public juce::Component,
                         public juce::DragAndDropTarget,
                         public juce::SettableTooltipClient,
                         public juce::Button::Listener,
                         public NamedControls::Parts
{
public:
    using Device = ControllerSnapshot::Device;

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
    static constexpr float badgeCorner = 3.0f;

    HexTestComponent (int ring, int index, bool border);
    ~HexTestComponent() override;

    /** Shows this device (nullptr: none): a new picture for it, or no picture and an empty label. */
    void setDevice (const Device* device);

    /** The device's state anew (the same device, by serial): kept for the next refresh and paint;
        the picture is kept unless its key changed. Nothing when the cell shows another device. */
    void updateDevice (const Device& device);

    /** The state shown, or nullptr without a device. */
    const Device* getDevice() const { return device.has_value() ? &*device : nullptr; }

    /** The serial text of the device shown ("" without one). */
    juce::String getSerial() const { return device.has_value() ? device->serial : juce::String(); }

    /** Re-reads the device's state into the picture colour and, when the page shows captions,
        the caption. */
    void refresh();

    void setClickMode (const juce::String& mode) { clickMode = mode; }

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
    DrawImageTestComponent* getPicture() const { return picture.get(); }
    juce::Label& getLabel() { return label; }

    /** Where the badge of the state last painted stands (empty: no badge), its fill and its word's
        colour. */
    juce::Rectangle<float> getBadgeArea() const { return badgeArea; }
    juce::Colour getBadgeFill() const { return badgeFill; }
    juce::Colour getBadgeWordColour() const { return badgeWordColour; }
    /** The badge's text as drawn (its word, or the abbreviation where the word does not fit) and its font's height. */
    juce::String getBadgeText() const { return badgeWord; }
    float getBadgeFontHeight() const { return badgeFontHeight; }

    /** What a left click does on the main view by the click mode ("solo", "mute", "info",
        "edit"; exclusive unless Ctrl is held). Pages whose cells act by click mode call it from
        GridHostPage::cellPressed. */
    void clickByMode();

    /** The solo and mute toggles of the click modes and the context menu. Each first runs the
        page's system-unmute step. toggleSolo: solo the device (exclusive or not) unless it is
        soloed, else clear all solo and mute states; toggleMute the same with mute; soloOrMute:
        solo unless soloed, else mute (not exclusive); muteOrSolo: mute unless muted, else solo (not
        exclusive). Nothing without a device or without a page. */
    void toggleSolo (bool exclusive);
    void toggleMute (bool exclusive);
    void soloOrMute();
    void muteOrSolo();

    /** The right-click menu of the main control view (CellContextMenu), shown asynchronously;
        the chosen item goes to performMenuItem, unless the cell was deleted meanwhile. */
    void showContextMenu();

    /** What a menu item does (CellContextMenu::Item); 0 or an unknown id: nothing. */
    void performMenuItem (int itemId);

    /** The acoustic editor and the test-signal window of the device, through the page. */
    void openAcousticEditor();
    void openTestControls();

    /** Shows the content in a call-out box pointing at the cell; the box owns the content. */
    void launchCallOutBox (std::unique_ptr<juce::Component> content);

    /** The page hosting the cell, or nullptr. */
    GridHostPage* findPage() { return GridHostPage::find (this); }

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
    void paintOverChildren (juce::Graphics& g) override;
    void resized() override;

    bool isInterestedInDragSource (const SourceDetails& details) override;
    void itemDragEnter (const SourceDetails& details) override;
    void itemDragMove (const SourceDetails&) override {}
    void itemDragExit (const SourceDetails& details) override;
    void itemDropped (const SourceDetails& details) override;

    void buttonClicked (juce::Button*) override {}

    std::vector<Part> getNamedParts() const override;

private:
    void paintBorder (juce::Graphics& g);
    void paintLevelMeter (juce::Graphics& g);
    void paintDeviceState (juce::Graphics& g);
    void paintEmptyCell (juce::Graphics& g);
    void placeBadge (int badgeIndex);
    float captionTop() const; ///< where the caption's letters begin (its first line's top at most)
    /** The page, after its unmute step, with the state the cell's toggle decides on in `state`;
        nullptr without a device or a page. */
    GridHostPage* unmuteFirst (juce::String& state);
    void refreshCaption();
    void repaintGrid();

    std::array<juce::Point<int>, 6> vertices;
    bool showLevelMeter = false;
    bool dragHover = false;
    std::optional<Device> device;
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
    juce::String badgeWord;
    juce::Rectangle<float> badgeArea;
    float badgeFontHeight = 0.0f;
    juce::Colour badgeFill, badgeWordColour;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HexTestComponent)
};
