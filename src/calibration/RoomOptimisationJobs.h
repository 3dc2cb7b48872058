#pragma once

#include "calibration/CalibrationJob.h"
#include "cloud/CloudCalibrationSequence.h"
#include "platform/Sleeper.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

/** How the worker of a room optimisation ended: results in the calibration folder, a failure
    with its message (the optimiser's "error.txt" or our own), or the user's cancel. */
struct RoomOptimisationOutcome
{
    enum class Kind
    {
        succeeded,
        failed,
        cancelled
    };

    Kind kind = Kind::failed;
    juce::String errorText;
};

/** The room optimisation jobs' files in the calibration folder. */
namespace RoomOptimisationFiles
{
constexpr const char* errorFileName = "error.txt";
constexpr const char* progressFileName = "roomfit.txt";
constexpr const char* cloudResultFileName = "toorv.json";

/** The unique-id texts the local job names ("roomopt.txt": the recording of each line,
    "<uid>.wav" or "<uid>_<position>.wav"), each once, in the job's order. */
juce::StringArray measuredUids (const juce::File& calibrationFolder);

/** The text of "error.txt" (its first 64 KB, trimmed; a default text for an empty or unreadable
    report); nothing when there is no such file. */
std::optional<juce::String> readErrorReport (const juce::File& calibrationFolder);

/** True when the second cloud version's result holds a "speaker" member: a file with only the
    run's "status" (or no JSON at all) is no result. */
bool holdsCloudResult (const juce::File& resultFile);
} // namespace RoomOptimisationFiles

/** The local route: the deployed room optimiser run in the calibration folder with the
    loudspeaker and position counts. Stale "error.txt" and "roomfit.txt" of an earlier run are
    removed first. The run is a failure unless the program ended by itself with exit code 0,
    left no "error.txt" and wrote "<uid>.txt" for every loudspeaker of the job. A cancel (the
    progress's stop, or cancel() from any thread) kills the program at once. */
class LocalRoomOptimisationJob final : public CalibrationJob
{
public:
    /** No time-out of our own: the optimiser may take long; the user can cancel. */
    static constexpr int runTimeoutMs = 24 * 60 * 60 * 1000;

    LocalRoomOptimisationJob (juce::File calibrationFolder, int loudspeakerCount, int positions,
                              Sleeper& sleeper = Sleeper::system());

    void run (CalibrationJobProgress& progress) override;

    /** Any thread: ends the run as the user's cancel does. */
    void cancel() override { cancelRequested = true; }

    const RoomOptimisationOutcome& getOutcome() const { return outcome; }

private:
    RoomOptimisationOutcome judge (int processOutcome, int exitCode) const;

    juce::File folder;
    int loudspeakerCount, positions;
    Sleeper& sleeper;
    std::atomic<bool> cancelRequested{false};
    RoomOptimisationOutcome outcome;
};

/** The cloud routes: one cloud calibration client driven through its steps by
    CloudCalibrationSequence. Succeeds when the result archive was unpacked and, for a client
    that must deliver "toorv.json", that file holds a result. */
class CloudRoomOptimisationJob final : public CalibrationJob
{
public:
    using ClientFactory = std::function<std::unique_ptr<CloudCalibrationClient>()>;
    using StageTexts = std::function<juce::String (CloudCalibrationSequence::Stage)>;

    /** makeClient: the client with its owner (param1 and param2 are set here); stageText: the
        status line of each stage ("" leaves the line); sleeper: nullptr waits real time. */
    CloudRoomOptimisationJob (CloudClientSlot& slot, ClientFactory makeClient, int loudspeakerCount, int positions,
                              juce::File calibrationFolder, StageTexts stageText, Sleeper* sleeper = nullptr);

    void run (CalibrationJobProgress& progress) override;

    /** Any thread: the step in progress ends, the cancel is reported and the session ended. */
    void cancel() override;

    const RoomOptimisationOutcome& getOutcome() const { return outcome; }

private:
    CloudClientSlot& slot;
    ClientFactory makeClient;
    int loudspeakerCount, positions;
    juce::File folder;
    StageTexts stageText;
    Sleeper* sleeper;
    std::mutex sequenceLock;
    CloudCalibrationSequence* sequence = nullptr; // while run() runs
    std::atomic<bool> cancelRequested{false};
    RoomOptimisationOutcome outcome;
};
