#pragma once

#include "cloud/CloudServiceUrls.h"
#include "cloud/CloudTimeouts.h"
#include "cloud/HttpClient.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>

/** What the program knows of the user's cloud account: one value, copied whole. */
struct CloudAccountState
{
    bool loggedIn = false;
    juce::String loginState;   // "loggedin" or "nonlogged" ("" before the first refresh)
    juce::String loginId;      // the stored login id the service knew; "" when none
    juce::String userId;       // the account's user id, or the id the service gave this computer's user
    juce::String userName;     // the account's user name, or the computer's user name
    juce::String emailAddress; // the account's e-mail address
};

/** The cloud account: the stored login id checked with the service, the identifiers that every
    cloud request carries, the user's setup list and the server check.

    The state is one value behind a small mutex: a refresh builds a new value without the lock (the
    requests take seconds) and swaps it in; readers take a copy. The order in which states were
    begun decides, not the order in which their requests end: a refresh that began before a later
    refresh or a later setState() ended is dropped, so that a slow start-up check never undoes a
    login or a logout made meanwhile. A refresh whose requests were cancelled changes nothing.

    Requests block their calling thread up to their time-out, or until the cancel flag given to
    them is set; nothing is thrown, failures are reply words and log lines ("Using URL <address>
    failed!"). */
class CloudAccount
{
public:
    static constexpr const char* stateLoggedIn = "loggedin";
    static constexpr const char* stateNotLoggedIn = "nonlogged";
    static constexpr const char* noUserData = "NoUserData";
    static constexpr const char* noResponse = "NoResponse";
    static constexpr const char* serverWord = "Korvan Cloud Server";
    static constexpr const char* accountQueryScript = "checking/getuserlogininfo.php";
    static constexpr const char* nonLoggedUserScript = "DbInsertUser_nonlogged.php";
    static constexpr const char* setupListScript = "setupOpen.php";
    static constexpr int maxUserNameLength = 255; // characters of the computer's user name sent
    static constexpr int httpOk = 200;

    /** The account query's reply words for an id the service does not know. */
    static constexpr const char* replyError = "error";
    static constexpr const char* replyUnknownUser = "UserDoesNotExist";

    using TextSource = std::function<juce::String()>;

    /** storedLoginId reads the user setting "LoginID" ("" when none); userName gives the name of the
        computer's user who runs the program ("" when it cannot be read). */
    CloudAccount (HttpClient& http, CloudServiceUrls urls, TextSource storedLoginId, TextSource userName,
                  CloudTimeouts timeouts = {});

    using Cancel = const std::atomic<bool>*;

    /** Rebuilds the state from the stored login id and the service's answers (see the order above). */
    void updateLoginState (Cancel cancel = nullptr);

    /** The state a login id stands for, from the service's answers, changing nothing; nullopt when
        the cancel flag ended a request. */
    std::optional<CloudAccountState> fetchState (const juce::String& loginId, Cancel cancel = nullptr);

    /** Takes the state in place of the current one; refreshes begun before are dropped. */
    void setState (CloudAccountState next);

    /** The state of nobody logged in, at once: the computer's user name, no id yet (the next
        refresh asks the service for it). */
    CloudAccountState notLoggedIn() const;

    /** The account query: the reply's text, or "NoUserData" when the service did not answer with
        status 200 or does not know the id. */
    juce::String getUserLoginInfo (const juce::String& loginId, Cancel cancel = nullptr);

    /** Makes the computer's user known to the service: its reply (the user id), or "NoResponse". */
    juce::String insertNonLoggedUser (const juce::String& userName, Cancel cancel = nullptr);

    /** The user's cloud setups: "NoSetupFound" or names separated by "***" as the service sent
        them; "" when the service did not answer or answered with a status other than 200. */
    juce::String openCloudSetup (Cancel cancel = nullptr);

    /** True when the server's root answers exactly "Korvan Cloud Server". */
    bool checkCloudServer (Cancel cancel = nullptr);

    /** A copy of the whole state. */
    CloudAccountState getState() const;

    bool isLoggedIn() const { return getState().loggedIn; }
    juce::String getLoginState() const { return getState().loginState; }
    juce::String getUserId() const { return getState().userId; }
    juce::String getUserName() const { return getState().userName; }

    /** Whether the login is kept at shutdown: set at start-up, cleared by the login page. */
    void setStayLoggedIn (bool stay) { stayLoggedIn = stay; }
    bool getStayLoggedIn() const { return stayLoggedIn.load(); }

    const CloudServiceUrls& getUrls() const { return urls; }

    /** The leading decimal number of a reply is not 0: after blanks and a sign, a digit other than
        '0' comes before the first non-digit. Judged by the digits, so no length overflows. */
    static bool hasNonZeroLeadingNumber (const juce::String& reply);

    /** The reply's lines, split at CR and LF, without empty or blank ones. */
    static juce::StringArray nonEmptyLines (const juce::String& reply);

private:
    static void logFailedRequest (const juce::String& address);
    static bool isCancelled (Cancel cancel) { return cancel != nullptr && cancel->load(); }
    uint64_t takeTicket();
    void apply (uint64_t ticket, CloudAccountState next);

    HttpClient& http;
    const CloudServiceUrls urls;
    const TextSource storedLoginId;
    const TextSource userNameSource;
    const CloudTimeouts timeouts;

    mutable std::mutex stateLock; // held only to copy or swap the state and its tickets
    CloudAccountState state;
    uint64_t lastTicket = 0;    // the last state begun
    uint64_t appliedTicket = 0; // the ticket of the state in place
    std::atomic<bool> stayLoggedIn{false};
};
