#pragma once

#include <juce_gui_extra/juce_gui_extra.h>

/** The window shown while the program starts: titled with the program's name, its picture (the
    window icon, the name and the version) painted at once, in front of every window through the
    whole start-up. Once the main window shows, the program lets it go: it closes a few seconds
    later, or at a click. Without a display there is none.

    The log tells a reader (and the window runs) when it is up and when it has gone:
        Window shown: ORV4 - Starting
        Window closed: ORV4 - Starting */
class StartupSplash : private juce::Timer
{
public:
    /** The splash window's title, by which window runs find it. */
    static constexpr const char* title = "ORV4 - Starting";

    /** How long the splash stays after the main window shows, and how long it has been up at least
        when it then goes (it is up longer by then, so it goes at once). */
    static constexpr int closeDelayMs = 3000;
    static constexpr int minimumVisibleSeconds = 2;

    StartupSplash();
    ~StartupSplash() override;

    /** Writes "Window shown: " and the title, once the log is open (the splash shows before it). */
    void logShown() const;

    /** Lets the splash go closeDelayMs from now (or at a click in the program). */
    void closeLater();

    /** The window on the desktop, or nullptr when there is none (no display, or closed). */
    juce::Component* getWindow() const { return window.getComponent(); }

private:
    void timerCallback() override;

    juce::Component::SafePointer<juce::SplashScreen> window; // deletes itself once let go

    JUCE_DECLARE_NON_COPYABLE (StartupSplash)
};
