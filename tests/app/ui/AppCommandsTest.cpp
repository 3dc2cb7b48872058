/*
 * Checks the application's command table and how the shortcut setting decides which commands and
 * keys a juce::ApplicationCommandManager knows. CommandTarget takes the place of the application
 * object and records the commands it performs; the fixture connects it to a manager, a property
 * set and a running controller. A key press travels through the manager's key mappings to the
 * target and on to the controller. Changing the setting does nothing by itself: command 22 has to
 * be performed, which registers the commands anew or clears them.
 */
#include "app/ui/AppCommands.h"
#include "app/ui/ControllerSetupSource.h"
#include "app/ui/MainComponent.h"
#include "support/ControllerFixture.h"
#include "support/ScriptedPrompts.h"

namespace
{
using K = juce::KeyPress;
// The Ctrl key itself, not JUCE's commandModifier, which stands for Cmd on macOS.
constexpr int ctrl = juce::ModifierKeys::ctrlModifier;

struct Row
{
    int id;
    const char* shortName;
    const char* description;
    // The order counts, since the keys are compared by position. Empty means that the command has
    // no default key.
    std::vector<K> keys;
};

// The ids are fixed by their position: group n has command 9 + n, so group 1 is 10 and group 10 is
// 19. Its key is 0, because the digit keys end at 9. Command 1 has two keys and 20 to 22 have
// none.
const std::vector<Row>& commandTable()
{
    static const std::vector<Row> rows{
        {1, "Toggle Mute", "Toggle mute state", {K (K::spaceKey, ctrl, 0), K ('M', ctrl, 0)}},
        {2, "Toggle Dim", "Toggle Dim state", {K ('D', ctrl, 0)}},
        {3, "Set Preset 1", "Set Preset 1 state", {K ('P', ctrl, 0)}},
        {4, "Set Preset 2", "Set Preset 2 state", {K ('L', ctrl, 0)}},
        {5, "Toggle BM Bypass", "Toggle BM Bypass state", {K ('B', ctrl, 0)}},
        {6, "Volume up", "Step volume up", {K (K::upKey, ctrl, 0)}},
        {7, "Group up", "Step group up", {K (K::rightKey, ctrl, 0)}},
        {8, "Volume down", "Step volume down", {K (K::downKey, ctrl, 0)}},
        {9, "Group down", "Step group down", {K (K::leftKey, ctrl, 0)}},
        {10, "Activate group 1", "Activate group 1", {K ('1', ctrl, 0)}},
        {11, "Activate group 2", "Activate group 2", {K ('2', ctrl, 0)}},
        {12, "Activate group 3", "Activate group 3", {K ('3', ctrl, 0)}},
        {13, "Activate group 4", "Activate group 4", {K ('4', ctrl, 0)}},
        {14, "Activate group 5", "Activate group 5", {K ('5', ctrl, 0)}},
        {15, "Activate group 6", "Activate group 6", {K ('6', ctrl, 0)}},
        {16, "Activate group 7", "Activate group 7", {K ('7', ctrl, 0)}},
        {17, "Activate group 8", "Activate group 8", {K ('8', ctrl, 0)}},
        {18, "Activate group 9", "Activate group 9", {K ('9', ctrl, 0)}},
        {19, "Activate group 10", "Activate group 10", {K ('0', ctrl, 0)}},
        {20, "Hide UI", "Hide UI", {}},
        {21, "Resume UI", "Resume UI", {}},
        {22, "Keypress enable disable", "Keypress enable disable", {}},
    };
    return rows;
}

// Starts from an empty array, because getAllCommands() adds to the one it is given. A null
// settings pointer is accepted and means that shortcuts are off.
juce::Array<juce::CommandID> offered (const juce::PropertySet* settings)
{
    juce::Array<juce::CommandID> ids;
    AppCommands::getAllCommands (settings, ids);
    return ids;
}

/** A command target as the application object is one: the table of AppCommands, commands 1 to 19
    on the controller, 22 through updateRegistration. */
class CommandTarget final : public juce::ApplicationCommandTarget
{
public:
    // Keeps references, so the manager, the settings and the controller must outlive the target.
    CommandTarget (juce::ApplicationCommandManager& managerToUse, juce::PropertySet& settingsToUse,
                   MainController& controllerToUse)
        : manager (managerToUse), settings (settingsToUse), controller (controllerToUse)
    {
    }

    // Ends the chain of targets: a command that is not offered here goes to no one else.
    ApplicationCommandTarget* getNextCommandTarget() override { return nullptr; }
    // The settings are read at each call, so registering the same target again can give a
    // different list.
    void getAllCommands (juce::Array<juce::CommandID>& ids) override { AppCommands::getAllCommands (&settings, ids); }
    void getCommandInfo (juce::CommandID id, juce::ApplicationCommandInfo& info) override
    {
        AppCommands::getCommandInfo (id, info);
    }

    bool perform (const InvocationInfo& info) override
    {
        // Recorded first, so the list shows what arrived here, whatever the command then does.
        performed.add (info.commandID);

        // Command 22 changes the manager itself and needs the target to register again. The other
        // commands get a snapshot made at this moment, so a toggle starts from the present state
        // and not from an older one.
        if (info.commandID == AppCommands::keypressEnableDisable)
            AppCommands::updateRegistration (manager, *this, &settings);
        else
            MonitorCommands::perform (info.commandID, controller, controller.makeSnapshot());

        return true;
    }

    juce::Array<int> performed;

private:
    juce::ApplicationCommandManager& manager;
    juce::PropertySet& settings;
    MainController& controller;
};

class AppCommandsTest : public ControllerFixture
{
protected:
    // start() runs while target is being initialised; the base fixture and the two members
    // declared before target exist by then. The manager can be given the target's address once it
    // is built.
    AppCommandsTest() : target (manager, settings, start()) { manager.setFirstCommandTarget (&target); }

    // target is destroyed before manager, so the manager must let go of its pointer first.
    ~AppCommandsTest() override { manager.setFirstCommandTarget (nullptr); }

    // Presses a key the way a window would, without a component it came from. The result tells
    // whether a mapping took the key.
    bool press (const K& key) { return manager.getKeyMappings()->keyPressed (key, nullptr); }

    juce::PropertySet settings;
    juce::ApplicationCommandManager manager;
    CommandTarget target;
};
} // namespace

TEST (AppCommandsTableTest, EveryCommandHasItsNameDescriptionCategoryAndKeys)
{
    ASSERT_EQ (commandTable().size(), 22u);

    for (const auto& row : commandTable())
    {
        juce::ApplicationCommandInfo info (row.id);
        AppCommands::getCommandInfo (row.id, info);
        EXPECT_EQ (info.commandID, row.id);
        EXPECT_EQ (info.shortName, row.shortName) << row.id;
        EXPECT_EQ (info.description, row.description) << row.id;
        EXPECT_EQ (info.categoryName, "Button") << row.id;
        EXPECT_EQ (info.flags, 0) << row.id;
        // Stops the test on a wrong number, since the loop below reads both lists by the same
        // index.
        ASSERT_EQ (info.defaultKeypresses.size(), static_cast<int> (row.keys.size())) << row.id;

        for (size_t i = 0; i < row.keys.size(); ++i)
            EXPECT_EQ (info.defaultKeypresses[static_cast<int> (i)], row.keys[i])
                << row.id << ": " << info.defaultKeypresses[static_cast<int> (i)].getTextDescription();
    }
}

TEST (AppCommandsTableTest, IdsOutsideTheTableLeaveTheInfoAlone)
{
    // The ids next to the table on both sides, 0 and 23, and two further away.
    for (int id : {0, -3, 23, 100})
    {
        juce::ApplicationCommandInfo info (id);
        // Filled with values the table does not use, including a flag other than 0, so that a
        // partial overwrite would show.
        info.setInfo ("before", "kept", "Other", juce::ApplicationCommandInfo::isTicked);
        AppCommands::getCommandInfo (id, info);
        EXPECT_EQ (info.shortName, "before") << id;
        EXPECT_EQ (info.description, "kept") << id;
        EXPECT_EQ (info.categoryName, "Other") << id;
        EXPECT_EQ (info.flags, juce::ApplicationCommandInfo::isTicked) << id;
        EXPECT_TRUE (info.defaultKeypresses.isEmpty()) << id;
    }
}

TEST (AppCommandsTableTest, ShortcutsAreOfferedOnlyWhileTheSettingIsOnReadAtEveryCall)
{
    // The comparison of the arrays includes their order: 20 to 22 come first, then 1 to 19.
    const juce::Array<juce::CommandID> always{20, 21, 22};
    juce::Array<juce::CommandID> withShortcuts (always);
    for (int id = 1; id <= 19; ++id)
        withShortcuts.add (id);

    juce::PropertySet settings;
    EXPECT_EQ (offered (nullptr), always);
    EXPECT_EQ (offered (&settings), always) << "absent: off";

    settings.setValue (AppCommands::shortcutsKey, true);
    EXPECT_EQ (offered (&settings), withShortcuts);

    settings.setValue (AppCommands::shortcutsKey, false);
    EXPECT_EQ (offered (&settings), always);
}

TEST_F (AppCommandsTest, CtrlMTogglesMuteThroughTheKeyMappingsOnlyWithShortcutsOn)
{
    manager.registerAllCommandsForTarget (&target);
    // With the setting absent, just the commands without keys, 20 to 22, are registered.
    EXPECT_EQ (manager.getNumCommands(), 3);
    // Pressed in lower case while the table says 'M': JUCE compares letter keys without regard to
    // case, so the failure here is due to the missing mapping.
    EXPECT_FALSE (press (K ('m', ctrl, 0))) << "shortcuts off: no mapping";
    EXPECT_FALSE (controller->getMute());
    EXPECT_TRUE (target.performed.isEmpty());

    settings.setValue (AppCommands::shortcutsKey, true);
    // The new setting takes effect with this call. The false asks for the command to run at once
    // instead of being posted, so its results can be checked on the next line.
    target.invoke (AppCommands::keypressEnableDisable, false);
    EXPECT_EQ (manager.getNumCommands(), 22);
    EXPECT_EQ (logs.count ("keypress enable called"), 1);

    EXPECT_TRUE (press (K ('m', ctrl, 0)));
    EXPECT_TRUE (controller->getMute());
    EXPECT_TRUE (press (K (K::spaceKey, ctrl, 0)));
    EXPECT_FALSE (controller->getMute()) << "Ctrl+Space toggles mute too";
    EXPECT_FALSE (press (K ('m', 0, 0))) << "M alone is no shortcut";

    EXPECT_TRUE (press (K (K::downKey, ctrl, 0)));
    // The two refused presses left no entry, and the directly invoked 22 is recorded like the
    // others.
    EXPECT_EQ (target.performed, (juce::Array<int>{22, 1, 1, 8}));
}

TEST_F (AppCommandsTest, DisablingClearsEveryCommandAndKeyYetDirectInvocationWorks)
{
    settings.setValue (AppCommands::shortcutsKey, true);
    manager.registerAllCommandsForTarget (&target);
    ASSERT_EQ (manager.getNumCommands(), 22);

    settings.setValue (AppCommands::shortcutsKey, false);
    EXPECT_TRUE (target.invoke (AppCommands::keypressEnableDisable, false));
    EXPECT_EQ (logs.count ("keypress disable called"), 1);
    // Switching off leaves fewer commands than starting with shortcuts off, which registers three.
    EXPECT_EQ (manager.getNumCommands(), 0) << "20 to 22 go as well";
    EXPECT_TRUE (manager.getKeyMappings()->getKeyPressesAssignedToCommand (1).isEmpty());
    EXPECT_FALSE (press (K ('m', ctrl, 0)));
    EXPECT_FALSE (controller->getMute());

    // A menu, the tray or a second start invoke on the target itself, past the manager.
    EXPECT_TRUE (target.invoke (AppCommands::resumeUi, false));
    EXPECT_EQ (target.performed.getLast(), AppCommands::resumeUi);

    // Command 22 is no longer registered at this point either, so it has to be invoked on the
    // target to bring the others back.
    settings.setValue (AppCommands::shortcutsKey, true);
    target.invoke (AppCommands::keypressEnableDisable, false);
    EXPECT_EQ (manager.getNumCommands(), 22);
    EXPECT_TRUE (press (K ('m', ctrl, 0))) << "the default keys come back";
    EXPECT_TRUE (controller->getMute());
}

// Settings > Keyboard shortcuts performs command 22 on the application object itself: Ctrl+M works
// as soon as "Enabled" is chosen, and "Disabled" takes every command away again.
TEST_F (AppCommandsTest, TheMenuSwitchesTheShortcutsAtOnce)
{
    manager.registerAllCommandsForTarget (&target);
    ControllerSetupSource setup (*controller);
    ScriptedPrompts prompts;
    PageFactory pages;
    // An empty component takes the place of the page, as this test is about the menu.
    pages.add (PageIds::monitorController, [] { return std::make_unique<juce::Component>(); });
    MenuServices menus;
    // Goes straight to the target, because after "Disabled" the manager knows no command through
    // which shortcuts could be enabled again.
    menus.performCommand = [this] (int id) { target.invoke (id, false); };
    // The pages and menus are moved into the component and must not be used here afterwards.
    MainComponent main (settings, setup, prompts, std::move (pages), std::move (menus));

    // One menu choice has to store the setting and then perform 22. In the other order the
    // registration would still read the old value.
    main.menuItemSelected (MenuItems::Settings::shortcutsOn, MenuItems::settingsMenu);
    EXPECT_TRUE (settings.getBoolValue (AppCommands::shortcutsKey));
    EXPECT_TRUE (press (K ('m', ctrl, 0)));
    EXPECT_TRUE (controller->getMute());

    main.menuItemSelected (MenuItems::Settings::shortcutsOff, MenuItems::settingsMenu);
    EXPECT_EQ (settings.getValue (AppCommands::shortcutsKey, "absent"), "");
    EXPECT_EQ (manager.getNumCommands(), 0);
    EXPECT_FALSE (press (K ('m', ctrl, 0)));
    EXPECT_TRUE (controller->getMute()) << "the key does nothing any more";
    // The second press left no entry: the key was stopped at the mappings, before it could reach
    // the target.
    EXPECT_EQ (target.performed, (juce::Array<int>{22, 1, 22}));
}
