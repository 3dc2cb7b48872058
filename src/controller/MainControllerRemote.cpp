/*
 * Tells from the active group's crossover whether bass management is in effect; without a group it
 * is not.
 */
#include "controller/MainController.h"

#include "devices/SpeakerGroup.h"

bool MainController::isBassManagementActive() const
{
    const auto* group = getActiveGroup();

    if (group == nullptr)
        return false;

    int crossoverHz = 0;
    bool global = false;
    group->getCrossoverMode (crossoverHz, global);
    return crossoverHz > SpeakerGroup::fullBandCrossoverHz;
}
