/*
 * Turns the stored text of the MIDI remote-control settings into values the program can use
 * directly. load() starts from the defaults and overwrites the fields from the property set; its
 * numbers pass through readInt or readDouble, which share readNumber and, below it, parseNumber.
 * Text that is no number is replaced and logged on that path, while ranges are checked in load()
 * itself, which logs a readable number that is out of bounds.
 */
#include "control/midi/MidiSettings.h"

#include <cmath>
#include <cstdlib>
#include <limits>
#include <optional>

namespace
{
/** The text as a finite number, or false. Blanks around it are allowed, nothing else. */
bool parseNumber (const juce::String& text, double& value)
{
    const auto trimmed = text.trim();

    if (trimmed.isEmpty())
        return false;

    const std::string utf8 = trimmed.toStdString();
    char* end = nullptr;
    const double parsed = std::strtod (utf8.c_str(), &end);

    // strtod stops at the first character it cannot use, so "12abc" leaves end on the 'a' and is
    // refused, as is text of which it read nothing. It does accept "inf" and "nan", hence the
    // finite test.
    if (end == utf8.c_str() || *end != '\0' || !std::isfinite (parsed))
        return false;

    value = parsed;
    return true;
}

void logReplaced (const juce::String& key, const juce::String& stored, const juce::String& used)
{
    juce::Logger::writeToLog ("MIDI setting " + key + " \"" + stored.substring (0, 40) + "\" is not valid, using " +
                              used);
}

/** The stored number under the key; nothing when there is none or it is not a number (logged,
    naming the default text the caller uses instead). */
std::optional<double> readNumber (const juce::PropertySet& properties, const juce::String& key,
                                  const juce::String& defaultText)
{
    const auto text = properties.getValue (key);

    // A key stored with an empty text counts as missing: it gives the default without a log line.
    if (text.isEmpty())
        return std::nullopt;

    double value = 0.0;

    if (!parseNumber (text, value))
    {
        logReplaced (key, text, defaultText);
        return std::nullopt;
    }

    return value;
}
} // namespace

std::array<MidiFunctionSetting, MidiFunctions::count> MidiSettings::defaultFunctions()
{
    std::array<MidiFunctionSetting, MidiFunctions::count> functions{};

    // Entries are placed by indexOf, not by their position in all(), because operator[] looks them
    // up the same way.
    for (const auto& info : MidiFunctions::all())
        functions[MidiFunctions::indexOf (info.function)] = {info.defaultController, info.defaultType, true};

    return functions;
}

int MidiSettings::readInt (const juce::PropertySet& properties, const juce::String& key, int defaultValue)
{
    const auto value = readNumber (properties, key, juce::String (defaultValue));

    if (!value)
        return defaultValue;

    // Converting a double outside int's range is undefined in C++, so the number is limited first:
    // "1e12" gives 2147483647. Truncation then drops the fraction towards zero: "-3.7" gives -3.
    constexpr double intLimit = std::numeric_limits<int>::max();
    return static_cast<int> (std::trunc (juce::jlimit (-intLimit, intLimit, *value)));
}

double MidiSettings::readDouble (const juce::PropertySet& properties, const juce::String& key, double defaultValue)
{
    return readNumber (properties, key, juce::String (defaultValue)).value_or (defaultValue);
}

MidiSettings MidiSettings::load (const juce::PropertySet& properties)
{
    MidiSettings settings;

    settings.inputDevice = properties.getValue (inputDeviceKey);
    settings.outputDevice = properties.getValue (outputDeviceKey);
    settings.enabled = properties.getBoolValue (enabledKey, false);

    for (const auto& info : MidiFunctions::all())
    {
        auto& function = settings[info.function];
        const int controller = readInt (properties, info.controllerKey, info.defaultController);
        // A controller goes to the nearest bound: 200 becomes 127 and -4 becomes 0.
        function.controller = juce::jlimit (0, highestController, controller);

        if (function.controller != controller)
            logReplaced (info.controllerKey, juce::String (controller), juce::String (function.controller));

        function.type = readInt (properties, info.typeKey, info.defaultType);
        function.enabled = properties.getBoolValue (info.enabledKey, true);
    }

    const double step = readDouble (properties, volumeStepKey, smallestStep);
    // Outside its range the step falls back to the smallest, not to the nearest bound: 9.0 gives
    // 0.5 rather than 6.0.
    settings.volumeStepsize = step >= smallestStep && step <= largestStep ? step : smallestStep;

    if (settings.volumeStepsize != step)
        logReplaced (volumeStepKey, juce::String (step), juce::String (settings.volumeStepsize));

    const int channel = readInt (properties, channelKey, lowestChannel);
    // As with the step, a channel out of range goes to the lowest: 20 gives 1, not 16.
    settings.channel = channel >= lowestChannel && channel <= highestChannel ? channel : lowestChannel;

    if (settings.channel != channel)
        logReplaced (channelKey, juce::String (channel), juce::String (settings.channel));

    return settings;
}
