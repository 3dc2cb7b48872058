/*
 * Shows one box when a snapshot has the adapter offline together with a reason why it cannot be
 * opened.
 */
#include "app/AdapterProblemNotice.h"

#include "control/AdapterProblem.h"

AdapterProblemNotice::AdapterProblemNotice (SnapshotPublisher& snapshots, PromptService& promptService)
    : prompts (promptService)
{
    follow (snapshots.snapshot()); // the start may already have found it
    subscription = snapshots.subscribe ([this] (const ControllerSnapshot& snapshot, SnapshotPublisher::Changes)
                                        { follow (snapshot); });
}

void AdapterProblemNotice::follow (const ControllerSnapshot& snapshot)
{
    if (told || snapshot.adapter.online || snapshot.adapter.openProblem.isEmpty())
        return;

    // Set before the box is asked for, so that a snapshot followed while it is being shown finds
    // the notice already told.
    told = true;
    juce::Logger::writeToLog ("Adapter: the user is told that it cannot be opened: " + snapshot.adapter.openProblem);
    prompts.inform (PromptService::Icon::warning, TRANS ("ORV Adapter"),
                    AdapterProblem::text (snapshot.adapter.openProblem));
}
