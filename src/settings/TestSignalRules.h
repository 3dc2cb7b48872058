#pragma once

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

/** The signal state the window sends: positions 2 (pink), 4 (sine), 7 to 9 (driver mutes) and 11
    (sine frequency) of the model's signal request; every other position is false or 0. */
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
};
} // namespace TestSignalRules
