#include "cloud/ui/CloudProgressThread.h"

#include "platform/JobLog.h"
#include "ui/Utils.h"

#include "cloud/CloudSetupJobs.h"
#include "platform/PromptService.h"
#include "setup/SetupNames.h"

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

CloudProgressThread::CloudProgressThread (const juce::String& title, CloudPageServices servicesToUse)
    : juce::ThreadWithProgressWindow (juce::translate (title), true, false, stopTimeoutMs, {},
                                      Utils::PlacementWindow()),
      services (std::move (servicesToUse))
{
    if (services.storageAccess)
        access = services.storageAccess();

    access.cancel = &cancel;
    setProgress (-1.0);
    const juce::ScopedLock sl (liveLock());
    liveThreads().insert (this);
}

CloudProgressThread::~CloudProgressThread()
{
    cancel = true;
    stopThread (stopTimeoutMs); // the request under way ends at once with the flag set

    const juce::ScopedLock sl (liveLock());
    liveThreads().erase (this);
}

void CloudProgressThread::cancelAll()
{
    const juce::ScopedLock sl (liveLock());

    for (auto* thread : liveThreads())
        thread->cancel = true;
}

void CloudProgressThread::shutdownAll()
{
    JUCE_ASSERT_MESSAGE_THREAD
    cancelAll();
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
    const juce::ScopedLock sl (resultLock);
    return result;
}

void CloudProgressThread::status (const juce::String& text)
{
    // The bar stays busy throughout (set before the thread starts: JUCE's progress value is a plain
    // member its bar reads on the message thread); the status text is guarded by JUCE.
    setStatusMessage (text);
}

void CloudProgressThread::run()
{
    JobLog::started (getAlertWindow()->getName());
    auto word = work (access);
    const juce::ScopedLock sl (resultLock);
    result = std::move (word);
}

void CloudProgressThread::threadComplete (bool)
{
    JobLog::ended (getAlertWindow()->getName(), getResult());
    finish (getResult());
    delete this;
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
