/*
 * Forwards a run's status text and optional progress value to the attached progress window, and
 * drops both while none is attached.
 */
#include "calibration/ui/RoomOptimisationLaunch.h"

void RoomOptimisationView::attach (CalibrationProgressWindow& progressWindow)
{
    window = &progressWindow;
}

void RoomOptimisationView::show (const juce::String& status, std::optional<double> progress)
{
    if (window == nullptr)
        return;

    window->setStatusMessage (status);

    if (progress.has_value())
        window->postProgress (*progress);
}
