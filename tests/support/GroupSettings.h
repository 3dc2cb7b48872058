/*
 * Gives a speaker group known values and turns a group into plain text, so that two groups can be
 * compared as strings. One function writes through the group's setters, another reads the getters
 * back into name=value lines in a fixed order, and the last drops a named field from that text
 * where a difference is expected. They keep no state between calls.
 */
#pragma once

#include "devices/SpeakerGroup.h"

#include <juce_core/juce_core.h>

/** What the tests of groups share: a group with every field changed, and the fields to compare. */
namespace GroupSettings
{
/** Every group field other than its default that is set through a store-only accessor (and the
    shelves and crossover, which the members take as well). */
inline void setEveryStoredField (SpeakerGroup& group)
{
    group.setName ("Studio A:2");
    group.setDescription ("after the new desk, 5.1");
    group.setCalibrationTexts ("not written", "Calibrated");
    group.setMicrophoneSerial ("123456");
    group.setVolumePreset (1, -12.5f);
    group.setVolumePreset (2, -33.25f);
    group.setMute (true);
    group.setDim (true);
    group.setSubwooferBypass (true);
    group.setReferenceLevelActive (true);
    group.setRoomFitCloud (false);
    group.setLoudness (-20, 79, -31.5f);
    group.setCrossoverMode (100, true);
    group.setCrossoverMode (100, false);
    group.setBassExtensionRange (2, 120, 300);
    group.setRoomProfile (7, -1);
    group.setSymmetricalEQ (0);
    group.setInputMode (1);

    FilterSection low, high;
    // Both sections are read first because only some of their members are assigned below; the
    // rest, such as type and q, go back as the group gave them.
    group.getShelves (low, high);
    low.frequency = 80.0;
    low.gain = 2.5;
    low.sampleRate = 48000.0;
    high.frequency = 9000.0;
    high.gain = -3.5;
    group.applyShelves (low, high);
    group.setProfilePreset (3);
}

/** Every group field as "name=value" lines, one a field (the members only counted). */
inline juce::String fieldsOf (const SpeakerGroup& g)
{
    juce::StringArray f;
    const auto add = [&f] (const char* name, auto value) { f.add (juce::String (name) + "=" + juce::String (value)); };
    juce::String text, status;
    g.getCalibrationTexts (text, status);
    // These are reused as out-parameters, so each add must come before the next getter that
    // overwrites them.
    int a = 0, b = 0, c = 0;
    bool flag = false;
    float x = 0.0f;

    add ("name", g.getName());
    add ("description", g.getDescription());
    add ("calibrationText", text);
    add ("status", status);
    add ("microphone", g.getMicrophoneSerial());
    add ("preset1", g.getVolumePreset (1));
    add ("preset2", g.getVolumePreset (2));
    add ("mute", g.isMute() ? 1 : 0);
    add ("dim", g.isDim() ? 1 : 0);
    add ("bypass", g.isSubwooferBypass() ? 1 : 0);
    add ("referenceLevel", g.isReferenceLevelActive() ? 1 : 0);
    add ("cloud", g.isRoomFitCloud() ? 1 : 0);
    g.getLoudness (a, b, x);
    // Stored values -20, 79 and -31.5 give "loudness=-20/79/-31.5".
    add ("loudness", juce::String (a) + "/" + juce::String (b) + "/" + juce::String (x));
    g.getCrossoverMode (a, flag);
    add ("crossover", juce::String (a) + (flag ? " global" : " own"));
    g.getBassExtensionRange (a, b, c);
    add ("bassExtension", juce::String (a) + "/" + juce::String (b) + "/" + juce::String (c));
    g.getRoomProfile (a, b);
    add ("roomProfile", juce::String (a) + "/" + juce::String (b));
    add ("preset", g.getProfilePreset());
    add ("symmetricalEQ", g.getSymmetricalEQ());
    add ("inputMode", g.getInputMode());
    // setEveryStoredField calls no setter for this, the sensitivity or the group delay
    // compensation.
    add ("videoDelay", g.getVideoDelay());
    add ("sensitivity", g.getSensitivity());
    g.getGroupDelayCompensation (a);
    add ("groupDelayCompensation", a);

    FilterSection low, high;
    g.getShelves (low, high);

    // Both lines are named "shelf", low first: only their order tells them apart, and without()
    // removes both.
    for (const auto* s : {&low, &high})
        add ("shelf", s->type + "/" + juce::String (s->frequency) + "/" + juce::String (s->gain) + "/" +
                          juce::String (s->q) + "/" + juce::String (s->sampleRate));

    add ("members", g.getNumMembers());
    return f.joinIntoString ("\n");
}

/** The field lines without the one of this name. */
inline juce::String without (const juce::String& fields, const juce::String& name)
{
    auto lines = juce::StringArray::fromLines (fields);

    // Runs from the end because a removal shifts the later lines down. The "=" makes the whole
    // name match: "preset" removes "preset=3" but keeps "preset1=" and "preset2=".
    for (int i = lines.size(); --i >= 0;)
        if (lines[i].startsWith (name + "="))
            lines.remove (i);

    return lines.joinIntoString ("\n");
}
} // namespace GroupSettings
