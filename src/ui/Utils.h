#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The helpers that put components on the screen. All run on the message
    thread (Utils::DeleteAllWindows posts itself there when called from another thread). */
namespace Utils
{
/** Shows content in a new extra window of width x height at 20 px inside the active window (else
    the main window, else the main display), and lists it. Content that is a UniqueWindowContent
    whose key an open extra window already shows brings that window to the front instead, and the
    new content is deleted. Returns the window shown or brought to the front. */
juce::DocumentWindow* ShowInWindow (std::unique_ptr<juce::Component> content, const juce::String& title, int width,
                                    int height);

/** Brings the open extra window whose content is a UniqueWindowContent of this key to the front;
    nullptr (and nothing done) when no such window is open or the key is empty. */
juce::DocumentWindow* BringWindowToFront (const juce::String& key);

/** Closes every listed extra window that is still open as its close button does, and empties the
    list: content that has something to settle first (ClosingWindowContent: an acoustic editor
    with unconfirmed changes asks whether to keep them) settles it, then the window is deleted with
    its content. Callers close the windows before they change what the windows show. */
void DeleteAllWindows();

/** Deletes every listed extra window without letting its content settle first (no question): for
    the shutdown after the quit, when no answer can be had; each content's destructor undoes what
    was not confirmed. */
void DiscardAllWindows();

/** The extra windows still open, in the order they were shown. */
juce::Array<juce::DocumentWindow*> GetOpenWindows();

/** Shows content in a modal dialog that owns it and deletes itself when dismissed. The content is
    width x height; the dialog fits around it, centred on the active window (else the main window,
    else the main display). The title is drawn on the left. Listed in OpenBoxes: it closes with the
    page it was opened from. */
juce::DialogWindow* ShowDialog (std::unique_ptr<juce::Component> content, const juce::String& title, int width,
                                int height);

/** The window moved so that its centre is the area's centre, its size kept. */
juce::Rectangle<int> CentredIn (juce::Rectangle<int> area, juce::Rectangle<int> window);

/** Shows content in a call-out box pointing at the target (screen coordinates), kept inside the
    window of the component it is opened from (the main window), and returns the box, which owns
    the content and deletes itself when dismissed. */
juce::CallOutBox& LaunchCallOutBox (std::unique_ptr<juce::Component> content, juce::Rectangle<int> target,
                                    const juce::Component& openedFrom);

/** Puts a borderless, always-on-top panel of 420 x 180 at one of nine places of the main
    display's user area (see PanelBounds). The panel stays the caller's. */
void ShowPanelOnDesktop (juce::Component* panel, const juce::String& title, int position);

/** Where a desktop panel goes in a user area: positions 0-2 the left column, 3-5 the centre, 6-8 the
    right, each top, middle, bottom; any other position is 0. */
juce::Rectangle<int> PanelBounds (juce::Rectangle<int> userArea, int position);

/** The user area of the main display (the first display marked as main, else the first one). */
juce::Rectangle<int> MainDisplayArea();

/** The window the helpers fall back on when no window is active; the main window registers itself. */
void SetMainWindow (juce::Component* window);

/** The window that dialogs and extra windows are placed on: the active top-level window, else the
    registered main window; nullptr when neither is on the desktop. */
juce::Component* PlacementWindow();
} // namespace Utils
