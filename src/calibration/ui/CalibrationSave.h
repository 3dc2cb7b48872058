#pragma once

#include <functional>

class MainController;
class PromptService;

/** How a calibration page writes the setup when the user confirms it. A write that fails is said
    to the user in the "Error" box ("The setup could not be saved: " and the path) and answers
    false, so that the page stays where it is; the file on disk keeps what it had (the controller
    logs the failure). */
namespace CalibrationSave
{
/** Writes the setup to the open setup's file. Without one nothing is written, and that is no
    failure. */
bool toOpenFile (MainController& controller, PromptService& prompts);

/** Writes the setup to the open setup's file or, without one, to the file the user chooses in the
    "ORV4 - Save As..." dialog, and runs `saved` once it is written; nothing runs when the write
    failed or the dialog was cancelled or refused the name. */
void toOpenOrChosenFile (MainController& controller, PromptService& prompts, std::function<void()> saved);
} // namespace CalibrationSave
