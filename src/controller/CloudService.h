#pragma once

#include "cloud/CloudAccount.h"
#include "cloud/CloudServiceUrls.h"
#include "cloud/CloudTimeouts.h"
#include "cloud/HttpClient.h"
#include "cloud/MicrophoneFiles.h"

#include <juce_data_structures/juce_data_structures.h>

#include <memory>

class KNetAdapterNode;
class PlatformInfo;

/** The controller's part of the cloud: the service addresses, the account state of the user and
    the measurement microphone's correction files, all on one HTTP client. Made with its addresses
    by initialise(); before that every question gets the empty answer ("NoValue", "", false).
    None of its operations takes the state lock; the requests block the calling thread up to
    their time-outs. */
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
    bool isInitialised() const { return account != nullptr; }

    static constexpr const char* loginIdProblem = "LoginIdProblem";

    /** The login page's request (blocks up to its time-out; a worker's call): Utils::Login with
        the address and password, which stores "LoginID"; on "LoginOK" the stay-logged-in flag is
        cleared when `keepLoggedIn` is off (never set: a login for this run only stays so) and the
        login state refreshed. The login's result word, or "LoginIdProblem" when the refresh found
        no account for the stored id. */
    juce::String login (const juce::String& email, const juce::String& password, bool keepLoggedIn);

    /** True when the shutdown forgets the login: logged in, and not to be kept. */
    bool logsOutAtShutdown() const;

    /** Rebuilds the account state from the stored "LoginID" and the service's answers. */
    void updateLoginState();
    juce::String getUserLoginInfo (const juce::String& loginId);
    juce::String insertNonLoggedUser (const juce::String& userName);
    juce::String openCloudSetup();
    bool checkCloudServer();

    /** Status word of the lookup of the microphone's correction file ("local" or "cloud"); sets the
        kept microphone serial. "NoValue" before initialise. */
    juce::String locateMicrophoneFile (const juce::String& mode, const juce::String& serial);

    /** The adapter node's first microphone offset from the local correction file, when there is one. */
    void checkMicrophoneFile (const juce::String& serial, KNetAdapterNode& adapter);

    /** The start-up check of the microphone's file (fetched when missing). */
    void checkMicrophoneFileAtStartup (const juce::String& serial);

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
};
