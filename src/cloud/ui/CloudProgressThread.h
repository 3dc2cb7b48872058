#pragma once

#include "cloud/ui/CloudPageServices.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** The progress windows of the cloud setups ("Open from Cloud", "Save to Cloud", "Setup Replace"):
    a busy bar and the step's status, no cancel button. Each is made with new, launched, and deletes
    itself at the end of its completion. The transfer's requests watch a cancel flag, which is set
    when the window goes and by cancelAll() at shutdown, so that the thread ends within a second
    whatever the request waits for. */
class CloudProgressThread : public juce::ThreadWithProgressWindow
{
public:
    static constexpr int stopTimeoutMs = 10000;

    CloudProgressThread (const juce::String& title, CloudPageServices services);
    ~CloudProgressThread() override;

    /** Sets the cancel flag of every window still running (the program is closing). */
    static void cancelAll();

    /** The program is closing (message thread): every window still alive is cancelled and deleted
        without its completion; each deletion waits for its worker, whose request ends at once. */
    static void shutdownAll();

    /** Windows still alive (tests). */
    static int getLiveCount();

    juce::String getResult() const;

protected:
    /** The worker's body: the result word. */
    virtual juce::String work (const CloudStorageAccess& access) = 0;

    /** The completion on the message thread with the result word. */
    virtual void finish (const juce::String& result) = 0;

    const CloudStorageAccess& getAccess() const { return access; }

    /** The status line of a step (a busy bar). */
    void status (const juce::String& text);

    CloudPageServices services;

private:
    void run() override;
    void threadComplete (bool userPressedCancel) override;

    CloudStorageAccess access;
    std::atomic<bool> cancel{false};
    juce::CriticalSection resultLock;
    juce::String result;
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
