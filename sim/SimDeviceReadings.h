#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace sim
{
/** What a simulated device measures of itself while it plays, for the status records of its ping
    replies (second-generation devices and interfaces), one ping at a time (the program's
    supervision asks every 100 ms or so):

    - its input level: a programme signal at the device's input, in whole dBFS, swelling and
      falling by several dB over seconds around programmeDb (as music does), each device at its own
      point of the programme;
    - its output level: the input plus the master level the network was last told (a muted system
      is told -120 dB) plus the device's own level; at the floor while the device is silenced (its
      signal state mutes every driver, or it sleeps);
    - its temperature in whole degrees Celsius: warm from running when the program first asks,
      moving slowly (a time constant of minutes) toward the room's temperature plus a rise that
      grows with the output level, with a slow drift of a fraction of a degree.

    Deterministic: the same seed and the same pings give the same readings. */
class SimDeviceReadings
{
public:
    static constexpr double programmeDb = -18.0;
    static constexpr int floorDb = -128; // the lowest value a record carries
    static constexpr double roomTemperature = 23.0;
    static constexpr double idleRise = 6.0;           // degrees above the room while idle but on
    static constexpr double risePerDb = 0.4;          // degrees more per dB of output above ...
    static constexpr double quietOutputDb = -60.0;    // ... this output level
    static constexpr double timeConstantPings = 1200; // about two minutes of pings
    static constexpr double pingsPerSecond = 10.0;
    static constexpr std::size_t numSwells = 3; // the programme's swells, slow to quick

    /** What the device plays, as it was last told. */
    struct Playing
    {
        double masterDb = 0.0; // the network's master level
        double levelDb = 0.0;  // the device's own level
        bool silenced = false; // every driver muted, or asleep
    };

    struct Records
    {
        int temperature = 0;
        int inputDb = 0;
        int outputDb = 0;
    };

    /** Readings of a device whose programme and temperature start from this seed (its unique id). */
    explicit SimDeviceReadings (uint32_t seed);

    /** The readings of the next ping. */
    Records next (const Playing& playing);

    /** The input level at a ping, in dBFS (before rounding). */
    double programmeAt (int64_t ping) const;

    double getTemperature() const { return temperature; }

private:
    double warmth;                          // its rise above the room while idle
    std::array<double, numSwells> phases{}; // where in the programme it is
    int64_t pings = 0;
    double temperature;
};
} // namespace sim
