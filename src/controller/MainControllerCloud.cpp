/*
 * Builds the cloud account and microphone file objects from the configured host roots and forwards
 * the controller's cloud calls to them. Both objects exist only once initCloudUrls() has run.
 * Until then each forwarder tests its pointer and answers with a fallback value or does nothing,
 * so callers need no check of their own. The single account fields are all read through
 * getAccountState().
 */
#include "controller/MainController.h"

namespace
{
constexpr const char* loginIdKey = "LoginID"; // the stored login id in the user settings
} // namespace

void MainController::initCloudUrls()
{
    // The account gets a copy and the microphone files take the original by move, so the account
    // has to be made first.
    auto urls =
        CloudServiceUrls::fromHostRoots (services.productionHostRoot, services.testHostRoot, services.geolocationRoot);
    const auto calibrationFolder = juce::File (getCalibrationFolder());

    // The login id and user name are handed over as callbacks that capture this, so the account
    // must not call them once the controller is gone.
    cloudAccount = std::make_unique<CloudAccount> (
        *http, urls, [this] { return storedLoginId(); }, [this] { return getWindowsUserName(); },
        services.cloudTimeouts);
    microphoneFiles =
        std::make_unique<MicrophoneFiles> (*http, std::move (urls), calibrationFolder, services.cloudTimeouts);
    cloudAccount->setStayLoggedIn (true);
}

juce::String MainController::storedLoginId() const
{
    if (services.userSettings != nullptr)
        return services.userSettings->getValue (loginIdKey);

    // Without a settings file the id comes from the in-memory set; a key that is missing gives an
    // empty string.
    return fallbackSettings.getValue (loginIdKey);
}

void MainController::updateLoginState()
{
    if (cloudAccount != nullptr)
        cloudAccount->updateLoginState();
}

juce::String MainController::getUserLoginInfo (const juce::String& id)
{
    return cloudAccount != nullptr ? cloudAccount->getUserLoginInfo (id) : juce::String (CloudAccount::noUserData);
}

juce::String MainController::insertNonLoggedUser (const juce::String& name)
{
    return cloudAccount != nullptr ? cloudAccount->insertNonLoggedUser (name) : juce::String (CloudAccount::noResponse);
}

juce::String MainController::openCloudSetup()
{
    return cloudAccount != nullptr ? cloudAccount->openCloudSetup() : juce::String();
}

bool MainController::checkCloudServer()
{
    return cloudAccount != nullptr && cloudAccount->checkCloudServer();
}

juce::String MainController::locateMicrophoneFile (const juce::String& mode, const juce::String& serial)
{
    if (microphoneFiles == nullptr)
        return MicrophoneFiles::noValue;

    return microphoneFiles->locateMicrophoneFile (mode, serial);
}

void MainController::checkMicrophoneFile (const juce::String& serial)
{
    // The adapter node is passed by reference, so it must exist as well; otherwise the request is
    // dropped silently.
    if (microphoneFiles != nullptr && adapterNode != nullptr)
        microphoneFiles->checkMicrophoneFile (serial, *adapterNode);
}

CloudAccountState MainController::getAccountState() const
{
    // Each call fetches the state anew, so a caller that needs fields that belong together should
    // take one state and read them from it.
    return cloudAccount != nullptr ? cloudAccount->getState() : CloudAccountState{};
}

bool MainController::isLoggedIn() const
{
    return getAccountState().loggedIn;
}

juce::String MainController::getLoginState() const
{
    return getAccountState().loginState;
}

juce::String MainController::getLoginId() const
{
    return getAccountState().loginId;
}

juce::String MainController::getUserId() const
{
    return getAccountState().userId;
}

juce::String MainController::getUserName() const
{
    return getAccountState().userName;
}

juce::String MainController::getEmailAddress() const
{
    return getAccountState().emailAddress;
}

bool MainController::getStayLoggedIn() const
{
    return cloudAccount != nullptr && cloudAccount->getStayLoggedIn();
}

void MainController::setStayLoggedIn (bool stay)
{
    // A choice made before initCloudUrls() is lost, and a later run of it sets the flag back to
    // true.
    if (cloudAccount != nullptr)
        cloudAccount->setStayLoggedIn (stay);
}

juce::String MainController::getMicrophoneSerial() const
{
    return microphoneFiles != nullptr ? microphoneFiles->getMicrophoneSerial() : juce::String();
}

CloudServiceUrls MainController::getCloudUrls() const
{
    return cloudAccount != nullptr ? cloudAccount->getUrls() : CloudServiceUrls{};
}
