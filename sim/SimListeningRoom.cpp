/*
 * Turns the devices' current settings into one microphone reading per ping. A subwoofer playing a
 * tone decides the level through pairLevel; otherwise loudnessLevel gives it from the monitors'
 * noise or the background. listen then adds noise, rounds, and applies pulling and freezing. One
 * mutex guards the settings, random generator, ping count and frozen reading: public methods that
 * touch these take it, while levelLocked, pairLevel and loudnessLevel expect it held, because
 * locking it twice on one thread is not allowed.
 */
#include "sim/SimListeningRoom.h"

#include "sim/RequestDecoder.h"
#include "sim/SimDevice.h"

#include <cmath>

namespace sim
{
namespace
{
constexpr double degreesPerCycle = 360.0;
constexpr double msPerSecond = 1000.0;
constexpr double audibleAboveDb = -100.0; // a device held below this plays nothing
constexpr double secondGenerationMonitorMs = 4.0, nearMonitorMs = 5.0, otherMonitorMs = 6.0;
constexpr double lateSubwooferMs = 1.0;

bool isSubwoofer (const SimDevice& device)
{
    return device.getIdentity().type == "1";
}

bool isMonitor (const SimDevice& device)
{
    const auto& type = device.getIdentity().type;
    return type == "2" || type == "3";
}

bool isAudible (const SimDevice& device)
{
    return static_cast<double> (device.getValue ("level", "levelDb", 0.0)) > audibleAboveDb;
}

bool playsTone (const SimDevice& device)
{
    const auto& state = device.getSignalState();
    return static_cast<bool> (state.getWithDefault ("sine", false)) &&
           static_cast<double> (state.getWithDefault ("frequencyHz", 0.0)) > 0.0 && isAudible (device);
}

bool playsNoise (const SimDevice& device)
{
    return static_cast<bool> (device.getSignalState().getWithDefault ("noise", false));
}

double delayMs (const SimDevice& device)
{
    return static_cast<double> (device.getValue ("delay", "delayMs", 0.0));
}

/** A first-generation or TK subwoofer passes its tone on to the monitor behind it: a first-generation
    monitor listening to input 1, a second-generation one routed from it (input routing 2 0 1). */
bool isFedBySubwoofer (const SimDevice& monitor)
{
    // The fallback of -1 matches none of the wanted values, so a monitor without a routing record
    // counts as not fed.
    if (monitor.getGeneration() == 2)
        return static_cast<int> (monitor.getValue ("inputRouting 0", "m", -1)) == 2 &&
               static_cast<int> (monitor.getValue ("inputRouting 0", "b", -1)) == 0 &&
               static_cast<int> (monitor.getValue ("inputRouting 0", "c", -1)) == 1;

    return static_cast<int> (monitor.getValue ("inputSelect", "mask", -1)) == 1;
}

const SimDevice* findMonitorFedBy (const SimDevice& sub, const std::vector<const SimDevice*>& devices)
{
    if (sub.getIdentity().personality == "gen2")
        return nullptr;

    // The first match in list order wins. The monitor need not play the tone itself, but it must
    // be audible.
    for (const auto* device : devices)
        if (!device->isGone() && isMonitor (*device) && isAudible (*device) && isFedBySubwoofer (*device))
            return device;

    return nullptr;
}

/** The master level the network was last told (the devices all hear the broadcast). */
std::optional<double> masterLevelDb (const std::vector<const SimDevice*>& devices)
{
    for (const auto* device : devices)
        if (device->hasMasterGain())
            return RequestDecoder::gainFieldToDb (device->getMasterGain());

    return std::nullopt;
}
} // namespace

// The generator is seeded from the member, as s has been moved from; this relies on settings being
// declared before random.
SimListeningRoom::SimListeningRoom (Settings s) : settings (std::move (s)), random (settings.seed) {}

SimListeningRoom::Settings SimListeningRoom::getSettings() const
{
    std::lock_guard<std::mutex> guard (lock);
    return settings;
}

// Reseeding restarts the noise sequence and a frozen reading is released, but the ping count runs
// on. After 10 pings, setting pulledAfterPings to 5 therefore makes the very next ping absent.
void SimListeningRoom::setSettings (const Settings& s)
{
    std::lock_guard<std::mutex> guard (lock);
    settings = s;
    random.setSeed (settings.seed);
    frozen.reset();
}

void SimListeningRoom::setPhaseOffset (uint32_t subwooferId, double degrees)
{
    std::lock_guard<std::mutex> guard (lock);
    settings.phaseOffsets[subwooferId] = degrees;
}

void SimListeningRoom::setSensitivity (uint32_t monitorId, double dB)
{
    std::lock_guard<std::mutex> guard (lock);
    settings.sensitivities[monitorId] = dB;
}

int SimListeningRoom::getPingCount() const
{
    std::lock_guard<std::mutex> guard (lock);
    return pings;
}

// The magnitude is 2 in phase and 0 in opposition. The floor term keeps the logarithm finite: from
// a base of -20 dB the level is about -13.8 at 0 degrees and -50 at 180.
double SimListeningRoom::pairLevelDb (double baseDb, double degreesFromHidden)
{
    const auto radians = juce::degreesToRadians (degreesFromHidden);
    const auto magnitude = std::hypot (1.0 + std::cos (radians), std::sin (radians));
    return baseDb + 20.0 * std::log10 (magnitude + std::pow (10.0, pairFloorDb / 20.0));
}

double SimListeningRoom::processingLatencyMs (const SimDevice& device, const SimDevice* partnerMonitor)
{
    if (isSubwoofer (device))
    {
        // The first-generation and TK subwoofers are heard in time with their monitor.
        if (device.getIdentity().personality != "gen2")
            return partnerMonitor != nullptr ? processingLatencyMs (*partnerMonitor, nullptr) : 0.0;

        return device.getModel() == "Q406A" ? lateSubwooferMs : 0.0;
    }

    if (device.getGeneration() == 2)
        return secondGenerationMonitorMs;

    return device.getModel() == "Q605A" ? nearMonitorMs : otherMonitorMs;
}

std::optional<double> SimListeningRoom::pairLevel (const std::vector<const SimDevice*>& devices) const
{
    const SimDevice* sub = nullptr;
    const SimDevice* monitor = nullptr;

    for (const auto* device : devices)
    {
        if (device->isGone() || !playsTone (*device))
            continue;

        if (sub == nullptr && isSubwoofer (*device))
            sub = device;
        else if (monitor == nullptr && isMonitor (*device))
            monitor = device;
    }

    // No result tells levelLocked to use the loudness instead, even when a monitor plays the tone
    // alone.
    if (sub == nullptr)
        return std::nullopt;

    if (monitor == nullptr)
        monitor = findMonitorFedBy (*sub, devices);

    if (monitor == nullptr)
        return settings.pairBaseDb; // the subwoofer alone

    const auto found = settings.phaseOffsets.find (sub->getUniqueId());
    const double hidden = found != settings.phaseOffsets.end() ? found->second : settings.defaultPhaseOffset;
    const double hz = sub->getSignalState().getWithDefault ("frequencyHz", 0.0);
    const double subArrivalMs = delayMs (*sub) + processingLatencyMs (*sub, monitor);
    const double monitorArrivalMs = delayMs (*monitor) + processingLatencyMs (*monitor, nullptr);
    // At 80 Hz, a subwoofer arriving 4 ms before the monitor gives 360 * 80 * -4 / 1000 = -115.2
    // degrees; delaying it by 4 ms brings the phase to 0.
    const double phase = degreesPerCycle * hz * (subArrivalMs - monitorArrivalMs) / msPerSecond;
    return pairLevelDb (settings.pairBaseDb, phase - hidden);
}

// The loudest monitor sets the level; levels are not summed. With no corrections, a master of -30
// dB and a sensitivity of 95 give 65, reported as 65 - 114 = -49.
double SimListeningRoom::loudnessLevel (const std::vector<const SimDevice*>& devices) const
{
    std::optional<double> spl;
    // With no master level known, a monitor playing noise is taken as nearly silent, not as
    // background.
    const double master = masterLevelDb (devices).value_or (-130.0);

    for (const auto* device : devices)
    {
        if (device->isGone() || !isMonitor (*device) || !playsNoise (*device))
            continue;

        const auto found = settings.sensitivities.find (device->getUniqueId());
        const double sensitivity =
            found != settings.sensitivities.end() ? found->second : settings.defaultSensitivityDb;
        spl = std::max (spl.value_or (master + sensitivity), master + sensitivity);
    }

    return spl.value_or (settings.backgroundDb) - referenceOffsetDb - settings.correction1Db - settings.correction2Db;
}

double SimListeningRoom::levelOf (const std::vector<const SimDevice*>& devices) const
{
    std::lock_guard<std::mutex> guard (lock);
    return levelLocked (devices);
}

double SimListeningRoom::levelLocked (const std::vector<const SimDevice*>& devices) const
{
    if (const auto pair = pairLevel (devices))
        return *pair;

    return loudnessLevel (devices);
}

SimListeningRoom::Heard SimListeningRoom::listen (const std::vector<const SimDevice*>& devices)
{
    std::lock_guard<std::mutex> guard (lock);
    ++pings;

    // The count already includes this ping: with a limit of 3, pings 1 to 3 are heard and the
    // fourth is absent. Testing this before the frozen reading lets pulling win over freezing.
    if (settings.pulledAfterPings >= 0 && pings > settings.pulledAfterPings)
        return {false, pulledLevelDb};

    if (frozen.has_value())
        return {true, *frozen};

    double level = levelLocked (devices);

    if (settings.noiseDb > 0.0)
        level += (random.nextDouble() * 2.0 - 1.0) * settings.noiseDb;

    // The limit of -180 keeps an ordinary reading apart from pulledLevelDb, which is -186.
    const int reading = juce::jlimit (-180, 0, static_cast<int> (std::lround (level)));

    // With a limit of 3, the third reading, noise included, is the one repeated from then on.
    if (settings.frozenAfterPings >= 0 && pings >= settings.frozenAfterPings)
        frozen = reading;

    return {true, reading};
}
} // namespace sim
