#include "cloud/ui/CloudProgressThread.h"

#include "platform/JobLog.h"
#include "platform/JobRunner.h"
#include "ui/Utils.h"

#include "cloud/CloudSetupJobs.h"
#include "platform/PromptService.h"
#include "setup/SetupNames.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <set>
#include <vector>

namespace
{
juce::CriticalSection& liveLock()
{
    static juce::CriticalSection lock;
    return lock;
}

std::set<CloudProgressThread*>& liveThreads()
{
    static std::set<CloudProgressThread*> threads;
    return threads;
}

void inform (const CloudPageServices& services, PromptService::Icon icon, const char* title, const char* text,
             const juce::String& more = {})
{
    if (services.prompts != nullptr)
        services.prompts->inform (icon, juce::translate (title), juce::translate (text) + more);
}
} // namespace

/** What a window and its job share. The job may outlive the window's wish for a completion, not
    the window itself: a window that goes waits until its job object has gone. */
struct CloudProgressThread::Shared
{
    std::mutex lock;
    std::condition_variable jobGone;
    CloudProgressThread* window = nullptr; // until the window goes: nobody to complete after that
    RunnerJob* job = nullptr;              // while the job object exists
    bool workEnded = false;                // the job has given its result and posted the completion
    juce::String status;
    juce::String result;
};

/** The window's work as a job of the pages' runner. */
class CloudProgressThread::TransferJob final : public RunnerJob
{
public:
    TransferJob (const juce::String& title, CloudProgressThread& owner, std::shared_ptr<Shared> state)
        : RunnerJob (title), window (owner), shared (std::move (state))
    {
        const std::lock_guard<std::mutex> hold (shared->lock);
        shared->job = this;
    }

    ~TransferJob() override
    {
        {
            const std::lock_guard<std::mutex> hold (shared->lock);
            shared->job = nullptr;
        }
        shared->jobGone.notify_all();
    }

private:
    void perform() override
    {
        // The window waits for this job before it goes, so it is there throughout the work.
        JobLog::started (getJobName());
        auto jobAccess = window.access;
        jobAccess.cancel = &exitFlag();
        auto word = shouldExit() ? juce::String() : window.work (jobAccess);

        {
            const std::lock_guard<std::mutex> hold (shared->lock);
            shared->result = std::move (word);
            shared->workEnded = true;
        }

        // From here on the job touches nothing of the window.
        juce::MessageManager::callAsync (
            [state = shared]
            {
                CloudProgressThread* owner = nullptr;

                {
                    const std::lock_guard<std::mutex> hold (state->lock);
                    owner = state->window;
                }

                // Windows go on the message thread only (this one): it stays while it completes.
                if (owner != nullptr)
                    owner->complete();
            });
    }

    CloudProgressThread& window;
    std::shared_ptr<Shared> shared;
};

CloudProgressThread::CloudProgressThread (const juce::String& title, CloudPageServices servicesToUse)
    : services (std::move (servicesToUse)), shared (std::make_shared<Shared>())
{
    if (services.storageAccess)
        access = services.storageAccess();

    alertWindow.reset (juce::LookAndFeel::getDefaultLookAndFeel().createAlertWindow (
        juce::translate (title), {}, {}, {}, {}, juce::MessageBoxIconType::NoIcon, 0, Utils::PlacementWindow()));

    // Without a button the user cannot end the transfer; Escape never does.
    alertWindow->setEscapeKeyCancels (false);
    alertWindow->addProgressBarComponent (progress);
    shared->window = this;

    const juce::ScopedLock sl (liveLock());
    liveThreads().insert (this);
}

CloudProgressThread::~CloudProgressThread()
{
    stopTimer();
    stopAndWaitForJob();

    if (alertWindow->isCurrentlyModal (false))
        alertWindow->exitModalState (0);

    const juce::ScopedLock sl (liveLock());
    liveThreads().erase (this);
}

void CloudProgressThread::launchThread()
{
    JUCE_ASSERT_MESSAGE_THREAD

    JobRunner::pages().run (std::make_unique<TransferJob> (alertWindow->getName(), *this, shared));
    startTimer (refreshMs);
    showStatus();
    alertWindow->enterModalState();
}

void CloudProgressThread::stopAndWaitForJob()
{
    std::unique_lock<std::mutex> hold (shared->lock);
    shared->window = nullptr;

    // A job whose work runs is asked to end: its request ends at once. One that has not begun is
    // dropped by the pool, and its object goes all the same. The job's object is there while the
    // lock is held, since its destructor takes it.
    if (shared->job != nullptr && !shared->workEnded)
        shared->job->signalJobShouldExit();

    const auto gone = [this] { return shared->job == nullptr; };

    if (shared->jobGone.wait_for (hold, std::chrono::milliseconds (stopTimeoutMs), gone))
        return;

    juce::Logger::writeToLog ("\"" + alertWindow->getName() + "\" is still ending " + juce::String (stopTimeoutMs) +
                              " ms after its stop: waiting on");
    shared->jobGone.wait (hold, gone);
}

void CloudProgressThread::shutdownAll()
{
    JUCE_ASSERT_MESSAGE_THREAD
    std::vector<CloudProgressThread*> live;

    {
        const juce::ScopedLock sl (liveLock());
        live.assign (liveThreads().begin(), liveThreads().end());
    }

    // Each was made with new and would delete itself at its completion, which runs on the message
    // thread (this one): none can go away under this loop.
    for (auto* thread : live)
        delete thread;
}

int CloudProgressThread::getLiveCount()
{
    const juce::ScopedLock sl (liveLock());
    return static_cast<int> (liveThreads().size());
}

juce::String CloudProgressThread::getResult() const
{
    const std::lock_guard<std::mutex> hold (shared->lock);
    return shared->result;
}

void CloudProgressThread::status (const juce::String& text)
{
    const std::lock_guard<std::mutex> hold (shared->lock);
    shared->status = text;
}

void CloudProgressThread::showStatus()
{
    juce::String text;

    {
        const std::lock_guard<std::mutex> hold (shared->lock);
        text = shared->status;
    }

    alertWindow->setMessage (text);
}

void CloudProgressThread::timerCallback()
{
    showStatus();
}

void CloudProgressThread::complete()
{
    stopTimer();
    showStatus();
    alertWindow->exitModalState (1);
    alertWindow->setVisible (false);

    const auto result = getResult();
    JobLog::ended (alertWindow->getName(), result);
    finish (result);
    delete this; // waits for the job's object, which goes as soon as the job has returned
}

//==============================================================================
CloudOpenThread::CloudOpenThread (const juce::String& cloudName, CloudPageServices s)
    : CloudProgressThread ("Open from Cloud", std::move (s)), setupName (cloudName)
{
}

juce::String CloudOpenThread::work (const CloudStorageAccess& a)
{
    return CloudSetupJobs::open (a, setupName, services.readsAsSetup,
                                 [this] (const juce::String& text) { status (text); });
}

void CloudOpenThread::finish (const juce::String& outcome)
{
    using Icon = PromptService::Icon;

    if (outcome == CloudSetupJobs::unzipFailed)
    {
        inform (services, Icon::warning, "Open from Cloud error", "Could not extract setup.zip downloaded from Cloud!");
        return;
    }

    if (outcome == CloudSetupJobs::readFailed)
    {
        inform (services, Icon::warning, "Open from Cloud error", "Could not read the setup downloaded from Cloud!");
        return;
    }

    if (outcome != CloudSetupJobs::success)
    {
        inform (services, Icon::warning, "Open from Cloud error", "Could not download the setup file from Cloud!");
        return;
    }

    // The setups folder's copy, read once where it was staged, becomes the open setup; a file that
    // cannot be read after all leaves the previous setup open and the page where it is.
    const auto file = getAccess().setupsFolder.getChildFile (setupName + CloudSetupList::setupExtension);

    if (services.readSetup && !services.readSetup (file))
    {
        inform (services, Icon::warning, "Open from Cloud error", "Could not read the setup downloaded from Cloud!");
        return;
    }

    inform (services, Icon::info, "", "Setup file downloaded from Korvan Cloud.");

    if (services.showMainView)
        services.showMainView();
}

//==============================================================================
namespace
{
juce::File openSetupFileOf (const CloudPageServices& services)
{
    return services.openSetupFile ? services.openSetupFile() : juce::File();
}
} // namespace

CloudSaveThread::CloudSaveThread (CloudPageServices s)
    : CloudProgressThread ("Save to Cloud", std::move (s)),
      localSetupName (SetupFileName::nameOf (openSetupFileOf (services)))
{
}

juce::String CloudSaveThread::work (const CloudStorageAccess& a)
{
    return CloudSetupJobs::save (a, localSetupName, services.makeArchive,
                                 [this] (const juce::String& text) { status (text); });
}

void CloudSaveThread::finish (const juce::String& outcome)
{
    if (outcome == CloudSetupJobs::uploaded)
        inform (services, PromptService::Icon::info, "", "Setup file saved to Korvan Cloud.");
    else
        inform (services, PromptService::Icon::warning, "Save to Cloud Error",
                "Could not upload setup file to the Cloud!");
}

//==============================================================================
CloudReplaceSetupThread::CloudReplaceSetupThread (const juce::String& listedName, bool copy, CloudPageServices s)
    : CloudProgressThread ("Setup Replace", std::move (s)), setupName (listedName), copyToLocal (copy),
      openSetupFile (openSetupFileOf (services))
{
}

juce::String CloudReplaceSetupThread::DeleteSetup (const CloudStorageAccess& a, const juce::String& listedName)
{
    return Utils::DeleteSetup (a, listedName);
}

juce::String CloudReplaceSetupThread::work (const CloudStorageAccess& a)
{
    const CloudSetupJobs::OpenSetup open{openSetupFile, services.makeArchive, services.readsAsSetup};
    juce::String copied;
    auto outcome = CloudSetupJobs::replace (
        a, setupName, copyToLocal, open, [this] (const juce::String& text) { status (text); }, copied);
    const juce::ScopedLock sl (copyLock);
    copiedAs = copied;
    return outcome;
}

juce::String CloudReplaceSetupThread::getCopiedAs() const
{
    const juce::ScopedLock sl (copyLock);
    return copiedAs;
}

void CloudReplaceSetupThread::finish (const juce::String& outcome)
{
    // A copy kept beside the open setup under a name of its own is told in either case.
    const auto copy = getCopiedAs();
    const auto keptAs = copy.isNotEmpty() && copy != CloudSetupList::cloudNameOf (setupName, true)
                            ? "\n" + juce::translate ("The setup copied from the Cloud is kept as:") + " " + copy
                            : juce::String();

    if (outcome != CloudSetupJobs::uploaded)
    {
        inform (services, PromptService::Icon::warning, "Error", "Could not replace the setup file in the Cloud!",
                keptAs);
        return;
    }

    inform (services, PromptService::Icon::info, "", "Setup file saved to the Korvan Cloud.", keptAs);

    if (services.showMainView)
        services.showMainView();
}
