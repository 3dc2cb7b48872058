#pragma once

#include "control/midi/MidiPorts.h"

/** The machine's MIDI devices through JUCE (ALSA on Linux). Without devices the lists are empty. */
class JuceMidiPorts final : public MidiPorts
{
public:
    juce::Array<MidiDeviceEntry> getInputDevices() override;
    juce::Array<MidiDeviceEntry> getOutputDevices() override;
    std::unique_ptr<MidiInputPort> openInput (const juce::String& identifier, MidiInputReceiver& receiver) override;
    std::unique_ptr<MidiOutputPort> openOutput (const juce::String& identifier) override;
};

/** Shows a warning box without waiting for it (the MIDI handler's warning reporter). */
void showMidiWarningBox (const juce::String& title, const juce::String& message);
