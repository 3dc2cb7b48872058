/*
 * Runs the second cloud version of the room optimisation under a progress window, with a view
 * object that feeds the window's status and bar. `launch` ties the lifetimes together: the
 * completion owns the view, while the job's client knows it only by raw pointer. Progress notices
 * are posted to the message thread, where the result file is read and shown.
 */
#include "calibration/ui/RoomFit2ProgressWindow.h"

#include "calibration/RoomOptimisationProgress.h"
#include "calibration/ui/CalibrationProgressWindow.h"
#include "cloud/CloudCalibrationClients.h"
#include "controller/CloudCalibrationContexts.h"
#include "controller/MainController.h"

namespace
{
// The view constructed last, or null; it is set and cleared by the constructor and destructor and
// owns nothing.
RoomFit2ProgressWindow* running = nullptr;
} // namespace

RoomFit2ProgressWindow::RoomFit2ProgressWindow (MainController& c) : controller (c)
{
    running = this;
}

RoomFit2ProgressWindow::~RoomFit2ProgressWindow()
{
    // Clears the pointer only if it is still this view's. If view B is made while view A lives,
    // destroying A leaves B registered.
    if (running == this)
        running = nullptr;
}

RoomFit2ProgressWindow* RoomFit2ProgressWindow::getRunning()
{
    return running;
}

bool RoomFit2ProgressWindow::launch (RoomOptimisationLaunch launch)
{
    if (launch.controller == nullptr || launch.prompts == nullptr)
        return false;

    auto& controller = *launch.controller;
    // `make_shared` could not reach the private constructor, hence the plain `new`.
    std::shared_ptr<RoomFit2ProgressWindow> view (new RoomFit2ProgressWindow (controller));
    auto* owner = view.get();
    // A context factory in the launch takes precedence over the controller's own context.
    auto context = launch.cloudContext != nullptr ? launch.cloudContext()
                                                  : makeCloudCalibrationContext (controller, launch.sendRoomReport);
    auto job = std::make_unique<CloudRoomOptimisationJob> (
        CloudRoomFit2::current, [context, owner] { return std::make_unique<CloudRoomFit2> (context, owner); },
        launch.loudspeakerCount, launch.positions, juce::File (controller.getCalibrationFolder()),
        &RoomOptimisationProgress::cloudStageText, launch.sleeper);

    // `view` is not used in the body; capturing it is what keeps the view alive for the client's
    // `owner` pointer.
    auto completion = [view, &controller, prompts = launch.prompts,
                       done = std::move (launch.done)] (CalibrationJob& finished, bool cancelled)
    {
        // A cancel overrides whatever outcome the job holds, so a result that arrived just before
        // it is not used.
        const auto outcome = cancelled ? RoomOptimisationOutcome{RoomOptimisationOutcome::Kind::cancelled, {}}
                                       : static_cast<CloudRoomOptimisationJob&> (finished).getOutcome();
        RoomOptimisationCompletion::complete (controller, *prompts, RoomOptimiser::cloudVersion2, outcome, done);
    };

    // The cancel reaches the job at once through the window and ends the cloud request under way;
    // the closing reports to the service are short, so that the work ends within the stop time-out.
    auto* window =
        new CalibrationProgressWindow (TRANS ("Optimizing"), CalibrationProgressWindow::optimizingStopTimeoutMs,
                                       std::move (job), std::move (completion));
    // Attached before the thread starts, so that the view has its window when the first progress
    // notice comes.
    owner->attach (*window);
    window->launchThread();
    return true;
}

juce::String RoomFit2ProgressWindow::readProgressFile()
{
    const auto shown = RoomOptimisationProgress::readCloudProgress (
        juce::File (controller.getCalibrationFolder()).getChildFile (RoomOptimisationFiles::cloudResultFileName));
    show (shown.status, shown.progress);
    return shown.status;
}

void RoomFit2ProgressWindow::readCloudProgress()
{
    // A read still queued when the view is deleted finds a null pointer and does nothing.
    juce::MessageManager::callAsync (
        [safe = SafePointer<RoomFit2ProgressWindow> (this)]
        {
            if (safe != nullptr)
                safe->readProgressFile();
        });
}

void RoomFit2ProgressWindow::paint (juce::Graphics& g)
{
    g.fillAll (getLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId));
}
