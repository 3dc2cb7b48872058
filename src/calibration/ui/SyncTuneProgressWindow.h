#pragma once

#include "calibration/SyncTuneRun.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class MainController;
class PromptService;
class SyncTuneComponent;

/** The phase alignment run in its progress window ("Measuring", a bar, Cancel): the run on the
    controller, then its outcome in a box on the page, the page's buttons back and, when it
    completed, the page's Confirm button. The window deletes itself when it is done. */
class SyncTuneProgressWindow
{
public:
    /** The run with the target it works on, owned together by the window. */
    class Job final : public CalibrationJob
    {
    public:
        explicit Job (std::unique_ptr<PhaseAlignmentTarget> target);
        void run (CalibrationJobProgress& progress) override;
        const SyncTuneRun& getRun() const { return runner; }

    private:
        std::unique_ptr<PhaseAlignmentTarget> target;
        SyncTuneRun runner;
    };

    /** What the page sees when the run has ended: the box, and the confirm button on success. */
    static void complete (const SyncTuneRun::Result& result, bool cancelled, PromptService& prompts,
                          SyncTuneComponent* page);

    /** Makes the window for the page and launches it (priority 5); returns at once. */
    static void launch (MainController& controller, PromptService& prompts, SyncTuneComponent* page);
};
