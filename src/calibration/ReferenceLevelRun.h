#pragma once

#include "calibration/CalibrationJob.h"
#include "calibration/ReferenceLevelTarget.h"

#include <optional>

/** The standard-loudness calibration: one monitor of the active group plays its reference noise
    while the run moves the master level until the microphone hears the target level in whole dB;
    from that master level follows the group's calibrated monitoring level.

    The group's values (K LUFS, T dB SPL) are read when the run starts; the page stored them with
    the level "not calibrated" just before. The run looks at the cancel in every pause and before
    every pass of the search; the noise is switched off in every ending once it was on. */
class ReferenceLevelRun final : public CalibrationJob
{
public:
    static constexpr float startLevelDb = -30.0f;     // the first trial master level
    static constexpr float silentDb = -120.0f;        // the master level after a result; also "not calibrated"
    static constexpr float highestLevelDb = 0.0f;     // too quiet at or above it: the search fails
    static constexpr float lowestLevelDb = -50.0f;    // too loud at or below it: the search fails
    static constexpr float largestRaiseDb = 6.0f;     // a too-quiet reading raises by at most this
    static constexpr int standardLufs = -23;          // the loudness the noise is calibrated for
    static constexpr float monitorAllowanceDb = 8.0f; // taken off the level for every monitor but the TK
    static constexpr int readingPauseMs = 1000;       // after a level change, and before the confirming reading
    static constexpr int settlePauseMs = 200;         // the two settling steps after a change

    enum class Ending
    {
        noMonitor, // no online monitor of the group: nothing played, nothing stored
        skipped,   // the target is 0: the noise played, no search
        succeeded,
        failed, // a limit of the master level reached
        cancelled
    };

    struct Result
    {
        Ending ending = Ending::noMonitor;
        juce::String monitor;         ///< serial text of the monitor measured
        float levelDb = startLevelDb; ///< the last trial master level
        float calibratedDb = silentDb;
        int passes = 0;
    };

    /** What the search does after one reading G at the trial level C for the target T: the next
        trial level, or nothing when the search has failed (a limit reached). Only for G != T. */
    static std::optional<float> nextLevel (float levelDb, int readingDb, int targetDb);

    /** The calibrated monitoring level for a search that ended at C with the signal level K. */
    static float calibratedLevel (float levelDb, int signalLufs, const juce::String& monitorClass);

    /** The serial text of the monitor to measure: the first online monitor of the group that is
        soloed, else the first online monitor of the group; empty when there is none. */
    static juce::String chooseMonitor (const std::vector<ReferenceLevelTarget::Device>& devices);

    /** Whether a device of this class can play the reference noise for the run. */
    static bool isMeasurableMonitor (const juce::String& className);

    /** The box the completion shows, and what it changed. */
    struct Completion
    {
        bool succeeded = false;
        bool warning = true;
        juce::String title, text; ///< translated
    };

    /** The completion on the message thread, after the worker ended: a cancel leaves the group not
        calibrated; a success makes the level preset level 1 and the reference active; the members
        are "normal" again except after a cancel. */
    static Completion complete (ReferenceLevelTarget& target, bool cancelled);

    explicit ReferenceLevelRun (ReferenceLevelTarget& target);

    void run (CalibrationJobProgress& progress) override;

    Result getResult() const { return result; }

private:
    enum class Pass
    {
        again,
        found,
        failed,
        cancelled
    };

    void search (int targetDb, CalibrationJobProgress& progress);
    Pass searchPass (int targetDb, CalibrationJobProgress& progress);
    bool settle (CalibrationJobProgress& progress);

    ReferenceLevelTarget& target;
    Result result;
};
