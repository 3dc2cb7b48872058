#pragma once

#include "control/midi/MidiFunction.h"

#include <juce_core/juce_core.h>

#include <array>

/** One function's controller number, type and enabled flag. */
struct MidiFunctionSetting
{
    int controller = 0;
    int type = MidiFunctionType::momentary;
    bool enabled = true;
};

/** The MIDI remote-control settings of the user settings file, read with bounds: a missing or
    non-numeric value gives the default, and numbers outside their range are brought inside it, each
    with a log line. */
struct MidiSettings
{
    static constexpr int lowestChannel = 1;
    static constexpr int highestChannel = 16;
    static constexpr int highestController = 127;
    static constexpr double smallestStep = 0.5; // dB, the level-step box's range
    static constexpr double largestStep = 6.0;

    static constexpr const char* enabledKey = "midiEnabled";
    static constexpr const char* channelKey = "midiChannel";
    static constexpr const char* inputDeviceKey = "midiInputDevice";
    static constexpr const char* outputDeviceKey = "midiOutputDevice";
    static constexpr const char* volumeStepKey = "volumeStepsize";

    bool enabled = false;
    int channel = lowestChannel;
    juce::String inputDevice;
    juce::String outputDevice;
    double volumeStepsize = smallestStep;
    std::array<MidiFunctionSetting, MidiFunctions::count> functions = defaultFunctions();

    const MidiFunctionSetting& operator[] (MidiFunction function) const
    {
        return functions[MidiFunctions::indexOf (function)];
    }
    MidiFunctionSetting& operator[] (MidiFunction function) { return functions[MidiFunctions::indexOf (function)]; }

    /** True when the function's type is toggle (it gets feedback). */
    bool isToggle (MidiFunction function) const { return (*this)[function].type == MidiFunctionType::toggle; }

    static std::array<MidiFunctionSetting, MidiFunctions::count> defaultFunctions();

    /** Reads every key (through the set's fallback, then the defaults). Never fails. */
    static MidiSettings load (const juce::PropertySet& properties);

    /** Reads a whole number: the default when the key is missing or not a number, the integer part
        otherwise (so "20.0", as the dialog writes it, reads 20). */
    static int readInt (const juce::PropertySet& properties, const juce::String& key, int defaultValue);
    /** Reads a finite real number, the default when missing, not a number or not finite. */
    static double readDouble (const juce::PropertySet& properties, const juce::String& key, double defaultValue);
};
