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

juce::String CloudAccount::getUserLoginInfo (const juce::String& loginId, Cancel cancel)
{
    const auto address = urls.loginRoot + accountQueryScript;
    const auto reply =
        http.get (address, {{"login_id", loginId}}, timeouts.accountMs, HttpOptions::cancelledBy (cancel));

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

juce::String CloudAccount::insertNonLoggedUser (const juce::String& userName, Cancel cancel)
{
    const auto address = urls.roomCalibrationRoot + nonLoggedUserScript;
    const auto reply =
        http.get (address, {{"user_name", userName}}, timeouts.accountMs, HttpOptions::cancelledBy (cancel));

    if (!reply.opened)
    {
        logFailedRequest (address);
        return noResponse;
    }

    return reply.body;
}

juce::String CloudAccount::openCloudSetup (Cancel cancel)
{
    const auto current = getState();
    const auto address = urls.backupRoot + setupListScript;
    const auto reply = http.postForm (address, {{"user_id", current.userId}, {"login_id", current.loginId}},
                                      timeouts.accountMs, HttpOptions::cancelledBy (cancel));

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

bool CloudAccount::checkCloudServer (Cancel cancel)
{
    const auto& address = urls.productionHostRoot;
    const auto reply = http.get (address, {}, timeouts.serverCheckMs, HttpOptions::cancelledBy (cancel));

    if (!reply.opened)
    {
        logFailedRequest (address);
        return false;
    }

    return reply.body == serverWord;
}

void CloudAccount::updateLoginState (Cancel cancel)
{
    const auto ticket = takeTicket();

    if (auto next = fetchState (storedLoginId != nullptr ? storedLoginId() : juce::String(), cancel))
        apply (ticket, std::move (*next));
}

CloudAccountState CloudAccount::notLoggedIn() const
{
    CloudAccountState next;
    next.loginState = stateNotLoggedIn;
    next.userName = userNameSource != nullptr ? userNameSource().substring (0, maxUserNameLength) : juce::String();
    return next;
}

std::optional<CloudAccountState> CloudAccount::fetchState (const juce::String& loginId, Cancel cancel)
{
    CloudAccountState next;
    next.loginState = stateNotLoggedIn;

    if (loginId.isNotEmpty())
    {
        const auto info = getUserLoginInfo (loginId, cancel);

        if (isCancelled (cancel))
            return std::nullopt;

        if (info != noUserData)
        {
            next.loginId = loginId;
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
        next.userName = notLoggedIn().userName;

        if (next.userName.isNotEmpty())
        {
            const auto reply = insertNonLoggedUser (next.userName, cancel);

            if (isCancelled (cancel))
                return std::nullopt;

            if (hasNonZeroLeadingNumber (reply))
                next.userId = reply;
        }
    }

    return next;
}

void CloudAccount::setState (CloudAccountState next)
{
    apply (takeTicket(), std::move (next));
}

uint64_t CloudAccount::takeTicket()
{
    const std::lock_guard<std::mutex> lock (stateLock);
    return ++lastTicket;
}

void CloudAccount::apply (uint64_t ticket, CloudAccountState next)
{
    const std::lock_guard<std::mutex> lock (stateLock);

    if (ticket < appliedTicket)
        return;

    state = std::move (next);
    appliedTicket = ticket;
}

CloudAccountState CloudAccount::getState() const
{
    const std::lock_guard<std::mutex> lock (stateLock);
    return state;
}
