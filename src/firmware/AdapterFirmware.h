#pragma once

#include "firmware/FirmwareUpdaterGen2.h"

#include <juce_core/juce_core.h>

#include <memory>

class KNetAdapterNode;

/** The adapter's own firmware: its status against the embedded images and its update.

    The update is driven from here through what the node offers: its joined version text, its
    online state and its engine. The node knows no updater; it only carries the busy flag that the
    firmware window sets while an update runs.
*/
class AdapterFirmware
{
public:
    /** Without an updater a second-generation one is made; tests pass a scripted one. */
    explicit AdapterFirmware (KNetAdapterNode& node, std::unique_ptr<FirmwareUpdaterGen2> updater = nullptr);

    /** The updater's status for the node's version text: 0 up to date, 1 update available, -1 no image. */
    int getStatus();
    int getStatus (juce::String& statusText);

    /** Runs the update on the calling thread (the window's worker). False when no image matches
        while the adapter is online, or when the update could not be prepared. True when it was
        prepared; it then ran unless an update of this updater was running. */
    bool startUpdate (FirmwareProgressSink* window);

    FirmwareUpdaterGen2& getUpdater() { return *updater; }

private:
    KNetAdapterNode& node;
    std::unique_ptr<FirmwareUpdaterGen2> updater;
};
