#pragma once

#include "controller/ControllerContext.h"
#include "firmware/FirmwareProgressSink.h"

#include <functional>

/** A firmware update of a device or of the adapter, as the controller runs it: on the calling
    thread (the progress window's worker) with the adapter node's firmware-busy flag set, so that
    the controller thread skips its cycles and sends nothing meanwhile. The flag is cleared
    settleMs after the update ended (the node restarts in that time), the wait going through the
    controller's sleeper. The progress window only runs the job it is given and shows its steps. */
class FirmwareOperation
{
public:
    static constexpr int settleMs = 3000;

    /** An update, run with the window as its progress sink; true when it succeeded. */
    using Job = std::function<bool (FirmwareProgressSink&)>;

    /** `storedSettingsFolder`: where a first-generation update keeps a device's stored settings
        (the application's "System" folder). */
    FirmwareOperation (ControllerContext& context, juce::File storedSettingsFolder);

    /** The update of the device whose serial text this is (found when the job runs; false when
        the open setup has no such device any more). */
    Job updateOfDevice (const juce::String& serialText);

    /** The update of the adapter itself. */
    Job updateOfAdapter();

    /** Runs the update with the firmware-busy flag set, and clears the flag settleMs after it
        ended. The update's result. */
    bool run (const std::function<bool()>& update);

    bool isRunning() const;

private:
    ControllerContext& context;
    const juce::File storedSettingsFolder;
};
