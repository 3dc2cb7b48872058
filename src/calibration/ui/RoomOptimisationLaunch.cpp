#include "calibration/ui/RoomOptimisationLaunch.h"

RoomOptimisationView::~RoomOptimisationView()
{
    if (window != nullptr)
        window->removeListener (this);
}

void RoomOptimisationView::attach (juce::ThreadWithProgressWindow& progressWindow, std::function<void()> cancel)
{
    window = &progressWindow;
    cancelJob = std::move (cancel);
    window->addListener (this);
}

void RoomOptimisationView::show (const juce::String& status, std::optional<double> progress)
{
    if (window == nullptr)
        return;

    window->setStatusMessage (status);

    if (progress.has_value())
        window->setProgress (*progress);
}

void RoomOptimisationView::exitSignalSent()
{
    if (cancelJob != nullptr)
        cancelJob();
}
