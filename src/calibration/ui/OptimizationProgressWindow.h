#pragma once

#include "calibration/ui/FrequencyGraphComponent.h"
#include "calibration/ui/RoomOptimisationLaunch.h"
#include "cloud/CloudCalibrationOwner.h"

/** The window of a room optimisation by the local optimiser program or the first cloud version:
    JUCE's progress window titled "Optimizing" with, below the status and the bar, a 400 x 200
    frequency-response graph of the optimiser's interim result ("roomfit.txt"), read every second
    (local) or whenever the cloud client has fetched it. */
class OptimizationProgressWindow final : public RoomOptimisationView, public CloudCalibrationOwner, private juce::Timer
{
public:
    static constexpr int graphWidth = 400;
    static constexpr int graphHeight = 200;
    static constexpr int progressIntervalMs = 1000;

    /** Launches the window for RoomOptimiser::local or cloudVersion1 (see RoomOptimisationLaunch);
        false, with nothing launched and `done` not called, for another optimiser or a launch
        without controller or prompts. */
    static bool launch (RoomOptimisationLaunch launch);

    /** Reads the interim result, shows it on the graph and in the status line; returns the status
        (message thread). */
    juce::String showInterimResult();

    FrequencyGraphComponent& getGraph() { return graph; }

    /** The window of the run in progress, if any (tests, screenshots). */
    static OptimizationProgressWindow* getRunning();

    ~OptimizationProgressWindow() override;

private:
    explicit OptimizationProgressWindow (MainController& controller);
    /** The cloud client's timer worker has fetched "roomfit.txt": hands the read to the message
        thread. */
    void updateProgress() override;
    void timerCallback() override;
    void resized() override;

    MainController& controller;
    FrequencyGraphComponent graph;
};
