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

    if (!context->owner.isOwner())
    {
        // Made in a turn of the caller while no controller thread runs (a test, a tool, the
        // shutdown), so that no other thread's turn changes the setup meanwhile. The message
        // thread tries the turn once and never waits for it: a controller thread that is starting
        // holds it and, once it has, runs the start-up's first command in its own.
        const auto* messageManager = juce::MessageManager::getInstanceWithoutCreating();
        const bool messageThread = messageManager != nullptr && messageManager->isThisTheMessageThread();

        if (const auto turn = context->owner.turnWithoutThread (messageThread ? nullptr : &context->sleeper))
            return makeControllerSnapshot (context->getSetup(), sources);

        // A controller thread runs or starts: what it handed over (made before it started, then
        // by it at its start), never waiting for its turn.
        if (const auto handed = context->snapshots.newest())
            return *handed;
    }

    // The controller thread's own turn (turns nest); a caller that found none handed over waits
    // for the owner's turn.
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
