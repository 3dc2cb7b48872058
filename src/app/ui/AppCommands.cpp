/*
 * Describes the application's commands to JUCE from two constant tables, one for names and one for
 * keys, joined by the command id. The group commands are in neither table: their names and digit
 * keys are worked out from the id. The user setting is read on each query, so a change shows at
 * the next listing; updateRegistration then has the manager fetch the target's commands again or
 * drops them all.
 */
#include "app/ui/AppCommands.h"

namespace AppCommands
{
namespace
{
struct CommandRow
{
    int id;
    const char* shortName;
    const char* description;
};

const CommandRow commandRows[] = {
    {MonitorCommands::toggleMute, "Toggle Mute", "Toggle mute state"},
    {MonitorCommands::toggleDim, "Toggle Dim", "Toggle Dim state"},
    {MonitorCommands::setPreset1, "Set Preset 1", "Set Preset 1 state"},
    {MonitorCommands::setPreset2, "Set Preset 2", "Set Preset 2 state"},
    {MonitorCommands::toggleBassBypass, "Toggle BM Bypass", "Toggle BM Bypass state"},
    {MonitorCommands::volumeUp, "Volume up", "Step volume up"},
    {MonitorCommands::groupUp, "Group up", "Step group up"},
    {MonitorCommands::volumeDown, "Volume down", "Step volume down"},
    {MonitorCommands::groupDown, "Group down", "Step group down"},
    {hideUi, "Hide UI", "Hide UI"},
    {resumeUi, "Resume UI", "Resume UI"},
    {keypressEnableDisable, "Keypress enable disable", "Keypress enable disable"},
};

// One default key of a command. An id may have several rows: mute has two, so it gets both
// Ctrl+Space and Ctrl+M.
struct KeyRow
{
    int id;
    int keyCode;
};

// Commands 10 to 19 take the digit keys: groups 1 to 9 on "1" to "9", group 10 on "0".
const KeyRow keyRows[] = {
    {MonitorCommands::toggleMute, juce::KeyPress::spaceKey},
    {MonitorCommands::toggleMute, 'M'},
    {MonitorCommands::toggleDim, 'D'},
    {MonitorCommands::setPreset1, 'P'},
    {MonitorCommands::setPreset2, 'L'},
    {MonitorCommands::toggleBassBypass, 'B'},
    {MonitorCommands::volumeUp, juce::KeyPress::upKey},
    {MonitorCommands::groupUp, juce::KeyPress::rightKey},
    {MonitorCommands::volumeDown, juce::KeyPress::downKey},
    {MonitorCommands::groupDown, juce::KeyPress::leftKey},
};

constexpr int commandFlags = 0; // enabled, not ticked, shown in a key editor

// The key code of a digit is its character code, so group 3 gives '0' + 3, which is '3'. Group 10
// needs its own case, since '0' + 10 would be ':'.
int digitKeyOfGroupCommand (int id)
{
    const int group = MonitorCommands::groupOfCommand (id);
    return group == 10 ? '0' : '0' + group;
}
} // namespace

bool areShortcutsEnabled (const juce::PropertySet* settings)
{
    return settings != nullptr && settings->getBoolValue (shortcutsKey, false);
}

void getAllCommands (const juce::PropertySet* settings, juce::Array<juce::CommandID>& commands)
{
    commands.addArray ({hideUi, resumeUi, keypressEnableDisable});

    if (areShortcutsEnabled (settings))
        for (int id = MonitorCommands::first; id <= MonitorCommands::last; ++id)
            commands.add (id);
}

void getCommandInfo (juce::CommandID id, juce::ApplicationCommandInfo& info)
{
    const auto ctrl = juce::ModifierKeys::ctrlModifier;

    // Handled before the tables and left with a return, as no row carries these ids.
    if (id >= MonitorCommands::activateGroup1 && id <= MonitorCommands::activateGroup10)
    {
        const auto name = "Activate group " + juce::String (MonitorCommands::groupOfCommand (id));
        info.setInfo (name, name, category, commandFlags);
        info.addDefaultKeypress (digitKeyOfGroupCommand (id), ctrl);
        return;
    }

    for (const auto& row : commandRows)
        if (row.id == id)
            info.setInfo (row.shortName, row.description, category, commandFlags);

    // There is no break here: the search must run on to collect every key of the command.
    for (const auto& row : keyRows)
        if (row.id == id)
            info.addDefaultKeypress (row.keyCode, ctrl);
}

void updateRegistration (juce::ApplicationCommandManager& manager, juce::ApplicationCommandTarget& target,
                         const juce::PropertySet* settings)
{
    if (areShortcutsEnabled (settings))
    {
        juce::Logger::writeToLog ("keypress enable called");
        // JUCE asks the target for its command ids and then for the info of each, so the target's
        // list must already reflect the new setting.
        manager.registerAllCommandsForTarget (&target);
    }
    else
    {
        juce::Logger::writeToLog ("keypress disable called");
        manager.clearCommands();
    }
}
} // namespace AppCommands
