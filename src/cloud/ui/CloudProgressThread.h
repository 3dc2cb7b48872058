#pragma once

#include "cloud/ui/CloudPageServices.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

/** The progress windows of the cloud setups ("Open from Cloud", "Save to Cloud", "Setup Replace")
    and of the support request: a busy bar and the step's status, no cancel button. Each is made
    with new, launched, and deletes itself at the end of its completion.

    The window is a plain modal window on the message thread; the transfer runs as a job of the
    pages' runner, whose requests watch the job's exit flag. A stop of the runner's registry (a
    quit) sets it, and so does the window when it goes before its completion (the program closes):
    the request under way ends at once and the job returns. Nothing ends the job by force: a window
    waits for its job however long it takes (logged after stopTimeoutMs). The completion runs on
    the message thread once the job has returned. Message thread, except work() and status(). */
class CloudProgressThread : private juce::Timer
{
public:
    static constexpr int stopTimeoutMs = 10000;
    static constexpr int refreshMs = 100;

    CloudProgressThread (const juce::String& title, CloudPageServices services);
    ~CloudProgressThread() override;

    /** Hands the work to the pages' runner and shows the window, modal. */
    void launchThread();

    /** The program is closing: every window still alive goes without its completion, each once its
        job, asked to end, has returned (the shutdown has waited for the jobs already: this closes
        what is left of the windows). */
    static void shutdownAll();

    /** Windows alive (tests). */
    static int getLiveCount();

    juce::String getResult() const;

    juce::AlertWindow* getAlertWindow() const { return alertWindow.get(); }

protected:
    /** The job's body: the result word. `access` carries the job's exit flag as its cancel. */
    virtual juce::String work (const CloudStorageAccess& access) = 0;

    /** The completion on the message thread with the result word. */
    virtual void finish (const juce::String& result) = 0;

    const CloudStorageAccess& getAccess() const { return access; }

    /** The status line of a step (a busy bar); any thread. */
    void status (const juce::String& text);

    CloudPageServices services;

private:
    class TransferJob;
    struct Shared;

    void timerCallback() override;
    void showStatus();
    void complete();
    void stopAndWaitForJob();

    CloudStorageAccess access;
    std::unique_ptr<juce::AlertWindow> alertWindow;
    double progress = -1.0; // a busy bar throughout
    std::shared_ptr<Shared> shared;
};

/** Downloads a cloud setup into the setups folder and opens it. */
class CloudOpenThread final : public CloudProgressThread
{
public:
    CloudOpenThread (const juce::String& cloudName, CloudPageServices services);

private:
    juce::String work (const CloudStorageAccess& access) override;
    void finish (const juce::String& result) override;

    const juce::String setupName;
};

/** Uploads the open setup into the user's cloud space. */
class CloudSaveThread final : public CloudProgressThread
{
public:
    explicit CloudSaveThread (CloudPageServices services);

private:
    juce::String work (const CloudStorageAccess& access) override;
    void finish (const juce::String& result) override;

    const juce::String localSetupName;
};

/** Replaces a stored cloud setup by the open one, copying the old one into the setups folder when
    asked (beside the open setup, under a name of its own, when it has the open setup's name). */
class CloudReplaceSetupThread final : public CloudProgressThread
{
public:
    CloudReplaceSetupThread (const juce::String& listedName, bool copyToLocal, CloudPageServices services);

    /** The delete request of the listed name (see Utils::DeleteSetup). */
    static juce::String DeleteSetup (const CloudStorageAccess& access, const juce::String& listedName);

private:
    juce::String work (const CloudStorageAccess& access) override;
    void finish (const juce::String& result) override;

    /** The name the copy from the Cloud was kept under, once the work ended (empty without one). */
    juce::String getCopiedAs() const;

    const juce::String setupName;
    const bool copyToLocal;
    const juce::File openSetupFile;
    juce::CriticalSection copyLock;
    juce::String copiedAs;
};
