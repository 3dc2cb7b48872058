/*
 * Builds each menu as plain data: small helpers make single entries, one function per menu puts
 * them together from the State, and build() picks that function by the menu's index. Two
 * conditions override the menus' own rules: without a controller some menus come out empty, and a
 * job window in front switches entries off after they were built. flatten and find then walk the
 * finished tree and point into it.
 */
#include "app/MenuItems.h"

#include "app/LanguageTables.h"

namespace MenuItems
{
namespace
{
using Kind = Entry::Kind;

// Kind and translated keep Entry's defaults, an item whose text is to be translated. A caller with
// a path or a language name passes "" and then sets text and translated itself.
Entry item (int number, const char* text, bool enabled = true, bool ticked = false)
{
    Entry e;
    e.number = number;
    e.text = text;
    e.enabled = enabled;
    e.ticked = ticked;
    return e;
}

Entry separator()
{
    Entry e;
    e.kind = Kind::separator;
    return e;
}

// enabled counts for the sub-menu's own entry alone. The items keep their flags, so a caller that
// switches a sub-menu off has to switch off its items too, or flatten still lists them as enabled.
Entry subMenu (const char* text, std::vector<Entry> items, bool enabled = true)
{
    Entry e;
    e.kind = Kind::subMenu;
    e.text = text;
    e.enabled = enabled;
    e.items = std::move (items);
    return e;
}

/** "Open Recent": entry i as item 20 + i, up to the first empty entry. */
Entry recentFiles (const State& state)
{
    std::vector<Entry> items;

    // The number range caps the list as well: entry 9 becomes item 29, and an eleventh path, which
    // would be 30, is left out.
    for (int i = 0; i < state.recentFiles.size() && File::firstRecent + i <= File::lastRecent; ++i)
    {
        if (state.recentFiles[i].isEmpty())
            break;

        auto entry = item (File::firstRecent + i, "");
        entry.text = state.recentFiles[i];
        entry.translated = false;
        items.push_back (entry);
    }

    return subMenu ("Open Recent", std::move (items));
}

std::vector<Entry> fileMenuEntries (const State& s)
{
    // Opening, importing and Exit can be chosen from any page; the items given onMainView need the
    // main view.
    return {item (File::newSetup, "New", s.onMainView),
            separator(),
            item (File::open, "Open..."),
            recentFiles (s),
            separator(),
            item (File::save, "Save", s.onMainView),
            item (File::saveAs, "Save As...", s.onMainView),
            separator(),
            item (File::openFromCloud, "Open from Cloud"),
            item (File::saveToCloud, "Save to Cloud", s.onMainView),
            separator(),
            item (File::importOldSetup, "Import ORV3 Setup..."),
            separator(),
            item (File::exit, "Exit")};
}

// Everything here needs the main view. Setting Preset1 also needs a group without a
// standard-loudness reference; with one, only Preset2 can be set.
std::vector<Entry> groupPresetMenuEntries (const State& s)
{
    const bool main = s.onMainView;
    return {item (GroupPreset::add, "Add", main),
            item (GroupPreset::duplicate, "Duplicate", main),
            item (GroupPreset::edit, "Edit", main),
            item (GroupPreset::calibrate, "Calibrate", main),
            separator(),
            item (GroupPreset::remove, "Delete", main),
            separator(),
            item (GroupPreset::tonecraft, "Tonecraft", main),
            item (GroupPreset::standardLoudness, "Standard Loudness SPL Calibration", main),
            subMenu ("Set Preset Levels",
                     {item (GroupPreset::setPreset1, "Set Current Level to Preset1", main && !s.referenceCalibrated),
                      item (GroupPreset::setPreset2, "Set Current Level to Preset2", main)},
                     main),
            separator(),
            item (GroupPreset::storeToLoudspeakers, "Store to Loudspeakers", main),
            separator(),
            item (GroupPreset::viewSummary, "View Summary", main)};
}

// The LED state is an int: 0 ticks On and any other value ticks Off, so one of the two is always
// ticked.
std::vector<Entry> setupMenuEntries (const State& s)
{
    return {subMenu ("TYR System Power",
                     {item (Setup::automaticWakeUp, "Automatic Wake Up System with ORV", true, s.automaticPowerUp),
                      item (Setup::automaticShutDown, "Automatic Shut Down System with ORV", true, s.automaticShutDown),
                      separator(), item (Setup::wakeUpAll, "Wake Up All"), item (Setup::shutDownAll, "Shut Down All")}),
            item (Setup::knob, "Enable USB Controller", true, s.knobEnabled),
            separator(),
            subMenu ("Max Level Restriction",
                     {item (Setup::setLevelLimit, "Set to Current Level"), item (Setup::removeLevelLimit, "Remove")}),
            separator(),
            subMenu ("LED State", {item (Setup::ledOn, "On", true, s.ledOff == 0),
                                   item (Setup::ledOff, "Off", true, s.ledOff != 0)}),
            separator(),
            item (Setup::editLayout, "Edit Layout", s.onMainView)};
}

// Indexed by item number minus firstPanelDelay, so the order and the count must follow items 4 to
// 8.
const char* const panelDelayTexts[] = {"Never", "For 2sec.", "For 3sec.", "For 4sec.", "For 5sec."};
// The index is the stored position itself: item 13 is position 3, "Center Top.".
const char* const panelPositionTexts[] = {"Left Top",    "Left Center",   "Left Bottom",
                                          "Center Top.", "Center Center", "Center Bottom",
                                          "Right Top",   "Right Center",  "Right Bottom"};

std::vector<Entry> settingsMenuEntries (const State& s)
{
    std::vector<Entry> delays, positions, languages;

    // The tick compares stored values, not item numbers: a delay of 3 ticks item 6, "For 3sec.". A
    // value no item stands for ticks none.
    for (int n = Settings::firstPanelDelay; n <= Settings::lastPanelDelay; ++n)
        delays.push_back (item (n, panelDelayTexts[n - Settings::firstPanelDelay], true,
                                s.panelDelay == Settings::panelDelayOfItem (n)));

    for (int n = Settings::firstPanelPosition; n <= Settings::lastPanelPosition; ++n)
        positions.push_back (item (n, panelPositionTexts[n - Settings::firstPanelPosition], true,
                                   s.panelPosition == n - Settings::firstPanelPosition));

    // The place in this list fixes the item number: German, at index 4, is item 25. Reordering the
    // names changes what a chosen number means.
    const auto names = LanguageTables::englishNames();

    for (int i = 0; i < names.size() && Settings::firstLanguage + i <= Settings::lastLanguage; ++i)
    {
        auto entry = item (Settings::firstLanguage + i, "", true, s.language == names[i]);
        entry.text = names[i];
        entry.translated = false;
        languages.push_back (entry);
    }

    return {item (Settings::midi, "MIDI Settings"),
            subMenu ("Theme", {item (Settings::darkTheme, "Use Dark Theme", true, s.darkTheme),
                               item (Settings::lightTheme, "Use Light Theme", true, !s.darkTheme)}),
            subMenu ("Level Panel", {subMenu ("Visible", delays), subMenu ("Position", positions)}),
            subMenu ("Keyboard shortcuts", {item (Settings::shortcutsOn, "Enabled", true, s.shortcuts),
                                            item (Settings::shortcutsOff, "Disabled", true, !s.shortcuts)}),
            subMenu ("Language", languages),
            subMenu ("Tooltips", {item (Settings::tooltipsOn, "Enabled", true, s.tooltips),
                                  item (Settings::tooltipsOff, "Disabled", true, !s.tooltips)})};
}

// Login and Logout share number 1, so the code that carries out the choice must go by the login
// state too.
std::vector<Entry> userMenuEntries (const State& s)
{
    if (!s.loggedIn)
        return {item (User::login, "Login"),
                subMenu ("Services", {item (User::getSupport, "Get Support", false)}, false)};

    Entry header;
    header.kind = Kind::header;
    header.text = s.userName;
    header.translated = false;
    return {header, item (User::logout, "Logout"), subMenu ("Services", {item (User::getSupport, "Get Support")})};
}

// This menu is also built without a controller, so the export item has to check for one itself.
std::vector<Entry> helpMenuEntries (const State& s)
{
    std::vector<Entry> entries{item (Help::manual, "ORV Manual")};

    if (s.hasController)
        entries.push_back (item (Help::exportSetup, "Export Setup to Desktop", s.onMainView));

    entries.push_back (item (Help::about, "About"));
    return entries;
}

// Adds to out without clearing it, which lets the recursion share one list. Separators, headers
// and the sub-menu entries themselves are passed over; only their items count.
void collect (const std::vector<Entry>& entries, std::vector<const Entry*>& out)
{
    for (const auto& entry : entries)
    {
        if (entry.kind == Kind::item)
            out.push_back (&entry);
        else if (entry.kind == Kind::subMenu)
            collect (entry.items, out);
    }
}
} // namespace

// The first item is the odd one: 4 gives -1, then 5 gives 2 and 8 gives 5. The value 1 has no
// item, and the number's range is not checked.
int Settings::panelDelayOfItem (int number)
{
    return number == firstPanelDelay ? -1 : number - firstPanelDelay + 1;
}

// The order must match the Menu enum, whose values build() takes.
juce::StringArray names()
{
    return {"File", "Group Preset", "Setup", "Settings", "User", "Help"};
}

namespace
{
/** Every entry of a menu off, sub-menus with their items, but File > Exit in the File menu. */
void leaveOnlyExit (std::vector<Entry>& entries, bool fileMenuEntries)
{
    for (auto& entry : entries)
    {
        // Numbers repeat between menus: LED State's "On" in Setup is 8, just like Exit. Hence the
        // number counts only with the flag set, and the recursion clears it so that no sub-menu
        // item passes for Exit.
        entry.enabled = fileMenuEntries && entry.kind == Entry::Kind::item && entry.number == File::exit;
        leaveOnlyExit (entry.items, false);
    }
}

std::vector<Entry> entriesOf (int menu, const State& state)
{
    switch (menu)
    {
    case fileMenu:
        return fileMenuEntries (state);
    case groupPresetMenu:
        return groupPresetMenuEntries (state);
    case setupMenu:
        return setupMenuEntries (state);
    case settingsMenu:
        return settingsMenuEntries (state);
    case userMenu:
        return userMenuEntries (state);
    case helpMenu:
        return helpMenuEntries (state);
    default:
        return {};
    }
}
} // namespace

std::vector<Entry> build (int menu, const State& state)
{
    // The setup files, the groups, the setup's settings and the account are the controller's.
    const bool needsController = menu == fileMenu || menu == groupPresetMenu || menu == setupMenu || menu == userMenu;

    // Such a menu is empty rather than greyed, File with its Exit included; Settings and Help are
    // still built.
    if (needsController && !state.hasController)
        return {};

    auto entries = entriesOf (menu, state);

    // What the job window holds back, but the way out: a quit asked for while the job runs.
    if (state.jobWindowInFront)
        leaveOnlyExit (entries, menu == fileMenu);

    return entries;
}

std::vector<const Entry*> flatten (const std::vector<Entry>& entries)
{
    std::vector<const Entry*> out;
    collect (entries, out);
    return out;
}

// flatten's list is temporary, but its pointers lead into entries, so the result stays valid as
// long as entries lives unchanged. Don't pass a temporary and keep the result.
const Entry* find (const std::vector<Entry>& entries, int number)
{
    for (const auto* entry : flatten (entries))
        if (entry->number == number)
            return entry;

    return nullptr;
}
} // namespace MenuItems
