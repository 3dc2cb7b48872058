#pragma once

#include "calibration/WooferSystemMeasurementRun.h"

#include <juce_gui_basics/juce_gui_basics.h>

class MainController;
class PromptService;
class RoDorComponent;

/** The measurement window of the woofer-system calibration: the run in the worker of a
    "Measuring" progress window, then on the message thread the report of a cancel or a failure, or
    the hand-over to the optimisation. The page is held through a SafePointer: a page replaced
    meanwhile (a language change, the menu) is not called. */
class RoDorMeasurementProgressWindow
{
public:
    /** Makes the window for the page's run at the position and launches it; the window deletes
        itself when it has ended. */
    static void launch (RoDorComponent& page, MainController& controller, PromptService& prompts, int positionIndex,
                        bool useLocalOptimiser);

    /** What ends a run: the box of its outcome, or the page's optimisation (when the page is still
        there). */
    static void finish (RoDorComponent* page, PromptService& prompts, const WooferSystemMeasurementRun::Result& result,
                        bool cancelled);
};
