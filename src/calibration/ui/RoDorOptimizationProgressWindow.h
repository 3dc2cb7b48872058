#pragma once

#include "calibration/WooferSystemOptimisationEnd.h"

#include <functional>
#include <memory>

class MainController;

/** The optimisation window of the woofer-system calibration: "Optimizing", a progress bar, the
    optimiser's step as its status line and a Cancel button. It runs WooferSystemOptimisation (the
    local optimiser or the cloud service) on its worker, then WooferSystemOptimisationEnd on the
    message thread (the error box, the save or the question, the results into the devices), and
    deletes itself.

    How to launch it (message thread), as the woofer-system measurement run does at its end:

        RoDorOptimizationProgressWindow::launch (request, [page = juce::Component::SafePointer<...> (this)]
                                                          (const WooferSystemOptimisationEnd::Outcome& outcome)
        {
            if (page != nullptr && outcome.isApplied())
                page->showConfirmButton();
        });

    - request.controller and request.prompts must outlive the window (the application's);
    - request.pairs: every woofer extension measured with its main monitor, by serial text; each
      needs its "<woofer>_WS.txt" and "<monitor>_Main.txt" from the optimiser, else the run fails
      and nothing is imported;
    - the completion runs once, on the message thread, after the window's end (also after a
      cancel or a failure; the boxes have been shown by then); results the user saved are in the
      devices by then (they are applied on the controller thread first). It must hold the page
      through a SafePointer: the page may have been replaced meanwhile (a language change). */
class RoDorOptimizationProgressWindow
{
public:
    using Completion = std::function<void (const WooferSystemOptimisationEnd::Outcome&)>;

    struct Request
    {
        MainController* controller = nullptr;
        PromptService* prompts = nullptr;
        bool useLocalOptimiser = true; // "Local Bassweld"; false: "Cloud Bassweld"
        int measurementCount = 0;      // 2 for each measured pair
        int modeIndex = 0;             // 0 to 4
        juce::File calibrationFolder;
        std::vector<WooferSystemPair> pairs;
    };

    /** The window at work on the controller. False (nothing launched) without a controller or
        prompts. */
    static bool launch (const Request& request, Completion completion);

    /** The same on any target (tests, tools); cloudSleeper: the cloud route's pauses (nullptr:
        real time). */
    static bool launch (const Request& request, std::shared_ptr<WooferSystemOptimisationTarget> target,
                        Completion completion, Sleeper* cloudSleeper = nullptr);
};
