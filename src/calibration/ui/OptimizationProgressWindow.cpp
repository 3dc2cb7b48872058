/*
 * Runs a room optimisation behind a progress window and draws its interim result in a graph.
 * launch() checks the request, builds the view and a local or cloud job, and gives the job and a
 * completion to a CalibrationProgressWindow. Interim reads go through requestInterimResult(),
 * driven by the timer for a local run and by updateProgress() for the cloud, and readUnderWay
 * keeps them to one at a time. The completion stops the timer and passes the job's outcome on.
 */
#include "calibration/ui/OptimizationProgressWindow.h"

#include "calibration/RoomOptimisationProgress.h"
#include "calibration/ui/CalibrationProgressWindow.h"
#include "cloud/CloudCalibrationClients.h"
#include "controller/CloudCalibrationContexts.h"
#include "controller/MainController.h"

namespace
{
// The view built last, not owned: the constructor sets it and the destructor clears it.
OptimizationProgressWindow* running = nullptr;

// A cancel wins over whatever the job reached. The job's own type then decides where the outcome
// is read, and a job of neither type gives a default one.
RoomOptimisationOutcome outcomeOf (CalibrationJob& job, bool cancelled)
{
    if (cancelled)
        return {RoomOptimisationOutcome::Kind::cancelled, {}};

    if (auto* local = dynamic_cast<LocalRoomOptimisationJob*> (&job))
        return local->getOutcome();

    if (auto* cloud = dynamic_cast<CloudRoomOptimisationJob*> (&job))
        return cloud->getOutcome();

    return {};
}
} // namespace

OptimizationProgressWindow::OptimizationProgressWindow (MainController& c) : controller (c)
{
    addAndMakeVisible (graph);
    // The size must be set before the view is added to the alert window, which lays a custom
    // component out by the size it has.
    setSize (graphWidth, graphHeight);
    running = this;
}

OptimizationProgressWindow::~OptimizationProgressWindow()
{
    stopTimer();

    // Cleared only by the view it names: if A is built and then B, deleting A leaves B registered.
    if (running == this)
        running = nullptr;
}

OptimizationProgressWindow* OptimizationProgressWindow::getRunning()
{
    return running;
}

bool OptimizationProgressWindow::launch (RoomOptimisationLaunch launch)
{
    const bool local = launch.optimiser == RoomOptimiser::local;

    if (launch.controller == nullptr || launch.prompts == nullptr ||
        (!local && launch.optimiser != RoomOptimiser::cloudVersion1))
        return false;

    auto& controller = *launch.controller;
    const juce::File folder (controller.getCalibrationFolder());
    std::shared_ptr<OptimizationProgressWindow> view (new OptimizationProgressWindow (controller));
    // The shared pointer goes into the completion, which keeps the view alive. The cloud client
    // factory gets this bare pointer, so the view must outlive the clients made with it.
    auto* owner = view.get();
    std::unique_ptr<CalibrationJob> job;

    if (local)
    {
        job = std::make_unique<LocalRoomOptimisationJob> (folder, launch.loudspeakerCount, launch.positions,
                                                          launch.sleeper != nullptr ? *launch.sleeper
                                                                                    : Sleeper::system());
    }
    else
    {
        auto context = launch.cloudContext != nullptr ? launch.cloudContext()
                                                      : makeCloudCalibrationContext (controller, launch.sendRoomReport);
        job = std::make_unique<CloudRoomOptimisationJob> (
            CloudRoomfit::current, [context, owner] { return std::make_unique<CloudRoomfit> (context, owner); },
            launch.loudspeakerCount, launch.positions, folder, &RoomOptimisationProgress::cloudStageText,
            launch.sleeper);
    }

    auto completion = [view, optimiser = launch.optimiser, &controller, prompts = launch.prompts,
                       done = std::move (launch.done)] (CalibrationJob& finished, bool cancelled)
    {
        // Stopped first, so that the timer asks for no further read while the outcome is handled.
        // For a cloud run, where it was not started, this does nothing.
        view->stopTimer();
        RoomOptimisationCompletion::complete (controller, *prompts, optimiser, outcomeOf (finished, cancelled), done);
    };

    // The cancel reaches the job at once through the window: it ends the optimiser or the cloud
    // request under way, and the closing reports to the service are short, so that the work ends
    // well within the stop time-out and is never ended by force.
    auto* window =
        new CalibrationProgressWindow (TRANS ("Optimizing"), CalibrationProgressWindow::optimizingStopTimeoutMs,
                                       std::move (job), std::move (completion));
    owner->attach (*window);

    // JUCE does not take ownership of a custom component, so the view still belongs to the shared
    // pointer.
    if (auto* alert = window->getAlertWindow())
        alert->addCustomComponent (owner);

    if (local)
        owner->startTimer (progressIntervalMs);

    window->launchThread();
    return true;
}

void OptimizationProgressWindow::requestInterimResult()
{
    // Requests during a read are dropped, not queued: if a read started by one tick takes 2.5
    // seconds, the next two ticks do nothing and the third reads again.
    if (readUnderWay)
        return;

    // Set before the call: an answer delivered at once would clear the flag, and setting it
    // afterwards would block further reads.
    readUnderWay = true;
    controller.readInterimRoomFit (
        [safe = SafePointer<OptimizationProgressWindow> (this)] (const ResponseReaders::Readout& readout,
                                                                 const juce::String& progressText)
        {
            if (safe != nullptr)
                safe->showInterimResult (readout, progressText);
        });
}

void OptimizationProgressWindow::showInterimResult (const ResponseReaders::Readout& readout,
                                                    const juce::String& progressText)
{
    // The one place that clears the flag, so each read has to be answered for the next to start.
    readUnderWay = false;
    interimStatus = RoomOptimisationProgress::roomFitStatus (readout, progressText);

    // Without optimiser rows the graph keeps the curves it had, while the status line still
    // changes.
    if (RoomOptimisationProgress::hasOptimiserRows (readout))
        graph.setResponses (readout.rows);

    show (interimStatus);
}

void OptimizationProgressWindow::updateProgress()
{
    // The read flag and the graph have no lock, so the worker thread touches neither and leaves
    // the request to the message thread.
    juce::MessageManager::callAsync (
        [safe = SafePointer<OptimizationProgressWindow> (this)]
        {
            if (safe != nullptr)
                safe->requestInterimResult();
        });
}

void OptimizationProgressWindow::timerCallback()
{
    requestInterimResult();
}

void OptimizationProgressWindow::resized()
{
    graph.setBounds (getLocalBounds());
}
