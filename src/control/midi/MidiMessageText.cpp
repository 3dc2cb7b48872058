/*
 * Turns raw MIDI messages and elapsed times into the short texts of the message log. A message is
 * tested from the special cases to the general ones, and whatever matches no case is shown as its
 * channel and its bytes in hex. The functions keep no state, so they can be called from different
 * threads.
 */
#include "control/midi/MidiMessageText.h"

#include <cmath>

namespace MidiMessageText
{
namespace
{
constexpr int aftertouchKind = 0xA0;
constexpr int programChangeKind = 0xC0;
constexpr int channelPressureKind = 0xD0;
constexpr int pitchWheelKind = 0xE0;
constexpr int allNotesOffController = 123;
constexpr int allSoundOffController = 120;
constexpr int metaEventStatus = 0xFF;
constexpr int pitchWheelHighWeight = 128; // the second data byte holds the upper seven bits
constexpr int notesPerOctave = 12;
constexpr int middleCOctave = 3;      // note 60 reads C3
constexpr int middleCOctaveIndex = 5; // 60 / 12
constexpr double secondsPerHour = 3600.0;
constexpr double secondsPerMinute = 60.0;
constexpr double hoursPerDay = 24.0;

juce::String bytesText (const RawMidiMessage& message)
{
    const auto& bytes = message.getBytes();
    const std::size_t shown = std::min (bytes.size(), maxBytesShown);
    // The group size of 1 puts a space between bytes, as in "90 3c 40".
    auto text = juce::String::toHexString (bytes.data(), static_cast<int> (shown), 1);

    // The count is the full length of the message, not the number of bytes left out.
    if (shown < bytes.size())
        text << " ... (" << static_cast<juce::int64> (bytes.size()) << " bytes)";

    return text;
}
} // namespace

juce::String noteName (int note)
{
    static const char* const names[] = {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};

    if (note < 0 || note > 127)
        return {};

    // The octave is shifted by 3 - 5 = -2: note 60 is C with 60 / 12 = 5 and reads C3, note 0
    // reads C-2 and note 127 reads G8.
    return juce::String (names[note % notesPerOctave]) +
           juce::String (note / notesPerOctave + (middleCOctave - middleCOctaveIndex));
}

juce::String describe (const RawMidiMessage& message)
{
    const juce::String channel (message.getChannel());

    if (message.getStatus() == metaEventStatus)
        return "Meta event";
    // Incomplete messages leave here, before the data bytes are read below.
    if (!message.isWellFormed())
        return "Channel: " + channel + " " + bytesText (message);

    const int kind = message.getKind();
    const int data1 = message.getDataByte (1);
    const int data2 = message.getDataByte (2);

    if (message.isNoteOn())
        return "Note on " + noteName (data1);
    if (message.isNoteOff())
        return "Note off " + noteName (data1);
    if (kind == programChangeKind)
        return "Program change " + juce::String (data1);
    // The wheel value is 14 bits wide: data bytes 0 and 64 give 8192, the centre, and 127 and 127
    // give 16383.
    if (kind == pitchWheelKind)
        return "Pitch wheel " + juce::String (data1 + pitchWheelHighWeight * data2);
    if (kind == aftertouchKind)
        return "After touch " + noteName (data1) + ": " + juce::String (data2);
    if (kind == channelPressureKind)
        return "Channel pressure " + juce::String (data1);
    // This and the next test must stay ahead of the general control change, or they would never be
    // reached.
    if (message.isControlChange() && data1 == allNotesOffController)
        return "All notes off";
    if (message.isControlChange() && data1 == allSoundOffController)
        return "All sound off";
    if (message.isControlChange())
        return "Channel: " + channel + ", CC: " + juce::String (data1) + ", Value: " + juce::String (data2);

    return "Channel: " + channel + " " + bytesText (message);
}

juce::String timeText (double secondsSinceStart)
{
    // NaN, infinite and negative times, such as a stamp from before the start time, read as zero.
    const double t = std::isfinite (secondsSinceStart) && secondsSinceStart > 0.0 ? secondsSinceStart : 0.0;
    // The remainder is taken in double before the cast, so a long running time does not overflow
    // an int.
    const auto wrapped = [] (double value, double modulus) { return static_cast<int> (std::fmod (value, modulus)); };

    // 3661.5 seconds give 01:01:01.500. The hours wrap after a day, so 90000 seconds read
    // 01:00:00.000.
    return juce::String::formatted ("%02d:%02d:%02d.%03d", wrapped (std::floor (t / secondsPerHour), hoursPerDay),
                                    wrapped (std::floor (t / secondsPerMinute), secondsPerMinute),
                                    wrapped (std::floor (t), secondsPerMinute),
                                    wrapped (std::floor (t * 1000.0), 1000.0));
}
} // namespace MidiMessageText
