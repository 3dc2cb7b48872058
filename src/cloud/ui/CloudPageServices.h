#pragma once

#include "cloud/CloudSetupJobs.h"
#include "cloud/CloudSetupStorage.h"
#include "cloud/LoginRequest.h"
#include "cloud/SupportRequest.h"
#include "platform/JobStop.h"
#include "setup/SetupFiles.h"

#include <functional>
#include <memory>

class BrowserLauncher;
class PromptService;

/** What the cloud pages and their progress windows are given where the program is put together.
    Every function but those marked "worker" runs on the message thread and returns at once; the
    worker ones block on the network and are only called from a page's or a window's thread. */
struct CloudPageServices
{
    PromptService* prompts = nullptr;

    /** The backup area's roots, the account's ids and the setups folder, read at the moment. */
    std::function<CloudStorageAccess()> storageAccess;

    /** Worker: the login asked of the service with the page's fields and the account it stands for
        fetched, nothing changed yet; the cancel flag (the page has gone) ends it. */
    std::function<PendingLogin (const juce::String& email, const juce::String& password, bool keep, JobStop cancel)>
        attemptLogin;

    /** Puts a login into effect (quick): on "LoginOK" "LoginID" stored, the keep-login flag
        cleared when `keep` was off, the account made the login state. The login's result word,
        or CloudPageServices::loginIdProblem when no account was found. */
    std::function<juce::String (const PendingLogin& login)> completeLogin;

    /** The open setup's file (nothing while it has none); its name (SetupFileName::nameOf) is the
        local name the cloud keeps it under. */
    std::function<juce::File()> openSetupFile;

    /** Worker: writes "setup.zip" of the open setup into the setups folder; gives it up, leaving
        none, once the stop (the box's Cancel) is set, looked at between two files. */
    CloudSetupJobs::MakeArchive makeArchive;

    /** Reads the downloaded setup file as the open setup on a worker (it lies in the user's setups
        folder); `done` is told on the message thread whether it read: false, the previous setup
        kept. Not told during a quit. Returns at once. */
    std::function<void (const juce::File& setupFile, std::function<void (bool read)> done)> readSetup;

    /** Worker: whether a downloaded setup file reads as a complete setup, checked where it is
        staged before it takes the place of a local one. */
    std::function<bool (const juce::File& setupFile)> readsAsSetup = SetupFiles::readsAsSetup;

    /** What a support request carries besides the user's input (identity, roots, the open setup,
        the in-group devices), read when "Send" is pressed. */
    std::function<SupportRequest::Context()> supportContext;

    /** The folder the picture chooser starts in: the program gives the platform's pictures folder
        (PlatformInfo::getPicturesFolder), which exists. */
    juce::File picturesFolder;

    /** Makes a new main control view the current page. */
    std::function<void()> showMainView;

    std::shared_ptr<BrowserLauncher> browser;
    juce::String communityAddress{"https://community.korvan.com/"};

    static constexpr const char* loginIdProblem = "LoginIdProblem"; // as CloudService's
};
