#pragma once

/** Whether a client of the X display owns the default screen's selection "<prefix><screen>", the
    way the desktop's managers announce themselves (a tray manager "_NET_SYSTEM_TRAY_S", a
    compositing manager "_NET_WM_CM_S"). False without an X display. Message thread. */
namespace ScreenSelection
{
bool isOwned (const char* prefix);
} // namespace ScreenSelection
