#pragma once

#include "control/midi/RawMidiMessage.h"

#include <juce_core/juce_core.h>

/** The texts of the MIDI message log. */
namespace MidiMessageText
{
/** Longest run of bytes shown for a message that is shown as bytes (a system-exclusive message can be
    any length; the log line stays short). */
constexpr std::size_t maxBytesShown = 32;

/** The log text of one message: notes, program change, pitch wheel, aftertouch, channel pressure,
    all notes off, all sound off, meta event, other control changes, and the bytes in hex for
    anything else (also every message whose bytes do not fit its status). */
juce::String describe (const RawMidiMessage& message);

/** "C3" for 60: sharps, octave number with middle C in octave 3; empty outside 0..127. */
juce::String noteName (int note);

/** "hh:mm:ss.mmm" of seconds since the log started, wrapping after 24 hours; a negative or
    non-finite time reads as 0. */
juce::String timeText (double secondsSinceStart);
} // namespace MidiMessageText
