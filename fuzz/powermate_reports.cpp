// Feeds arbitrary knob events through the PowerMate reader's pass and getState.
//
// Input: a sequence of records. Each starts with a control byte: 0xFE a pass, 0xFD an unplug, 0xFC
// a plug-back, 0xFB a getState; otherwise an event follows in two bytes, its value (signed) and how
// many milliseconds after the one before it comes, and the low two bits of the control byte give its
// kind: a turn, the button, a sync, or a key that is not the knob's. After every 16 records the
// reader makes a pass. The state stays finite and bounded by the events a pass may read.

#include "control/knob/PowerMateInput.h"
#include "sim/SimPowerMate.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>

#include <linux/input.h>

namespace
{
constexpr uint8_t pass = 0xFE, unplug = 0xFD, plugBack = 0xFC, takeState = 0xFB;
constexpr int recordsPerPass = 16;
constexpr size_t eventBytes = 2;

/** Quiet: the reader logs every open attempt. */
struct QuietLogger final : juce::Logger
{
    void logMessage (const juce::String&) override {}
};

/** The knob sends the event of the control byte's kind, stamped by its own clock. */
void sendEvent (sim::SimPowerMate& knob, uint8_t control, int8_t value, int afterMs)
{
    const uint16_t kinds[][2] = {{EV_REL, REL_DIAL}, {EV_KEY, BTN_0}, {EV_SYN, SYN_REPORT}, {EV_KEY, BTN_1}};
    const auto& kind = kinds[control & 0x03u];
    knob.queueEvent (kind[0], kind[1], value, afterMs);
}

void check (PowerMateInput& reader, float& total)
{
    float rotation = 0.0f;
    bool pressed = false, longPress = false;

    if (reader.getState (rotation, pressed, longPress))
    {
        if (!std::isfinite (rotation) || std::abs (rotation) > 4096.0f || (longPress && !pressed))
            std::abort();

        total += rotation;
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    static QuietLogger quiet;
    juce::Logger::setCurrentLogger (&quiet);

    auto knob = std::make_shared<sim::SimPowerMate>();
    PowerMateInput reader (knob, false);
    reader.poll();
    float total = 0.0f;
    int records = 0;

    for (size_t i = 0; i < size;)
    {
        const uint8_t control = data[i++];

        if (control == pass)
            reader.poll();
        else if (control == unplug)
            knob->unplug();
        else if (control == plugBack)
            knob->plugBack();
        else if (control == takeState)
            check (reader, total);
        else if (size - i >= eventBytes)
        {
            sendEvent (*knob, control, static_cast<int8_t> (data[i]), data[i + 1]);
            i += eventBytes;
        }
        else
            break;

        if (++records % recordsPerPass == 0)
            reader.poll();
    }

    reader.poll();
    check (reader, total);
    juce::Logger::setCurrentLogger (nullptr);
    return 0;
}
