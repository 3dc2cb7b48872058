#pragma once

#include "controller/SnapshotPublisher.h"
#include "platform/PromptService.h"

/** The box that tells the user, once, that the adapter is plugged in but cannot be opened (its
    device node is not the user's until the program's udev rule is installed), with the system's
    reason and what to do (AdapterProblem::text), titled "ORV Adapter". Told the first time a
    snapshot carries the reason, at the start or later; never again while the program runs, so a
    user who plugs the adapter in and out is not asked to close the same box each time: the main
    view's status line, the layout page and the adapter panel keep saying it while it lasts. The
    box is asynchronous (PromptService); the program keeps trying to open the adapter meanwhile.
    Message thread only; the publisher and the prompts must outlive it. */
class AdapterProblemNotice
{
public:
    AdapterProblemNotice (SnapshotPublisher& snapshots, PromptService& prompts);

private:
    void follow (const ControllerSnapshot& snapshot);

    PromptService& prompts;
    bool told = false;
    SnapshotPublisher::Subscription subscription;
};
