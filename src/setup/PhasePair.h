#pragma once

#include <juce_core/juce_core.h>

class KNetDevice;
class SystemSetup;

/** The phase-alignment pair of a setup: a subwoofer of the active group and the monitor it was
    paired with, soloed, routed, played at trial phases and finally given the chosen phase.

    The setup owns one and it works on the setup's devices and active group. The phase worker
    calls these through the controller, which asserts that it owns the setup for each call. */
class PhasePair
{
public:
    explicit PhasePair (SystemSetup& owner) : setup (owner) {}

    PhasePair (const PhasePair&) = delete;
    PhasePair& operator= (const PhasePair&) = delete;

    /** Mutes the group, takes the online in-group subwoofer of this serial text and the device
        named by its partner serial text as the pair, switches the monitor's input and both
        optional gains (0 dB, not stored) and solos both. The previous pair is cleared first;
        without such a subwoofer there is no pair, without its partner no monitor. */
    void soloSyncTunePair (const juce::String& subwooferSerial);

    /** Both models' sensitivity to 0 and the test signal through the pair, by the adapter's
        software and the subwoofer's class. False, sending nothing, without a full pair. */
    bool routeSyncTunePair();

    /** The subwoofer at the phase (not stored), both silenced at -120 dB around a fresh routing,
        150 ms before and after it, then both levels as they were. False without a full pair. */
    bool playSyncTunePair (int phase);

    /** Stores the chosen phase, turned by 180 degrees unless the monitor is an old "Q201A"; input
        and test signals off, the delay sent again, both sensitivities back to the group's. False
        without a full pair. */
    bool setSyncTunePhase (int phase);

    /** True when every in-group subwoofer's partner is present (online, in the group); false for
        an empty device list. */
    bool isSyncTuneCalibrated() const;

    /** Forgets the pair; a sensitivity that routing set to 0 and nothing restored since gets the
        group's back. Called by soloSyncTunePair and at the end of any phase run. */
    void clearSyncTunePair();

    KNetDevice* getSyncTuneSubwoofer() const { return pairSubwoofer; }
    KNetDevice* getSyncTuneMonitor() const { return pairMonitor; }

    /** The phase setSyncTunePhase stores: turned by 180 degrees (phase - 180 above 0, else
        phase + 180) unless the monitor is a "Q201A" whose software version is a build number
        of 1675 or lower (a dotted version is later firmware). */
    static int storedSyncTunePhase (int phase, const juce::String& monitorModel, const juce::String& monitorSoftware);

    static constexpr int pairFallbackCrossoverHz = 85; // the test signal's frequency while a crossover reads 0
    static constexpr int pairPlayPauseMs = 150;        // before and after the routing of a trial phase
    static constexpr double pairSilentLevelDb = -120.0;
    static constexpr int lastOldPhaseQ201A = 1675; // software versions up to this keep the phase as measured

private:
    bool hasFullPair (const char* operation) const;
    void pause (int ms) const;

    SystemSetup& setup;

    // The pair and whether routing left both sensitivities at 0.
    KNetDevice* pairSubwoofer = nullptr;
    KNetDevice* pairMonitor = nullptr;
    bool pairSensitivityZeroed = false;

    JUCE_LEAK_DETECTOR (PhasePair)
};
