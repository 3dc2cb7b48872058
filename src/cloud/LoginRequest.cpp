#include "cloud/LoginRequest.h"

#include "devices/results/ResultJson.h"

namespace Utils
{
namespace
{
constexpr int httpOk = 200;
constexpr int httpUnauthorised = 401;
constexpr int httpNotFound = 404;
constexpr int httpServerError = 500;

/** A reply that came whole at status 200: a JSON object is the service's verdict; anything else
    (not JSON, an array, a document the reader refuses) is a reply that could not be read, never a
    verdict on the credentials. */
LoginReply resultOfReply (const HttpReply& reply)
{
    juce::var parsed;

    if (ResultJson::parse (reply.body, parsed).failed() || !ResultJson::isObject (parsed))
        return {unreadableReply, {}};

    if (parsed["sessionId"].toString().isEmpty())
        return {wrongCredential, {}};

    const auto user = parsed["user"];
    const auto loginId = user["loginId"].toString();

    if (loginId.isEmpty() || user["emailAddress"].toString().isEmpty() || user["screenName"].toString().isEmpty())
        return {tokenMissing, {}};

    return {loginOk, loginId};
}

/** No reply was read: one that grew beyond its cap came but could not be read; otherwise none came
    (no connection, a broken exchange, a stall). */
juce::String resultOfNoReply (HttpEnd end)
{
    return end == HttpEnd::tooLarge ? unreadableReply : noAnswer;
}

juce::String resultOfStatus (int status)
{
    switch (status)
    {
    case httpNotFound:
        return serviceNotFound;
    case httpUnauthorised:
        return unauthorised;
    case httpServerError:
        return databaseError;
    default:
        return statusErrorPrefix + juce::String (status);
    }
}
} // namespace

LoginReply RequestLogin (HttpClient& http, const juce::String& communityRoot, const juce::String& email,
                         const juce::String& password, int timeoutMs, JobStop cancel)
{
    HttpOptions options;
    options.followRedirects = false; // the password goes to this address only
    options.cancel = cancel;
    const auto reply =
        http.get (communityRoot + loginScript, {{"emailAddress", email}, {"password", password}}, timeoutMs, options);

    if (reply.end == HttpEnd::cancelled)
        return {};

    const auto answer = !reply.opened            ? LoginReply{resultOfNoReply (reply.end), {}}
                        : reply.status == httpOk ? resultOfReply (reply)
                                                 : LoginReply{resultOfStatus (reply.status), {}};

    if (answer.result.isNotEmpty() && answer.result != loginOk)
        juce::Logger::writeToLog ("In Utils.Login(), " + answer.result);

    return answer;
}

juce::String Login (HttpClient& http, const juce::String& communityRoot, const juce::String& email,
                    const juce::String& password, juce::PropertySet& settings, int timeoutMs)
{
    const auto answer = RequestLogin (http, communityRoot, email, password, timeoutMs);

    if (answer.result == loginOk)
        settings.setValue (loginIdKey, answer.loginId);

    return answer.result;
}

juce::String checkLoginFields (const juce::String& email, const juce::String& password)
{
    if (email.isEmpty() && password.isEmpty())
        return "Email Address and Password cannot be empty!";

    if (email.isEmpty())
        return "Email Address cannot be empty!";

    if (password.isEmpty())
        return "Password cannot be empty!";

    return {};
}
} // namespace Utils
