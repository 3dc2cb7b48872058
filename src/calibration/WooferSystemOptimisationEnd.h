#pragma once

#include "calibration/WooferSystemOptimisation.h"
#include "platform/PromptService.h"

#include <functional>

/** The end of a woofer-system optimisation on the message thread, after its worker has ended:
    what the user is told and asked, and whether the results go into the devices.

    - cancelled: "You pressed cancel!"; nothing applied;
    - failed: the warning "Cloud calibration failed" (after either route) with the reason;
      nothing applied;
    - succeeded without a setup file: the save dialog first; no file chosen, a setup name with
      invalid characters or a setup that cannot be written leaves the results unapplied; else
      the setup is written, then the results are read into the devices and the calibration
      folder's files copied to the group's data folder;
    - succeeded with a setup file: "Save acoustic settings to the Group preset?"; "Save" applies
      as above, "Cancel" applies nothing.

    The results go out to the devices where the target does device work (the controller thread:
    the sends take seconds) and `done` gets the outcome on the message thread once they are in;
    for every other ending it gets it once the user has answered. A question or a dialog closed
    with its page or by a quit is answered as Cancel: nothing is applied. The target must outlive
    the answer and the apply (the caller keeps it, as the job's window does with a shared one). */
namespace WooferSystemOptimisationEnd
{
struct Outcome
{
    enum class Kind
    {
        applied,    // the results are in the devices: the page may show its confirm button
        notApplied, // succeeded, but the user kept the results out (or the save failed)
        failed,
        cancelled
    };

    Kind kind = Kind::failed;
    juce::String message; // the failure's reason ("" otherwise)

    bool isApplied() const { return kind == Kind::applied; }
};

using Done = std::function<void (const Outcome&)>;

/** The end of a job that ended with this result and failure reason. */
void finish (WooferSystemOptimisation::Result result, const juce::String& failureReason, bool userPressedCancel,
             WooferSystemOptimisationTarget& target, PromptService& prompts, Done done = {});
} // namespace WooferSystemOptimisationEnd
