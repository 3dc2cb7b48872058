#pragma once

#include "calibration/RoomOptimisationJobs.h"
#include "platform/PromptService.h"

#include <functional>

class MainController;

/** Which optimiser a room calibration used: the calibration page's choice. */
enum class RoomOptimiser
{
    cloudVersion2 = 0, // "toroomfit.json" in, "toorv.json" out
    local = 1,         // the room optimiser program: "roomopt.txt" in, "<uid>.txt" out
    cloudVersion1 = 2  // as the local one, through the Cloud
};

/** What the calibration page learns when an optimisation window has ended. */
struct RoomOptimisationResult
{
    enum class Status
    {
        applied,    // the results are in the devices and the files in the group's data folder
        notApplied, // results there, but the user did not save them
        failed,
        cancelled
    };

    Status status = Status::failed;
    juce::String title, message; // what the user was shown last
};

/** The end of a room optimisation, on the message thread: reports a failure or a cancel, or
    has the user save the setup (no setup file yet) or confirm the group preset, then applies the
    results and copies the result files into the group's data folder. Nothing is applied after a
    failure, a cancel, a cancelled question or dialog, or a setup that could not be written.

    The results go out to every device over the bus, which takes seconds: they are applied on the
    controller thread, and `done` runs on the message thread once they are; for every other
    ending it runs once the question or the dialog is answered. A question closed with its page
    or by a quit is answered as Cancel: nothing is applied. */
namespace RoomOptimisationCompletion
{
using Done = std::function<void (const RoomOptimisationResult&)>;

void complete (MainController& controller, PromptService& prompts, RoomOptimiser optimiser,
               const RoomOptimisationOutcome& outcome, Done done = {});

/** The failure box's title and text for the optimiser (the second cloud version's run without a
    result file has a title of its own). */
RoomOptimisationResult failureOf (RoomOptimiser optimiser, const juce::String& errorText);
} // namespace RoomOptimisationCompletion
