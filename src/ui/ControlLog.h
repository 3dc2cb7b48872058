#pragma once

#include "ui/NamedControls.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** The log lines that say where the named controls of what is shown lie on the screen, one
    control a line (NamedControls::describe), so that a reader of the log, and the window runs, find
    a control by its name instead of by where it used to be:
        Controls of the page EditGroup (23):
          menu "File" at 2,28 size 36x24
          field "Group Name" at 9,107 size 132x24
          button "Confirm Group" at 751,595 size 150x32
        Menu shown (3 items):
          item "Solo" at 420,388 size 160x24
          item "Acoustic Editor" at 420,508 size 160x24, cannot be chosen
    Each list is written as one entry when a page, a box or a window is shown, and again when what
    it holds or where it lies changes; a menu's once it takes clicks. Nothing is written per frame.
    Message thread only. */
namespace ControlLog
{
/** Logs the named controls of window (a top-level component), headed "Controls of <what> (n):". */
void logControls (juce::Component& window, const juce::String& what);

/** Logs the controls of the window that shows this content again, as "the window <its title>",
    after the content changed what it holds (nothing while it is in no window that shows). */
void logWindowOf (juce::Component& content);

/** Logs the controls of the window that holds the page, as "the page <its component id>". */
void logPage (juce::Component& page);

/** Logs the items of a popup menu's window once it takes clicks (a menu ignores a click that ends
    within its first moments), headed "Menu shown (n items):"; nothing when the window has gone by
    then. Called for each menu window as it is made. */
void watchMenu (juce::Component& menuWindow);

/** How long after it was made a menu's window is logged: JUCE's menus take a click that ends 250 ms
    after the window was made, and no sooner. */
constexpr int menuSettleMs = 300;
} // namespace ControlLog
