#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** The log lines that tell when a modal box (a question, an alert, a file chooser, a dialog, a
    call-out panel) is up and takes input, and which button closed it:
        Box shown: <title>
        Box closed: <title> (<button>)
    A user reading the log sees what was asked and how it was answered; the window runs wait for
    the lines before they send a box its keys. Message thread only. */
namespace BoxLog
{
void shown (const juce::String& title);

/** Logs the box's named controls (ControlLog), then the box as shown. */
void shown (const juce::String& title, juce::Component& box);

/** Logs the controls of the box watched (watch()) that holds the content again, as shown() did,
    after the content changed what takes clicks (a dialog enabled once its copy of the device
    arrived); nothing while it is in no such box that shows. */
void controlsChanged (juce::Component& content);

/** Logs the box closed once its window, deleted or hidden before, is off the screen. */
void closed (const juce::String& title, const juce::String& button);

/** Returns once the window system has carried out the program's earlier requests (a window
    hidden or deleted is off the screen). */
void waitUntilOffScreen();

/** Logs the box, which is modal now, as shown, and as closed once its modal state has ended and
    it has been deleted (a box deleted when dismissed), with the
    button that buttonOf names for the box's return value ("closed" without one: a panel or a
    dialog that its own buttons or a click outside end). */
void watch (juce::Component& box, const juce::String& title, std::function<juce::String (int result)> buttonOf = {});
} // namespace BoxLog
