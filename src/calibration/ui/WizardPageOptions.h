#pragma once

#include "controller/SnapshotPublisher.h"
#include "layout/ui/DeviceWindowOpener.h"

#include <juce_core/juce_core.h>

#include <functional>

/** What the program gives every calibration step of the set-up wizard where it is put together;
    each step's options add their own. */
struct WizardPageOptions
{
    SnapshotPublisher* snapshots = nullptr;                    // nullptr: the page follows the controller itself
    DeviceWindowOpener* windows = nullptr;                     // nullptr: DeviceWindowOpener::loggingOnly()
    std::function<void (const juce::String& pageId)> showPage; // nullptr: the main component's
    std::function<void()> showMainPage; // Cancel; nullptr: the main component's (the sync step also recalls the group)
};
