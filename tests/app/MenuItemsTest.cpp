/*
 * Builds the menus of the bar from a hand-filled State and compares the resulting trees of Entry
 * with literal expectations, so no window has to be opened. A test usually starts from
 * mainViewState(), changes the fields it is about and passes the state to MenuItems::build(). The
 * tree is then read as indented text through describe(), as items through flatten() and find(), or
 * by a local recursive walk where sub-menus and headers count too. The number of a menu is also
 * its index in MenuItems::names(), which failure messages and loops rely on. The last tests join
 * the menus to the embedded translation tables, so a new menu text needs a line in each table.
 */
#include "app/MenuItems.h"
#include "app/LanguageTables.h"
#include "resources/EmbeddedResources.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

namespace
{
using MenuItems::Entry;

// The common starting state: fields not set here keep the defaults of State, which the tick tests
// spell out as their "defaults" rows. The user is logged out, so tests that need the user's
// entries set loggedIn themselves.
MenuItems::State mainViewState()
{
    MenuItems::State s;
    s.onMainView = true;
    // The gap in the third slot is deliberate: the menu is expected to list only items 20 and 21,
    // so the list ends at the first empty slot and "/s/d.tyr" behind it is not offered.
    s.recentFiles = {"/s/a.tyr", "/s/b.tyr", "", "/s/d.tyr", "", "", "", "", "", ""};
    return s;
}

/** "text" for an item, "> text" for a sub-menu, "-" for a separator, "# text" for a header, each
    sub-menu's entries indented after it. */
void describe (const std::vector<Entry>& entries, juce::StringArray& out, const juce::String& indent = {})
{
    for (const auto& e : entries)
    {
        // There is no default branch, so a new Kind without its own case would leave no line in
        // the description.
        switch (e.kind)
        {
        case Entry::Kind::item:
            // Only items show their number; for the other kinds the number stays out of the text
            // and is not checked by the comparisons.
            out.add (indent + juce::String (e.number) + " " + e.text);
            break;
        case Entry::Kind::separator:
            out.add (indent + "-");
            break;
        case Entry::Kind::header:
            out.add (indent + "# " + e.text);
            break;
        case Entry::Kind::subMenu:
            out.add (indent + "> " + e.text);
            // Each level adds two spaces, so an item two sub-menus deep such as "Never" under
            // Level Panel > Visible becomes "    4 Never".
            describe (e.items, out, indent + "  ");
            break;
        }
    }
}

// Builds the menu and describes it from the top level; the recursive overload appends to one
// shared array, which keeps the lines in the order the entries are shown.
juce::StringArray describe (int menu, const MenuItems::State& state)
{
    juce::StringArray out;
    describe (MenuItems::build (menu, state), out);
    return out;
}

// A file that is not found gives an empty string instead of a crash; parsed as a table it has no
// mappings, so each text looked up in it is reported as lacking.
juce::String tableText (const char* fileName)
{
    size_t size = 0;
    const auto* data = EmbeddedResources::findFile (fileName, size);
    return data != nullptr ? juce::String::createStringFromData (data, static_cast<int> (size)) : juce::String();
}
} // namespace

// Pins the order as well as the words, because the tests index names() with the menu constants.
TEST (MenuItemsTest, NamesInBarOrder)
{
    EXPECT_EQ (MenuItems::names(), juce::StringArray ({"File", "Group Preset", "Setup", "Settings", "User", "Help"}));
}

// The whole bar on the main control view: every number, text, separator and sub-menu in order.
TEST (MenuItemsTest, EveryMenuItsNumbersAndTexts)
{
    // Logged in with a name, so that the User menu shows its header and Logout rather than Login.
    auto state = mainViewState();
    state.loggedIn = true;
    state.userName = "Ann Example";

    // The numbers are written out rather than taken from the named constants, so that renumbering
    // an item fails here even when the constant and the menu change together.
    const std::vector<std::pair<int, juce::StringArray>> menus{
        {MenuItems::fileMenu,
         {"1 New", "-", "2 Open...", "> Open Recent", "  20 /s/a.tyr", "  21 /s/b.tyr", "-", "3 Save", "4 Save As...",
          "-", "5 Open from Cloud", "6 Save to Cloud", "-", "7 Import ORV3 Setup...", "-", "8 Exit"}},
        {MenuItems::groupPresetMenu,
         {"1 Add", "2 Duplicate", "3 Edit", "4 Calibrate", "-", "5 Delete", "-", "6 Tonecraft",
          "10 Standard Loudness SPL Calibration", "> Set Preset Levels", "  12 Set Current Level to Preset1",
          "  13 Set Current Level to Preset2", "-", "7 Store to Loudspeakers", "-", "96 View Summary"}},
        {MenuItems::setupMenu,
         {"> TYR System Power", "  1 Automatic Wake Up System with ORV", "  2 Automatic Shut Down System with ORV",
          "  -", "  3 Wake Up All", "  4 Shut Down All", "5 Enable USB Controller", "-", "> Max Level Restriction",
          "  6 Set to Current Level", "  7 Remove", "-", "> LED State", "  8 On", "  9 Off", "-", "14 Edit Layout"}},
        {MenuItems::settingsMenu, {"1 MIDI Settings",      "> Theme",
                                   "  2 Use Dark Theme",   "  3 Use Light Theme",
                                   "> Level Panel",        "  > Visible",
                                   "    4 Never",          "    5 For 2sec.",
                                   "    6 For 3sec.",      "    7 For 4sec.",
                                   "    8 For 5sec.",      "  > Position",
                                   "    10 Left Top",      "    11 Left Center",
                                   "    12 Left Bottom",   "    13 Center Top.",
                                   "    14 Center Center", "    15 Center Bottom",
                                   "    16 Right Top",     "    17 Right Center",
                                   "    18 Right Bottom",  "> Keyboard shortcuts",
                                   "  19 Enabled",         "  20 Disabled",
                                   "> Language",           "  21 Chinese",
                                   "  22 English",         "  23 Finnish",
                                   "  24 French",          "  25 German",
                                   "  26 Italian",         "  27 Japanese",
                                   "  28 Korean",          "  29 Portuguese",
                                   "  30 Spanish",         "> Tooltips",
                                   "  101 Enabled",        "  102 Disabled"}},
        {MenuItems::userMenu, {"# Ann Example", "1 Logout", "> Services", "  3 Get Support"}},
        {MenuItems::helpMenu, {"1 ORV Manual", "3 Export Setup to Desktop", "4 About"}},
    };

    for (const auto& [menu, expected] : menus)
        EXPECT_EQ (describe (menu, state), expected) << MenuItems::names()[menu];

    // menuCount is one past the last menu and -1 one before the first; both give an empty list,
    // not an error.
    EXPECT_TRUE (MenuItems::build (MenuItems::menuCount, state).empty());
    EXPECT_TRUE (MenuItems::build (-1, state).empty());
}

// Items that would disturb another page are offered on the main control view only. The table
// holds every item of the six menus, so that an item added without its rule is caught.
TEST (MenuItemsTest, EnablingOnAndOffTheMainView)
{
    namespace F = MenuItems::File;
    namespace G = MenuItems::GroupPreset;
    namespace S = MenuItems::Setup;
    namespace T = MenuItems::Settings;
    namespace H = MenuItems::Help;

    // One row per item. The row states only what happens off the main view, since in this state
    // each item is expected to be enabled on it.
    struct Case
    {
        int menu, number;
        bool offMainView;
    };

    // These rows are written one by one because their menus mix both rules; the regular groups are
    // appended below. The two firstRecent rows match the two paths that mainViewState() makes
    // visible.
    std::vector<Case> cases = {
        {MenuItems::fileMenu, F::newSetup, false},
        {MenuItems::fileMenu, F::open, true},
        {MenuItems::fileMenu, F::firstRecent, true},
        {MenuItems::fileMenu, F::firstRecent + 1, true},
        {MenuItems::fileMenu, F::save, false},
        {MenuItems::fileMenu, F::saveAs, false},
        {MenuItems::fileMenu, F::openFromCloud, true},
        {MenuItems::fileMenu, F::saveToCloud, false},
        {MenuItems::fileMenu, F::importOldSetup, true},
        {MenuItems::fileMenu, F::exit, true},
        {MenuItems::groupPresetMenu, G::add, false},
        {MenuItems::groupPresetMenu, G::duplicate, false},
        {MenuItems::groupPresetMenu, G::edit, false},
        {MenuItems::groupPresetMenu, G::calibrate, false},
        {MenuItems::groupPresetMenu, G::remove, false},
        {MenuItems::groupPresetMenu, G::tonecraft, false},
        {MenuItems::groupPresetMenu, G::standardLoudness, false},
        {MenuItems::groupPresetMenu, G::setPreset1, false},
        {MenuItems::groupPresetMenu, G::setPreset2, false},
        {MenuItems::groupPresetMenu, G::storeToLoudspeakers, false},
        {MenuItems::groupPresetMenu, G::viewSummary, false},
        {MenuItems::setupMenu, S::editLayout, false},
        {MenuItems::userMenu, MenuItems::User::logout, true},
        {MenuItems::userMenu, MenuItems::User::getSupport, true},
        {MenuItems::helpMenu, H::manual, true},
        {MenuItems::helpMenu, H::exportSetup, false},
        {MenuItems::helpMenu, H::about, true},
    };

    // The rest of the Setup menu and the whole Settings menu stay on every page.
    for (const int number : {S::automaticWakeUp, S::automaticShutDown, S::wakeUpAll, S::shutDownAll, S::knob,
                             S::setLevelLimit, S::removeLevelLimit, S::ledOn, S::ledOff})
        cases.push_back ({MenuItems::setupMenu, number, true});

    for (const int number :
         {T::midi, T::darkTheme, T::lightTheme, T::shortcutsOn, T::shortcutsOff, T::tooltipsOn, T::tooltipsOff})
        cases.push_back ({MenuItems::settingsMenu, number, true});

    // Both ends are included: delays 4 to 8, positions 10 to 18 and languages 21 to 30 give 5 + 9
    // + 10 = 24 rows.
    for (const auto& [first, last] :
         {std::pair (T::firstPanelDelay, T::lastPanelDelay), std::pair (T::firstPanelPosition, T::lastPanelPosition),
          std::pair (T::firstLanguage, T::lastLanguage)})
        for (int number = first; number <= last; ++number)
            cases.push_back ({MenuItems::settingsMenu, number, true});

    auto state = mainViewState();
    // Needed for the User rows: logged out, Get Support is disabled on the main view as well.
    state.loggedIn = true;

    // The order matters: false comes last, so the state is still off the main view for the
    // sub-menu checks after the loop.
    for (const bool onMainView : {true, false})
    {
        state.onMainView = onMainView;
        size_t items = 0;

        // Only the size is taken from flatten() here, so it does not matter that the built entries
        // are gone at the end of the statement.
        for (int menu = 0; menu < MenuItems::menuCount; ++menu)
            items += MenuItems::flatten (MenuItems::build (menu, state)).size();

        // The rows add up to 27 + 9 + 7 + 24 = 67. An item without a row makes the count differ,
        // and a row without an item is caught by find() below.
        EXPECT_EQ (items, cases.size()) << "every item has its row";

        for (const auto& c : cases)
        {
            // Kept in a variable because the entry found is used through a pointer until the end
            // of the loop body.
            const auto entries = MenuItems::build (c.menu, state);
            const auto* entry = MenuItems::find (entries, c.number);
            ASSERT_NE (entry, nullptr) << c.menu << "/" << c.number;
            EXPECT_EQ (entry->enabled, onMainView || c.offMainView)
                << MenuItems::names()[c.menu] << " " << entry->text << (onMainView ? " on" : " off")
                << " the main view";
        }
    }

    // A sub-menu is no item and has no row in the table, so its own enabling is checked
    // separately, found by its text.
    const auto groupMenu = MenuItems::build (MenuItems::groupPresetMenu, state);
    const auto presets = std::find_if (groupMenu.begin(), groupMenu.end(),
                                       [] (const Entry& e) { return e.text == "Set Preset Levels"; });
    ASSERT_NE (presets, groupMenu.end());
    EXPECT_FALSE (presets->enabled) << "the preset sub-menu itself";

    // The Setup sub-menus hold items that stay enabled on other pages, so they must stay enabled
    // too or those items could not be reached.
    for (const auto& entry : MenuItems::build (MenuItems::setupMenu, state))
    {
        if (entry.kind == Entry::Kind::subMenu)
        {
            EXPECT_TRUE (entry.enabled) << entry.text;
        }
    }
}

// Both presets are enabled on the main view by default, so the difference between them comes from
// referenceCalibrated alone.
TEST (MenuItemsTest, PresetOneIsRefusedWhileAStandardLoudnessReferenceExists)
{
    auto state = mainViewState();
    state.referenceCalibrated = true;
    const auto entries = MenuItems::build (MenuItems::groupPresetMenu, state);
    EXPECT_FALSE (MenuItems::find (entries, MenuItems::GroupPreset::setPreset1)->enabled);
    EXPECT_TRUE (MenuItems::find (entries, MenuItems::GroupPreset::setPreset2)->enabled);
}

TEST (MenuItemsTest, TicksFollowTheSetupAndTheUserSettings)
{
    struct Case
    {
        const char* what;
        // Applied to a fresh mainViewState(), so a case lists only what differs from the defaults
        // and no case sees the changes of another.
        std::function<void (MenuItems::State&)> change;
        int menu;
        std::vector<int> ticked; // every ticked item of the menu
    };

    const Case cases[] = {
        {"defaults: wake up ticked, LEDs on", [] (auto&) {}, MenuItems::setupMenu, {1, 8}},
        {"shut down, knob, LEDs off",
         [] (auto& s)
         {
             s.automaticPowerUp = false;
             s.automaticShutDown = true;
             s.knobEnabled = true;
             // A number rather than a flag: 1 moves the tick from item 8, On, to item 9, Off.
             s.ledOff = 1;
         },
         MenuItems::setupMenu,
         {2, 5, 9}},
        {"defaults: dark, panel never, shortcuts off, no language, tooltips on",
         [] (auto&) {},
         MenuItems::settingsMenu,
         {2, 4, 10, 20, 101}},
        {"light, 3 s at the right bottom, shortcuts on, German, tooltips off",
         [] (auto& s)
         {
             s.darkTheme = false;
             // The delay is in seconds and its item is the delay plus 3: 3 s ticks item 6.
             s.panelDelay = 3;
             // Positions count from zero: 8 is added to the first position item, 10, and ticks
             // item 18, Right Bottom.
             s.panelPosition = 8;
             s.shortcuts = true;
             // The language is matched by its English name with case respected; German is the
             // fifth of the list that begins at 21, hence 25.
             s.language = "German";
             s.tooltips = false;
         },
         MenuItems::settingsMenu,
         {3, 6, 18, 19, 25, 102}},
        {"a language named otherwise than the list ticks none",
         [] (auto& s) { s.language = "german"; },
         MenuItems::settingsMenu,
         {2, 4, 10, 20, 101}},
        {"off the main view the Setup ticks stay",
         [] (auto& s)
         {
             s.onMainView = false;
             s.ledOff = 1;
         },
         MenuItems::setupMenu,
         {1, 9}},
        {"off the main view the Settings ticks stay",
         [] (auto& s)
         {
             s.onMainView = false;
             s.language = "Spanish";
         },
         MenuItems::settingsMenu,
         {2, 4, 10, 20, 30, 101}},
        {"a delay the list does not offer ticks none",
         [] (auto& s) { s.panelDelay = 7; },
         MenuItems::settingsMenu,
         {2, 10, 20, 101}},
    };

    for (const auto& c : cases)
    {
        auto state = mainViewState();
        c.change (state);
        // Collected in menu order and compared as a whole, so a tick too many fails just as a
        // missing one does.
        std::vector<int> ticked;
        const auto entries = MenuItems::build (c.menu, state);

        for (const auto* entry : MenuItems::flatten (entries))
            if (entry->ticked)
                ticked.push_back (entry->number);

        EXPECT_EQ (ticked, c.ticked) << c.what;
    }
}

// The reverse of the delay ticks: the item number minus 3 gives the seconds, 5 to 2 and 8 to 5.
// Item 4, Never, is the exception and gives -1 instead of 1.
TEST (MenuItemsTest, PanelDelayOfEachItem)
{
    EXPECT_EQ (MenuItems::Settings::panelDelayOfItem (4), -1);
    EXPECT_EQ (MenuItems::Settings::panelDelayOfItem (5), 2);
    EXPECT_EQ (MenuItems::Settings::panelDelayOfItem (8), 5);
}

TEST (MenuItemsTest, WithoutAControllerOnlySettingsAndHelpWithoutTheExport)
{
    auto state = mainViewState();
    state.hasController = false;
    // Logged in on purpose, so that the empty User menu can only be due to the missing controller.
    state.loggedIn = true;

    for (const auto menu : {MenuItems::fileMenu, MenuItems::groupPresetMenu, MenuItems::setupMenu, MenuItems::userMenu})
        EXPECT_TRUE (MenuItems::build (menu, state).empty()) << menu;

    // The remaining items keep their numbers, 1 and 4, when the export between them is left out.
    EXPECT_EQ (describe (MenuItems::helpMenu, state), juce::StringArray ({"1 ORV Manual", "4 About"}));
    EXPECT_FALSE (MenuItems::build (MenuItems::settingsMenu, state).empty());
}

// Login takes the number 1 that Logout has otherwise, so whoever handles the number has to look at
// the login state to tell them apart.
TEST (MenuItemsTest, LoggedOutTheUserMenuOffersTheLoginAndDisabledServices)
{
    const auto entries = MenuItems::build (MenuItems::userMenu, mainViewState());

    EXPECT_EQ (describe (MenuItems::userMenu, mainViewState()),
               juce::StringArray ({"1 Login", "> Services", "  3 Get Support"}));
    // Stops the test here if the list is shorter, before the entries are indexed.
    ASSERT_EQ (entries.size(), 2u);
    EXPECT_TRUE (entries[0].enabled);
    EXPECT_FALSE (entries[1].enabled);
    EXPECT_FALSE (entries[1].items.at (0).enabled);
}

TEST (MenuItemsTest, PathsLanguagesAndTheUserNameAreShownAsTheyAre)
{
    auto state = mainViewState();
    state.loggedIn = true;
    state.userName = "Ann";
    const auto languages = LanguageTables::englishNames();

    for (int menu = 0; menu < MenuItems::menuCount; ++menu)
    {
        std::vector<const Entry*> all;
        // A std::function because the walk has to call itself by name. Unlike flatten() it also
        // visits sub-menus and headers, whose texts have to be checked as well.
        std::function<void (const std::vector<Entry>&)> walk = [&] (const std::vector<Entry>& entries)
        {
            for (const auto& e : entries)
            {
                all.push_back (&e);
                walk (e.items);
            }
        };
        // Must outlive the loop below, since the walk collects pointers into this tree.
        const auto entries = MenuItems::build (menu, state);
        walk (entries);

        for (const auto* e : all)
        {
            // The exceptions are the recent paths (items from 20 up in the File menu), the
            // language names and the header with the user's name. The check on the kind keeps the
            // "Open Recent" title itself among the translated texts.
            const bool asItIs = (menu == MenuItems::fileMenu && e->number >= 20 && e->kind == Entry::Kind::item) ||
                                (menu == MenuItems::settingsMenu && languages.contains (e->text)) ||
                                e->kind == Entry::Kind::header;
            if (e->kind != Entry::Kind::separator)
            {
                EXPECT_EQ (e->translated, !asItIs) << e->text;
            }
        }
    }
}

// Every text the menus translate has its line in every translation table.
TEST (MenuItemsTest, EveryTranslatedTextIsInEveryTable)
{
    auto state = mainViewState();
    state.loggedIn = true;
    // Starts with the titles of the bar, which are not entries of any menu and would be missed by
    // the walk.
    juce::StringArray texts (MenuItems::names());

    for (int menu = 0; menu < MenuItems::menuCount; ++menu)
    {
        std::function<void (const std::vector<Entry>&)> walk = [&] (const std::vector<Entry>& entries)
        {
            for (const auto& e : entries)
            {
                // Texts marked as not translated, such as paths and language names, need no line
                // in the tables and are left out.
                if (e.translated && e.kind != Entry::Kind::separator)
                    texts.addIfNotAlreadyThere (e.text);
                walk (e.items);
            }
        };
        walk (MenuItems::build (menu, state));
    }

    // Guards against a walk that finds next to nothing, with which the loop over the tables would
    // pass without having checked much.
    ASSERT_GT (texts.size(), 60);

    for (const auto& table : LanguageTables::all())
    {
        // The false makes the lookup respect case, so a key that differs only in capitals counts
        // as lacking.
        const juce::LocalisedStrings strings (tableText (table.fileName), false);

        for (const auto& text : texts)
            EXPECT_TRUE (strings.getMappings().containsKey (text)) << table.fileName << " lacks \"" << text << '"';
    }
}

// While a long job's progress window is in front, the menus stay reachable for the way out only:
// File > Exit (a quit asked for while the job runs, which asks first during a firmware update);
// every other entry of every menu, sub-menus and their items too, is off.
TEST (MenuItemsTest, WithAJobWindowInFrontFileExitAloneCanBeChosen)
{
    auto state = mainViewState();
    state.loggedIn = true;
    state.jobWindowInFront = true;
    juce::StringArray enabled;

    // Goes into disabled sub-menus too, so an item left enabled below a disabled title is still
    // found. The menu number is handed down to tell equal texts of different menus apart.
    const std::function<void (const std::vector<Entry>&, int)> collect =
        [&] (const std::vector<Entry>& entries, int menu)
    {
        for (const auto& e : entries)
        {
            if (e.enabled && e.kind != Entry::Kind::separator && e.kind != Entry::Kind::header)
                enabled.add (juce::String (menu) + " " + e.text);

            collect (e.items, menu);
        }
    };

    for (int menu = 0; menu < MenuItems::names().size(); ++menu)
    {
        // An empty menu would also have nothing enabled, so each one must still have its entries.
        ASSERT_FALSE (MenuItems::build (menu, state).empty()) << menu;
        collect (MenuItems::build (menu, state), menu);
    }

    EXPECT_EQ (enabled, juce::StringArray ("0 Exit"));
    // The comparison state is logged out and without a job, which is fine for the File menu: its
    // texts depend on neither.
    EXPECT_EQ (describe (MenuItems::fileMenu, state), describe (MenuItems::fileMenu, mainViewState()))
        << "the same entries, only off";
}
