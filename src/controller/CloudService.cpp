#include "controller/CloudService.h"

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

    account = std::make_unique<CloudAccount> (
        http, urls, [this] { return storedLoginId(); }, [this] { return getWindowsUserName(); }, setup.timeouts);
    microphoneFiles = std::make_unique<MicrophoneFiles> (http, std::move (urls), calibrationFolder, setup.timeouts);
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

juce::String CloudService::login (const juce::String& email, const juce::String& password, bool keepLoggedIn)
{
    if (account == nullptr)
        return {};

    const auto result =
        Utils::Login (http, getUrls().communityRoot, email, password, settings, setup.timeouts.accountMs);

    if (result != Utils::loginOk)
        return result;

    if (!keepLoggedIn)
        account->setStayLoggedIn (false);

    account->updateLoginState();
    return account->getState().loggedIn ? result : juce::String (loginIdProblem);
}

bool CloudService::logsOutAtShutdown() const
{
    const auto state = getAccountState();
    return state.loginState == "loggedin" && !getStayLoggedIn();
}

void CloudService::updateLoginState()
{
    if (account != nullptr)
        account->updateLoginState();
}

juce::String CloudService::getUserLoginInfo (const juce::String& id)
{
    return account != nullptr ? account->getUserLoginInfo (id) : juce::String (CloudAccount::noUserData);
}

juce::String CloudService::insertNonLoggedUser (const juce::String& name)
{
    return account != nullptr ? account->insertNonLoggedUser (name) : juce::String (CloudAccount::noResponse);
}

juce::String CloudService::openCloudSetup()
{
    return account != nullptr ? account->openCloudSetup() : juce::String();
}

bool CloudService::checkCloudServer()
{
    return account != nullptr && account->checkCloudServer();
}

juce::String CloudService::locateMicrophoneFile (const juce::String& mode, const juce::String& serial)
{
    if (microphoneFiles == nullptr)
        return MicrophoneFiles::noValue;

    return microphoneFiles->locateMicrophoneFile (mode, serial);
}

void CloudService::checkMicrophoneFile (const juce::String& serial, KNetAdapterNode& adapter)
{
    if (microphoneFiles != nullptr)
        microphoneFiles->checkMicrophoneFile (serial, adapter);
}

void CloudService::checkMicrophoneFileAtStartup (const juce::String& serial)
{
    if (microphoneFiles != nullptr)
        Utils::CheckMicFileAtStartup (http, getUrls().roomCalibrationRoot, *microphoneFiles, platform, serial);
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
    return account != nullptr ? account->getUrls() : CloudServiceUrls{};
}
