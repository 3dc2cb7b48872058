#pragma once

#include "calibration/ui/RoomOptimisationLaunch.h"
#include "cloud/CloudCalibrationOwner.h"

/** The window of a room optimisation by the second cloud version: JUCE's progress window titled
    "Optimizing"; while the calibration runs in the Cloud its status line is the service's own
    description from "toorv.json" and its bar follows the service's state. */
class RoomFit2ProgressWindow final : public RoomOptimisationView, public CloudCalibrationOwner
{
public:
    /** Launches the window (see RoomOptimisationLaunch); false, with nothing launched and `done`
        not called, for a launch without controller or prompts. */
    static bool launch (RoomOptimisationLaunch launch);

    /** Reads "toorv.json" into the status line and the bar (message thread); returns the status. */
    juce::String readProgressFile();

    /** The window of the run in progress, if any (tests, screenshots). */
    static RoomFit2ProgressWindow* getRunning();

    void paint (juce::Graphics& g) override;

    ~RoomFit2ProgressWindow() override;

private:
    explicit RoomFit2ProgressWindow (MainController& controller);

    /** The client's timer worker: hands the read to the message thread. */
    void readCloudProgress() override;

    MainController& controller;
};
