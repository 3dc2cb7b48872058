/*
 * Draws one hexagonal grid cell and turns presses, drags, drops and menu choices on it into calls
 * on the hosting page. resized() builds the geometry that hit testing and painting share. A device
 * is held as a copy: setDevice() builds its picture, updateDevice() stores newer state and, unless
 * the picture changes, leaves the redraw to refresh(), which also renews the colour and the
 * caption. paint() derives the state and places the badge, which paintOverChildren() then draws
 * above the picture. Solo and mute go through unmuteFirst() before a page command is chosen.
 */
#include "layout/ui/HexTestComponent.h"

#include "devices/record/KNetDevice.h"
#include "layout/BadgeText.h"
#include "layout/CellClickMode.h"
#include "layout/CellContextMenu.h"
#include "layout/DeviceCellStatus.h"
#include "layout/DeviceWindowTitles.h"
#include "layout/HexGridGeometry.h"
#include "layout/ui/GridColours.h"
#include "ui/BoxLog.h"
#include "ui/KorvanLookAndFeel.h"
#include "ui/Utils.h"

namespace
{
constexpr int initialSize = 100;
constexpr float badgeWordPadding = 2.0f; // on each side of the word

juce::Point<int> toPoint (HexGridGeometry::Point p)
{
    return {p.x, p.y};
}

juce::Rectangle<int> toRectangle (const HexGridGeometry::Rect& r)
{
    return {r.x, r.y, r.width, r.height};
}

// Layers 1 to 3 have the same colours as in LayerSelectComponent::colourFor, so a change here
// needs one there; layer 0 is red here but grey there. Another number keeps the current colour:
// after layer 2, setLayer (7) stores 7 and the colour stays orange.
juce::Colour layerColourFor (int layer, juce::Colour current)
{
    switch (layer)
    {
    case 1:
        return juce::Colour (0xff0000cd);
    case 2:
        return juce::Colour (0xffffa500);
    case 0:
    case 3:
        return juce::Colour (0xffff0000);
    default:
        break;
    }

    return current;
}

// Shared by placeBadge(), which measures with it, and paintOverChildren(), which draws with it.
// With two different fonts, a text measured as fitting could be drawn wider than its badge.
juce::Font badgeFont (float height)
{
    return juce::Font (height, juce::Font::bold);
}
} // namespace

HexTestComponent::HexTestComponent (int ringOfCell, int indexOfCell, bool isBorder)
    : ring (ringOfCell), index (indexOfCell), border (isBorder), clickMode (CellClickMode::initialMode)
{
    // Runs resized() at once, so the outline exists before the first paint or hit test. The
    // component has no name at this point, which matters to a border cell, whose edge is looked up
    // by name.
    setSize (initialSize, initialSize);
    label.setFont (juce::Font (labelFontHeight, juce::Font::plain));
    label.setJustificationType (juce::Justification::centred);
    label.setBorderSize (juce::BorderSize<int> (0)); // the cell is small: its caption takes the whole width it has
    // The caption is part of the cell: a click on it is a click on the cell.
    label.setInterceptsMouseClicks (false, false);
    addChildComponent (label);
    textColour = GridColours::find (*this, KorvanLookAndFeel::foregroundColourId);

    // A cell of the grid's border ring is a decoration drawn in part: its edges show at the grid's
    // rim, the rest of it lies beyond (the rendered-bounds check of the screenshot run allows it).
    if (border)
        getProperties().set ("mayReachOutsideParent", true);
}

HexTestComponent::~HexTestComponent() = default;

//==============================================================================
void HexTestComponent::setDevice (const Device* newDevice)
{
    if (newDevice != nullptr)
    {
        device = *newDevice;
        picture = std::make_unique<DrawImageTestComponent> (device->pictureKey);
        picture->setInGroup (device->inGroup);
        picture->setInterceptsMouseClicks (false, false);
        // The new picture lands in front of the label among the children; refresh() brings the
        // label forward again.
        addAndMakeVisible (*picture);
        // The new picture has no bounds until resized() gives it its part of the cell. The cell's
        // own size has not changed, so nothing else here would trigger that.
        resized();
    }
    else
    {
        device.reset();
        picture.reset();
        label.setText ({}, juce::dontSendNotification);
    }

    repaint();
}

// State for another serial is dropped, so a late update cannot overwrite a cell that meanwhile
// shows a different device or none.
void HexTestComponent::updateDevice (const Device& newState)
{
    if (!device.has_value() || device->serial != newState.serial)
        return;

    // The picture is built from its key, so a changed key takes the full path through setDevice(),
    // which also stores the state and repaints.
    if (device->pictureKey != newState.pictureKey)
    {
        setDevice (&newState);
        return;
    }

    device = newState;
}

void HexTestComponent::refresh()
{
    if (!device.has_value())
        return;

    // Hidden first: refreshCaption() returns early on a page without captions, and the label then
    // stays hidden.
    label.setVisible (false);

    if (picture != nullptr)
    {
        // Red needs a group as well as protection or clipping: a grouped device with protection on
        // gets alertPictureColour, while an ungrouped one that clips keeps the surface colour.
        const bool alert = device->inGroup && (device->protection || device->clipped);
        picture->setDrawingColour (alert ? juce::Colour (alertPictureColour)
                                         : GridColours::find (*this, KorvanLookAndFeel::surfaceColourId));
        picture->setInGroup (device->inGroup);
    }

    label.toFront (false);
    refreshCaption();
    repaint();
}

// Relies on refresh() having checked that there is a device, since *device is read here without a
// test of its own.
void HexTestComponent::refreshCaption()
{
    auto* page = findPage();

    if (page == nullptr || !page->showsCellCaptions())
        return;

    // A label acts on a new text when it differs from the old one. The blank in between makes the
    // second call count as a change even if the caption is the same as before.
    label.setText (" ", juce::dontSendNotification);
    label.setText (page->getCellCaption (*device), juce::dontSendNotification);

    // A badge takes the cell's middle: the caption then goes to the cell's bottom, under it.
    const auto state = DeviceCellStatus::decide (DeviceCellStatus::readFrom (*device));
    // Uses the same state decision as paintDeviceState(), so the caption moves down in just those
    // states that have a badge word. The two must stay in step, or badge and caption would
    // overlap.
    const bool badged = DeviceCellStatus::badgeFor (DeviceCellStatus::badgeIndex (state)).word.isNotEmpty();
    label.setJustificationType (badged ? juce::Justification::centredBottom : juce::Justification::centred);
    label.setVisible (true);
}

void HexTestComponent::setLayer (int newLayer)
{
    layer = newLayer;
    layerColour = layerColourFor (newLayer, layerColour);
    repaint();
}

// Gives one part per distinct name, each with the cell's full bounds. Empty names are dropped, so
// a cell without a device goes by its own names alone. Duplicates are compared with case: serial
// "A1" and name "A1" give one part, while a name "a1" would add a second.
std::vector<HexTestComponent::Part> HexTestComponent::getNamedParts() const
{
    std::vector<Part> parts;

    if (border)
        return parts;

    juce::StringArray names{getSerial(), getName(), NamedControls::givenName (*this)};
    names.removeEmptyStrings();
    names.removeDuplicates (false);

    for (const auto& name : names)
        parts.push_back ({"cell", name, getLocalBounds()});

    return parts;
}

//==============================================================================
void HexTestComponent::parentHierarchyChanged()
{
    // Both page settings are read again when the cell or an ancestor moves in the component tree,
    // so a value given to setShowLevelMeter() lasts until then. Without a page both become false.
    const auto* page = GridHostPage::find (getParentComponent());
    showLevelMeter = page != nullptr && page->showsLevelMeters();

    const bool oldLabelFlag = labelUnderPicture;
    labelUnderPicture = page != nullptr && page->showsCellCaptions();

    // The look and feel comes with the parent.
    textColour = GridColours::find (*this, KorvanLookAndFeel::foregroundColourId);

    // The split between picture and caption depends on this flag, and a change of parent need not
    // change the cell's size, so the layout is redone explicitly.
    if (labelUnderPicture != oldLabelFlag)
        resized();
}

void HexTestComponent::lookAndFeelChanged()
{
    textColour = GridColours::find (*this, KorvanLookAndFeel::foregroundColourId);
}

// Limits the cell to its outline, so that clicks in the corners of its rectangle can reach
// whatever lies there, such as a neighbouring cell. The tolerance is how closely JUCE flattens
// curves, not a margin around the shape.
bool HexTestComponent::hitTest (int x, int y)
{
    return outline.contains (static_cast<float> (x), static_cast<float> (y), hitTolerance);
}

//==============================================================================
void HexTestComponent::resized()
{
    const int w = getWidth(), h = getHeight();
    const auto shape = HexGridGeometry::computeCellShape (w, h);

    for (size_t i = 0; i < vertices.size(); ++i)
        vertices[i] = toPoint (shape.vertices[i]);

    outline.clear();
    outline.startNewSubPath (vertices[0].toFloat());

    for (size_t i = 1; i < vertices.size(); ++i)
        outline.lineTo (vertices[i].toFloat());

    outline.closeSubPath();

    innerOutline = outline;
    const juce::Rectangle<float> inner (static_cast<float> (innerOutlineInset), static_cast<float> (innerOutlineInset),
                                        static_cast<float> (w - 2 * innerOutlineInset),
                                        static_cast<float> (h - 2 * innerOutlineInset));

    // The state ring follows a copy scaled into an inset rectangle: a 100 by 100 cell gives a 94
    // by 94 target at (3, 3). At 6 pixels or less in either direction the target is empty, and the
    // copy stays the size of the outline.
    if (!inner.isEmpty() && !outline.getBounds().isEmpty())
        innerOutline.applyTransform (outline.getTransformToScaleToFit (inner, true, juce::Justification::centred));

    pictureArea = toRectangle (shape.pictureArea);

    if (picture != nullptr)
    {
        const auto split = HexGridGeometry::splitPictureArea (shape.pictureArea, labelUnderPicture);
        picture->setBounds (toRectangle (split.picture));
        // The caption is centred under the picture across the cell's width: the hexagon is wider
        // there than the picture's column.
        label.setBounds (toRectangle (split.label).withX (0).withWidth (w));
    }

    if (border)
    {
        // The edge is found by the component's name, so the name must be set before the resize
        // that is to use it; a later rename needs resized() again. A known edge replaces the
        // hexagon in outline, and so changes hit testing as well as drawing. For an unknown name
        // the hexagon stays.
        const auto edge = HexGridGeometry::computeBorderEdge (getName(), w, h);

        if (edge.known)
        {
            outline.clear();
            outline.startNewSubPath (toPoint (edge.outline.front()).toFloat());

            for (size_t i = 1; i < edge.outline.size(); ++i)
                outline.lineTo (toPoint (edge.outline[i]).toFloat());

            gradientStart = toPoint (edge.gradientStart);
            gradientEnd = toPoint (edge.gradientEnd);
        }
    }
}

//==============================================================================
void HexTestComponent::paint (juce::Graphics& g)
{
    if (border)
    {
        paintBorder (g);
        return;
    }

    // The order matters from here on: the hover fill and the level meter lie under the outline,
    // and the state's fill or ring comes last, over them all. An opaque fill such as
    // protectionFill (alpha 0xff) hides the meter, while offlineFill (alpha 0x66, 40 percent)
    // darkens it.
    if (dragHover)
    {
        g.setColour (juce::Colour (dragHoverFill));
        g.fillPath (outline);
    }

    if (showLevelMeter && device.has_value())
        paintLevelMeter (g);

    g.setColour (textColour);
    g.strokePath (outline, juce::PathStrokeType (1.0f));

    if (device.has_value())
        paintDeviceState (g);
    else
        paintEmptyCell (g);
}

void HexTestComponent::paintOverChildren (juce::Graphics& g)
{
    // The badge lies over the picture, across the hexagon: wide enough to be read in a small cell.
    if (badgeWord.isEmpty() || badgeArea.isEmpty())
        return;

    g.setColour (badgeFill);
    g.fillRoundedRectangle (badgeArea, badgeCorner);
    g.setColour (badgeWordColour);
    // Whole: placeBadge chose a text that fits (or made the badge as wide as the text). The row is
    // never narrower than the text, which drawText would cut short.
    const auto font = badgeFont (badgeFontHeight);
    const auto row = badgeArea.toNearestInt();
    // Rounded up with two pixels to spare: a text 30.2 wide gives 31 + 2 = 33, so a row of 30 is
    // widened to 33 around the same centre. The filled rectangle keeps its own width.
    const int textWidth = (int)std::ceil (font.getStringWidthFloat (badgeWord)) + 2;
    g.setFont (font);
    g.drawText (badgeWord, row.withSizeKeepingCentre (juce::jmax (row.getWidth(), textWidth), row.getHeight()),
                juce::Justification::centred, false);
}

void HexTestComponent::paintBorder (juce::Graphics& g)
{
    // Fading to the same colour at alpha 0, rather than to another transparent colour, keeps the
    // hue constant along the edge.
    g.setGradientFill (juce::ColourGradient (textColour, gradientStart.toFloat(), textColour.withAlpha (0.0f),
                                             gradientEnd.toFloat(), false));
    g.strokePath (outline, juce::PathStrokeType (1.0f));
}

void HexTestComponent::paintLevelMeter (juce::Graphics& g)
{
    const int w = getWidth(), h = getHeight();
    const int level = device->ioLevelDb;
    const float y = HexGridGeometry::levelMeterLineY (level, h);
    const float half = static_cast<float> (w / 2);

    // getClippedLine() shortens a line that has one end inside the path and the other outside. A
    // line across the full width would have both ends outside and come back empty, so it is cut at
    // the middle and each half is clipped on its own. If the left half misses the hexagon, no
    // meter is drawn.
    const auto left = outline.getClippedLine ({0.0f, y, half, y}, false);
    const auto right = outline.getClippedLine ({half, y, static_cast<float> (w), y}, false);

    if (left.getLength() <= 0.0f)
        return;

    // The fill runs from the line's left end to its right end, then through vertices 3 and 4 and
    // back. Vertices 2 and 5 join it when the level is above meterSideCornerLevelDb; at exactly
    // that level they are still left out.
    const bool reachesSides = level > HexGridGeometry::meterSideCornerLevelDb;
    juce::Path meter;
    meter.startNewSubPath (left.getStart());
    meter.lineTo (right.getLength() > 0.0f ? right.getEnd() : left.getEnd());

    if (reachesSides)
        meter.lineTo (vertices[2].toFloat());

    meter.lineTo (vertices[3].toFloat());
    meter.lineTo (vertices[4].toFloat());

    if (reachesSides)
        meter.lineTo (vertices[5].toFloat());

    meter.closeSubPath();
    g.setColour (textColour.withAlpha (meterAlpha));
    g.fillPath (meter);
}

// Needs a device, which paint() has checked. Besides the fill it sets the picture's icon, the
// badge for paintOverChildren() and the tooltip, so a new state reaches these with the next paint,
// not when updateDevice() stores it.
void HexTestComponent::paintDeviceState (juce::Graphics& g)
{
    using DeviceCellStatus::State;
    const auto state = DeviceCellStatus::decide (DeviceCellStatus::readFrom (*device));

    switch (state)
    {
    case State::offline:
        g.setColour (juce::Colour (offlineFill));
        g.fillPath (outline);
        break;
    case State::clip:
        g.setColour (GridColours::find (*this, KorvanLookAndFeel::alertColourId));
        g.fillPath (outline);
        break;
    case State::protection:
        g.setColour (juce::Colour (protectionFill));
        g.fillPath (outline);
        break;
    // Muted and soloed draw a ring instead of a fill, which leaves the level meter visible inside
    // it.
    case State::muted:
        g.setColour (GridColours::find (*this, KorvanLookAndFeel::alertColourId).withAlpha (stateRingAlpha));
        g.strokePath (innerOutline, juce::PathStrokeType (stateRingWidth));
        break;
    case State::soloed:
        g.setColour (GridColours::find (*this, KorvanLookAndFeel::activeColourId).withAlpha (stateRingAlpha));
        g.strokePath (innerOutline, juce::PathStrokeType (stateRingWidth));
        break;
    case State::updateAvailable:
    case State::online:
        break;
    }

    const int badgeIndex = DeviceCellStatus::badgeIndex (state);

    if (picture != nullptr)
        picture->setStatusIcon (badgeIndex);

    placeBadge (badgeIndex);
    setTooltip (TRANS (DeviceCellStatus::tooltip (state)));
}

void HexTestComponent::placeBadge (int badgeIndex)
{
    const auto badge = DeviceCellStatus::badgeFor (badgeIndex);
    badgeWord = badge.word;
    // Cleared before the early return, so a state without a badge leaves no area from the last
    // paint for getBadgeArea().
    badgeArea = {};

    if (badgeWord.isEmpty())
        return;

    // Over a caption the band ends where the caption's text (at the cell's bottom) begins.
    const auto band = label.isVisible() && labelUnderPicture && label.getText().trim().isNotEmpty()
                          ? HexGridGeometry::computeBadgeBandAbove (getWidth(), getHeight(), captionTop())
                          : HexGridGeometry::computeBadgeBand (getWidth(), getHeight());
    // The word, or where it does not fit its abbreviation: whole, never squeezed.
    const auto choice = BadgeText::choose (
        badge.word, badge.abbreviation, band.fontHeight, band.width, badgeWordPadding,
        [] (const juce::String& text, float height) { return badgeFont (height).getStringWidthFloat (text); });
    badgeWord = choice.text;
    badgeFontHeight = band.fontHeight;
    // Capped at the cell's width and centred: in a cell 100 wide, a chosen width of 60 starts at x
    // 20, while one of 120 is cut to 100 and starts at 0.
    const float width = juce::jmin ((float)getWidth(), choice.width);
    badgeArea = {((float)getWidth() - width) / 2.0f, band.y, width, band.height};
    badgeFill = juce::Colour (badge.fill);
    badgeWordColour = KorvanLookAndFeel::readableTextColour (badgeFill, juce::Colour (badge.wordColour));
}

float HexTestComponent::captionTop() const
{
    // The caption's line starts a font's height above the label's bottom; letters that rise above
    // their line (a script from a font of other proportions) start where they are drawn.
    const auto font = label.getFont();
    // Holds because refreshCaption() puts a badged caption at the label's bottom and the
    // constructor sets the label's border to 0. A label bottom of 98 and a font height of 12 give
    // a line top of 86.
    const float lineTop = (float)label.getBottom() - font.getHeight();
    juce::GlyphArrangement glyphs;
    glyphs.addLineOfText (font, label.getText().trim(), 0.0f, lineTop + font.getAscent());
    juce::Path letters;
    glyphs.createPath (letters);
    constexpr float gap = 1.0f;
    // With a line top of 86, letters that reach up to 84 give 83, while letters that start at 89
    // give 86. A text that draws no shapes falls back to the line top.
    return letters.isEmpty() ? lineTop : juce::jmin (lineTop, letters.getBounds().getY() - gap);
}

void HexTestComponent::paintEmptyCell (juce::Graphics& g)
{
    // paintOverChildren() runs after this and would otherwise still draw the badge of a device
    // that has been removed.
    badgeWord.clear();
    g.setColour (findColour (juce::Label::textColourId));
    g.drawText (getName(), getLocalBounds(), juce::Justification::centred, true);
    setTooltip ({});
}

//==============================================================================
void HexTestComponent::clickByMode()
{
    // Ctrl adds to the soloed (or muted) set instead of replacing it.
    const bool exclusive = !juce::ModifierKeys::getCurrentModifiers().isCtrlDown();

    switch (CellClickMode::parse (clickMode))
    {
    case CellClickMode::Mode::solo:
        toggleSolo (exclusive);
        // An exclusive solo can change other devices too, so their cells have to be redrawn along
        // with this one.
        repaintGrid();
        break;
    case CellClickMode::Mode::mute:
        toggleMute (exclusive);
        repaintGrid();
        break;
    case CellClickMode::Mode::info:
        if (auto* page = findPage())
            page->showDeviceInfo (*this);
        break;
    case CellClickMode::Mode::edit:
        if (auto* page = findPage())
            page->openAcousticEditor (*this);
        break;
    case CellClickMode::Mode::select:
    case CellClickMode::Mode::none:
        break;
    }
}

GridHostPage* HexTestComponent::unmuteFirst (juce::String& state)
{
    auto* page = findPage();

    if (!device.has_value() || page == nullptr)
        return nullptr;

    // The toggles decide on the state that follows the page's unmute: every device is "normal"
    // after it, also while the unmute still waits for its turn.
    const bool unmuted = page->unmuteSystem();

    // Checked again because unmuteSystem() runs page code, which may have taken the device out of
    // this cell. The callers read device->serial on the strength of this check.
    if (!device.has_value())
        return nullptr;

    // After an unmute the stored layoutState may be out of date. Take a device still stored as
    // muted: the unmute yields normal, so toggleMute() mutes it, whereas the stored code would
    // make it clear the states.
    state = unmuted ? juce::String (DeviceStateCode::normal) : device->layoutState;
    return page;
}

void HexTestComponent::toggleSolo (bool exclusive)
{
    juce::String state;

    if (auto* page = unmuteFirst (state))
    {
        if (state != DeviceStateCode::soloed)
            page->soloCellDevice (device->serial, exclusive);
        else
            page->clearCellStates();
    }
}

void HexTestComponent::toggleMute (bool exclusive)
{
    juce::String state;

    if (auto* page = unmuteFirst (state))
    {
        if (state != DeviceStateCode::muted)
            page->muteCellDevice (device->serial, exclusive);
        else
            page->clearCellStates();
    }
}

void HexTestComponent::soloOrMute()
{
    juce::String state;

    if (auto* page = unmuteFirst (state))
    {
        if (state != DeviceStateCode::soloed)
            page->soloCellDevice (device->serial, false);
        else
            page->muteCellDevice (device->serial, false);
    }
}

void HexTestComponent::muteOrSolo()
{
    juce::String state;

    if (auto* page = unmuteFirst (state))
    {
        if (state != DeviceStateCode::muted)
            page->muteCellDevice (device->serial, false);
        else
            page->soloCellDevice (device->serial, false);
    }
}

void HexTestComponent::mouseDown (const juce::MouseEvent& event)
{
    auto* page = findPage();

    if (page == nullptr)
        return;

    // A press on a cell without a device resets the page's solo and mute states and is not passed
    // on, so cellPressed() is called from here just for cells that show a device.
    if (!device.has_value())
    {
        page->clearCellStates();
        repaintGrid();
        return;
    }

    page->cellPressed (*this, event);
}

void HexTestComponent::repaintGrid()
{
    if (auto* parent = getParentComponent())
        parent->repaint();
    else
        repaint();
}

void HexTestComponent::mouseExit (const juce::MouseEvent& event)
{
    if (!outline.contains (event.position, hitTolerance))
        repaint();
}

void HexTestComponent::mouseDrag (const juce::MouseEvent& event)
{
    if (auto* page = findPage())
        page->cellDragged (*this, event);
}

//==============================================================================
bool HexTestComponent::isInterestedInDragSource (const SourceDetails&)
{
    // Neither the drag's source nor its description is examined, so telling one kind of drag from
    // another is left to the page's itemDropped(), which receives the details.
    auto* parent = getParentComponent();
    return isEnabled() && (parent == nullptr || parent->isEnabled());
}

void HexTestComponent::itemDragEnter (const SourceDetails&)
{
    dragHover = true;
    repaint();
}

void HexTestComponent::itemDragExit (const SourceDetails&)
{
    dragHover = false;
    repaint();
}

void HexTestComponent::itemDropped (const SourceDetails& details)
{
    // JUCE may not call itemDragExit() after a drop, so the hover mark has to be cleared here as
    // well, or the fill would stay.
    dragHover = false;

    if (auto* page = findPage())
        page->itemDropped (*this, details);

    repaint();
}

//==============================================================================
void HexTestComponent::showContextMenu()
{
    if (!device.has_value())
        return;

    juce::PopupMenu menu;

    // The entries follow the layoutState at the moment the menu opens; a change while it is open
    // does not alter them.
    for (const auto& entry : CellContextMenu::build (device->layoutState))
    {
        if (entry.id == CellContextMenu::separator)
            menu.addSeparator();
        else
            menu.addItem (entry.id, TRANS (entry.text), entry.enabled, false);
    }

    // showMenuAsync() returns before a choice is made, so the callback must not hold a bare this:
    // the cell can be deleted while the menu is open.
    juce::Component::SafePointer<HexTestComponent> self (this);
    menu.showMenuAsync (juce::PopupMenu::Options().withMousePosition(),
                        [self] (int chosen)
                        {
                            if (self != nullptr)
                                self->performMenuItem (chosen);
                        });
}

void HexTestComponent::performMenuItem (int itemId)
{
    // Tested again although showContextMenu() did so, since the device can leave the cell while
    // the menu is open.
    auto* page = findPage();

    if (page == nullptr || !device.has_value())
        return;

    switch (itemId)
    {
    // The menu uses soloOrMute(), not toggleSolo(): solo on a device that is already soloed mutes
    // it. Clearing the states is the job of playAll.
    case CellContextMenu::solo:
        soloOrMute();
        break;
    case CellContextMenu::mute:
        muteOrSolo();
        break;
    case CellContextMenu::playAll:
        page->clearCellStates();
        break;
    case CellContextMenu::showInfo:
        page->showDeviceInfo (*this);
        return;
    case CellContextMenu::showLevels:
        page->toggleLevelMeters();
        break;
    case CellContextMenu::acousticEditor:
        openAcousticEditor();
        return;
    case CellContextMenu::testControls:
        openTestControls();
        return;
    default:
        return;
    }

    // Reached by the items that change what the cells show; those that open a window or panel have
    // returned before.
    repaintGrid();
}

void HexTestComponent::openAcousticEditor()
{
    if (auto* page = findPage(); page != nullptr && device.has_value())
        page->openAcousticEditor (*this);
}

void HexTestComponent::openTestControls()
{
    if (auto* page = findPage(); page != nullptr && device.has_value())
        page->openTestControls (*this);
}

void HexTestComponent::launchCallOutBox (std::unique_ptr<juce::Component> content)
{
    if (content == nullptr)
        return;

    auto& box = Utils::LaunchCallOutBox (std::move (content), getScreenBounds(), *this);
    // A cell without a device is titled by its component name, for example "Device panel
    // UnPlaced".
    const auto title = "Device panel " + (device.has_value() ? DeviceWindowTitles::identity (*device) : getName());
    BoxLog::watch (box, title);
}
