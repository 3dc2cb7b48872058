#pragma once

class MainController;
struct ControllerSnapshot;

/** The application commands that drive the monitor system from the keyboard: mute, dim, the two
    preset levels, bass-management bypass, level and group steps and groups 1 to 10. Their numbers
    are the command ids of the application (1 to 19). Message thread only. */
namespace MonitorCommands
{
enum Id
{
    toggleMute = 1,
    toggleDim = 2,
    setPreset1 = 3,
    setPreset2 = 4,
    toggleBassBypass = 5,
    volumeUp = 6,
    groupUp = 7,
    volumeDown = 8,
    groupDown = 9,
    activateGroup1 = 10, // 10 to 19: groups 1 to 10
    activateGroup10 = 19,
    first = toggleMute,
    last = activateGroup10
};

/** The group a command 10 to 19 activates (1 to 10). */
constexpr int groupOfCommand (int id)
{
    return id - activateGroup1 + 1;
}

/** Runs command id on the controller: the controller operation, then the change message the views
    refresh on. The preset levels are the snapshot's (the controller's latest), and the
    bass-management bypass toggles only where it has bass management active. A group step or
    group number outside the setup's groups activates nothing (the controller logs it) and still
    announces the group. False, and nothing done, for an id outside 1 to 19. */
bool perform (int id, MainController& controller, const ControllerSnapshot& snapshot);
} // namespace MonitorCommands
