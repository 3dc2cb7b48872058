#pragma once

// The woofer-system optimisation window for the screenshot tool: a stand-in optimiser in a
// temporary calibration folder reports step 2 of 5 and waits; the window is taken, then
// cancelled through its own button, which ends the stand-in.

#include "Shots.h"
#include "calibration/OptimiserProcess.h"
#include "calibration/ui/CalibrationProgressWindow.h"
#include "calibration/ui/RoDorOptimizationProgressWindow.h"
#include "platform/PromptService.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <iostream>

namespace WooferSystemShots
{
/** A target that is never reached: the run is cancelled before its end. */
class IdleTarget final : public WooferSystemOptimisationTarget
{
public:
    bool checkCloudServer (JobStop) override { return false; }
    CloudCalibrationContext makeCloudContext() override { return {}; }
    juce::String getSetupPath() override { return {}; }
    juce::File getSetupFilesFolder() override { return {}; }
    bool writeSetup (const juce::String&) override { return false; }
    void applyResults (std::function<void()>) override {}
};

inline juce::Component* findShown (const juce::String& name)
{
    auto& desktop = juce::Desktop::getInstance();

    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* c = desktop.getComponent (i); c->getName() == name && c->isVisible())
            return c;

    return nullptr;
}

inline juce::Button* findButton (juce::Component& parent, const juce::String& text)
{
    for (auto* child : parent.getChildren())
        if (auto* button = dynamic_cast<juce::Button*> (child); button != nullptr && button->getButtonText() == text)
            return button;

    return nullptr;
}

inline bool render (Shots& shots, const std::function<void (int)>& pump)
{
    const auto calibration = juce::File::createTempFile ("orv-woofer-shot");
    calibration.createDirectory();
    calibration.getChildFile (OptimiserProcess::wooferOptimiserFileName)
        .replaceWithText ("#!/bin/sh\ncd \"$(dirname \"$0\")\"\n"
                          "printf '{\"CurrentStep\": 2, \"TotalSteps\": 5, \"StepString\": \"Filters\", "
                          "\"StepPercent\": 40}' > lowopt_progress.txt\nexec sleep 30\n",
                          false, false, "\n");

    ScriptedPromptService prompts;
    RoDorOptimizationProgressWindow::Request request;
    request.prompts = &prompts;
    request.measurementCount = 2;
    request.calibrationFolder = calibration;
    request.pairs = {{"5001", "2001"}};

    bool ended = false;
    bool ok = RoDorOptimizationProgressWindow::launch (request, std::make_shared<IdleTarget>(),
                                                       [&ended] (const WooferSystemOptimisationEnd::Outcome&)
                                                       { ended = true; });

    juce::Component* shown = nullptr;

    // Until the stand-in's step is on the status line (read at once, shown by the window's timer).
    for (int i = 0; i < 100 && shown == nullptr; ++i)
    {
        pump (50);
        if (calibration.getChildFile ("lowopt_progress.txt").existsAsFile())
            shown = findShown (TRANS ("Optimizing"));
    }

    pump (1500); // the next read of the progress file, and the window's timer after it
    ok = ok && shown != nullptr && shots.take (*shown, "woofer-system-optimisation");

    if (shown == nullptr)
        std::cerr << "no woofer-system optimisation window shown\n";
    else if (auto* cancel = findButton (*shown, TRANS ("Cancel")))
        cancel->triggerClick();

    for (int i = 0; i < 200 && !ended; ++i)
        pump (20); // the stand-in is killed and the window deletes itself

    calibration.deleteRecursively();
    return ok && ended;
}
} // namespace WooferSystemShots
