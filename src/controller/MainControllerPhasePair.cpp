// The phase-alignment pair for the phase worker. The worker holds the state lock around each call:
// the pair's device states and levels are those the message thread's views show.

#include "controller/MainController.h"

void MainController::soloSyncTunePair (int k)
{
    stateLock.assertHeldByMe ("soloSyncTunePair");

    if (setup != nullptr)
        setup->soloSyncTunePair (k);
}

bool MainController::routeSyncTunePair()
{
    stateLock.assertHeldByMe ("routeSyncTunePair");
    return setup != nullptr && setup->routeSyncTunePair();
}

bool MainController::playSyncTunePair (int phase)
{
    stateLock.assertHeldByMe ("playSyncTunePair");
    return setup != nullptr && setup->playSyncTunePair (phase);
}

bool MainController::setSyncTunePhase (int phase)
{
    stateLock.assertHeldByMe ("setSyncTunePhase");
    return setup != nullptr && setup->setSyncTunePhase (phase);
}

bool MainController::isSyncTuneCalibrated()
{
    // Asked by the phase-alignment page before it starts a run, not by the worker.
    std::lock_guard<StateLock> state (stateLock);
    return setup != nullptr && setup->isSyncTuneCalibrated();
}

void MainController::clearSyncTunePair()
{
    stateLock.assertHeldByMe ("clearSyncTunePair");

    if (setup != nullptr)
        setup->clearSyncTunePair();
}
