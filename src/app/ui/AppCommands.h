#pragma once

#include "app/MonitorCommands.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** The application's command table: 1 to 19 drive the monitor system (MonitorCommands) and are
    offered only while the user setting "keyboardshortcutsenabled" is on; 20 and 21 hide and show
    the main window; 22 brings the registered commands in line with the setting. Every command has
    the category "Button" and no flags; the keys are Ctrl shortcuts. */
namespace AppCommands
{
enum Id
{
    hideUi = 20,
    resumeUi = 21,
    keypressEnableDisable = 22,
    first = MonitorCommands::first,
    last = keypressEnableDisable
};

constexpr const char* shortcutsKey = "keyboardshortcutsenabled";
constexpr const char* category = "Button";

/** Whether the keyboard shortcuts are on (false without settings or key). */
bool areShortcutsEnabled (const juce::PropertySet* settings);

/** Appends 20, 21 and 22, then 1 to 19 while the shortcuts are on; the setting is read each time. */
void getAllCommands (const juce::PropertySet* settings, juce::Array<juce::CommandID>& commands);

/** The short name, description, category and default keys of the command; an id outside 1 to 22
    leaves the info as it was. */
void getCommandInfo (juce::CommandID id, juce::ApplicationCommandInfo& info);

/** Command 22: with the shortcuts on, registers the target's commands again ("keypress enable
    called": registered ones are updated, new ones get their default keys); with them off, clears
    every command and key mapping of the manager ("keypress disable called"). */
void updateRegistration (juce::ApplicationCommandManager& manager, juce::ApplicationCommandTarget& target,
                         const juce::PropertySet* settings);
} // namespace AppCommands
