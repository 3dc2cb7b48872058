#include "cloud/ui/CloudProgressThread.h"

#include "platform/JobLog.h"
#include "ui/Utils.h"

#include "cloud/CloudSetupJobs.h"
#include "platform/PromptService.h"
#include "setup/SetupNames.h"

namespace
{
void inform (const CloudPageServices& services, PromptService::Icon icon, const char* title, const char* text,
             const juce::String& more = {})
{
    if (services.prompts != nullptr)
        services.prompts->inform (icon, juce::translate (title), juce::translate (text) + more);
}
} // namespace

CloudProgressThread::CloudProgressThread (const juce::String& title, CloudPageServices servicesToUse)
    : JobProgressWindow (juce::translate (title), true, false, stopTimeoutMs), services (std::move (servicesToUse))
{
    if (services.storageAccess)
        access = services.storageAccess();

    access.cancel = &cancelled;
    setProgress (-1.0); // a busy bar throughout
}

CloudProgressThread::~CloudProgressThread()
{
    stopAndJoin(); // the work uses the access and the services, which go with this window
}

void CloudProgressThread::run()
{
    JobLog::started (getTitle());
    result = isStopRequested() ? juce::String() : work (access);
}

void CloudProgressThread::askedToStop()
{
    cancelled = true; // the request under way ends at once
}

void CloudProgressThread::threadComplete (bool)
{
    JobLog::ended (getTitle(), result);

    // These windows have no Cancel: a stop is the program closing. Whatever the work got done, its
    // completion opens nothing, shows nothing and changes no page.
    if (isStopRequested())
        juce::Logger::writeToLog (getTitle() + " was stopped by the quit: its result is not shown");
    else
        finish (result);

    delete this;
}

void CloudProgressThread::status (const juce::String& text)
{
    setStatusMessage (text);
}

//==============================================================================
CloudOpenThread::CloudOpenThread (const juce::String& cloudName, CloudPageServices s)
    : CloudProgressThread ("Open from Cloud", std::move (s)), setupName (cloudName)
{
}

CloudOpenThread::~CloudOpenThread()
{
    stopAndJoin(); // the work uses the setup's name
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

CloudSaveThread::~CloudSaveThread()
{
    stopAndJoin(); // the work uses the setup's name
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

CloudReplaceSetupThread::~CloudReplaceSetupThread()
{
    stopAndJoin(); // the work uses the names and keeps the copy's
}

juce::String CloudReplaceSetupThread::DeleteSetup (const CloudStorageAccess& a, const juce::String& listedName)
{
    return Utils::DeleteSetup (a, listedName);
}

juce::String CloudReplaceSetupThread::work (const CloudStorageAccess& a)
{
    const CloudSetupJobs::OpenSetup open{openSetupFile, services.makeArchive, services.readsAsSetup};
    return CloudSetupJobs::replace (
        a, setupName, copyToLocal, open, [this] (const juce::String& text) { status (text); }, copiedAs);
}

void CloudReplaceSetupThread::finish (const juce::String& outcome)
{
    // A copy kept beside the open setup under a name of its own is told in either case.
    const auto keptAs = copiedAs.isNotEmpty() && copiedAs != CloudSetupList::cloudNameOf (setupName, true)
                            ? "\n" + juce::translate ("The setup copied from the Cloud is kept as:") + " " + copiedAs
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
