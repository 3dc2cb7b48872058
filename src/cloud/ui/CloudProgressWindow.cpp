#include "cloud/ui/CloudProgressWindow.h"

#include "platform/JobLog.h"
#include "platform/JobRunner.h"
#include "ui/Utils.h"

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

constexpr const char* tooSlowText = "The connection to the Korvan Cloud was too slow, so the transfer was stopped. "
                                    "Please check your Internet connection and try again!";

/** A line that ends a box's text: a newline, the translated words, a space and the value. */
juce::String lineOf (const char* words, const juce::String& value)
{
    return "\n" + juce::translate (words) + " " + value;
}
} // namespace

CloudProgressWindow::CloudProgressWindow (const juce::String& title, CloudPageServices servicesToUse,
                                          bool hasCancelButton)
    : JobProgressWindow (juce::translate (title), true, hasCancelButton, stopTimeoutMs),
      services (std::move (servicesToUse))
{
    if (services.storageAccess)
        access = services.storageAccess();

    access.cancel = &cancelled;
    setProgress (-1.0); // a busy bar throughout
}

CloudProgressWindow::~CloudProgressWindow()
{
    stopAndJoin(); // the work uses the access and the services, which go with this window
}

void CloudProgressWindow::run()
{
    JobLog::started (getTitle());
    result = isStopRequested() ? juce::String() : work (access);
}

void CloudProgressWindow::askedToStop()
{
    cancelled = true; // the request under way ends at once
}

void CloudProgressWindow::threadComplete (bool)
{
    JobLog::ended (getTitle(), result);

    // A stop of every job is the program closing: whatever the work got done, its completion opens
    // nothing, shows nothing and changes no page. A Cancel's completion shows what the work did.
    if (isProgramClosing())
    {
        juce::Logger::writeToLog (getTitle() + " was stopped by the quit: its result is not shown");
    }
    else
    {
        if (isStopRequested())
            juce::Logger::writeToLog (getTitle() + " was cancelled: " + result);

        finish (result);
    }

    delete this;
}

void CloudProgressWindow::status (const juce::String& text)
{
    setStatusMessage (text);
}

//==============================================================================
CloudOpenThread::CloudOpenThread (const juce::String& cloudName, CloudPageServices s,
                                  CloudSetupJobs::LocalSetup localSetup)
    : CloudProgressWindow ("Open from Cloud", std::move (s)), setupName (cloudName), local (localSetup)
{
}

CloudOpenThread::~CloudOpenThread()
{
    stopAndJoin(); // the work uses the setup's name
}

juce::String CloudOpenThread::work (const CloudStorageAccess& a)
{
    return CloudSetupJobs::open (
        a, setupName, services.readsAsSetup, [this] (const juce::String& text) { status (text); }, local, keptAs);
}

void CloudOpenThread::askToKeepTheLocalSetup()
{
    if (services.prompts == nullptr)
        return;

    // The answer comes after this window has gone: it takes what a new window needs by value.
    services.prompts->ask (
        juce::translate ("Open from Cloud"),
        juce::translate ("The local setup of this name in Setup Files differs from the one in the Cloud. Keep the "
                         "local setup under another name and open the one from the Cloud?"),
        juce::translate ("Keep and Open"), juce::translate ("Cancel"),
        [name = setupName, s = services] (PromptService::Reply reply)
        {
            if (!reply.ok)
            {
                juce::Logger::writeToLog ("Open from Cloud: the differing local setup " + name +
                                          " stays, nothing is opened");
                JobRunner::pages().run (
                    "Cloud download drop",
                    [folder = s.storageAccess ? s.storageAccess().setupsFolder : juce::File(), name] (RunnerJob&)
                    {
                        if (folder != juce::File())
                            CloudSetupJobs::dropKeptDownload (folder, name);
                    });
                return;
            }

            (new CloudOpenThread (name, s, CloudSetupJobs::LocalSetup::keepDiffering))->launchThread();
        });
}

void CloudOpenThread::finish (const juce::String& outcome)
{
    using Icon = PromptService::Icon;

    if (outcome == CloudSetupJobs::jobStopped)
        return; // the user's Cancel: nothing was put in place

    if (outcome == CloudSetupJobs::localDiffers)
    {
        askToKeepTheLocalSetup();
        return;
    }

    if (outcome == CloudSetupJobs::tooSlow)
    {
        inform (services, Icon::warning, "Open from Cloud error", tooSlowText);
        return;
    }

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

    // The read runs on a worker; what follows comes with its result, after this window has gone:
    // it takes what it needs by value.
    auto opened = [s = services, kept = keptAs] (bool read)
    {
        if (!read)
        {
            inform (s, Icon::warning, "Open from Cloud error", "Could not read the setup downloaded from Cloud!");
            return;
        }

        inform (s, Icon::info, "", "Setup file downloaded from Korvan Cloud.",
                kept.isEmpty() ? juce::String() : lineOf ("The local setup is kept as:", kept));

        if (s.showMainView)
            s.showMainView();
    };

    if (services.readSetup)
        services.readSetup (file, std::move (opened));
    else
        opened (true);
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
    : CloudProgressWindow ("Save to Cloud", std::move (s)),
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
    if (outcome == CloudSetupJobs::jobStopped)
        return; // the user's Cancel: the service took nothing

    if (outcome == CloudSetupJobs::uploaded)
        inform (services, PromptService::Icon::info, "", "Setup file saved to Korvan Cloud.");
    else if (outcome == CloudSetupJobs::tooSlow)
        inform (services, PromptService::Icon::warning, "Save to Cloud Error", tooSlowText);
    else
        inform (services, PromptService::Icon::warning, "Save to Cloud Error",
                "Could not upload setup file to the Cloud!");
}

//==============================================================================
CloudReplaceSetupThread::CloudReplaceSetupThread (const juce::String& listedName, bool copy, CloudPageServices s)
    : CloudProgressWindow ("Setup Replace", std::move (s)), setupName (listedName), copyToLocal (copy),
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
        a, setupName, copyToLocal, open, [this] (const juce::String& text) { status (text); }, report);
}

void CloudReplaceSetupThread::finish (const juce::String& outcome)
{
    // A copy kept beside the open setup under a name of its own is told in either case.
    const auto keptAs = report.copiedAs.isNotEmpty() && report.copiedAs != CloudSetupList::cloudNameOf (setupName, true)
                            ? lineOf ("The setup copied from the Cloud is kept as:", report.copiedAs)
                            : juce::String();

    // A Cancel before the delete changed nothing in the Cloud: nothing to tell. After it, the
    // upload was ended too (a Cancel ends the transfer at once), and the box says what the space
    // holds now.
    if (outcome == CloudSetupJobs::jobStopped && !report.deleted)
        return;

    if (outcome != CloudSetupJobs::uploaded)
    {
        const auto why = outcome == CloudSetupJobs::tooSlow ? "\n" + juce::translate (tooSlowText) : juce::String();
        const auto deleted = report.deleted ? "\n" + juce::translate ("The setup chosen to replace was already deleted "
                                                                      "from the Cloud, but the open setup was not "
                                                                      "uploaded. Use Save to Cloud to upload it.")
                                            : juce::String();
        inform (services, PromptService::Icon::warning, "Error", "Could not replace the setup file in the Cloud!",
                why + deleted + keptAs);
        return;
    }

    inform (services, PromptService::Icon::info, "", "Setup file saved to the Korvan Cloud.", keptAs);

    if (services.showMainView)
        services.showMainView();
}
