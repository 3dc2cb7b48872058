// What the pages show, made in one function under the state lock, and the controller thread's
// hand-over of it.

#include "controller/AudioState.h"
#include "controller/ControllerContext.h"
#include "controller/ControllerSnapshot.h"
#include "controller/MainController.h"
#include "controller/SetupDocument.h"
#include "controller/Supervision.h"

#include <optional>

ControllerSnapshot MainController::makeSnapshot()
{
    SnapshotSources sources;
    sources.audio = makeAudioSnapshot();
    sources.adapter = context->adapterNode.get();
    sources.adapterFirmware = context->adapterFirmware.get();
    sources.setupFileName = document->getSetupFileName();
    sources.adapterOpenProblem = supervision->getAdapterOpenProblem();

    // While no controller thread runs, a caller that is not the owner (a test, a tool, the
    // shutdown) reads the setup in a turn of its own: a job's step, run in its turn, changes the
    // models without the state lock.
    std::optional<ControllerOwner::Turn> turn;

    if (!context->owner.threadRuns() && !context->owner.isOwner())
        turn.emplace();

    context->stateLock.assertNotHeldByMe ("makeSnapshot");
    std::lock_guard<StateLock> state (context->stateLock);
    return makeControllerSnapshot (context->getSetup(), sources);
}

ControllerSnapshot::Audio MainController::makeAudioSnapshot() const
{
    return {audio->getVolume(),
            audio->isMuted(),
            audio->isDimmed(),
            audio->isBassManagementBypassed(),
            audio->isCalibrationBypassed(),
            audio->isStandby()};
}

std::shared_ptr<const ControllerSnapshot> MainController::latestSnapshot()
{
    if (auto viewed = context->viewedSnapshot())
        return viewed;

    return std::make_shared<const ControllerSnapshot> (makeSnapshot());
}

SnapshotHandover& MainController::getSnapshotHandover()
{
    return context->snapshots;
}

std::shared_ptr<const ControllerSnapshot> MainController::getHandedOverSnapshot()
{
    // While no controller thread runs, the publisher makes its own.
    if (!context->owner.threadRuns())
        return nullptr;

    return context->snapshots.newest();
}
