// What the pages show, made in one function in a turn of the setup's owner, and the controller
// thread's hand-over of it.

#include "controller/AudioState.h"
#include "controller/ControllerContext.h"
#include "controller/ControllerSnapshot.h"
#include "controller/MainController.h"
#include "controller/SetupDocument.h"
#include "controller/Supervision.h"

ControllerSnapshot MainController::makeSnapshot()
{
    SnapshotSources sources;
    sources.audio = makeAudioSnapshot();
    sources.adapter = context->adapterNode.get();
    sources.adapterFirmware = context->adapterFirmware.get();
    sources.setupFileName = document->getSetupFileName();
    sources.adapterOpenProblem = supervision->getAdapterOpenProblem();

    // While the controller thread runs, any other thread reads what it handed over (the first one
    // as it started): never waits for its turn.
    if (context->owner.threadRuns() && !context->owner.isOwner())
        if (const auto handed = context->snapshots.newest())
            return *handed;

    // Made in a turn: the controller thread's own (turns nest), or a turn of the caller while no
    // controller thread runs (a test, a tool, the shutdown), so that no other thread's turn
    // changes the setup meanwhile.
    const ControllerOwner::Turn turn;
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
