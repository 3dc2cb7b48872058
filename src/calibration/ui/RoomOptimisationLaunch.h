#pragma once

#include "calibration/CalibrationJob.h"
#include "calibration/ui/CalibrationProgressWindow.h"
#include "cloud/CloudCalibrationClient.h"
#include "controller/RoomOptimisationCompletion.h"
#include "platform/Sleeper.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

class MainController;

/** What the calibration road hands to an optimisation window when the measurements are done.

    Contract of OptimizationProgressWindow::launch and RoomFit2ProgressWindow::launch (message
    thread): the window is made and launched at once and deletes itself at its end; the caller
    keeps nothing of it. The controller and the prompts must outlive the window (they are the
    program's own). When the worker has ended and the user answered the window's boxes, `done`
    runs once on the message thread with the outcome: Status::applied means the results are in
    the devices and the setup, and the page may show its confirm button; every other status
    leaves the devices as they were. `done` must not assume the page still exists: hold it through
    a juce::Component::SafePointer. */
struct RoomOptimisationLaunch
{
    MainController* controller = nullptr;
    PromptService* prompts = nullptr;
    RoomOptimiser optimiser = RoomOptimiser::local;
    int loudspeakerCount = 0; // accepted measurements of the primary position
    int positions = 1;        // listening positions measured
    bool sendRoomReport = false;
    std::function<void (const RoomOptimisationResult&)> done;

    // Seams for tests: the cloud client's context (default: the controller's) and the sleeper
    // of the run's pauses (default: real time, ended early by a cancel).
    std::function<CloudCalibrationContext()> cloudContext;
    Sleeper* sleeper = nullptr;
};

/** The part of an optimisation window that lives as long as its progress window and shows in
    it. The user's cancel reaches the job at once through the window (CalibrationJob::cancel), not
    only when the work looks, so that the job can end the optimiser or the cloud step within the
    window's stop time-out. */
class RoomOptimisationView : public juce::Component
{
protected:
    /** Attaches the view to its window. */
    void attach (CalibrationProgressWindow& window);

    /** Shows the status line and, when given, the bar (message thread). */
    void show (const juce::String& status, std::optional<double> progress = std::nullopt);

    CalibrationProgressWindow* window = nullptr;
};
