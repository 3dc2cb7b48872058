#pragma once

#include "calibration/CalibrationJob.h"
#include "calibration/WooferSystemPair.h"
#include "cloud/CloudCalibrationClient.h"
#include "cloud/CloudCalibrationSequence.h"
#include "platform/JobStop.h"
#include "platform/Sleeper.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

/** What the woofer-system optimisation needs of the controller. The two cloud questions are asked
    on the optimisation's worker thread, the rest at its end on the message thread. */
class WooferSystemOptimisationTarget
{
public:
    virtual ~WooferSystemOptimisationTarget() = default;

    /** True when the cloud service answers; the cancel flag ends the request. */
    virtual bool checkCloudServer (JobStop cancel) = 0;

    /** The service, the user's identity and the machine for the cloud client. */
    virtual CloudCalibrationContext makeCloudContext() = 0;

    /** The open setup's file ("" when it was never saved). */
    virtual juce::String getSetupPath() = 0;
    virtual juce::File getSetupFilesFolder() = 0;
    virtual bool writeSetup (const juce::String& path) = 0;

    /** The result files of the calibration folder into the woofer extensions and their monitors,
        everything resent, then the calibration folder's files into the active group's data
        folder; `done` runs on the message thread once all that is done. The sends take seconds:
        the controller's target does the work on the controller thread, and may be gone before
        it ends. */
    virtual void applyResults (std::function<void()> done) = 0;
};

/** The optimisation of a woofer-system calibration on the progress window's worker thread: the
    local optimiser "lowopt.exe" started in the calibration folder, or the cloud service's
    woofer-system calibration through CloudBassWeld. The job ends succeeded (every pair has a
    readable "<woofer>_WS.txt" and "<monitor>_Main.txt"), failed (with the reason shown to the
    user) or cancelled.

    Before either route the previous run's "error.txt", progress file and the pairs' result files
    leave the folder, so that nothing old passes for a result.

    Local route: no time-out (the optimiser may work for a long time); the progress file is read
    every progressReadIntervalMs while it runs; a cancel kills it. A program that cannot be
    started, crashes, ends with another code than 0, or leaves a pair without its results is a
    failure.

    Cloud route: when the server answers, the client with param1 = measurementCount and param2 =
    modeIndex + 1, driven by CloudCalibrationSequence; the client's progress timer hands each
    downloaded progress file to readLocalProgressFile. A cancel reaches the sequence at once
    (cancel(), which the window calls when it is asked to stop); the sequence reports it to the
    service.

    readLocalProgressFile and cancel may be called from any thread. */
class WooferSystemOptimisation final : public CalibrationJob, public CloudCalibrationOwner
{
public:
    enum class Route
    {
        local,
        cloud
    };

    struct Settings
    {
        Route route = Route::local;
        int measurementCount = 0; // 2 for each measured pair
        int modeIndex = 0;        // the operating mode, 0 to 4
        juce::File calibrationFolder;
        std::vector<WooferSystemPair> pairs;
    };

    enum class Result
    {
        succeeded,
        failed,
        cancelled
    };

    static constexpr int progressReadIntervalMs = 1000;
    static constexpr int localRunLimitMs = 24 * 60 * 60 * 1000; // no real limit: a day
    static constexpr const char* errorFileName = "error.txt";

    /** cloudSleeper: the sequence's pauses (nullptr: real time, ended by a cancel). */
    WooferSystemOptimisation (Settings settings, std::shared_ptr<WooferSystemOptimisationTarget> target,
                              Sleeper* cloudSleeper = nullptr);
    ~WooferSystemOptimisation() override;

    void run (CalibrationJobProgress& progress) override;

    /** Ends the run in progress at its next safe point (any thread); a later run starts cancelled. */
    void cancel() override;

    /** Shows the progress file on the running window (any thread); nothing when no run is going. */
    void readLocalProgressFile() override;

    Result getResult() const { return result; }

    /** Why the run failed, as the user sees it: "error.txt" when the optimiser wrote one, else
        the system's own reason. */
    juce::String getFailureReason() const { return failureReason; }

    const Settings& getSettings() const { return settings; }
    WooferSystemOptimisationTarget& getTarget() const { return *target; }

    /** "" when every pair has its two result files, readable; else what is missing or damaged. */
    static juce::String checkResults (const juce::File& calibrationFolder, const std::vector<WooferSystemPair>& pairs);

    /** The status line of each stage of the cloud route (translated). */
    static juce::String cloudStageText (CloudCalibrationSequence::Stage stage);

private:
    class ProgressHolder;

    void removeOldFiles() const;
    void runLocal (CalibrationJobProgress& progress);
    void runCloud();
    void fail (const juce::String& reason);

    /** After a run that ended well: succeeded when every pair's results are there and readable
        and no "error.txt" was left (whose text, else errorFileReason, is the failure). */
    void finishWithResults (const juce::String& errorFileReason);

    Settings settings;
    std::shared_ptr<WooferSystemOptimisationTarget> target;
    std::unique_ptr<ProgressHolder> holder;
    CloudCalibrationSequence sequence;
    std::atomic<bool> cancelRequested{false};
    Result result = Result::failed;
    juce::String failureReason;
};
