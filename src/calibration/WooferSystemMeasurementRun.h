#pragma once

#include "calibration/CalibrationJob.h"
#include "calibration/WooferSystemPair.h"
#include "calibration/WooferSystemTarget.h"

#include <vector>

/** The measurement step of a woofer-system calibration: every online woofer extension of the
    active group is recorded by itself (its front and back woofer apart in the complementary mode,
    as a whole in the other modes) and then the main monitor it is paired with, each in up to five
    attempts with the level adapted. Every accepted recording enters "lowopt_config.txt" at once.

    The level of an attempt carries over from the attempt before it, also from one woofer
    extension to the next; only a monitor starts again at 0 dB. The run looks at the cancel before
    every measurement and in every pause; whatever ends it, the system level is left at -130 dB
    and the group's cells back at "layout". */
class WooferSystemMeasurementRun final : public CalibrationJob
{
public:
    static constexpr int attemptsPerMeasurement = 5;
    static constexpr int retryPauseMs = 500;
    static constexpr int afterPairPauseMs = 300;
    static constexpr float silentDb = -130.0f;
    static constexpr int modeCount = 5; // 0 complementary, 1 continuous directivity, 2 back, 3 side, 4 floor

    /** One recording of the run. */
    struct Measurement
    {
        enum Kind
        {
            frontWoofer,
            backWoofer,
            wholeExtension,
            monitor
        };

        Kind kind = wholeExtension;
        juce::String serial;
        juce::String fileName;
        juce::String status; ///< the new status line; empty: the line stays
        WooferSystemTarget::DriverFlags flags;
    };

    struct Result
    {
        int extensionCount = 0;              ///< woofer extensions measured or tried
        int measurementCount = 0;            ///< accepted recordings other than the front woofer's
        int modeIndex = 0;                   ///< the mode measured (a stored mode outside 0..4 as 0)
        bool failed = false;                 ///< a recording failed its last attempt
        bool stopped = false;                ///< the user cancelled
        std::vector<WooferSystemPair> pairs; ///< each woofer extension measured whole with its monitor
    };

    /** What the window does when the run has ended. */
    struct Outcome
    {
        enum Kind
        {
            cancelled,
            nothingMeasured,
            failed,
            optimise
        };

        Kind kind = failed;
        juce::String title, text; ///< the box, unless optimise
    };

    WooferSystemMeasurementRun (WooferSystemTarget& target, int positionIndex);

    void run (CalibrationJobProgress& progress) override;

    Result getResult() const { return result; }

    static Outcome outcomeOf (const Result& result, bool cancelled);

    /** A stored mode as the run and the page take it: one outside 0..4 counts as 0. */
    static int validMode (int storedMode);

    /** The recordings of a woofer extension in a mode (its partner's not included). */
    static std::vector<Measurement> measurementsOf (const WooferSystemTarget::Device& extension, int mode);

    /** The recording of the main monitor paired with a woofer extension. */
    static Measurement monitorMeasurement (const WooferSystemTarget::Device& monitor);

    /** Of the group, with a model, of the woofer extension's class (the case ignored). */
    static bool isWooferExtension (const WooferSystemTarget::Device& device);

private:
    void measurePair (const WooferSystemTarget::Device& extension,
                      const std::vector<WooferSystemTarget::Device>& devices, CalibrationJobProgress& progress);
    bool measure (const Measurement& measurement, CalibrationJobProgress& progress);
    void finish (const std::vector<WooferSystemTarget::Device>& devices);

    WooferSystemTarget& target;
    const int positionIndex;
    float testLevel = 0.0f;
    Result result;
};
