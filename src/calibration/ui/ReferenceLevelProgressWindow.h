#pragma once

#include "calibration/ReferenceLevelRun.h"

#include <functional>
#include <memory>

class PromptService;

/** The reference level run in the calibration progress window ("Measuring"): the worker runs
    ReferenceLevelRun; on the message thread the completion stores the outcome in the group, shows
    its box and, after a success, calls `succeeded` (the page enables its Confirm). The window
    deletes itself; the target stays alive with it. */
class ReferenceLevelProgressWindow
{
public:
    static void launch (std::shared_ptr<ReferenceLevelTarget> target, PromptService& prompts,
                        std::function<void()> succeeded);

    /** The completion of a run that ended (cancelled or not); what the window calls. */
    static void complete (ReferenceLevelTarget& target, PromptService& prompts, bool cancelled,
                          const std::function<void()>& succeeded);
};
