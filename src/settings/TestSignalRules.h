#pragma once

#include "devices/ModelValues.h"

#include <juce_core/juce_core.h>

#include <array>

/** What the test-signal window decides without a window: the driver-mute toggles a class gets
    and the signal state it sends. */
namespace TestSignalRules
{
constexpr int minFrequencyHz = 20, maxFrequencyHz = 15000;
constexpr int closingFrequencyHz = 85; ///< the sine frequency of the closing state

/** One driver-mute toggle as a class shows it. */
struct MuteToggle
{
    juce::String text, tooltip; ///< untranslated
    bool enabled = false;
    bool visible = true;
};

/** The three toggles (first, second, third driver) of a class, compared ignoring case; any class
    not listed (and the empty name of a device without a model) gets all three disabled. */
std::array<MuteToggle, 3> muteTogglesFor (const juce::String& className);

/** The signal state the window sends: pink noise, the sine and its frequency, and the three driver
    mutes (first, second, third driver); nothing else of the model's signal state is set. */
struct SignalState
{
    bool pink = false, sine = false;
    std::array<bool, 3> mutes{};
    int frequencyHz = closingFrequencyHz;

    bool operator== (const SignalState& other) const
    {
        return pink == other.pink && sine == other.sine && mutes == other.mutes && frequencyHz == other.frequencyHz;
    }

    /** No signal, no driver muted, 85 Hz: what closing the window sends. */
    static SignalState closing() { return {}; }

    /** The model's signal state that plays this one. */
    ModelValues::SignalState toModelState() const;
};
} // namespace TestSignalRules
