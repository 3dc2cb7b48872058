/*
 * Turns a command id into controller calls. The toggles read the controller's present state and
 * set the opposite, while the snapshot supplies only the preset levels and whether bass management
 * is active. The result tells whether the id is a known command, not whether anything changed.
 */
#include "app/MonitorCommands.h"

#include "controller/ControllerSnapshot.h"
#include "controller/MainController.h"

namespace MonitorCommands
{
namespace
{
void activateGroup (MainController& controller, int number)
{
    controller.activateGroup (number, false);
    controller.groupChanged.send();
}
} // namespace

bool perform (int id, MainController& controller, const ControllerSnapshot& snapshot)
{
    switch (id)
    {
    case toggleMute:
        controller.setMute (!controller.isSystemMuted(), false);
        controller.muteChanged.send();
        return true;
    case toggleDim:
        controller.setDim (!controller.isSystemDimmed(), true);
        controller.dimChanged.send();
        return true;
    case setPreset1:
    case setPreset2:
        controller.setVolume (snapshot.presetLevel (id == setPreset1 ? 1 : 2), true);
        controller.volumeChanged.send();
        return true;
    case toggleBassBypass:
        // Without active bass management the command does nothing, yet still counts as handled and
        // returns true.
        if (snapshot.bassManagementActive)
        {
            controller.setBassManagementBypass (!controller.isBassManagementBypassed(), true);
            controller.bassBypassChanged.send();
        }
        return true;
    case volumeUp:
        controller.volumeUp();
        return true;
    case volumeDown:
        controller.volumeDown();
        return true;
    case groupUp: // one step from the group asked for last, while its activation waits
        activateGroup (controller, controller.getAskedGroupNumber() + 1);
        return true;
    case groupDown:
        activateGroup (controller, controller.getAskedGroupNumber() - 1);
        return true;
    default:
        break;
    }

    // The ten group commands share one branch instead of a case each: id 12 gives 12 - 10 + 1,
    // group 3.
    if (id >= activateGroup1 && id <= activateGroup10)
    {
        activateGroup (controller, groupOfCommand (id));
        return true;
    }

    return false;
}
} // namespace MonitorCommands
