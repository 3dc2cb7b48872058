#pragma once

#include "platform/ForegroundWindow.h"

#include <juce_core/juce_core.h>

/** When the tray icon opens its toast panel, from the two user settings and what is in front.

    "toastPanelDelay_s" is the seconds the panel stays: -1 (the default, also for a missing or
    unreadable value and for any negative one) never shows it, other values are held to 2..5 s.
    "toastPanelLocation" is one of the nine desktop places 0..8; anything else is 0. */
class ToastOpenRule
{
public:
    static constexpr int never = -1;
    static constexpr int shortestSeconds = 2; // the Settings menu's choices run from 2 ...
    static constexpr int longestSeconds = 5;  // ... to 5 seconds
    static constexpr int lastLocation = 8;

    struct Settings
    {
        int delaySeconds = never;
        int location = 0;

        bool isNever() const noexcept { return delaySeconds == never; }
    };

    /** The two settings, held to their ranges. */
    static Settings readSettings (const juce::PropertySet& userSettings);

    /** Whether a change notification opens (or refreshes) the panel. volumeNotification is true for
        the level broadcaster, whose notification counts only with a level other than the one seen
        when a panel last opened. Remembers the level when it answers true. */
    bool shouldOpen (const Settings& settings, bool uiHidden, ForegroundWindow::Owner foreground, float level,
                     bool volumeNotification);

    float getLastLevel() const noexcept { return lastLevel; }

private:
    float lastLevel = 0.0f;
};
