#pragma once

#include <juce_core/juce_core.h>

#include <optional>

/** What the store page decides on its own: the stand-alone settings shown by item index and the
    values each index stands for, the loading of out-of-range setup values, the low start-up level
    question, the log lines of a store and the texts of its outcome. Every combo box is read by
    the index of its item; no selection (-1) counts as index 0. */
namespace StoreSettingsRules
{
constexpr double minStartupLevelDb = -60.0;
constexpr double maxStartupLevelDb = 0.0;
constexpr double startupLevelStepDb = 0.5;
constexpr float lowStartupLevelDb = -40.0f; ///< below it (strictly) the page asks first
constexpr int neverSleep = -1;              ///< "ZDTDelay" of "Never Sleep"
constexpr int ledsOff = 1;                  ///< "LEDDisable" of "LEDs Off"

/** The page's controls, by item index. */
struct Choice
{
    double startupLevelDb = 0.0;
    int delayIndex = 0, sensitivityIndex = 0, ledIndex = 0, inputIndex = 0;
};

/** The stand-alone settings as the setup keeps them. */
struct Values
{
    float startupLevel = 0.0f;
    int zdtDelay = 0, zdtSensitivity = 0, ledDisable = 100, inputMode = 3;
};

/** The item texts of the four combo boxes (untranslated). */
const juce::StringArray& delayItems();
const juce::StringArray& sensitivityItems();
const juce::StringArray& ledItems();
const juce::StringArray& inputItems();

/** The controls for the setup's values: the level limited to -60 ... 0 (a non-finite one shows
    0), every value without an item shown as the first item. */
Choice load (const Values& values);

/** The values the controls stand for (an index outside a box counts as 0). */
Values toValues (const Choice& choice);

/** True when the level (taken as a float) is below -40 dB. */
bool asksLowStartupLevel (double startupLevelDb);

/** A level as the log writes it: at most six significant digits, no trailing zeros. */
juce::String levelText (double dB);

/** The six lines a confirmed store logs before it sends anything ("Start to Store ..." to
    "    Input Mode: ..."). */
juce::StringArray settingsLogLines (const Values& values);

enum class Outcome
{
    stored,            ///< stored, every Stored switch on
    storedSwitchesOff, ///< stored, some Stored switch off (or not answering)
    failed,            ///< not every device stored
    stopped,           ///< ended before its end by the program's quit
    storedCountStopped ///< stored, the count of the Stored switches stopped before its end
};

/** How the count of the Stored switches after a store went. */
enum class SwitchCount
{
    counted,    ///< run to its end: switchesOff is its number
    notStarted, ///< could not start: warns as a switch that does not answer does
    stopped     ///< stopped before its end: no number
};

/** switchesOff: the Stored switches counted off when the count ran to its end. */
Outcome outcomeOf (bool stored, SwitchCount count, int switchesOff = 0);

/** The result line logged before "End Store Settings". */
juce::String resultLogLine (Outcome outcome);

/** The line logged after the result line when a store left devices out: "    Not stored: " and
    their names, separated by ", ". */
juce::String notStoredLogLine (const juce::StringArray& names);

constexpr const char* endLogLine = "End Store Settings";
constexpr const char* factoryDoneLogLine = "    Result: FACTORY DONE.";
constexpr const char* factoryStoppedLogLine =
    "    Result: Factory reset STOPPED by the program's quit before every TYR monitor and subwoofer was reset.";
constexpr const char* factoryFailedLogLine =
    "    Result: Factory reset Failed!! Not all TYR monitors and subwoofers found on the ORV network, please "
    "check the power and network connections.";
} // namespace StoreSettingsRules
