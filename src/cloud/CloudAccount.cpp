#include "cloud/CloudAccount.h"

CloudAccount::CloudAccount (HttpClient& httpClient, CloudServiceUrls serviceUrls, TextSource storedLoginIdSource,
                            TextSource userName, CloudTimeouts requestTimeouts)
    : http (httpClient), urls (std::move (serviceUrls)), storedLoginId (std::move (storedLoginIdSource)),
      userNameSource (std::move (userName)), timeouts (requestTimeouts)
{
}

void CloudAccount::logFailedRequest (const juce::String& address)
{
    juce::Logger::writeToLog ("Using URL " + address + " failed!");
}

bool CloudAccount::hasNonZeroLeadingNumber (const juce::String& reply)
{
    auto text = reply.getCharPointer();

    while (juce::CharacterFunctions::isWhitespace (*text))
        ++text;

    if (*text == '-' || *text == '+')
        ++text;

    for (; juce::CharacterFunctions::isDigit (*text); ++text)
        if (*text != '0')
            return true;

    return false;
}

juce::StringArray CloudAccount::nonEmptyLines (const juce::String& reply)
{
    juce::StringArray lines;
    lines.addTokens (reply, "\r\n", "");

    for (int i = lines.size(); --i >= 0;)
        if (lines[i].trim().isEmpty())
            lines.remove (i);

    return lines;
}

juce::String CloudAccount::getUserLoginInfo (const juce::String& loginId)
{
    const auto address = urls.loginRoot + accountQueryScript;
    const auto reply = http.get (address, {{"login_id", loginId}}, timeouts.accountMs);

    if (reply.status != httpOk)
    {
        juce::Logger::writeToLog ("Using URL " + address + " failed with status code: " + juce::String (reply.status));
        return noUserData;
    }

    if (!reply.opened)
    {
        logFailedRequest (address);
        return noUserData;
    }

    if (reply.body == replyError || reply.body == replyUnknownUser)
        return noUserData;

    return reply.body;
}

juce::String CloudAccount::insertNonLoggedUser (const juce::String& userName)
{
    const auto address = urls.roomCalibrationRoot + nonLoggedUserScript;
    const auto reply = http.get (address, {{"user_name", userName}}, timeouts.accountMs);

    if (!reply.opened)
    {
        logFailedRequest (address);
        return noResponse;
    }

    return reply.body;
}

juce::String CloudAccount::openCloudSetup()
{
    const auto current = getState();
    const auto address = urls.backupRoot + setupListScript;
    const auto reply =
        http.postForm (address, {{"user_id", current.userId}, {"login_id", current.loginId}}, timeouts.accountMs);

    if (!reply.opened)
    {
        logFailedRequest (address);
        return {};
    }

    // An error page is no list of setups.
    if (reply.status != httpOk)
    {
        juce::Logger::writeToLog ("Using URL " + address + " failed with status code: " + juce::String (reply.status));
        return {};
    }

    return reply.body;
}

bool CloudAccount::checkCloudServer()
{
    const auto& address = urls.productionHostRoot;
    const auto reply = http.get (address, {}, timeouts.serverCheckMs);

    if (!reply.opened)
    {
        logFailedRequest (address);
        return false;
    }

    return reply.body == serverWord;
}

void CloudAccount::updateLoginState()
{
    CloudAccountState next;
    next.loginState = stateNotLoggedIn;

    const auto stored = storedLoginId != nullptr ? storedLoginId() : juce::String();

    if (stored.isNotEmpty())
    {
        const auto info = getUserLoginInfo (stored);

        if (info != noUserData)
        {
            next.loginId = stored;
            const auto lines = nonEmptyLines (info);
            next.userId = lines[0];
            next.userName = lines[1];
            next.emailAddress = lines[2];

            if (next.userId.isNotEmpty() && next.userName.isNotEmpty() && next.emailAddress.isNotEmpty())
            {
                next.loggedIn = true;
                next.loginState = stateLoggedIn;
            }
        }
    }

    if (!next.loggedIn)
    {
        next.userName = userNameSource != nullptr ? userNameSource().substring (0, maxUserNameLength) : juce::String();

        if (next.userName.isNotEmpty())
        {
            const auto reply = insertNonLoggedUser (next.userName);

            if (hasNonZeroLeadingNumber (reply))
                next.userId = reply;
        }
    }

    const std::lock_guard<std::mutex> lock (stateLock);
    state = std::move (next);
}

CloudAccountState CloudAccount::getState() const
{
    const std::lock_guard<std::mutex> lock (stateLock);
    return state;
}
