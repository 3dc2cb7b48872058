#pragma once

#include "cloud/CloudAccount.h"
#include "cloud/HttpClient.h"
#include "platform/JobStop.h"

#include <juce_data_structures/juce_data_structures.h>

#include <atomic>

/** A login asked of the service and not yet in effect: its result word ("" when cancelled), the
    login id and the account the id stands for (nullopt when it was not fetched). */
struct PendingLogin
{
    juce::String result;
    juce::String loginId;
    std::optional<CloudAccountState> account;
    bool keepLoggedIn = true;
};

/** The community login: the e-mail address and password checked by the service, the account's
    login id stored as "LoginID" on success. */
namespace Utils
{
static constexpr const char* loginScript = "userlogin.php";
static constexpr const char* loginIdKey = "LoginID";
static constexpr int loginTimeoutMs = 10000;

static constexpr const char* loginOk = "LoginOK";
static constexpr const char* wrongCredential = "WrongCredential";
static constexpr const char* noAnswer = "No answer from the service";
static constexpr const char* unreadableReply = "The service's reply could not be read";
static constexpr const char* tokenMissing = "An error occurred: token missing";
static constexpr const char* serviceNotFound = "An error occurred: service cannot be found in the cloud";
static constexpr const char* unauthorised = "An error occurred: unauthorized request";
static constexpr const char* databaseError = "Database connection error occurred in cloud.";
static constexpr const char* statusErrorPrefix = "An error occurred! status code: ";

/** What the service answered a login: the result word and, with "LoginOK", the account's login id. */
struct LoginReply
{
    juce::String result;
    juce::String loginId;
};

/** GET community root + "userlogin.php" with "emailAddress" and "password" (as parameters, never in
    a log line), following no redirect; nothing is stored. The result is "LoginOK" when the reply is
    a JSON object with a "sessionId" and a "user" whose "loginId", "emailAddress" and "screenName"
    are all given; "WrongCredential" for a JSON object without a session id (the service's verdict
    on the credentials, and only that); "The service's reply could not be read" for a reply at
    status 200 that is no JSON object or that ResultJson refuses, and for one beyond the reply cap;
    "No answer from the service" when no reply came (no connection, a broken exchange, a stall);
    the words of the other statuses; "" for a request the cancel flag ended. Every result but
    "LoginOK" and "" is logged as "In Utils.Login(), " + result. */
LoginReply RequestLogin (HttpClient& http, const juce::String& communityRoot, const juce::String& email,
                         const juce::String& password, int timeoutMs = loginTimeoutMs, JobStop cancel = {});

/** RequestLogin, and on "LoginOK" the login id stored as "LoginID". The result word. */
juce::String Login (HttpClient& http, const juce::String& communityRoot, const juce::String& email,
                    const juce::String& password, juce::PropertySet& settings, int timeoutMs = loginTimeoutMs);

/** What the login page says of its fields before any request: "" when both are filled, else the
    message for the empty one or both. */
juce::String checkLoginFields (const juce::String& email, const juce::String& password);
} // namespace Utils
