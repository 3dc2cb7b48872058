#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class HexTestComponent;
class KNetDevice;

/** What presses, drags and drops on the grid's cells do beyond drawing: the system operations the
    main control view's click modes use, and the page's own handling of every other press, drag and
    drop. The page that hosts the grid gives its cells one (GridHostPage::getDeviceCellActions);
    every operation does nothing unless the page overrides it.

    The cell decides the click modes itself (solo and mute toggles, exclusive unless Ctrl is held,
    device information, acoustic editor); everything else it hands over here unchanged. */
class DeviceCellActions
{
public:
    virtual ~DeviceCellActions() = default;

    /** The system-unmute step: on the main control view, while the system mute is on, switch it
        off and bring the view's state buttons in line. */
    virtual void unmuteSystem() {}

    /** The setup's solo and mute operations: states of the device and the other group members,
        with their LEDs. */
    virtual void soloDevice (KNetDevice& device, bool exclusive) { juce::ignoreUnused (device, exclusive); }
    virtual void muteDevice (KNetDevice& device, bool exclusive) { juce::ignoreUnused (device, exclusive); }
    virtual void clearSoloMute() {}

    /** Click modes "info" and "edit": the device information panel, the acoustic editor. */
    virtual void showDeviceInfo (HexTestComponent& cell) { juce::ignoreUnused (cell); }
    virtual void openAcousticEditor (HexTestComponent& cell) { juce::ignoreUnused (cell); }

    /** A press on a device cell that no click mode covers: the right button on the main control
        view, and every press on the other pages. */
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
};
