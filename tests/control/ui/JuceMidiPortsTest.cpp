#include "control/ui/JuceMidiPorts.h"

#include <gtest/gtest.h>

namespace
{
struct NullReceiver final : MidiInputReceiver
{
    void handleIncomingMidiMessage (const juce::String&, const RawMidiMessage&) override {}
};
} // namespace

TEST (JuceMidiPorts, UnknownDevicesDoNotOpen)
{
    JuceMidiPorts ports;
    NullReceiver receiver;

    // Lists may be empty (no sequencer in a container); they must not fail.
    (void)ports.getInputDevices();
    (void)ports.getOutputDevices();

    EXPECT_EQ (ports.openInput ("no such device", receiver), nullptr);
    EXPECT_EQ (ports.openOutput ("no such device"), nullptr);
    EXPECT_EQ (ports.openOutput (""), nullptr);
}
