#pragma once

#include "cloud/CloudAccount.h"
#include "cloud/CloudServiceUrls.h"
#include "cloud/CloudTimeouts.h"
#include "cloud/HttpClient.h"
#include "cloud/LoginRequest.h"
#include "cloud/MicrophoneFiles.h"
#include "platform/JobRunner.h"

#include <juce_data_structures/juce_data_structures.h>

#include <atomic>
#include <memory>
#include <optional>

class KNetAdapterNode;
class PlatformInfo;

/** The controller's part of the cloud: the service addresses, the account state of the user and
    the measurement microphone's correction files, all on one HTTP client. Made with its addresses
    by initialise(); before that every question gets the empty answer ("NoValue", "", false).
    None of its operations needs the setup's owner; the requests block the calling thread up to
    their time-outs, or until the cancel flag given to them is set.

    The requests nobody waits for (the start-up check, the refresh after a logout) run on the
    service's own runner of one thread, in order; shutdown() ends them and joins it. */
class CloudService
{
public:
    struct Setup
    {
        juce::String productionHostRoot; // scheme, host and "/"
        juce::String testHostRoot;
        juce::String geolocationRoot{CloudServiceUrls::defaultGeolocationRoot}; // its reply at + "json/"
        CloudTimeouts timeouts;
    };

    /** `http` is the program's client (it outlives the service); `settings` holds "LoginID". */
    CloudService (HttpClient& http, juce::PropertySet& settings, PlatformInfo& platform, Setup setup);

    /** Builds the service roots from the host roots, makes the account and the microphone files
        (in the calibration folder's "Microphones") and sets the stay-logged-in flag. Once. */
    void initialise (const juce::File& calibrationFolder);

    static constexpr const char* loginIdProblem = "LoginIdProblem";

    /** The login page's request (a worker's call; blocks up to its time-outs or the cancel):
        Utils::RequestLogin with the address and password and, on "LoginOK", the account of its
        login id fetched. Changes nothing: completeLogin() puts it into effect. */
    PendingLogin attemptLogin (const juce::String& email, const juce::String& password, bool keepLoggedIn,
                               const std::atomic<bool>* cancel = nullptr);

    /** Puts a login into effect (quick; the page's thread): on "LoginOK" "LoginID" is stored, the
        stay-logged-in flag cleared when the login is not to be kept (never set: a login for this
        run only stays so) and the fetched account made the state. The login's result word, or
        "LoginIdProblem" when no account was found for the id; nothing changes for another word. */
    juce::String completeLogin (const PendingLogin& login);

    /** attemptLogin and completeLogin on the calling thread. */
    juce::String login (const juce::String& email, const juce::String& password, bool keepLoggedIn);

    /** The logout: "LoginID" cleared (Utils::Logout); when it reads empty, nobody is logged in
        from now on and the account of the computer's user is asked for on the worker. False (and
        nothing changed) when the setting could not be cleared. Returns at once. */
    bool logOut();

    /** The start-up check on the worker: the login state refreshed, then the microphone's
        correction file looked for (fetched when missing). Returns at once. */
    void checkAtStartup (const juce::String& microphoneSerial);

    /** The login state refreshed on the worker. Returns at once. */
    void updateLoginStateInBackground();

    /** Waits up to timeoutMs until the worker has done what was posted so far (tests). */
    bool waitForBackgroundWork (int timeoutMs);

    /** Ends the worker's request under way, drops the rest and joins it (before the HTTP client goes). */
    void shutdown();

    /** True when the shutdown forgets the login: logged in, and not to be kept. */
    bool logsOutAtShutdown() const;

    /** Rebuilds the account state from the stored "LoginID" and the service's answers, on the
        calling thread. */
    void updateLoginState (const std::atomic<bool>* cancel = nullptr);
    juce::String getUserLoginInfo (const juce::String& loginId);
    juce::String insertNonLoggedUser (const juce::String& userName);
    juce::String openCloudSetup();
    bool checkCloudServer (const std::atomic<bool>* cancel = nullptr);

    /** Status word of the lookup of the microphone's correction file ("local" or "cloud"); sets the
        kept microphone serial. "NoValue" before initialise. The cancel flag ends the request. */
    juce::String locateMicrophoneFile (const juce::String& mode, const juce::String& serial,
                                       const std::atomic<bool>* cancel = nullptr);

    /** The correction file of the serial fetched from the calibration root into the microphones
        folder, or else copied from the desktop (Utils::DownloadMicFileFromCloud): true when it is in
        place. False before initialise. The cancel flag ends the download. */
    bool downloadMicrophoneFile (const juce::String& serial, const std::atomic<bool>* cancel = nullptr);

    /** The adapter node's first microphone offset from the local correction file, when there is one. */
    void checkMicrophoneFile (const juce::String& serial, KNetAdapterNode& adapter);

    /** The start-up check of the microphone's file (fetched when missing), on the calling thread. */
    void checkMicrophoneFileAtStartup (const juce::String& serial, const std::atomic<bool>* cancel = nullptr);

    /** The account members the cloud clients send (copies; "" before the first refresh). */
    CloudAccountState getAccountState() const;
    bool getStayLoggedIn() const;
    void setStayLoggedIn (bool stay);
    juce::String getMicrophoneSerial() const;

    /** The cloud roots initialise() made ("" before). */
    CloudServiceUrls getUrls() const;

    HttpClient& getHttpClient() const { return http; }

    /** The microphone files; nullptr before initialise. */
    MicrophoneFiles* getMicrophoneFiles() const { return microphoneFiles.get(); }

    /** The user's name as the platform gives it ("" when it cannot be read). */
    juce::String getWindowsUserName() const;

private:
    juce::String storedLoginId() const;

    HttpClient& http;
    juce::PropertySet& settings;
    PlatformInfo& platform;
    Setup setup;
    std::unique_ptr<CloudAccount> account;
    std::unique_ptr<MicrophoneFiles> microphoneFiles;
    JobRunner worker{"cloud", 1}; // last: its jobs end before what they use goes
};
