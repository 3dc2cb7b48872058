/*
 * Builds a grid of cells ring by ring, puts devices into the cells by ring and index, and scales
 * the whole to the component's size. The constructor creates and names the cells once; after that
 * setDevices replaces the shown devices, while updateDevices only renews their states. Both work
 * on the grid's own device list, which findDeviceAt searches for each cell.
 */
#include "layout/ui/CustomHexLayoutComponent.h"

#include "layout/HexGridGeometry.h"
#include "layout/LayoutTemplateChannels.h"

CustomHexLayoutComponent::CustomHexLayoutComponent (int rings, bool showTemplateNames, const juce::String& layoutName)
    : ringCount (HexGridGeometry::clampRings (rings)), cellHeight (HexGridGeometry::initialCellHeight)
{
    if (ringCount != rings)
        juce::Logger::writeToLog ("Grid of " + juce::String (rings) + " rings built with " + juce::String (ringCount));

    // One more than ringCount, because ring 0 is the centre and the ring at ringCount is the outer
    // one. With a ringCount of 4 the rings run from 0 to 4, and the cells of ring 4 are disabled.
    cells.resize (static_cast<size_t> (ringCount + 1));

    for (int ring = 0; ring <= ringCount; ++ring)
    {
        for (int index = 0; index < HexGridGeometry::cellsInRing (ring); ++index)
        {
            const bool outer = ring == ringCount;
            auto cell = std::make_unique<HexTestComponent> (ring, index, outer);

            if (outer)
                cell->setEnabled (false);

            // Rings that the layout does not step around would pile up at their first cell.
            addChildComponent (*cell);
            cell->setVisible (HexGridGeometry::isRingLaidOut (ring));
            setupCell (*cell, ring, index, showTemplateNames, layoutName);
            cells[static_cast<size_t> (ring)].push_back (std::move (cell));
        }
    }

    // Comes last because it runs resized, which places the cells built above.
    setSize (initialWidth, initialHeight);
}

CustomHexLayoutComponent::~CustomHexLayoutComponent() = default;

// An outer cell first gets its sector name; a template channel found at the same place then
// overrides it. A cell with neither keeps the name it was built with.
void CustomHexLayoutComponent::setupCell (HexTestComponent& cell, int ring, int index, bool showTemplateNames,
                                          const juce::String& layoutName)
{
    if (ring == ringCount)
        cell.setName (HexGridGeometry::sectorName (ringCount, index));

    if (!showTemplateNames)
        return;

    if (const auto channel = LayoutTemplateChannels::find (layoutName, ring, index))
    {
        cell.setName (channel->name);

        if (channel->layer != LayoutTemplateChannels::Channel::noLayer)
            cell.setLayer (channel->layer);
    }
}

// Includes the outer ring and the cells of rings that are kept hidden.
int CustomHexLayoutComponent::getNumCells() const
{
    int count = 0;

    for (const auto& ringCells : cells)
        count += static_cast<int> (ringCells.size());

    return count;
}

// Returns null for a position outside the grid, which covers the negative rings of devices that
// are not placed. The outer ring is a valid position.
HexTestComponent* CustomHexLayoutComponent::getCell (int ring, int index) const
{
    if (ring < 0 || ring > ringCount || index < 0 || index >= HexGridGeometry::cellsInRing (ring))
        return nullptr;

    return cells[static_cast<size_t> (ring)][static_cast<size_t> (index)].get();
}

//==============================================================================
void CustomHexLayoutComponent::setDevices (std::vector<Device> newDevices, bool onlyActiveGroup)
{
    // Replaced before the cells are visited, because findDeviceAt returns pointers into this list.
    devices = std::move (newDevices);

    forEachCell (
        [this, onlyActiveGroup] (HexTestComponent& cell)
        {
            const auto* device = findDeviceAt (cell.getRing(), cell.getIndex());

            // A device outside the active group stays in the list and only its cell is left empty.
            if (device != nullptr && onlyActiveGroup && !device->inGroup)
                cell.setDevice (nullptr);
            else
                cell.setDevice (device);

            cell.setVisible (HexGridGeometry::isRingLaidOut (cell.getRing()));
        });

    repaint();
}

// Renews states by serial and neither adds nor removes devices: a state with an unknown serial is
// ignored, and a device without a new state keeps its old one.
void CustomHexLayoutComponent::updateDevices (const std::vector<Device>& newStates)
{
    for (size_t i = 0; i < newStates.size(); ++i)
    {
        const auto& state = newStates[i];

        // The lists are usually in the same order; otherwise the device is looked for.
        if (i < devices.size() && devices[i].serial == state.serial)
            devices[i] = state;
        else
            for (auto& device : devices)
                if (device.serial == state.serial)
                    device = state;
    }

    forEachCell (
        [this] (HexTestComponent& cell)
        {
            // Empty cells are passed over, so a device that setDevices held back for its group
            // does not appear through an update.
            if (const auto* shown = cell.getDevice())
                if (const auto* state = findDeviceAt (shown->ring, shown->index); state != nullptr)
                    cell.updateDevice (*state);
        });
}

// Compares position by position, so the same devices in another order count as placed differently.
bool CustomHexLayoutComponent::isPlacedAs (const std::vector<Device>& other) const
{
    if (other.size() != devices.size())
        return false;

    for (size_t i = 0; i < devices.size(); ++i)
        if (!devices[i].isPlacedLike (other[i]))
            return false;

    return true;
}

void CustomHexLayoutComponent::refreshCells()
{
    forEachCell ([] (HexTestComponent& cell) { cell.refresh(); });
}

void CustomHexLayoutComponent::setClickMode (const juce::String& mode)
{
    forEachCell ([&mode] (HexTestComponent& cell) { cell.setClickMode (mode); });
}

void CustomHexLayoutComponent::setShowLevelMeters (bool on)
{
    forEachCell ([on] (HexTestComponent& cell) { cell.setShowLevelMeter (on); });
    repaint();
}

// The first match wins if two devices claim one place. The pointer is good only until the list is
// next replaced.
const ControllerSnapshot::Device* CustomHexLayoutComponent::findDeviceAt (int ring, int index) const
{
    for (const auto& device : devices)
        if (device.ring == ring && device.index == index)
            return &device;

    return nullptr;
}

//==============================================================================
void CustomHexLayoutComponent::resized()
{
    // Every cell takes its bounds from this one layout, hidden and outer cells included, so the
    // rings stay aligned at any size.
    const auto layout = HexGridGeometry::computeLayout (getWidth(), getHeight(), ringCount);
    cellHeight = layout.cellHeight;

    forEachCell (
        [&layout] (HexTestComponent& cell)
        {
            const auto r = HexGridGeometry::cellBounds (layout, cell.getRing(), cell.getIndex());
            cell.setBounds (r.x, r.y, r.width, r.height);
        });
}
