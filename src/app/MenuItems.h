#pragma once

#include <juce_core/juce_core.h>

#include <vector>

/** The main window's menu bar as data: the six menus, each item's number, English text, whether it
    can be chosen and whether it carries a tick, built afresh from the state when a menu opens. The
    window turns the entries into popup menus (translating the texts marked so) and carries out the
    chosen number; this table holds no action and needs no window.

    Numbers are unique within their menu only. */
namespace MenuItems
{
enum Menu
{
    fileMenu = 0,
    groupPresetMenu = 1,
    setupMenu = 2,
    settingsMenu = 3,
    userMenu = 4,
    helpMenu = 5,
    menuCount = 6
};

namespace File
{
enum
{
    newSetup = 1,
    open = 2,
    save = 3,
    saveAs = 4,
    openFromCloud = 5,
    saveToCloud = 6,
    importOldSetup = 7,
    exit = 8,
    firstRecent = 20, // 20 to 29: the recent-file list's entries 0 to 9
    lastRecent = 29
};
}

namespace GroupPreset
{
enum
{
    add = 1,
    duplicate = 2,
    edit = 3,
    calibrate = 4,
    remove = 5,
    tonecraft = 6,
    standardLoudness = 10,
    setPreset1 = 12,
    setPreset2 = 13,
    storeToLoudspeakers = 7,
    viewSummary = 96
};
constexpr int maxGroups = 10;
} // namespace GroupPreset

namespace Setup
{
enum
{
    automaticWakeUp = 1,
    automaticShutDown = 2,
    wakeUpAll = 3,
    shutDownAll = 4,
    knob = 5,
    setLevelLimit = 6,
    removeLevelLimit = 7,
    ledOn = 8,
    ledOff = 9,
    editLayout = 14
};
}

namespace Settings
{
enum
{
    midi = 1,
    darkTheme = 2,
    lightTheme = 3,
    firstPanelDelay = 4, // 4 to 8: "toastPanelDelay_s" -1, 2, 3, 4, 5
    lastPanelDelay = 8,
    firstPanelPosition = 10, // 10 to 18: "toastPanelLocation" 0 to 8
    lastPanelPosition = 18,
    shortcutsOn = 19,
    shortcutsOff = 20,
    firstLanguage = 21, // 21 to 30: the languages in the order of LanguageTables::englishNames
    lastLanguage = 30,
    tooltipsOn = 101,
    tooltipsOff = 102
};

/** The "toastPanelDelay_s" value of item 4 to 8. */
int panelDelayOfItem (int number);
} // namespace Settings

namespace User
{
enum
{
    logout = 1, // logged in
    login = 1,  // logged out
    getSupport = 3
};
}

namespace Help
{
enum
{
    manual = 1,
    exportSetup = 3,
    about = 4
};
}

/** What the menus are built from, read when a menu opens. */
struct State
{
    bool onMainView = false;          // the current page is the main control view
    bool hasController = true;        // false: the window runs without a controller (tools)
    juce::StringArray recentFiles;    // the recent-file list, newest first ("" ends it)
    bool referenceCalibrated = false; // the active group has a standard-loudness reference (above -120 dB)
    bool jobWindowInFront = false;    // a long job's progress window is in front: File > Exit alone can be chosen

    // The open setup
    bool automaticPowerUp = true;
    bool automaticShutDown = false;
    bool knobEnabled = false;
    int ledOff = 0;

    // The user settings
    bool darkTheme = true;
    int panelDelay = -1;
    int panelPosition = 0;
    bool shortcuts = false;
    juce::String language;
    bool tooltips = true;

    // The cloud account
    bool loggedIn = false;
    juce::String userName;
};

struct Entry
{
    enum class Kind
    {
        item,
        separator,
        subMenu,
        header
    };

    Kind kind = Kind::item;
    int number = 0;    // items only
    juce::String text; // English; see translated
    bool enabled = true;
    bool ticked = false;
    bool translated = true;   // false: shown as it is (file paths, language names, the user's name)
    std::vector<Entry> items; // a sub-menu's entries
};

/** The six menu names in English, in bar order. */
juce::StringArray names();

/** The entries of menu `menu` (0 to 5) for this state; none for another number. */
std::vector<Entry> build (int menu, const State& state);

/** Every item of the entries, sub-menus included, depth first. */
std::vector<const Entry*> flatten (const std::vector<Entry>& entries);

/** The item of that number in the entries (sub-menus included); nullptr when none. */
const Entry* find (const std::vector<Entry>& entries, int number);
} // namespace MenuItems
