// The PowerMate knob read through the kernel's input layer, on a scripted event stream: a socket
// pair stands for the knob's event node, the test writes the kernel's input_event records into its
// end and reads back what the reader writes to the knob (its light).

#include "control/knob/PowerMateInput.h"
#include "control/knob/LinuxInputEventSource.h"
#include "support/ControllerFixture.h"
#include "support/LogCapture.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <linux/input.h>
#include <sys/socket.h>
#include <unistd.h>

namespace
{
/** A machine's input devices with at most one knob, whose node is one end of a socket pair. */
class ScriptedKnob final : public InputEventSource
{
public:
    ~ScriptedKnob() override { unplug(); }

    static constexpr const char* node = "/dev/input/event7";

    bool present = false;
    int openError = 0; // errno of a failed open; 0: it opens
    int opens = 0;

    /** Plugs the knob in: a fresh stream, the reader's end handed out by the next open. */
    void plugIn()
    {
        unplug();
        int ends[2];
        ASSERT_EQ (::socketpair (AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends), 0);
        readerEnd = ends[0];
        knobEnd = ends[1];
        ASSERT_EQ (::fcntl (readerEnd, F_SETFL, O_NONBLOCK), 0);
        ASSERT_EQ (::fcntl (knobEnd, F_SETFL, O_NONBLOCK), 0);
        present = true;
    }

    /** Pulls it out: the reader's stream ends. */
    void unplug()
    {
        for (int* end : {&readerEnd, &knobEnd})
            if (*end >= 0)
                ::close (std::exchange (*end, -1));

        present = false;
    }

    /** The knob sends these events, each stamped with its time in milliseconds. */
    void send (const std::vector<input_event>& events)
    {
        ASSERT_EQ (::write (knobEnd, events.data(), events.size() * sizeof (input_event)),
                   static_cast<ssize_t> (events.size() * sizeof (input_event)));
    }

    /** The MSC_PULSELED values the reader has written to the knob so far. */
    std::vector<int> lights()
    {
        std::vector<int> values;
        input_event event{};

        while (knobEnd >= 0 && ::read (knobEnd, &event, sizeof (event)) == static_cast<ssize_t> (sizeof (event)))
            if (event.type == EV_MSC && event.code == MSC_PULSELED)
                values.push_back (event.value);

        return values;
    }

    juce::String find (uint16_t vendorId, uint16_t productId) override
    {
        return present && vendorId == PowerMateInput::vendorId && productId == PowerMateInput::productId ? node : "";
    }

    int open (const juce::String& path) override
    {
        ++opens;

        if (path != node || !present || readerEnd < 0)
            return errno = ENOENT, -1;

        if (openError != 0)
            return errno = openError, -1;

        return std::exchange (readerEnd, -1); // the reader closes it
    }

private:
    int readerEnd = -1;
    int knobEnd = -1;
};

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
    std::shared_ptr<ScriptedKnob> knob = std::make_shared<ScriptedKnob>();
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

    knob->plugIn();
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
    knob->plugIn();
    reader->poll();
    ASSERT_TRUE (reader->isConnected());
    EXPECT_EQ (knob->lights(), std::vector<int> ({PowerMateInput::lightOn}));

    reader.reset();
    EXPECT_EQ (knob->lights(), std::vector<int> ({PowerMateInput::lightOff}));
}

// Pulled out, the knob's state is not read; plugged in again, it is found, lit and read again.
TEST_F (PowerMateInputTest, AKnobPulledOutAndPluggedInAgainIsReadAgain)
{
    knob->plugIn();
    reader->poll();
    knob->send ({turn (0, 1)});
    knob->unplug();
    reader->poll();

    EXPECT_FALSE (reader->isConnected());
    EXPECT_FALSE (take().connected);
    EXPECT_EQ (logs.count ("The Powermate was disconnected"), 1);

    reader->poll(); // looks for it: not there
    EXPECT_FALSE (reader->isConnected());
    EXPECT_EQ (logs.count (PowerMateInput::notOpenedText), 1);

    knob->plugIn();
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

// A knob that is there but not the user's (no udev rule, or plugged in before it was installed) is
// told apart from no knob, once, with what to do; once it opens it is read.
TEST_F (PowerMateInputTest, AKnobThatCannotBeOpenedIsToldWithTheReasonOnce)
{
    reader->poll();
    reader->poll();
    EXPECT_EQ (logs.count (PowerMateInput::notOpenedText), 1);
    EXPECT_EQ (logs.count ("cannot be opened"), 0);

    knob->plugIn();
    knob->openError = EACCES;
    reader->poll();
    reader->poll();

    EXPECT_FALSE (reader->isConnected());
    EXPECT_EQ (logs.count (PowerMateInput::deniedText (ScriptedKnob::node, std::strerror (EACCES))), 1);
    EXPECT_EQ (logs.count ("Permission denied). Install the program's udev rule and plug the knob in again."), 1);

    knob->openError = 0;
    reader->poll();
    EXPECT_TRUE (reader->isConnected());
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
        inputKnob->plugIn();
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

    std::shared_ptr<ScriptedKnob> inputKnob = std::make_shared<ScriptedKnob>();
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
