#pragma once

#include "calibration/ResponseReaders.h"
#include "calibration/ui/FrequencyGraphComponent.h"
#include "calibration/ui/RoomOptimisationLaunch.h"
#include "cloud/CloudCalibrationOwner.h"

/** The window of a room optimisation by the local optimiser program or the first cloud version:
    JUCE's progress window titled "Optimizing" with, below the status and the bar, a 400 x 200
    frequency-response graph of the optimiser's interim result ("roomfit.txt"), read every second
    (local) or whenever the cloud client has fetched it. The controller thread reads it, one read
    at a time; the window shows what comes back. */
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

    /** Asks the controller thread for the interim result, unless a read is under way; the graph
        and the status line show it when it comes back (message thread). */
    void requestInterimResult();

    bool isReadUnderWay() const { return readUnderWay; }

    /** The status line of the last interim result shown ("" before the first). */
    juce::String getInterimStatus() const { return interimStatus; }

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
    void showInterimResult (const ResponseReaders::Readout& readout, const juce::String& progressText);

    MainController& controller;
    FrequencyGraphComponent graph;
    bool readUnderWay = false;
    juce::String interimStatus;
};
