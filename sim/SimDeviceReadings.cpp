#include "sim/SimDeviceReadings.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <cmath>
#include <iterator>

namespace sim
{
namespace
{
/** The programme's swells: period in seconds and depth in dB, slow to quick. */
struct Swell
{
    double seconds;
    double depthDb;
};

constexpr Swell swells[] = {{47.0, 4.0}, {11.3, 3.0}, {2.9, 1.5}};
static_assert (std::size (swells) == SimDeviceReadings::numSwells);

constexpr double driftSeconds = 600.0; // the temperature's slow drift
constexpr double driftDegrees = 0.3;
constexpr double spreadDegrees = 2.0; // devices differ a little in how warm they run

// Spreads neighbouring seeds, so that neighbouring devices are at unlike points of the programme.
constexpr uint32_t knuthMultiplier = 2654435761u;

int recordValue (double dB)
{
    return juce::jlimit (SimDeviceReadings::floorDb, 0, static_cast<int> (std::lround (dB)));
}
} // namespace

SimDeviceReadings::SimDeviceReadings (uint32_t seed)
{
    juce::Random random (static_cast<juce::int64> (seed * knuthMultiplier));
    warmth = idleRise + spreadDegrees * random.nextDouble();

    for (auto& phase : phases)
        phase = juce::MathConstants<double>::twoPi * random.nextDouble();

    temperature = roomTemperature + warmth;
}

double SimDeviceReadings::programmeAt (int64_t ping) const
{
    const double seconds = static_cast<double> (ping) / pingsPerSecond;
    double level = programmeDb;

    for (size_t i = 0; i < phases.size(); ++i)
        level +=
            swells[i].depthDb * std::sin (juce::MathConstants<double>::twoPi * seconds / swells[i].seconds + phases[i]);

    return level;
}

SimDeviceReadings::Records SimDeviceReadings::next (const Playing& playing)
{
    const double input = programmeAt (pings);
    const double output = playing.silenced ? floorDb : input + playing.masterDb + playing.levelDb;

    const double rise = warmth + risePerDb * std::max (0.0, output - quietOutputDb);
    temperature += (roomTemperature + rise - temperature) / timeConstantPings;

    const double seconds = static_cast<double> (pings) / pingsPerSecond;
    const double drift = driftDegrees * std::sin (juce::MathConstants<double>::twoPi * seconds / driftSeconds);
    ++pings;

    return {static_cast<int> (std::lround (temperature + drift)), recordValue (input), recordValue (output)};
}
} // namespace sim
