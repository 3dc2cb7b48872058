#pragma once

#include <juce_gui_extra/juce_gui_extra.h>

#include <memory>

/** The window shown while the program starts: titled with the program's name, its picture (the
    window icon, the name and the version) painted at once, in front of every window. The program
    closes it as soon as its main window shows. Without a display there is none. */
class StartupSplash
{
public:
    /** The splash window's title, by which window runs find it. */
    static constexpr const char* title = "ORV4 - Starting";

    StartupSplash();
    ~StartupSplash();

    /** The window on the desktop, or nullptr when there is no display. */
    juce::Component* getWindow() const { return window.get(); }

private:
    std::unique_ptr<juce::SplashScreen> window;

    JUCE_DECLARE_NON_COPYABLE (StartupSplash)
};
