#pragma once

/** Whether the screen has a system tray: a tray manager (a panel's notification area) owns the
    X selection "_NET_SYSTEM_TRAY_S<screen>", and an icon's window docks into it. Where none does,
    an icon's window stays a desktop window of its own that nobody sees, whose repaint timer JUCE
    runs at the display's refresh rate all the same. False without an X display. Message thread. */
namespace SystemTrayHost
{
bool isPresent();
} // namespace SystemTrayHost
