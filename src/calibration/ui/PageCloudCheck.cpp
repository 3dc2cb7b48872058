/*
 * Runs a page's questions as a background request while the page's buttons are disabled. The
 * delivery clears the running flag and enables the buttons before it calls `then`, so the page
 * goes on in its normal state.
 */
#include "calibration/ui/PageCloudCheck.h"

#include "platform/JobLog.h"

PageCloudCheck::PageCloudCheck (std::initializer_list<juce::Button*> pageButtons) : buttons (pageButtons) {}

void PageCloudCheck::start (Ask ask, std::function<void()> then)
{
    if (running)
        return;

    running = true;
    enableButtons (false);
    JobLog::started (jobTitle);

    task = std::make_unique<BackgroundRequest> (
        jobTitle,
        [ask = std::move (ask)] (JobStop cancel)
        {
            if (ask != nullptr)
                ask (cancel);

            // Logged on the job's thread, so a cancelled check still records its end although
            // nothing is delivered.
            JobLog::ended (jobTitle, cancel.requested() ? "cancelled" : "finished");
            return juce::String();
        },
        // Delivered only while the task lives, so while this check and its page do.
        [this, then = std::move (then)] (const juce::String&)
        {
            running = false;
            enableButtons (true);

            if (then != nullptr)
                then();
        });
}

void PageCloudCheck::enableButtons (bool enable)
{
    for (auto* button : buttons)
        button->setEnabled (enable);
}
