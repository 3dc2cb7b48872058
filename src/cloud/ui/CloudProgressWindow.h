#pragma once

#include "cloud/CloudSetupJobs.h"
#include "cloud/ui/CloudPageServices.h"
#include "ui/JobProgressWindow.h"

#include <atomic>

/** The progress windows of the cloud setups ("Open from Cloud", "Save to Cloud", "Setup Replace")
    and of the support request: job windows with a busy bar and the step's status, their transfer
    run as the window's job on the pages' runner. The setups' windows have a Cancel button; the
    support request's has none. Each is made with new, launched, and deletes itself at the end of
    its completion, which runs with the result word however the work ended.

    The requests of the work watch the window's stop as their cancel: the Cancel button, a quit
    (the registry's stop) and a window that goes before its completion (the program closes) all end
    the request under way at once, and the work returns; the extraction of an open ends between
    two files. After a Cancel the completion runs with the work's word ("Stopped", or what the work
    had done already); the completion of a window stopped by a quit opens nothing, shows nothing
    and changes no page: the program is closing. Nothing ends the work by force
    (JobProgressWindow). Message thread, except work() and status(). */
class CloudProgressWindow : public JobProgressWindow
{
public:
    static constexpr int stopTimeoutMs = 10000;

    CloudProgressWindow (const juce::String& title, CloudPageServices services, bool hasCancelButton = true);
    ~CloudProgressWindow() override;

protected:
    /** The job's body: the result word. `access` carries the window's stop as its cancel. */
    virtual juce::String work (const CloudStorageAccess& access) = 0;

    /** The completion on the message thread with the result word; not called once the program is
        closing. */
    virtual void finish (const juce::String& result) = 0;

    const CloudStorageAccess& getAccess() const { return access; }

    /** The status line of a step (a busy bar); any thread. */
    void status (const juce::String& text);

    CloudPageServices services;

private:
    void run() override;
    void askedToStop() override;
    void threadComplete (bool userPressedCancel) override;

    CloudStorageAccess access;
    std::atomic<bool> cancelled{false}; // the requests' cancel: set once the window's stop is asked
    juce::String result;                // written by the work, read by the completion once it returned
};

/** Downloads a cloud setup into the setups folder and opens it. A local setup of the name whose
    file differs from the downloaded one is not replaced: the window asks whether to keep it under
    another name and open the one from the Cloud, and on "Keep and Open" a new window does so with
    `local` keepDiffering. */
class CloudOpenThread final : public CloudProgressWindow
{
public:
    CloudOpenThread (const juce::String& cloudName, CloudPageServices services,
                     CloudSetupJobs::LocalSetup local = CloudSetupJobs::LocalSetup::refuseDiffering);
    ~CloudOpenThread() override;

private:
    juce::String work (const CloudStorageAccess& access) override;
    void finish (const juce::String& result) override;
    void askToKeepTheLocalSetup();

    const juce::String setupName;
    const CloudSetupJobs::LocalSetup local;
    juce::String keptAs; // written by the work, read by the completion once it returned
};

/** Uploads the open setup into the user's cloud space. */
class CloudSaveThread final : public CloudProgressWindow
{
public:
    explicit CloudSaveThread (CloudPageServices services);
    ~CloudSaveThread() override;

private:
    juce::String work (const CloudStorageAccess& access) override;
    void finish (const juce::String& result) override;

    const juce::String localSetupName;
};

/** Replaces a stored cloud setup by the open one, copying the old one into the setups folder when
    asked (beside the open setup, under a name of its own, when it has the open setup's name). */
class CloudReplaceSetupThread final : public CloudProgressWindow
{
public:
    CloudReplaceSetupThread (const juce::String& listedName, bool copyToLocal, CloudPageServices services);
    ~CloudReplaceSetupThread() override;

    /** The delete request of the listed name (see Utils::DeleteSetup). */
    static juce::String DeleteSetup (const CloudStorageAccess& access, const juce::String& listedName);

private:
    juce::String work (const CloudStorageAccess& access) override;
    void finish (const juce::String& result) override;

    const juce::String setupName;
    const bool copyToLocal;
    const juce::File openSetupFile;
    CloudSetupJobs::ReplaceReport report; // written by the work, read by the completion once it returned
};
