/*
 * Lists the machine's MIDI devices through JUCE and wraps each opened one in a port, so that
 * callers need no JUCE device types. Incoming data goes from the JUCE input to a forwarder, which
 * passes the raw bytes on to the receiver with the device name and time stamp. Outgoing raw
 * messages become JUCE messages just before they are sent. Opening a device gives a null port on
 * failure, and an opened input has to be started before it delivers.
 */
#include "control/ui/JuceMidiPorts.h"

#include "app/ui/BoxLog.h"

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_gui_basics/juce_gui_basics.h>

namespace
{
juce::Array<MidiDeviceEntry> toEntries (const juce::Array<juce::MidiDeviceInfo>& devices)
{
    juce::Array<MidiDeviceEntry> entries;

    for (const auto& device : devices)
        entries.add ({device.name, device.identifier});

    return entries;
}

/** Hands each message of a JUCE input to the receiver as raw bytes. */
class InputForwarder final : public juce::MidiInputCallback
{
public:
    // The receiver is kept by reference, so it must outlive the port that owns this forwarder.
    InputForwarder (MidiInputReceiver& receiverToUse, const juce::String& nameToUse)
        : receiver (receiverToUse), name (nameToUse)
    {
    }

    void handleIncomingMidiMessage (juce::MidiInput*, const juce::MidiMessage& message) override
    {
        // JUCE calls this on its MIDI thread, not the message thread, and the receiver runs there
        // too. The jmax keeps a negative size from turning into a huge std::size_t.
        receiver.handleIncomingMidiMessage (
            name,
            RawMidiMessage (message.getRawData(), static_cast<std::size_t> (juce::jmax (0, message.getRawDataSize())),
                            message.getTimeStamp()));
    }

private:
    MidiInputReceiver& receiver;
    const juce::String name;
};

class JuceInputPort final : public MidiInputPort
{
public:
    JuceInputPort (std::unique_ptr<InputForwarder> forwarderToUse, std::unique_ptr<juce::MidiInput> inputToUse)
        : forwarder (std::move (forwarderToUse)), input (std::move (inputToUse))
    {
    }

    ~JuceInputPort() override
    {
        // Stopping first ends the callbacks while the forwarder they use still exists.
        input->stop();
        input.reset();
    }

    void start() override { input->start(); }
    juce::String getName() const override { return input->getName(); }

private:
    std::unique_ptr<InputForwarder> forwarder; // outlives the input that calls it
    std::unique_ptr<juce::MidiInput> input;
};

class JuceOutputPort final : public MidiOutputPort
{
public:
    explicit JuceOutputPort (std::unique_ptr<juce::MidiOutput> outputToUse) : output (std::move (outputToUse)) {}

    void sendMessageNow (const RawMidiMessage& message) override
    {
        // Only complete messages become a juce::MidiMessage: it must not be built from garbled bytes.
        if (!message.isWellFormed())
            return;

        const auto& bytes = message.getBytes();
        output->sendMessageNow (
            juce::MidiMessage (bytes.data(), static_cast<int> (bytes.size()), message.getTimeStamp()));
    }

private:
    std::unique_ptr<juce::MidiOutput> output;
};
} // namespace

juce::Array<MidiDeviceEntry> JuceMidiPorts::getInputDevices()
{
    return toEntries (juce::MidiInput::getAvailableDevices());
}

juce::Array<MidiDeviceEntry> JuceMidiPorts::getOutputDevices()
{
    return toEntries (juce::MidiOutput::getAvailableDevices());
}

std::unique_ptr<MidiInputPort> JuceMidiPorts::openInput (const juce::String& identifier, MidiInputReceiver& receiver)
{
    // Stays empty when no listed device has this identifier; opening is still tried.
    juce::String name;

    for (const auto& device : juce::MidiInput::getAvailableDevices())
        if (device.identifier == identifier)
            name = device.name;

    // The input keeps the bare pointer. The forwarder lives on the heap, so its address stays
    // valid when its ownership moves into the port below.
    auto forwarder = std::make_unique<InputForwarder> (receiver, name);
    auto input = juce::MidiInput::openDevice (identifier, forwarder.get());

    if (input == nullptr)
        return nullptr;

    return std::make_unique<JuceInputPort> (std::move (forwarder), std::move (input));
}

std::unique_ptr<MidiOutputPort> JuceMidiPorts::openOutput (const juce::String& identifier)
{
    // The settings dialog stores an empty identifier for "No output", so nothing is opened.
    if (identifier.isEmpty())
        return nullptr;

    auto output = juce::MidiOutput::openDevice (identifier);

    if (output == nullptr)
        return nullptr;

    return std::make_unique<JuceOutputPort> (std::move (output));
}

void showMidiWarningBox (const juce::String& title, const juce::String& message)
{
    const auto button = TRANS ("OK");
    // The call returns before the box is closed, so the callback holds its own copies of the title
    // and button text.
    juce::AlertWindow::showAsync (
        juce::MessageBoxOptions()
            .withIconType (juce::MessageBoxIconType::WarningIcon)
            .withTitle (title)
            .withMessage (message)
            .withButton (button),
        [title, button] (int)
        { juce::MessageManager::callAsync ([title, button] { BoxLog::closed (title, button); }); });
    BoxLog::shown (title);
}
