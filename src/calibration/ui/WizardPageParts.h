#pragma once

#include "controller/SnapshotPublisher.h"
#include "layout/ui/CustomHexLayoutComponent.h"
#include "layout/ui/DeviceWindowOpener.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** What the calibration steps of the set-up wizard (room, phase alignment, woofer system) do alike
    with their buttons, their room grid and the windows a cell opens. Message thread only. */
namespace WizardPageParts
{
/** A button of the page: its text and tooltip, the page listening, shown. */
template <typename Page>
void setUpButton (Page& page, juce::TextButton& button, const juce::String& text, const juce::String& tooltip)
{
    button.setButtonText (text);
    button.setTooltip (tooltip);
    button.addListener (&page);
    page.addAndMakeVisible (button);
}

/** The latest snapshot taken, and the grid (when the page has one yet) showing its devices anew. */
inline void refreshGrid (SnapshotPublisher& snapshots, CustomHexLayoutComponent* grid)
{
    snapshots.refresh();

    if (grid != nullptr)
    {
        grid->setDevices (snapshots.snapshot().devices, true);
        grid->refreshCells();
    }
}

/** The opener the program gave the page, or the one that only logs. */
inline DeviceWindowOpener& windowOpener (DeviceWindowOpener* given)
{
    return given != nullptr ? *given : DeviceWindowOpener::loggingOnly();
}
} // namespace WizardPageParts
