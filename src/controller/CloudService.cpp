/*
 * Passes the controller's cloud requests on to an account and a microphone-file object, which
 * exist from initialise() on. A login takes two steps: attemptLogin talks to the service and
 * returns what it found, and completeLogin stores the id and changes the account state. The
 * start-up check and the refresh after a logout are posted to the worker, while the other requests
 * run on the calling thread.
 */
#include "controller/CloudService.h"

#include "cloud/CloudUtils.h"
#include "cloud/LoginRequest.h"
#include "cloud/MicrophoneFileUtils.h"
#include "platform/PlatformInfo.h"

namespace
{
constexpr const char* loginIdKey = "LoginID"; // the stored login id in the user settings
} // namespace

CloudService::CloudService (HttpClient& httpToUse, juce::PropertySet& settingsToUse, PlatformInfo& platformToUse,
                            Setup setupToUse)
    : http (httpToUse), settings (settingsToUse), platform (platformToUse), setup (std::move (setupToUse))
{
}

void CloudService::initialise (const juce::File& calibrationFolder)
{
    auto urls = CloudServiceUrls::fromHostRoots (setup.productionHostRoot, setup.testHostRoot, setup.geolocationRoot);

    // The account has to be made first, because the microphone files take the addresses by move
    // and leave nothing usable in the local. The two lambdas read the login id and user name when
    // the account asks, so a later login is seen.
    account = std::make_unique<CloudAccount> (
        http, urls, [this] { return storedLoginId(); }, [this] { return getWindowsUserName(); }, setup.timeouts);
    microphoneFiles = std::make_unique<MicrophoneFiles> (http, std::move (urls), calibrationFolder, setup.timeouts);
    // Keeping the login is the starting value; completeLogin may clear it but does not set it.
    account->setStayLoggedIn (true);
}

juce::String CloudService::storedLoginId() const
{
    return settings.getValue (loginIdKey);
}

juce::String CloudService::getWindowsUserName() const
{
    return platform.getUserName();
}

PendingLogin CloudService::attemptLogin (const juce::String& email, const juce::String& password, bool keepLoggedIn,
                                         JobStop cancel)
{
    PendingLogin pending;
    pending.keepLoggedIn = keepLoggedIn;

    // Before initialise() the result word stays empty, and completeLogin hands that back without
    // changing anything.
    if (account == nullptr)
        return pending;

    const auto reply =
        Utils::RequestLogin (http, getUrls().communityRoot, email, password, setup.timeouts.accountMs, cancel);
    pending.result = reply.result;
    pending.loginId = reply.loginId;

    if (reply.result == Utils::loginOk)
    {
        // An accepted password is not enough: the account of the id is needed too. If the fetch is
        // cancelled, the result word is emptied, so completeLogin cannot take the attempt for a
        // success.
        pending.account = account->fetchState (reply.loginId, cancel);

        if (!pending.account.has_value())
            pending.result = {}; // cancelled: nothing to put into effect
    }

    return pending;
}

juce::String CloudService::completeLogin (const PendingLogin& login)
{
    // Any word other than the success word goes back to the caller unchanged, for the page to show
    // or act on.
    if (account == nullptr || login.result != Utils::loginOk || !login.account.has_value())
        return login.result;

    // Stored before the account's own state is judged, so the id stays in the settings even when
    // the answer is "LoginIdProblem".
    settings.setValue (loginIdKey, login.loginId);

    if (!login.keepLoggedIn)
        account->setStayLoggedIn (false);

    account->setState (*login.account);
    return login.account->loggedIn ? login.result : juce::String (loginIdProblem);
}

juce::String CloudService::login (const juce::String& email, const juce::String& password, bool keepLoggedIn)
{
    return completeLogin (attemptLogin (email, password, keepLoggedIn));
}

bool CloudService::logOut()
{
    if (!Utils::Logout (settings))
        return false;

    // The state changes at once on the calling thread, so nobody sees the old login while the
    // refresh below waits for the worker.
    if (account != nullptr)
        account->setState (account->notLoggedIn());

    updateLoginStateInBackground();
    return true;
}

void CloudService::checkAtStartup (const juce::String& microphoneSerial)
{
    // The serial is captured by value because the job may run after this call has returned. Both
    // steps take the job's stop flag, so a shutdown can end either of them.
    worker.run ("Cloud start-up check",
                [this, microphoneSerial] (RunnerJob& job)
                {
                    updateLoginState (job.jobStop());
                    checkMicrophoneFileAtStartup (microphoneSerial, job.jobStop());
                });
}

void CloudService::updateLoginStateInBackground()
{
    worker.run ("Cloud login state", [this] (RunnerJob& job) { updateLoginState (job.jobStop()); });
}

bool CloudService::waitForBackgroundWork (int timeoutMs)
{
    return worker.waitUntilIdle (timeoutMs);
}

void CloudService::shutdown()
{
    worker.shutdown();
}

bool CloudService::logsOutAtShutdown() const
{
    const auto state = getAccountState();
    // Only answers the question; nothing is cleared here.
    return state.loginState == "loggedin" && !getStayLoggedIn();
}

void CloudService::updateLoginState (JobStop cancel)
{
    if (account != nullptr)
        account->updateLoginState (cancel);
}

juce::String CloudService::getUserLoginInfo (const juce::String& id)
{
    return account != nullptr ? account->getUserLoginInfo (id) : juce::String (CloudAccount::noUserData);
}

juce::String CloudService::insertNonLoggedUser (const juce::String& name)
{
    // Without an account the fixed word for a missing response is returned, so callers need no
    // separate case for a service not yet initialised.
    return account != nullptr ? account->insertNonLoggedUser (name) : juce::String (CloudAccount::noResponse);
}

juce::String CloudService::openCloudSetup()
{
    return account != nullptr ? account->openCloudSetup() : juce::String();
}

bool CloudService::checkCloudServer (JobStop cancel)
{
    return account != nullptr && account->checkCloudServer (cancel);
}

juce::String CloudService::locateMicrophoneFile (const juce::String& mode, const juce::String& serial, JobStop cancel)
{
    if (microphoneFiles == nullptr)
        return MicrophoneFiles::noValue;

    return microphoneFiles->locateMicrophoneFile (mode, serial, cancel);
}

bool CloudService::downloadMicrophoneFile (const juce::String& serial, JobStop cancel)
{
    // The null test has to come first, since the object is dereferenced in the arguments. The
    // download has a time-out of its own and does not use those in the setup.
    return microphoneFiles != nullptr &&
           Utils::DownloadMicFileFromCloud (http, getUrls().roomCalibrationRoot, *microphoneFiles,
                                            platform.getDesktopFolder(), serial, Utils::micDownloadTimeoutMs, cancel);
}

void CloudService::checkMicrophoneFile (const juce::String& serial, KNetAdapterNode& adapter)
{
    if (microphoneFiles != nullptr)
        microphoneFiles->checkMicrophoneFile (serial, adapter);
}

void CloudService::checkMicrophoneFileAtStartup (const juce::String& serial, JobStop cancel)
{
    if (microphoneFiles != nullptr)
        Utils::CheckMicFileAtStartup (http, getUrls().roomCalibrationRoot, *microphoneFiles, platform, serial, cancel);
}

CloudAccountState CloudService::getAccountState() const
{
    return account != nullptr ? account->getState() : CloudAccountState{};
}

bool CloudService::getStayLoggedIn() const
{
    return account != nullptr && account->getStayLoggedIn();
}

void CloudService::setStayLoggedIn (bool stay)
{
    if (account != nullptr)
        account->setStayLoggedIn (stay);
}

juce::String CloudService::getMicrophoneSerial() const
{
    return microphoneFiles != nullptr ? microphoneFiles->getMicrophoneSerial() : juce::String();
}

CloudServiceUrls CloudService::getUrls() const
{
    // The account is the holder of the addresses after initialise(); the service keeps no copy
    // itself.
    return account != nullptr ? account->getUrls() : CloudServiceUrls{};
}
