/*
 * Converts the stand-alone settings between the setup's values and the item indexes of the page's
 * controls, and words the log of a store. load() and toValues() share the tables of delays and
 * input modes, whose positions are the item indexes. outcomeOf() reduces a store and its switch
 * count to one outcome, which resultLogLine() puts into words.
 */
#include "settings/StoreSettingsRules.h"

#include <array>
#include <cmath>
#include <cstdio>

namespace StoreSettingsRules
{
namespace
{
// Minutes by item index, in step with delayItems(): index 4 is 60, shown as "1 hour". An item
// added to one list needs its value at the same place in the other.
const std::array<int, 8> delayMinutes{neverSleep, 2, 10, 30, 60, 120, 180, 240};
const std::array<int, 3> inputModes{3, 1, 2}; // "Automatic", "Analog", "Digital"

int indexIn (int count, int index)
{
    // No selection (-1) and an index past the end both become 0, so the result can index a
    // non-empty table directly.
    return index >= 0 && index < count ? index : 0;
}
} // namespace

const juce::StringArray& delayItems()
{
    static const juce::StringArray items{"Never Sleep", "2 min",  "10 min", "30 min",
                                         "1 hour",      "2 hour", "3 hour", "4 hour"};
    return items;
}

const juce::StringArray& sensitivityItems()
{
    static const juce::StringArray items{"High", "Medium", "Low"};
    return items;
}

const juce::StringArray& ledItems()
{
    static const juce::StringArray items{"LEDs On", "LEDs Off"};
    return items;
}

const juce::StringArray& inputItems()
{
    static const juce::StringArray items{"Automatic", "Analog", "Digital"};
    return items;
}

Choice load (const Values& values)
{
    Choice c;
    const double level = values.startupLevel;
    // The finite check has to come first: NaN compares false with both limits and would pass
    // through jlimit unchanged. A finite -75 becomes -60.
    c.startupLevelDb = std::isfinite (level) ? juce::jlimit (minStartupLevelDb, maxStartupLevelDb, level) : 0.0;

    // "Never Sleep" stands for -1, 0 and every value without an item of its own.
    for (size_t i = 1; i < delayMinutes.size(); ++i)
        if (values.zdtDelay == delayMinutes[i])
            c.delayIndex = static_cast<int> (i);

    c.sensitivityIndex = values.zdtSensitivity == 1 || values.zdtSensitivity == 2 ? values.zdtSensitivity : 0;
    c.ledIndex = values.ledDisable == ledsOff ? 1 : 0;

    // The search starts at 1 because index 0 is already the default: 3 and any unlisted mode show
    // as "Automatic".
    for (size_t i = 1; i < inputModes.size(); ++i)
        if (values.inputMode == inputModes[i])
            c.inputIndex = static_cast<int> (i);

    return c;
}

// Not an exact inverse of load(), which folds unlisted values into the first item. A delay of 0
// and an LED value of 100 load as index 0 and come back as -1 and 0.
Values toValues (const Choice& choice)
{
    Values v;
    v.startupLevel = static_cast<float> (choice.startupLevelDb);
    v.zdtDelay =
        delayMinutes[static_cast<size_t> (indexIn (static_cast<int> (delayMinutes.size()), choice.delayIndex))];
    v.zdtSensitivity = indexIn (sensitivityItems().size(), choice.sensitivityIndex);
    v.ledDisable = indexIn (ledItems().size(), choice.ledIndex) == 1 ? ledsOff : 0;
    v.inputMode = inputModes[static_cast<size_t> (indexIn (static_cast<int> (inputModes.size()), choice.inputIndex))];
    return v;
}

bool asksLowStartupLevel (double startupLevelDb)
{
    // The cast makes the comparison one between floats: a double a hair below -40, such as
    // -40.000000001, rounds to -40 and does not ask.
    return static_cast<float> (startupLevelDb) < lowStartupLevelDb;
}

juce::String levelText (double dB)
{
    char text[32];
    // %g drops trailing zeros, so -12.50 is written "-12.5" and -40.0 is written "-40". Its
    // longest output fits well within the 32 characters.
    std::snprintf (text, sizeof (text), "%g", dB);
    return text;
}

juce::StringArray settingsLogLines (const Values& v)
{
    static const juce::StringArray sensitivities{"High", "Medium", "Low"};
    juce::StringArray lines;
    lines.add ("Start to Store Settings to the monitors...");
    lines.add ("    Startup Level: " + levelText (v.startupLevel));
    // Only -1 is logged as disabled; a delay of 0 would read "0 min".
    lines.add (v.zdtDelay == neverSleep ? juce::String ("    ZDT Delay: Disabled")
                                        : "    ZDT Delay: " + juce::String (v.zdtDelay) + " min");
    // The limit matters only for values that did not come from toValues(): 7 is logged as "Low".
    lines.add ("    ZDT Sensitivity: " + sensitivities[juce::jlimit (0, 2, v.zdtSensitivity)]);
    lines.add (v.ledDisable == ledsOff ? "    Leds: Disabled" : "    Leds: Enabled");
    lines.add ("    Input Mode: " +
               juce::String (v.inputMode == 1 ? "Analog" : (v.inputMode == 2 ? "Digital" : "Automatic")));
    return lines;
}

Outcome outcomeOf (bool stored, SwitchCount count, int switchesOff)
{
    // The order sets the precedence: a failed store hides whatever the count did, and a stopped
    // count is reported before `switchesOff` is looked at.
    if (!stored)
        return Outcome::failed;

    if (count == SwitchCount::stopped)
        return Outcome::storedCountStopped;

    // A count that never started warns even with `switchesOff` at its default 0; a finished count
    // warns from one switch off.
    return count == SwitchCount::notStarted || switchesOff > 0 ? Outcome::storedSwitchesOff : Outcome::stored;
}

juce::String resultLogLine (Outcome outcome)
{
    switch (outcome)
    {
    case Outcome::stored:
        return "    Result: OK, Settings Stored (all stored DIPs ON)";
    case Outcome::storedSwitchesOff:
        return "    Result: Warning, Settings Stored (some stored DIPs OFF)";
    case Outcome::storedCountStopped:
        return "    Result: Warning, Settings Stored (the count of stored DIPs was STOPPED before its end)";
    case Outcome::stopped:
        return "    Result: STOPPED by the program's quit before every TYR monitor and subwoofer was stored.";
    case Outcome::failed:
        break;
    }

    return "    Result: FAILED to store acoustic settings of the current group!!All TYR monitors and subwoofers not "
           "found from the ORV network, please check the power and network connections.";
}

juce::String notStoredLogLine (const juce::StringArray& names)
{
    return "    Not stored: " + names.joinIntoString (", ");
}
} // namespace StoreSettingsRules
