#pragma once

class MainController;
class RegisteredWindowOpener;
class SnapshotPublisher;

/** Puts the device windows of this area into the program's opener: the settings dialog and the
    information panel in a call-out box at the cell, the test-signal window in a window of its own.
    The controller and the publisher outlive the opener's windows. */
namespace SettingsWindows
{
void registerIn (RegisteredWindowOpener& opener, MainController& controller, SnapshotPublisher& snapshots);
}
