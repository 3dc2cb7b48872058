#pragma once

#include "layout/ui/HexTestComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

/** The hexagonal room grid that every page showing the loudspeaker layout hosts: one
    HexTestComponent per position, in concentric rings around the centre cell (the listening
    position), the front of the room at the top. Ring 0 holds one cell, ring r 6·r cells numbered
    clockwise from the one straight above the centre; the outermost ring is a disabled border whose
    cells are named after their sector. Devices stand on rings 0 to R − 1.

    The grid owns its cells. It shows the devices' display states of a snapshot (ControllerSnapshot),
    which it keeps as values: nothing in it points into the setup. Cells of rings above the sixth
    are not laid out and not drawn. Message thread only. */
class CustomHexLayoutComponent : public juce::Component
{
public:
    static constexpr int initialWidth = 600;
    static constexpr int initialHeight = 400;

    /** A grid of `rings` device rings around the centre and one border ring. A ring count outside
        1 to 7 is brought into it (with a log line). With showTemplateNames the cells carry the
        channel names of the template `layoutName` names (the layout page passes the setup's layout
        name; "2.1" reads as "Stereo with sub"). */
    CustomHexLayoutComponent (int rings, bool showTemplateNames, const juce::String& layoutName = {});
    ~CustomHexLayoutComponent() override;

    using Device = ControllerSnapshot::Device;

    /** Gives every cell the first device of the list placed at its ring and index. With
        onlyActiveGroup, a cell whose device has no model or a model outside the active group is
        left empty. Repaints; the cells' state is refreshed by refreshCells(). */
    void setDevices (std::vector<Device> devices, bool onlyActiveGroup);

    /** The newer states of the devices shown, by serial text, for the next refresh: the cells keep
        their devices. */
    void updateDevices (const std::vector<Device>& devices);

    /** Whether setDevices with this list (and the same onlyActiveGroup) would place the devices
        as they stand: then updateDevices is enough. */
    bool isPlacedAs (const std::vector<Device>& devices) const;

    /** Every cell re-reads its device's state and repaints, ring by ring. */
    void refreshCells();

    /** The click mode of every cell ("solo", "mute", "info", "edit"). */
    void setClickMode (const juce::String& mode);

    void setShowLevelMeters (bool on);

    /** The first device of the stored list at this ring and index, or nullptr. */
    const Device* findDeviceAt (int ring, int index) const;

    /** The cell at (ring, index), or nullptr outside the grid. */
    HexTestComponent* getCell (int ring, int index) const;

    int getRingCount() const { return ringCount; }
    int getCellHeight() const { return cellHeight; }
    int getNumCells() const;
    const std::vector<Device>& getDevices() const { return devices; }

    void paint (juce::Graphics&) override {}
    void resized() override;

private:
    void setupCell (HexTestComponent& cell, int ring, int index, bool showTemplateNames,
                    const juce::String& layoutName);

    template <typename Function> void forEachCell (Function&& function)
    {
        for (auto& ringCells : cells)
            for (auto& cell : ringCells)
                function (*cell);
    }

    int ringCount = 1;
    int cellHeight = 0;
    std::vector<std::vector<std::unique_ptr<HexTestComponent>>> cells;
    std::vector<Device> devices;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CustomHexLayoutComponent)
};
