#pragma once

#include "calibration/CalibrationJob.h"
#include "calibration/PhaseAlignmentTarget.h"

/** The phase alignment of the active group's subwoofers: for each online subwoofer of the group in
    turn, the subwoofer and the monitor it is paired with play the phase signal while the
    subwoofer's trial phase is swept from -180 to 180 degrees in 15-degree steps; the microphone
    level is read after each step (a level the adapter gave before the step is waited past) and
    the phase of the lowest level, turned by half a cycle, is stored in the subwoofer.

    The pairs are the group's online subwoofers as the run starts, each named by its serial text
    with the monitor it is paired with. A sweep in which the microphone went missing, or whose
    readings never changed, stores nothing, and nor does a pair whose subwoofer or monitor was
    offline at its start or went offline during its sweep (even when it came back): the pair is
    reported as failed and the others keep what they found. So does a sweep in which the adapter
    gave no level after a trial phase within maxReportWaitMs. The cancel is looked at in every
    pause; whatever ends the run, the master level is left off, every display state is "normal"
    again and the pair is forgotten. */
class SyncTuneRun final : public CalibrationJob
{
public:
    static constexpr int countdownSeconds = 5;
    static constexpr int countdownStepMs = 1000;
    static constexpr int settleMs = 2500; // before each reading
    // A level the adapter gave before the trial phase went out is not this phase's: the reading
    // waits in these steps for the adapter's next word, at most this long, and a microphone that
    // says nothing in that time has not heard the pair.
    static constexpr int reportWaitStepMs = 100;
    static constexpr int maxReportWaitMs = 4 * settleMs;
    static constexpr int firstPhase = -180, lastPhase = 180, phaseStep = 15;
    static constexpr float measurementLevelDb = 0.0f;
    static constexpr float offLevelDb = -130.0f;

    struct Result
    {
        int subwooferCount = 0;         ///< the subwoofers the run set out to align
        int pairsStored = 0;            ///< pairs whose phase was stored
        juce::StringArray failedPairs;  ///< serial texts of the subwoofers whose sweep heard nothing
        juce::StringArray droppedPairs; ///< ... whose subwoofer or monitor left the bus
        juce::Array<int> storedPhases;  ///< the best trial phase of each stored pair, in order
        bool stopped = false;           ///< the user cancelled
    };

    /** What the window shows when the run has ended. */
    struct Outcome
    {
        bool success = false; ///< information icon and the confirm button; else a warning
        juce::String title, text;
    };

    explicit SyncTuneRun (PhaseAlignmentTarget& target);

    void run (CalibrationJobProgress& progress) override;

    Result getResult() const { return result; }

    static Outcome outcomeOf (const Result& result, bool cancelled);

    /** True for the classes the run aligns. */
    static bool isAlignedSubwoofer (const juce::String& className);

    /** The status line during pair n of count. */
    static juce::String statusFor (int n, int count);

    /** The best phase of one sweep: the first phase of the strictly lowest reading, starting from
        firstPhase with a lowest level of 0 dB. */
    static int bestPhase (const std::vector<int>& readingsDb);

private:
    /** A subwoofer and the monitor it is paired with, by serial text. */
    struct Pair
    {
        juce::String subwoofer, monitor;
    };

    /** Both of the pair online in this list. */
    static bool isOnline (const Pair& pair, const std::vector<PhaseAlignmentTarget::Device>& devices);

    /** Both of the pair online in both lists, and neither went offline between them. */
    static bool stayedOnline (const Pair& pair, const std::vector<PhaseAlignmentTarget::Device>& before,
                              const std::vector<PhaseAlignmentTarget::Device>& after);

    enum class Sweep
    {
        found,
        silent, // the microphone went missing or never heard a change
        stopped
    };

    bool countDown (CalibrationJobProgress& progress);
    Sweep sweep (int n, int count, CalibrationJobProgress& progress, int& best);

    PhaseAlignmentTarget& target;
    Result result;
};
