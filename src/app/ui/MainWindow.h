#pragma once

#include "app/ui/MainComponent.h"

#include <functional>

/** The program's one main window: its own title bar with the icon, the MainComponent as content
    (900 x 650), resizable, placed from the stored window keys. Its close (the button, or the window
    manager's close) quits from the main control view and goes back to the main control view from
    any other page, except while a long job runs: then it quits from any page. */
class MainWindow final : public juce::DocumentWindow
{
public:
    /** quit is what the close button calls on the main control view (the application's quit). */
    MainWindow (const juce::String& title, juce::PropertySet& settings, std::unique_ptr<MainComponent> content,
                std::function<void()> quit);
    ~MainWindow() override;

    /** Places the window from "Window_Width", "Window_Height", "Window_X" and "Window_Y". */
    void restoreBounds();

    /** Stores the window's bounds under the four window keys. */
    void storeBounds();

    /** Stores the bounds under the window keys, but only for a window that is shown: a hidden
        window keeps the geometry it had when it was last seen. */
    static void storeGeometry (juce::PropertySet* settings, bool visible, juce::Rectangle<int> bounds);

    MainComponent& getMainComponent();

    void activeWindowStatusChanged() override;
    void closeButtonPressed() override;

    /** Also gives each new native window the program's icon (_NET_WM_ICON on X11), which a task bar
        shows when it does not match the window to the desktop entry: JUCE draws the icon only in
        its own title bar. JUCE makes the native window again on its own (a change of the window's
        style or look and feel), without the virtual addToDesktop, but always tells the change
        here once the new one exists. */
    void parentHierarchyChanged() override;

    /** The title bar's buttons are made again: the close button stays reachable. */
    void lookAndFeelChanged() override;

private:
    void giveIconToNativeWindow();
    /** The close button and the menu bar take the user's input while a job window is in front:
        a quit can be asked for while a job runs (it asks first during a firmware update). */
    void keepWaysOutReachable();

    juce::PropertySet& settings;
    std::function<void()> quit;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MainWindow)
};
