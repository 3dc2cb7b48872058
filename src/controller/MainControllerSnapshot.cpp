// What the pages show, made in one function under the state lock.

#include "controller/AudioState.h"
#include "controller/ControllerContext.h"
#include "controller/ControllerSnapshot.h"
#include "controller/MainController.h"
#include "controller/SetupDocument.h"
#include "controller/Supervision.h"

ControllerSnapshot MainController::makeSnapshot()
{
    SnapshotSources sources;
    sources.audio = {audio->getVolume(),
                     audio->isMuted(),
                     audio->isDimmed(),
                     audio->isBassManagementBypassed(),
                     audio->isCalibrationBypassed(),
                     audio->isStandby()};
    sources.adapter = context->adapterNode.get();
    sources.adapterFirmware = context->adapterFirmware.get();
    sources.setupFileName = document->getSetupFileName();
    sources.adapterOpenProblem = supervision->getAdapterOpenProblem();

    context->stateLock.assertNotHeldByMe ("makeSnapshot");
    std::lock_guard<StateLock> state (context->stateLock);
    return makeControllerSnapshot (context->getSetup(), sources);
}
