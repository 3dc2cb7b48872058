/*
 * Runs the measurement of one listening position as a job behind a progress window and decides
 * what comes next. launch() hands the job and a completion to the window; the completion turns the
 * job's result into an outcome, and complete() answers it with a box, a question or the start of
 * the optimisation. Several positions are a chain, not a loop: the answer "Measure" runs the
 * checks again and sends the page to measure the next position. Once launched, the page is reached
 * through a SafePointer that is tested before use, because the user may close it at any step.
 */
#include "calibration/ui/MeasurementProgressWindow.h"

#include "calibration/ui/CalibrateComponent.h"
#include "calibration/ui/CalibrationProgressWindow.h"
#include "calibration/ui/MeasurementChecks.h"
#include "controller/ControllerMeasurementTarget.h"
#include "platform/PromptService.h"

namespace
{
/** The run on the controller, owned with its way to it by the window. */
class MeasurementJob final : public CalibrationJob
{
public:
    MeasurementJob (MainController& controller, int positionIndex, int optimiserChoice)
        : target (controller), measurement (target, positionIndex, optimiserChoice)
    {
    }

    void run (CalibrationJobProgress& progress) override { measurement.run (progress); }

    RoomMeasurementRun::Result getResult() const { return measurement.getResult(); }

private:
    // Must stay declared before `measurement`, whose constructor takes it: members are built in
    // the order of their declaration, whatever the initialiser list says.
    ControllerMeasurementTarget target;
    RoomMeasurementRun measurement;
};

// The words for the log line. Only `optimise` leaves the switch by `break` and takes the final
// "measured".
const char* kindName (RoomMeasurementRun::Outcome::Kind kind)
{
    switch (kind)
    {
    case RoomMeasurementRun::Outcome::cancelled:
        return "cancelled";
    case RoomMeasurementRun::Outcome::nothingMeasured:
        return "nothing to measure";
    case RoomMeasurementRun::Outcome::failed:
        return "failed";
    case RoomMeasurementRun::Outcome::askForPosition:
        return "position measured";
    case RoomMeasurementRun::Outcome::optimise:
        break;
    }

    return "measured";
}
} // namespace

void MeasurementProgressWindow::launch (CalibrateComponent& page, int positionIndex, int calibrationMode,
                                        int optimiserChoice)
{
    // Taken out of the page now, since the page may be gone when the completion runs. Both are
    // captured by reference, so they must outlive the window and a question still open after it.
    auto& controller = page.controller;
    auto& prompts = page.prompts;
    juce::Component::SafePointer<CalibrateComponent> owner (&page);

    // The completion holds nothing of the window: the window deletes itself after it, and the
    // question the completion asks is answered later.
    auto done = [owner, &controller, &prompts, positionIndex, calibrationMode, optimiserChoice] (CalibrationJob& job,
                                                                                                 bool cancelled)
    {
        // The cast is unchecked and holds because the window below is given a MeasurementJob;
        // another job type there would need a change here.
        const auto result = static_cast<MeasurementJob&> (job).getResult();
        const auto outcome = RoomMeasurementRun::outcomeOf (result, cancelled, positionIndex, calibrationMode);
        complete (owner, controller, prompts, outcome, result, optimiserChoice);
    };

    auto* progressWindow = new CalibrationProgressWindow (
        title, CalibrationProgressWindow::measuringStopTimeoutMs,
        std::make_unique<MeasurementJob> (controller, positionIndex, optimiserChoice), std::move (done));
    progressWindow->launchThread();
}

void MeasurementProgressWindow::complete (juce::Component::SafePointer<CalibrateComponent> page,
                                          MainController& controller, PromptService& prompts,
                                          const RoomMeasurementRun::Outcome& outcome,
                                          const RoomMeasurementRun::Result& result, int optimiserChoice)
{
    // Written for each outcome before the page is looked at, so a run whose page has closed is
    // logged too. With 3 of 4 loudspeakers accepted and one position measured it ends in "3/4
    // loudspeakers at position 1".
    juce::Logger::writeToLog ("Measurement " + juce::String (kindName (outcome.kind)) + ": " +
                              juce::String (result.acceptedCount) + "/" + juce::String (result.deviceCount) +
                              " loudspeakers at position " + juce::String (outcome.positionsMeasured));

    switch (outcome.kind)
    {
    // These three end the sequence. The box needs nothing of the page, so it is shown even when
    // the page has closed.
    case RoomMeasurementRun::Outcome::cancelled:
    case RoomMeasurementRun::Outcome::nothingMeasured:
    case RoomMeasurementRun::Outcome::failed:
        prompts.inform (PromptService::Icon::warning, outcome.title, outcome.text);
        return;

    case RoomMeasurementRun::Outcome::askForPosition:
        // Both answers lead back to the page, so without it there is nothing to ask.
        if (page == nullptr)
            return;

        // The answer comes after this call has returned, so the outcome and the accepted count are
        // captured as copies; references to the parameters would dangle by then.
        prompts.ask (outcome.title, outcome.text, TRANS ("Measure"), TRANS ("Start Optimization"),
                     [page, &controller, &prompts, outcome, optimiserChoice,
                      accepted = result.acceptedCount] (PromptService::Reply measure)
                     {
                         if (measure)
                         {
                             // A further position: the same checks as before the first one; a
                             // failure ends the road.
                             MeasurementChecks::pass (controller, prompts, false,
                                                      [page, position = outcome.positionsMeasured]
                                                      {
                                                          // Tested again, because the checks may have waited
                                                          // for the user. The number of positions measured
                                                          // serves as the next index: the primary position is
                                                          // index 0, so a count of 1 leads to optional
                                                          // position 1.
                                                          if (page != nullptr)
                                                              page->measureAt (position);
                                                      });
                             return;
                         }

                         // A quit or the page's close closed the question unanswered (a quit
                         // closes every open question): the recordings stay, nothing is started.
                         if (measure.closed)
                         {
                             juce::Logger::writeToLog ("Measurement: the program is closing; no optimisation started");
                             return;
                         }

                         // Reached by the second button alone: "Measure" and an unanswered close
                         // have returned above.
                         if (page != nullptr)
                             page->startOptimization (optimiserChoice, outcome.positionsMeasured, accepted);
                     });
        return;

    case RoomMeasurementRun::Outcome::optimise:
        break;
    }

    // Only the `optimise` outcome gets here, since the other cases return inside the switch.
    if (page != nullptr)
        page->startOptimization (optimiserChoice, outcome.positionsMeasured, result.acceptedCount);
}
