#pragma once

#include "control/midi/RawMidiMessage.h"

#include <juce_core/juce_core.h>

#include <memory>

/** A MIDI device as the system lists it: the name shown to the user and the identifier stored in
    the settings. */
struct MidiDeviceEntry
{
    juce::String name;
    juce::String identifier;
};

/** Receives the messages of an open input, on the input's own thread. */
class MidiInputReceiver
{
public:
    virtual ~MidiInputReceiver() = default;

    virtual void handleIncomingMidiMessage (const juce::String& sourceName, const RawMidiMessage& message) = 0;
};

/** An open MIDI input. Messages reach the receiver from start() on; destroying the port closes it,
    and no message reaches the receiver after the destructor has returned. */
class MidiInputPort
{
public:
    virtual ~MidiInputPort() = default;

    virtual void start() = 0;
    virtual juce::String getName() const = 0;
};

/** An open MIDI output; destroying it closes it. sendMessageNow may be called from any thread, but
    from one at a time. */
class MidiOutputPort
{
public:
    virtual ~MidiOutputPort() = default;

    virtual void sendMessageNow (const RawMidiMessage& message) = 0;
};

/** The MIDI devices of the machine: listed, opened by identifier. The program uses the system's
    ports (or the simulated controller with them); tests use a fake. */
class MidiPorts
{
public:
    virtual ~MidiPorts() = default;

    /** The input devices in the system's order; empty when there are none. */
    virtual juce::Array<MidiDeviceEntry> getInputDevices() = 0;
    /** The output devices in the system's order; empty when there are none. */
    virtual juce::Array<MidiDeviceEntry> getOutputDevices() = 0;

    /** Opens the input; null when no device has the identifier or the device fails to open. */
    virtual std::unique_ptr<MidiInputPort> openInput (const juce::String& identifier, MidiInputReceiver& receiver) = 0;
    /** Opens the output; null when no device has the identifier or the device fails to open. */
    virtual std::unique_ptr<MidiOutputPort> openOutput (const juce::String& identifier) = 0;
};
