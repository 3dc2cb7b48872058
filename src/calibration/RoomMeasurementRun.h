#pragma once

#include "calibration/CalibrationJob.h"
#include "calibration/RoomMeasurementTarget.h"

/** The measurement step of a room calibration at one listening position: every loudspeaker of the
    active group plays its measurement signal in order while the microphone records it, up to five
    attempts each with the level adapted; each accepted recording enters the optimiser's input.

    The run looks at the cancel before every device and attempt and in every pause; whatever ends
    it, the system level is left at -130 dB once a device has played. */
class RoomMeasurementRun final : public CalibrationJob
{
public:
    static constexpr int countdownSeconds = 5;
    static constexpr int attemptsPerDevice = 5;
    static constexpr int retryPauseMs = 500;
    static constexpr float silentDb = -130.0f;

    /** The optimiser the recordings are for. */
    enum Optimiser
    {
        cloudVersion2 = 0, // "toroomfit.json"
        localProgram = 1,  // "roomopt.txt"
        cloudVersion1 = 2  // "roomopt.txt"
    };

    struct Result
    {
        int deviceCount = 0;   ///< loudspeakers selected
        int acceptedCount = 0; ///< recordings accepted
        bool failed = false;   ///< a loudspeaker failed its last attempt
        bool stopped = false;  ///< the user cancelled
    };

    /** What the window does when the run has ended. */
    struct Outcome
    {
        enum Kind
        {
            cancelled,       // "Measurement canceled!"
            nothingMeasured, // no loudspeaker of the group can be measured
            failed,          // a loudspeaker failed, or not every one was accepted
            askForPosition,  // multi point: measure a further position, or start optimizing?
            optimise         // hand over to the optimisation window
        };

        Kind kind = failed;
        juce::String title, text;  ///< the box (the question's title and text for askForPosition)
        int positionsMeasured = 0; ///< positions measured so far, this one included
    };

    RoomMeasurementRun (RoomMeasurementTarget& target, int positionIndex, int optimiserChoice);

    /** The outcome of a run at positionIndex in a calibration mode (0 or less: single point). */
    static Outcome outcomeOf (const Result& result, bool cancelled, int positionIndex, int calibrationMode);

    void run (CalibrationJobProgress& progress) override;

    Result getResult() const { return result; }

    /** "Measurement starts in 5 Seconds" to 1, a second each; false when the run is to stop. */
    static bool countDown (CalibrationJobProgress& progress);

    /** The status line of device i (0-based) of n. */
    static juce::String statusFor (int positionIndex, const juce::String& name, int i, int n);

private:
    std::vector<RoomMeasurementTarget::Device> selectDevices();
    bool measure (const RoomMeasurementTarget::Device& device, CalibrationJobProgress& progress);

    RoomMeasurementTarget& target;
    const int positionIndex;
    const int optimiserChoice;
    Result result;
};
