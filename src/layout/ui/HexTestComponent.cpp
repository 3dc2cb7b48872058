#include "layout/ui/HexTestComponent.h"

#include "devices/DeviceModel.h"
#include "devices/record/KNetDevice.h"
#include "layout/CellClickMode.h"
#include "layout/DeviceCellStatus.h"
#include "layout/HexGridGeometry.h"
#include "layout/PairLabels.h"
#include "layout/ui/DeviceCellActions.h"
#include "layout/ui/GridColours.h"

namespace
{
constexpr int initialSize = 100;

juce::Point<int> toPoint (HexGridGeometry::Point p)
{
    return {p.x, p.y};
}

juce::Rectangle<int> toRectangle (const HexGridGeometry::Rect& r)
{
    return {r.x, r.y, r.width, r.height};
}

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
} // namespace

HexTestComponent::HexTestComponent (int ringOfCell, int indexOfCell, bool isBorder)
    : ring (ringOfCell), index (indexOfCell), border (isBorder), clickMode (CellClickMode::initialMode)
{
    setSize (initialSize, initialSize);
    label.setFont (juce::Font (labelFontHeight, juce::Font::plain));
    label.setJustificationType (juce::Justification::centred);
    addChildComponent (label);
    textColour = GridColours::find (*this, KorvanLookAndFeel::foregroundColourId);
}

HexTestComponent::~HexTestComponent() = default;

//==============================================================================
void HexTestComponent::setDevice (KNetDevice* newDevice)
{
    device = newDevice;

    if (device != nullptr)
    {
        picture = std::make_unique<DrawImageTestComponent> (device);
        picture->setInterceptsMouseClicks (false, false);
        addAndMakeVisible (*picture);
        resized();
    }
    else
    {
        picture.reset();
        label.setText ({}, juce::dontSendNotification);
    }

    repaint();
}

void HexTestComponent::refresh()
{
    if (device == nullptr)
        return;

    label.setVisible (false);

    if (picture != nullptr)
    {
        const bool alert = device->isGroupOn() && (device->isProtectionOn() || device->isClipped());
        picture->setDrawingColour (alert ? juce::Colour (alertPictureColour)
                                         : GridColours::find (*this, KorvanLookAndFeel::surfaceColourId));
    }

    label.toFront (false);
    refreshLabel();
    repaint();
}

void HexTestComponent::refreshLabel()
{
    auto* page = GridHostPage::find (this);

    if (page == nullptr)
        return;

    const auto kind = page->getGridPageKind();

    if (kind == GridHostPage::Kind::phaseAlignment || kind == GridHostPage::Kind::wooferSystem)
    {
        const auto partners = kind == GridHostPage::Kind::phaseAlignment ? PairLabels::Partners::subwoofers
                                                                         : PairLabels::Partners::wooferExtensions;
        label.setText (" ", juce::dontSendNotification);
        label.setText (PairLabels::labelFor (page->copySetupDeviceList(), *device, partners),
                       juce::dontSendNotification);
        label.setVisible (true);
    }
    else if (kind == GridHostPage::Kind::storing)
    {
        auto* model = device->getModel();
        juce::String text ("N/A");

        if (device->hasStoredSwitch() && model != nullptr)
            text = model->isStoredSwitchOn() ? "On" : "Off";

        label.setText (text, juce::dontSendNotification);
        label.setVisible (true);
    }
}

void HexTestComponent::setLayer (int newLayer)
{
    layer = newLayer;
    layerColour = layerColourFor (newLayer, layerColour);
    repaint();
}

//==============================================================================
void HexTestComponent::parentHierarchyChanged()
{
    auto* page = GridHostPage::find (getParentComponent());
    const auto kind = page != nullptr ? page->getGridPageKind() : GridHostPage::Kind::other;

    showLevelMeter = kind == GridHostPage::Kind::mainControl && page->isLevelMeterSettingOn();

    const bool oldLabelFlag = labelUnderPicture;

    if (kind == GridHostPage::Kind::phaseAlignment || kind == GridHostPage::Kind::wooferSystem ||
        kind == GridHostPage::Kind::storing)
        labelUnderPicture = true;
    else if (kind == GridHostPage::Kind::layout)
        labelUnderPicture = false;

    // The look and feel comes with the parent.
    textColour = GridColours::find (*this, KorvanLookAndFeel::foregroundColourId);

    if (labelUnderPicture != oldLabelFlag)
        resized();
}

void HexTestComponent::lookAndFeelChanged()
{
    textColour = GridColours::find (*this, KorvanLookAndFeel::foregroundColourId);
}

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

    if (!inner.isEmpty() && !outline.getBounds().isEmpty())
        innerOutline.applyTransform (outline.getTransformToScaleToFit (inner, true, juce::Justification::centred));

    pictureArea = toRectangle (shape.pictureArea);

    if (picture != nullptr)
    {
        const auto split = HexGridGeometry::splitPictureArea (shape.pictureArea, labelUnderPicture);
        picture->setBounds (toRectangle (split.picture));
        label.setBounds (toRectangle (split.label));
    }

    if (border)
    {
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

    if (dragHover)
    {
        g.setColour (juce::Colour (dragHoverFill));
        g.fillPath (outline);
    }

    if (showLevelMeter && device != nullptr)
        paintLevelMeter (g);

    g.setColour (textColour);
    g.strokePath (outline, juce::PathStrokeType (1.0f));

    if (device != nullptr)
        paintDeviceState (g);
    else
        paintEmptyCell (g);
}

void HexTestComponent::paintBorder (juce::Graphics& g)
{
    g.setGradientFill (juce::ColourGradient (textColour, gradientStart.toFloat(), textColour.withAlpha (0.0f),
                                             gradientEnd.toFloat(), false));
    g.strokePath (outline, juce::PathStrokeType (1.0f));
}

void HexTestComponent::paintLevelMeter (juce::Graphics& g)
{
    const int w = getWidth(), h = getHeight();
    const int level = device->getIoLevelDb();
    const float y = HexGridGeometry::levelMeterLineY (level, h);
    const float half = static_cast<float> (w / 2);

    const auto left = outline.getClippedLine ({0.0f, y, half, y}, false);
    const auto right = outline.getClippedLine ({half, y, static_cast<float> (w), y}, false);

    if (left.getLength() <= 0.0f)
        return;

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

    if (picture != nullptr)
        picture->setStatusIcon (DeviceCellStatus::badgeIndex (state));

    setTooltip (TRANS (DeviceCellStatus::tooltip (state)));
}

void HexTestComponent::paintEmptyCell (juce::Graphics& g)
{
    g.setColour (findColour (juce::Label::textColourId));
    g.drawText (getName(), getLocalBounds(), juce::Justification::centred, true);
    setTooltip ({});
}

//==============================================================================
DeviceCellActions* HexTestComponent::findActions()
{
    auto* page = GridHostPage::find (this);
    return page != nullptr ? page->getDeviceCellActions() : nullptr;
}

void HexTestComponent::toggleSolo (bool exclusive)
{
    auto* actions = findActions();

    if (device == nullptr || actions == nullptr)
        return;

    actions->unmuteSystem();

    if (device->getLayoutState() != KNetDevice::stateSoloed)
        actions->soloDevice (*device, exclusive);
    else
        actions->clearSoloMute();
}

void HexTestComponent::toggleMute (bool exclusive)
{
    auto* actions = findActions();

    if (device == nullptr || actions == nullptr)
        return;

    actions->unmuteSystem();

    if (device->getLayoutState() != KNetDevice::stateMuted)
        actions->muteDevice (*device, exclusive);
    else
        actions->clearSoloMute();
}

void HexTestComponent::soloOrMute()
{
    auto* actions = findActions();

    if (device == nullptr || actions == nullptr)
        return;

    actions->unmuteSystem();

    if (device->getLayoutState() != KNetDevice::stateSoloed)
        actions->soloDevice (*device, false);
    else
        actions->muteDevice (*device, false);
}

void HexTestComponent::muteOrSolo()
{
    auto* actions = findActions();

    if (device == nullptr || actions == nullptr)
        return;

    actions->unmuteSystem();

    if (device->getLayoutState() != KNetDevice::stateMuted)
        actions->muteDevice (*device, false);
    else
        actions->soloDevice (*device, false);
}

void HexTestComponent::mouseDown (const juce::MouseEvent& event)
{
    auto* actions = findActions();

    if (actions == nullptr)
        return;

    if (device == nullptr)
    {
        actions->clearSoloMute();
        repaintGrid();
        return;
    }

    if (getPageKind() == GridHostPage::Kind::mainControl && !event.mods.isPopupMenu())
    {
        handleClickMode();
        return;
    }

    actions->cellPressed (*this, event);
}

void HexTestComponent::handleClickMode()
{
    // Ctrl adds to the soloed (or muted) set instead of replacing it.
    const bool exclusive = !juce::ModifierKeys::getCurrentModifiers().isCtrlDown();

    switch (CellClickMode::parse (clickMode))
    {
    case CellClickMode::Mode::solo:
        toggleSolo (exclusive);
        repaintGrid();
        break;
    case CellClickMode::Mode::mute:
        toggleMute (exclusive);
        repaintGrid();
        break;
    case CellClickMode::Mode::info:
        if (auto* actions = findActions())
            actions->showDeviceInfo (*this);
        break;
    case CellClickMode::Mode::edit:
        if (auto* actions = findActions())
            actions->openAcousticEditor (*this);
        break;
    case CellClickMode::Mode::select:
    case CellClickMode::Mode::none:
        break;
    }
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
    if (getPageKind() == GridHostPage::Kind::mainControl && !outline.contains (event.position, hitTolerance))
        repaint();
}

void HexTestComponent::mouseDrag (const juce::MouseEvent& event)
{
    if (auto* actions = findActions())
        actions->cellDragged (*this, event);
}

//==============================================================================
bool HexTestComponent::isInterestedInDragSource (const SourceDetails&)
{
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
    dragHover = false;

    if (auto* actions = findActions())
        actions->itemDropped (*this, details);

    repaint();
}
