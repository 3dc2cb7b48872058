/*
 * Drives the knob reader on a simulated USB knob that hands out queued reports. The first poll()
 * opens the knob, later ones read what is queued and add it up, and getState() hands the sum over
 * and clears it. The tests call poll() themselves so that each pass has known contents; the last
 * test instead lets the reader run its own thread.
 */
#include "control/knob/kvnPowerMateUSB.h"
#include "sim/SimPowerMate.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

namespace
{
class PowerMateTest : public ::testing::Test
{
protected:
    // The false leaves polling to the tests, so read counts and sums belong to known passes.
    PowerMateTest() : knob (std::make_shared<sim::SimPowerMate>()), reader (knob, false) {}

    struct State
    {
        // Start values that no case expects together, so an output the reader failed to write
        // shows up.
        bool connected = false;
        float rotation = 99.0f;
        bool pressed = true, longPress = true;
    };

    State take()
    {
        State s;
        s.connected = reader.getState (s.rotation, s.pressed, s.longPress);
        return s;
    }

    LogCapture logs;
    std::shared_ptr<sim::SimPowerMate> knob;
    kvnPowerMateUSB reader;
};
} // namespace

TEST_F (PowerMateTest, ReportsOfOnePassAreSummed)
{
    using Bytes = sim::SimPowerMate::Bytes;

    struct Case
    {
        const char* name;
        std::vector<Bytes> reports;
        float rotation;
        bool pressed, longPress;
    };

    // Byte 0 is the button and byte 1 the turn as a signed byte, so 0xFF is -1. Each report counts
    // one step of 0.5 by its sign: four up and one down give 3 * 0.5 = 1.5. A report with the
    // button down adds no turn, and the sixth such report in a pass makes the press long.
    const Bytes up{0, 1, 0, 0, 0, 0, 0}, down{0, 0xFF, 0, 0, 0, 0, 0}, button{1, 0, 0, 0, 0, 0, 0};
    const std::vector<Case> cases{
        {"four up, one down", {up, up, up, up, down}, 1.5f, false, false},
        {"five presses", {button, button, button, button, button}, 0.0f, true, false},
        {"six presses", {button, button, button, button, button, button}, 0.0f, true, true},
        {"button with rotation byte", {{1, 5, 0, 0, 0, 0, 0}}, 0.0f, true, false},
        {"large turn counts its sign only", {{0, 0x7F, 0, 0, 0, 0, 0}, {0, 0x80, 0, 0, 0, 0, 0}}, 0.0f, false, false},
        {"no turn", {{0, 0, 0, 0, 0, 0, 0}}, 0.0f, false, false},
        {"short reports ignored", {{1}, {0}, {}}, 0.0f, false, false},
        {"two-byte report is enough", {{0, 1}}, 0.5f, false, false},
    };

    reader.poll(); // opens
    ASSERT_TRUE (reader.isConnected());
    EXPECT_EQ (logs.count ("USB connection for Powermate ready"), 1);

    // All cases share one reader, so each depends on the previous take() having emptied the sums.
    for (const auto& c : cases)
    {
        for (const auto& r : c.reports)
            knob->queueReport (r);

        reader.poll();
        const auto s = take();
        EXPECT_TRUE (s.connected) << c.name;
        EXPECT_FLOAT_EQ (s.rotation, c.rotation) << c.name;
        EXPECT_EQ (s.pressed, c.pressed) << c.name;
        EXPECT_EQ (s.longPress, c.longPress) << c.name;

        const auto again = take();
        EXPECT_FLOAT_EQ (again.rotation, 0.0f) << c.name << ": reset by the first call";
        EXPECT_FALSE (again.pressed || again.longPress) << c.name;
    }
}

TEST_F (PowerMateTest, AbsentKnobIsLoggedAndGivesNoState)
{
    knob->unplug();
    reader.poll();
    EXPECT_EQ (logs.count ("USB connection for Powermate could not be opened"), 1);

    float rotation = 7.0f;
    bool pressed = true, longPress = true;
    EXPECT_FALSE (reader.getState (rotation, pressed, longPress));
    EXPECT_EQ (rotation, 7.0f);
    EXPECT_TRUE (pressed && longPress) << "outputs untouched";
}

TEST_F (PowerMateTest, ReadErrorClosesAndThePassAfterReopens)
{
    reader.poll();
    knob->queueTurn (2);
    knob->queueReadError();
    knob->queueTurn (3); // never read in this pass
    // The failed read ends this pass with the knob closed; reopening waits for the next pass,
    // which makes the open count 2.
    reader.poll();
    EXPECT_FALSE (reader.isConnected());

    reader.poll();
    EXPECT_TRUE (reader.isConnected());
    EXPECT_EQ (knob->getOpenCount(), 2);

    knob->unplug();
    reader.poll();
    EXPECT_FALSE (reader.isConnected()) << "unplugged: the read fails and the knob is closed";
    knob->plugBack();
    reader.poll();
    EXPECT_TRUE (reader.isConnected()) << "found again";
}

TEST_F (PowerMateTest, EndlessSenderIsBoundedPerPass)
{
    reader.poll();
    // Switched on after the opening pass, so the reads counted below are those of a single pass.
    knob->setEndless (true);
    const int before = knob->getReadCount();
    reader.poll();
    EXPECT_EQ (knob->getReadCount() - before, kvnPowerMateUSB::maxReportsPerPass);

    const auto s = take();
    EXPECT_FLOAT_EQ (s.rotation, kvnPowerMateUSB::maxReportsPerPass * kvnPowerMateUSB::rotationStepDb);
}

TEST (PowerMateThread, StartsAndStopsWithoutForce)
{
    LogCapture logs;
    auto knob = std::make_shared<sim::SimPowerMate>();
    {
        // The inner block destroys the reader, and so ends its thread, before the log is checked.
        kvnPowerMateUSB reader (knob);
    }
    EXPECT_EQ (logs.count ("killing thread"), 0);
    EXPECT_EQ (logs.count ("did not stop"), 0);
}
