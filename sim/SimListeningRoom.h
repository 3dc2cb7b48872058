#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <vector>

namespace sim
{
class SimDevice;

/** What the adapter's measurement microphone hears at the listening position, worked out from what
    the simulated devices were last told, once for every ping the adapter answers.

    - The phase pair: while a subwoofer plays the low test tone together with a monitor (one that
      plays the tone too, or, for a first-generation or TK subwoofer, the monitor its output feeds), the level
      is base + 20 log10 (|1 + e^{j (phi - phi0)}| + 10^(-30/20)) dB below full scale, where phi is
      the phase between the two at the tone's frequency (from the delays they were sent and their
      processing latencies) and phi0 the room's hidden phase for that subwoofer. A sweep of the
      subwoofer's phase therefore finds its lowest level at phi0 + 180 degrees.
    - The loudness: while a monitor plays its reference noise, the sound pressure level is the
      master level plus the monitor's sensitivity; otherwise it is the room's background level.
      The microphone reports the level minus 114 dB and minus the two corrections that the
      program applies to its readings.

    Readings can carry seeded noise, the microphone can be pulled out after a number of pings
    (absent, the floor reading) and the readings can freeze after a number of pings. */
class SimListeningRoom
{
public:
    static constexpr double defaultPairBaseDb = -20.0;
    static constexpr double pairFloorDb = -30.0; // the part of the tone left at full cancellation
    static constexpr double defaultSensitivityDb = 95.0;
    static constexpr double defaultBackgroundDb = 35.0;
    static constexpr double referenceOffsetDb = 114.0; // sound pressure level to dB below full scale
    static constexpr int pulledLevelDb = -186;         // what the program reads from a raw level of 1

    struct Settings
    {
        double pairBaseDb = defaultPairBaseDb;
        double defaultPhaseOffset = 0.0;
        std::map<uint32_t, double> phaseOffsets; ///< by subwoofer unique id, degrees
        double defaultSensitivityDb = SimListeningRoom::defaultSensitivityDb;
        std::map<uint32_t, double> sensitivities; ///< by monitor unique id, dB SPL at 0 dB
        double backgroundDb = defaultBackgroundDb;
        double correction1Db = 0.0, correction2Db = 0.0; ///< the program's microphone corrections
        double noiseDb = 0.0;                            ///< readings vary by up to this much either way
        int64_t seed = 1;
        int pulledAfterPings = -1; ///< the microphone is pulled out at this ping (-1: never)
        int frozenAfterPings = -1; ///< the readings stay as they were at this ping (-1: never)
    };

    /** One ping's reading. */
    struct Heard
    {
        bool present = true;
        int levelDb = 0; ///< whole dB below full scale
    };

    SimListeningRoom() = default;
    explicit SimListeningRoom (Settings settings);

    Settings getSettings() const;
    void setSettings (const Settings& settings);
    void setPhaseOffset (uint32_t subwooferId, double degrees);
    void setSensitivity (uint32_t monitorId, double dB);

    /** The reading of the next ping, from the devices of the network. */
    Heard listen (const std::vector<const SimDevice*>& devices);

    /** The level before the microphone's noise, pulling and freezing, in dB below full scale. */
    double levelOf (const std::vector<const SimDevice*>& devices) const;

    int getPingCount() const;

    /** The pair's level at a phase difference (degrees) from the hidden phase. */
    static double pairLevelDb (double baseDb, double degreesFromHidden);

    /** The time (ms) a device takes from its input to its sound: the pair routing of the program
        delays the subwoofer by the difference. */
    static double processingLatencyMs (const SimDevice& device, const SimDevice* partnerMonitor);

private:
    double levelLocked (const std::vector<const SimDevice*>& devices) const;
    std::optional<double> pairLevel (const std::vector<const SimDevice*>& devices) const;
    double loudnessLevel (const std::vector<const SimDevice*>& devices) const;

    mutable std::mutex lock;
    Settings settings;
    juce::Random random{1};
    int pings = 0;
    std::optional<int> frozen;
};
} // namespace sim
