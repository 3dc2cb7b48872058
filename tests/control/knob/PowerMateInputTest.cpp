// The PowerMate knob read through the kernel's input layer, on the simulated knob's event stream: a
// socket pair stands for the knob's event node, the test has the knob send the kernel's input_event
// records and reads back what the reader writes to the knob (its light).

#include "control/knob/PowerMateInput.h"
#include "control/knob/LinuxInputEventSource.h"
#include "sim/SimPowerMate.h"
#include "support/ControllerFixture.h"
#include "support/LogCapture.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include <linux/input.h>

namespace
{
input_event at (int ms, uint16_t type, uint16_t code, int value)
{
    input_event event{};
    event.input_event_sec = ms / 1000;
    event.input_event_usec = (ms % 1000) * 1000;
    event.type = type;
    event.code = code;
    event.value = value;
    return event;
}

input_event turn (int ms, int delta)
{
    return at (ms, EV_REL, REL_DIAL, delta);
}
input_event button (int ms, int value)
{
    return at (ms, EV_KEY, BTN_0, value);
}
input_event sync (int ms)
{
    return at (ms, EV_SYN, SYN_REPORT, 0);
}

class PowerMateInputTest : public ::testing::Test
{
protected:
    struct State
    {
        bool connected = false;
        float rotation = 99.0f;
        bool pressed = true, longPress = true;
    };

    State take()
    {
        State s;
        s.connected = reader->getState (s.rotation, s.pressed, s.longPress);
        return s;
    }

    LogCapture logs;
    std::shared_ptr<sim::SimPowerMate> knob = std::make_shared<sim::SimPowerMate> (false); // not plugged in
    std::unique_ptr<PowerMateInput> reader = std::make_unique<PowerMateInput> (knob, false);
};
} // namespace

// Each stream is sent in one pass; the controller then takes what the pass summed.
TEST_F (PowerMateInputTest, TheEventsOfAPassAreSummedIntoTheKnobsState)
{
    struct Case
    {
        const char* name;
        std::vector<input_event> events;
        float rotation;
        bool pressed, longPress;
    };

    const int longMs = PowerMateInput::longPressMs;
    const std::vector<Case> cases{
        {"three turns up, one down",
         {turn (0, 1), sync (0), turn (8, 1), turn (16, 2), turn (24, -1)},
         1.0f,
         false,
         false},
        {"a large turn counts its sign only", {turn (0, 7), turn (8, -9)}, 0.0f, false, false},
        {"a short press", {button (0, 1), sync (0), button (150, 0), sync (150)}, 0.0f, true, false},
        {"a long press", {button (0, 1), button (longMs, 0)}, 0.0f, true, true},
        {"a press just short of long", {button (0, 1), button (longMs - 1, 0)}, 0.0f, true, false},
        {"held, not yet released", {button (0, 1)}, 0.0f, false, false},
        {"released from the last pass", {button (5000, 0)}, 0.0f, true, true},
        {"the kernel's repeats change nothing", {button (0, 1), button (300, 2), button (400, 0)}, 0.0f, true, false},
        {"a turn while pressed", {button (0, 1), turn (10, -1), button (100, 0)}, -0.5f, true, false},
        {"other events are not the knob's",
         {at (0, EV_REL, REL_X, 3), at (0, EV_KEY, BTN_1, 1), at (5, EV_KEY, BTN_1, 0)},
         0.0f,
         false,
         false},
    };

    knob->plugBack();
    reader->poll(); // opens
    ASSERT_TRUE (reader->isConnected());

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        knob->send (c.events);
        reader->poll();
        const auto s = take();
        EXPECT_TRUE (s.connected);
        EXPECT_FLOAT_EQ (s.rotation, c.rotation);
        EXPECT_EQ (s.pressed, c.pressed);
        EXPECT_EQ (s.longPress, c.longPress);
    }

    // Taken once: the next take is empty.
    const auto again = take();
    EXPECT_TRUE (again.connected);
    EXPECT_FLOAT_EQ (again.rotation, 0.0f);
    EXPECT_FALSE (again.pressed);
    EXPECT_FALSE (again.longPress);
}

TEST_F (PowerMateInputTest, TheLightIsOnWhileTheReaderHasTheKnobAndOutWhenItStops)
{
    knob->plugBack();
    reader->poll();
    ASSERT_TRUE (reader->isConnected());
    EXPECT_EQ (knob->lights(), std::vector<int> ({PowerMateInput::lightOn}));

    reader.reset();
    EXPECT_EQ (knob->lights(), std::vector<int> ({PowerMateInput::lightOff}));
}

// Pulled out, the knob's state is not read; plugged in again, it is found, lit and read again.
TEST_F (PowerMateInputTest, AKnobPulledOutAndPluggedInAgainIsReadAgain)
{
    knob->plugBack();
    reader->poll();
    knob->send ({turn (0, 1)});
    knob->unplug();
    reader->poll();

    EXPECT_FALSE (reader->isConnected());
    const auto gone = take();
    EXPECT_FALSE (gone.connected);
    EXPECT_FLOAT_EQ (gone.rotation, 99.0f) << "the outputs untouched";
    EXPECT_TRUE (gone.pressed && gone.longPress) << "the outputs untouched";
    EXPECT_EQ (logs.count ("The Powermate was disconnected"), 1);

    reader->poll(); // looks for it: not there
    EXPECT_FALSE (reader->isConnected());
    EXPECT_EQ (logs.count (PowerMateInput::notOpenedText), 1);

    knob->plugBack();
    reader->poll();
    ASSERT_TRUE (reader->isConnected());
    EXPECT_EQ (knob->lights(), std::vector<int> ({PowerMateInput::lightOn}));
    EXPECT_EQ (logs.count (PowerMateInput::readyText), 2);

    knob->send ({button (0, 1), button (80, 0), turn (90, -1)});
    reader->poll();
    const auto s = take();
    EXPECT_TRUE (s.connected);
    EXPECT_FLOAT_EQ (s.rotation, -0.5f);
    EXPECT_TRUE (s.pressed);
    EXPECT_FALSE (s.longPress);
}

// A knob that sends without end cannot hold the read lock: a pass stops at its bound, and the
// next pass reads on where it stopped.
TEST_F (PowerMateInputTest, APassReadsAtMostItsBoundOfEvents)
{
    knob->plugBack();
    reader->poll();
    const int extraTurns = 10;
    knob->queueTurn (PowerMateInput::maxEventsPerPass / 2 + extraTurns); // a turn event and its sync each

    reader->poll();
    EXPECT_FLOAT_EQ (take().rotation, PowerMateInput::maxEventsPerPass / 2 * PowerMateInput::rotationStepDb);

    reader->poll();
    EXPECT_FLOAT_EQ (take().rotation, extraTurns * PowerMateInput::rotationStepDb);
}

// Every open of the node is a reader of its own, as the kernel's event node has it: a second
// open (another program, or a reader opened again) leaves the first reader's stream alone, and
// each reader gets every event the knob sends.
TEST_F (PowerMateInputTest, EachOpenOfTheNodeReadsEveryEventOnItsOwnStream)
{
    knob->plugBack();
    reader->poll();
    PowerMateInput second (knob, false);
    second.poll();
    ASSERT_TRUE (second.isConnected());

    knob->queueTurn (2);
    reader->poll();
    second.poll();

    const auto first = take();
    EXPECT_TRUE (first.connected) << "the second open left the first reader's stream alone";
    EXPECT_FLOAT_EQ (first.rotation, 2 * PowerMateInput::rotationStepDb);

    float rotation = 0.0f;
    bool pressed = false, longPress = false;
    EXPECT_TRUE (second.getState (rotation, pressed, longPress));
    EXPECT_FLOAT_EQ (rotation, 2 * PowerMateInput::rotationStepDb);
}

// A knob that sends more than its stream holds while nobody reads loses whole events only: what
// the stream took reads as the knob's turns, and what the knob sends once there is room again
// reads right (a record cut at the full stream would shift every record after it).
TEST_F (PowerMateInputTest, EventsBeyondWhatTheStreamHoldsAreLostWholeAndTheRestReadsRight)
{
    knob->plugBack();
    reader->poll();
    const int stepsPerBatch = 2048; // 4096 records each: four overflow the stream's buffer

    for (int batch = 0; batch < 4; ++batch)
        knob->queueTurn (stepsPerBatch);

    reader->poll(); // room in the stream again
    float turned = take().rotation;
    knob->queuePress();
    bool pressed = false;

    for (int pass = 0; pass < 4 * stepsPerBatch * 2 / PowerMateInput::maxEventsPerPass + 2; ++pass)
    {
        reader->poll();
        const auto s = take();
        pressed = pressed || s.pressed;
        turned += s.rotation;
    }

    EXPECT_TRUE (reader->isConnected());
    EXPECT_TRUE (pressed) << "the press sent after the lost events was read";
    EXPECT_GT (turned, 0.0f);
    EXPECT_LT (turned, 4 * stepsPerBatch * PowerMateInput::rotationStepDb) << "the stream held them all";
}

// A knob that is there but not the user's (no udev rule, or plugged in before it was installed) is
// told apart from no knob, once, with what to do; once it opens it is read.
TEST_F (PowerMateInputTest, AKnobThatCannotBeOpenedIsToldWithTheReasonOnce)
{
    reader->poll();
    reader->poll();
    EXPECT_EQ (logs.count (PowerMateInput::notOpenedText), 1);
    EXPECT_EQ (logs.count ("cannot be opened"), 0);

    knob->plugBack();
    knob->setOpenError (EACCES);
    reader->poll();
    reader->poll();

    EXPECT_FALSE (reader->isConnected());
    EXPECT_EQ (logs.count (PowerMateInput::deniedText (sim::SimPowerMate::node, std::strerror (EACCES))), 1);
    EXPECT_EQ (logs.count ("Permission denied). Install the program's udev rule and plug the knob in again."), 1);

    knob->setOpenError (0);
    reader->poll();
    EXPECT_TRUE (reader->isConnected());
}

TEST (PowerMateInputThread, StartsAndStopsWithoutForce)
{
    LogCapture logs;
    auto knob = std::make_shared<sim::SimPowerMate>();
    {
        PowerMateInput reader (knob);
    }
    EXPECT_EQ (logs.count ("killing thread"), 0);
    EXPECT_EQ (logs.count ("did not stop"), 0);
}

// What a scenario's "powerMate" entry has the simulated knob send is what the program's reader takes
// at its first pass after the open.
TEST (SimulatedPowerMate, AScenariosEntryIsReadByTheProgramsReader)
{
    struct Case
    {
        const char* entry;
        bool connected;
        float rotation;
        bool pressed;
    };

    const Case cases[] = {
        {R"({"turns": 3, "presses": 1})", true, 1.5f, true},
        {R"({"turns": -2})", true, -1.0f, false},
        {R"({})", true, 0.0f, false},
        {R"({"plugged": false, "turns": 3})", false, 0.0f, false},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.entry);
        LogCapture logs;
        auto knob = std::make_shared<sim::SimPowerMate>();
        knob->applyScenario (juce::JSON::parse (c.entry));
        PowerMateInput reader (knob, false);
        reader.poll(); // opens
        reader.poll(); // reads

        float rotation = 0.0f;
        bool pressed = false, longPress = false;
        EXPECT_EQ (reader.getState (rotation, pressed, longPress), c.connected);
        EXPECT_FLOAT_EQ (rotation, c.rotation);
        EXPECT_EQ (pressed, c.pressed);
        EXPECT_FALSE (longPress);
    }
}

// The machine's input devices as sysfs lists them: the knob's event node is found by its ids.
TEST (LinuxInputEventSource, TheKnobsEventNodeIsFoundByItsIds)
{
    struct Device
    {
        const char* entry;
        const char* vendor;
        const char* product;
    };

    const Device devices[] = {
        {"event2", "046d\n", "c52b\n"},
        {"event11", "077d\n", "0410\n"},
        {"event9", "077d\n", "0410\n"},
        {"event3", "077d\n", "0411\n"},
        {"event4", "", ""},
    };

    TempFolder machine;

    for (const auto& d : devices)
    {
        const auto ids = machine[juce::String ("class/") + d.entry + "/device/id"];
        ASSERT_TRUE (ids.createDirectory());
        ASSERT_TRUE (ids.getChildFile ("vendor").replaceWithText (d.vendor));
        ASSERT_TRUE (ids.getChildFile ("product").replaceWithText (d.product));
    }

    LinuxInputEventSource source (machine["class"], juce::File ("/dev/input"));

    EXPECT_EQ (source.find (PowerMateInput::vendorId, PowerMateInput::productId), "/dev/input/event9");
    EXPECT_EQ (source.find (0x046D, 0xC52B), "/dev/input/event2");
    EXPECT_EQ (source.find (0x1781, 0x0E39), "");
}

// The knob read through the input layer drives the controller as the simulated knob does: a turn
// steps the level, a press mutes, a long press toggles the bass-management bypass.
class PowerMateInputOnTheController : public ControllerFixture
{
protected:
    MainController& startWithInputKnob()
    {
        auto changed = services();
        changed.makeKnob = [knob = inputKnob] { return std::make_unique<PowerMateInput> (knob, false); };
        auto& c = start (std::move (changed));
        c.getSupervision().runCycle(); // the adapter is probed and comes online
        inputKnob->plugBack();
        setup().setPowerMateEnabled (true);
        reader().poll(); // opens the knob
        return c;
    }

    PowerMateInput& reader() { return dynamic_cast<PowerMateInput&> (*setup().getPowerMate()); }

    /** The knob sends the events, the reader takes them in one pass, the controller in one cycle. */
    void knobSends (const std::vector<input_event>& events)
    {
        inputKnob->send (events);
        reader().poll();
        controller->getSupervision().runCycle();
    }

    std::shared_ptr<sim::SimPowerMate> inputKnob = std::make_shared<sim::SimPowerMate> (false);
};

TEST_F (PowerMateInputOnTheController, ATurnStepsTheLevelAPressMutesALongPressTogglesTheBypass)
{
    auto& c = startWithInputKnob();
    ASSERT_TRUE (reader().isConnected());
    c.setVolume (-40.0f, false);

    knobSends ({turn (0, 1), sync (0), turn (8, 1), sync (8), turn (16, 1), sync (16)});
    EXPECT_FLOAT_EQ (c.getVolume(), -38.5f);

    knobSends ({turn (100, -1), sync (100)});
    EXPECT_FLOAT_EQ (c.getVolume(), -39.0f);

    knobSends ({button (200, 1), sync (200), button (350, 0), sync (350)});
    EXPECT_TRUE (c.getMute());
    EXPECT_FALSE (c.getBassManagementBypass());

    knobSends ({button (1000, 1), sync (1000), button (1000 + PowerMateInput::longPressMs, 0)});
    EXPECT_TRUE (c.getMute()) << "a long press leaves mute alone";
    EXPECT_TRUE (c.getBassManagementBypass());
}
