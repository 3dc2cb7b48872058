// What a simulated device measures of itself: a programme at its input, its output after the
// master level and its own level, and a temperature that warms with the output, slowly.
#include "sim/SimDeviceReadings.h"
#include "network/KNetRequests.h"
#include "support/ScenarioDevices.h"

#include <algorithm>

namespace
{
using Playing = sim::SimDeviceReadings::Playing;
// Ten pings a second. The tests count time in pings, so the minutes below are simulated and cost
// no waiting.
constexpr int pingsPerMinute = 600;

TEST (SimDeviceReadings, TheInputIsAProgrammeThatSwellsAndFallsSmoothly)
{
    sim::SimDeviceReadings readings (0x10D004);
    // The extremes start beyond the expected range of -30 to -6, each on the far side, so the
    // first reading replaces both.
    int lowest = 0, highest = -200, previous = 0;

    for (int ping = 0; ping < 5 * pingsPerMinute; ++ping)
    {
        const auto now = readings.next ({});
        lowest = std::min (lowest, now.inputDb);
        highest = std::max (highest, now.inputDb);

        // The first reading has no predecessor. Compared with the initial 0 it would look like a
        // jump of at least 6 dB.
        if (ping > 0)
        {
            EXPECT_LE (std::abs (now.inputDb - previous), 2) << "no jumps from one ping to the next";
        }

        previous = now.inputDb;
    }

    EXPECT_GE (lowest, -30) << "a programme, not silence";
    EXPECT_LE (highest, -6) << "with headroom";
    EXPECT_GE (highest - lowest, 8) << "it moves";

    sim::SimDeviceReadings other (0x30A001);
    // Both are asked for the same ping, number 100, so only the number given to the constructor
    // can make the difference. programmeAt takes the ping as an argument and can look at one that
    // has already passed.
    EXPECT_NE (other.programmeAt (100), readings.programmeAt (100)) << "each device at its own point";
}

TEST (SimDeviceReadings, TheOutputFollowsTheMasterLevelTheDevicesLevelAndItsMute)
{
    // What is played and what should come out. The gain is the sum of the master level and the
    // device's own: -20 and -6.5 give -26.5. Where floor is set, the gain is not looked at.
    struct Case
    {
        const char* name;
        Playing playing;
        double gainDb; // output minus input
        bool floor;    // nothing comes out
    };

    const Case cases[] = {
        {"asTold", {0.0, 0.0, false}, 0.0, false},        {"masterDown", {-30.0, 0.0, false}, -30.0, false},
        {"bothDown", {-20.0, -6.5, false}, -26.5, false}, {"systemMuted", {-120.0, 0.0, false}, 0.0, true},
        {"silenced", {0.0, 0.0, true}, 0.0, true},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // New readings for each case, so that their own count of pings starts at 0 together with
        // the loop's and programmeAt (ping) describes the very reading that next then returns.
        sim::SimDeviceReadings readings (7);

        for (int ping = 0; ping < 50; ++ping)
        {
            const double input = readings.programmeAt (ping);
            const auto now = readings.next (c.playing);

            if (c.floor)
            {
                // Only an upper limit: a muted system and a silenced device may read anything from
                // -120 down, whatever the input is.
                EXPECT_LE (now.outputDb, -120);
            }
            else
            {
                // The tolerance of half a dB leaves room for rounding to whole dB: an input of
                // -15.3 with a gain of -26.5 makes -41.8, and a reading of -42 passes.
                EXPECT_NEAR (now.outputDb, input + c.gainDb, 0.5);
            }
        }
    }
}

TEST (SimDeviceReadings, TheTemperatureWarmsWithTheOutputAndCoolsWhenSilentSlowly)
{
    sim::SimDeviceReadings readings (0x40A008);
    auto temperature = readings.next ({}).temperature;
    EXPECT_GE (temperature, 27) << "warm from running";
    EXPECT_LE (temperature, 33);

    double previous = readings.getTemperature();
    // Plays for some simulated minutes. It captures by reference, so temperature and previous
    // carry over from one run to the next and the drift is also checked across the change from
    // loud to silent.
    const auto run = [&] (const Playing& playing, int minutes)
    {
        for (int ping = 0; ping < minutes * pingsPerMinute; ++ping)
        {
            temperature = readings.next (playing).temperature;
            // The limit applies to a single ping and uses getTemperature, which shows steps far
            // smaller than a degree. It rules out jumps only; how far the warming goes is checked
            // after each run.
            EXPECT_LT (std::abs (readings.getTemperature() - previous), 0.05) << "it drifts slowly";
            previous = readings.getTemperature();
        }
    };

    run ({0.0, 0.0, false}, 1);
    const int afterAMinute = temperature;
    EXPECT_GE (afterAMinute, 31) << "loud: it warms";
    // Continues from the first minute, so the device has played for 21 minutes, or 12600 pings,
    // when the range is checked.
    run ({0.0, 0.0, false}, 20);
    EXPECT_GE (temperature, 42);
    EXPECT_LE (temperature, 60) << "a loudspeaker, not an oven";

    run ({0.0, 0.0, true}, 20);
    EXPECT_LE (temperature, 32) << "silent again: it cools toward its idle warmth";
}

/** A scenario's devices as the program reads their status records. */
class ScenarioReadings : public ScenarioDevices
{
protected:
    void SetUp() override
    {
        // Three kinds of device: one that follows the programme, an interface, and one whose
        // output level the scenario fixes at -20. The tests find them by address, not by unique
        // id.
        load (R"({"model": "Q201A", "uniqueId": 1, "address": 2},
                 {"model": "Q901A", "uniqueId": 2, "address": 3},
                 {"model": "Q401A", "uniqueId": 3, "address": 4, "levelDb": -20})");
    }

    /** The device's input level as the programme has it at the next ping: the program reads the
        input, the output and the temperature of the same reply. */
    static void read (KNetDevice& device)
    {
        // checkOnline has to come first, as it fetches the reply that parseStatusReply then takes
        // apart. The device's getters keep showing the last parsed reply until this runs again.
        ASSERT_TRUE (device.checkOnline());
        ASSERT_TRUE (device.parseStatusReply());
    }
};

TEST_F (ScenarioReadings, TheProgramReadsPlausibleLevelsAndTemperaturesThatFollowTheInput)
{
    auto& monitor = record (2);
    auto& interface = record (3);
    auto& scripted = record (4);

    for (auto* device : {&monitor, &interface, &scripted})
    {
        read (*device);
        EXPECT_GE (device->getInputLevelDb(), -30) << device->getModelName();
        EXPECT_LE (device->getInputLevelDb(), -6) << device->getModelName();
        EXPECT_GE (device->getTemperature(), 20) << device->getModelName();
        EXPECT_LE (device->getTemperature(), 60) << device->getModelName();
    }

    // One dB of slack, because input and output are rounded separately before they are compared.
    EXPECT_NEAR (monitor.getIoLevelDb(), monitor.getInputLevelDb(), 1) << "nothing turned down yet";
    EXPECT_EQ (scripted.getIoLevelDb(), -20) << "a scripted level stays as the scenario says";

    engine->setMasterVolume (-30.0f);
    read (monitor);
    // Compared with the input of the same reply, not with an earlier one, since the programme has
    // moved on by the time of each read.
    EXPECT_NEAR (monitor.getIoLevelDb(), monitor.getInputLevelDb() - 30, 1) << "the master level";

    KNetTransaction level;
    KNetRequests::setLevelGain (level, 2, -10.0f);
    engine->transact (level);
    ASSERT_TRUE (level.isAcknowledged());
    read (monitor);
    // The levels add up: -30 from the master, still in force, and -10 from the device make -40.
    EXPECT_NEAR (monitor.getIoLevelDb(), monitor.getInputLevelDb() - 40, 1) << "and the device's own level";

    engine->setMasterVolume (-120.0f);
    read (monitor);
    // The device's own -10 is still set, so the output may lie below -120; the check is an upper
    // limit for that reason.
    EXPECT_LE (monitor.getIoLevelDb(), -120) << "muted: nothing comes out";
    EXPECT_GE (monitor.getInputLevelDb(), -30) << "while the programme still comes in";
}
} // namespace
