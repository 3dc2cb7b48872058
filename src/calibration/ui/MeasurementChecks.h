#pragma once

#include <functional>

class MainController;
class PromptService;

/** The checks before a measurement with the microphone, asked of the controller with their boxes:
    the adapter online, every loudspeaker of the active group online, the microphone connected, its
    level not too low, and the question on a loud background. Message thread. */
namespace MeasurementChecks
{
/** Runs `passed` when the measurement may start (after the user answered "Yes" to the
    background question); otherwise the box of the first failing check was shown (or the user
    answered "No") and nothing runs. With markMembers the group's members get the layout state
    "layout" in list order up to the first one that is offline, as the calibration page does. */
void pass (MainController& controller, PromptService& prompts, bool markMembers, std::function<void()> passed);
} // namespace MeasurementChecks
