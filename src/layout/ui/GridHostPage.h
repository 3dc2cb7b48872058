#pragma once

#include "controller/ControllerSnapshot.h"
#include "layout/ui/DeviceWindowOpener.h"

#include <juce_gui_basics/juce_gui_basics.h>

class HexTestComponent;

/** What a page that hosts the room grid tells the grid's cells and does for them. A cell finds its
    page by walking up its parents to the first component that implements this, and asks it instead
    of asking which page it is: whether it shows level meters, whether a caption stands under the
    picture and what it says, what a press, a drag and a drop on a cell do, and the device commands
    the cells' solo and mute toggles give (named by serial text; the page passes them to the
    controller).

    Every page that shows the grid implements the functions that differ from the defaults: the main
    view shows meters when the user asked for them and acts by its click mode; the phase-alignment
    and woofer-system pages caption their pairs; the storing page captions the stored-settings
    switch; the layout page takes drags and drops. Message thread only. */
class GridHostPage
{
public:
    virtual ~GridHostPage() = default;

    //==============================================================================
    // What the cells show

    /** Whether the cells draw the level of their device (the main view: the user setting
        "ShowLevelMeter"). Read when a cell is put into the page. */
    virtual bool showsLevelMeters() const { return false; }

    /** Whether the cells keep the bottom of their picture area for a caption. Read when a cell is
        put into the page. */
    virtual bool showsCellCaptions() const { return false; }

    /** The caption under this device's picture; only asked while showsCellCaptions(). */
    virtual juce::String getCellCaption (const ControllerSnapshot::Device& device) const
    {
        juce::ignoreUnused (device);
        return {};
    }

    //==============================================================================
    // What the cells do

    /** A press on a cell that shows a device. */
    virtual void cellPressed (HexTestComponent& cell, const juce::MouseEvent& event)
    {
        juce::ignoreUnused (cell, event);
    }

    virtual void cellDragged (HexTestComponent& cell, const juce::MouseEvent& event)
    {
        juce::ignoreUnused (cell, event);
    }

    virtual void itemDropped (HexTestComponent& cell, const juce::DragAndDropTarget::SourceDetails& details)
    {
        juce::ignoreUnused (cell, details);
    }

    /** The click modes "info" and "edit" of the main view: the device information panel and the
        acoustic editor of the cell's device. */
    virtual void showDeviceInfo (HexTestComponent& cell) { juce::ignoreUnused (cell); }
    virtual void openAcousticEditor (HexTestComponent& cell) { juce::ignoreUnused (cell); }

    /** The context menu's "Test Controls": the test-signal window of the cell's device. */
    virtual void openTestControls (HexTestComponent& cell) { juce::ignoreUnused (cell); }

    /** The context menu's "Show Levels": the level meters of the page's grid on or off. */
    virtual void toggleLevelMeters() {}

    /** The calibration page: a finished calibration waits for its confirmation (the acoustic editor
        then reads the results from the calibration folder). */
    virtual bool isCalibrationFinished() const { return false; }

    /** The device panel's firmware update of the device of this serial text: the main view asks
        for confirmation and starts it once the user says Yes. */
    virtual void confirmFirmwareUpdate (const juce::String& serial) { juce::ignoreUnused (serial); }

    /** The program's opener of the windows a cell opens. */
    virtual DeviceWindowOpener& getWindowOpener() { return DeviceWindowOpener::loggingOnly(); }

    //==============================================================================
    // The device commands of the cells' toggles (HexTestComponent::toggleSolo and the others)

    /** The system-unmute step: on the main view, while the system mute is on, end it; true when
        it did (every device is "normal" after it, whenever the unmute is made). */
    virtual bool unmuteSystem() { return false; }

    /** The setup's solo and mute operations on the device of this serial text. */
    virtual void soloCellDevice (const juce::String& serial, bool exclusive) { juce::ignoreUnused (serial, exclusive); }
    virtual void muteCellDevice (const juce::String& serial, bool exclusive) { juce::ignoreUnused (serial, exclusive); }

    /** Every device of the active group "normal" again (the setup's clearSoloMute): a press on an
        empty cell does this on every page, so every page says how (no default). */
    virtual void clearCellStates() = 0;

    //==============================================================================
    /** The nearest page around the component (the component itself included), or nullptr. */
    static GridHostPage* find (juce::Component* component)
    {
        for (auto* c = component; c != nullptr; c = c->getParentComponent())
            if (auto* page = dynamic_cast<GridHostPage*> (c))
                return page;

        return nullptr;
    }
};
