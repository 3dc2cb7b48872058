#pragma once

#include "calibration/RoomMeasurementRun.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

class CalibrateComponent;
class MainController;
class PromptService;

/** The measurement step of a room calibration at one listening position, in the progress window
    "Measuring": every loudspeaker of the active group is measured in order (RoomMeasurementRun on
    the controller). When the run has ended the window shows its outcome on the message thread:
    the failure or cancel box; for several positions the question whether to measure a further
    one (the checks again, then a new window) or to start optimizing; otherwise the hand-over to
    the optimisation of the page's route. The page is held through a SafePointer: when it went
    meanwhile only the box is shown. */
class MeasurementProgressWindow
{
public:
    static constexpr const char* title = "Measuring";

    /** Launches the window for the page at this position (0 primary, n optional position n);
        calibrationMode 0 or less is single point. */
    static void launch (CalibrateComponent& page, int positionIndex, int calibrationMode, int optimiserChoice);

    /** The completion: what follows the outcome of a run (message thread). A question closed
        unanswered (a quit closes every open question, the page's close its own) starts neither a
        further position nor the optimisation. */
    static void complete (juce::Component::SafePointer<CalibrateComponent> page, MainController& controller,
                          PromptService& prompts, const RoomMeasurementRun::Outcome& outcome,
                          const RoomMeasurementRun::Result& result, int optimiserChoice);
};
