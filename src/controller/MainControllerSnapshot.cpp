// The one member of the controller that makes what the pages show.

#include "controller/ControllerSnapshot.h"
#include "controller/MainController.h"

ControllerSnapshot MainController::makeSnapshot()
{
    SnapshotSources sources;
    sources.audio = {currentVolume.load(),        systemMute.load(),        systemDim.load(),
                     bassManagementBypass.load(), calibrationBypass.load(), systemStandby.load()};
    sources.adapter = adapterNode.get();
    sources.setupFileName = getSetupFileName();

    std::lock_guard<StateLock> state (stateLock);
    return makeControllerSnapshot (setup.get(), sources);
}
