#pragma once

#include "platform/BackgroundRequest.h"
#include "platform/JobStop.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <functional>
#include <initializer_list>
#include <memory>
#include <vector>

/** What a calibration page asks the cloud before a run (whether the server answers, whether the
    microphone's correction file is known there or can be fetched), asked as a job of the pages'
    runner (a BackgroundRequest), so that the window never waits for a silent host. Meanwhile the page's buttons
    are disabled; once the questions are answered the buttons are enabled again and the page goes
    on, on the message thread, with what was found. The check is logged as a job:
        Job started: Cloud check
        Job ended: Cloud check (finished | cancelled)

    Deleting the check (with its page or dialog) or a quit cancels its requests, which end within
    tens of milliseconds, and drops what was found; the shutdown waits for its job
    as for every job of a runner. Message thread, except the questions. */
class PageCloudCheck
{
public:
    static constexpr const char* jobTitle = "Cloud check";

    /** The questions, on the check's thread: they reach nothing of the page, and the cancel flag
        goes to every request. */
    using Ask = std::function<void (JobStop cancel)>;

    /** The page's buttons that wait for the check (they must outlive it). */
    explicit PageCloudCheck (std::initializer_list<juce::Button*> buttons);

    /** The buttons disabled, then `ask` on the check's thread; `then` on the message thread once
        it has returned, the buttons enabled again. Nothing while a check runs. */
    void start (Ask ask, std::function<void()> then);

    bool isRunning() const { return running; }

private:
    void enableButtons (bool enable);

    std::vector<juce::Button*> buttons;
    std::unique_ptr<BackgroundRequest> task;
    bool running = false;
};
