#pragma once

/** Whether the desktop shows a window's transparent parts as what lies beneath it. On X11 that
    takes a compositing manager (the owner of the screen's "_NET_WM_CM_S<n>" selection): without
    one, JUCE's semi-transparent windows show black where they are clear. Message thread. */
namespace DesktopTransparency
{
bool isShown();
} // namespace DesktopTransparency
