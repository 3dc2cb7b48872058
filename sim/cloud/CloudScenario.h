#pragma once

#include <juce_core/juce_core.h>

#include <map>

namespace sim
{
/** What the cloud stand-in knows, from a scenario's "cloud" block:

    "cloud": {
      "accounts": { "L-100": { "userId": "17", "userName": "Ann", "email": "ann@example.org" },
                    "L-raw": "17\r\n\r\nAnn\r\nann@example.org" },
      "nonLoggedUsers": { "studio": "42" },
      "setups": { "17": [ "a.tyr", "b.tyr" ] },
      "microphones": [ "204481" ],
      "serverWord": "Korvan Cloud Server",
      "newestVersion": "4.2.2",
      "logins": { "ann@example.org": { "password": "secret", "loginId": "L-100", "screenName": "Ann" } },
      "location": { "country": "Testland", "city": "Sampletown" }
    }

    An account is an object (its lines are the user id, name and e-mail address, the missing ones left
    out) or a text that is the reply itself. The account query of an unknown login id answers
    "UserDoesNotExist"; a user without account who is not listed gets a new id (from 1000 on); a
    user id without setups gets "NoSetupFound"; a microphone serial that is listed "MicFileExists"
    and its generated correction file. A login is the community account's e-mail address with its
    password and the login id the login gives (whose account is then looked up as above). */
struct CloudScenario
{
    struct Login
    {
        juce::String password;
        juce::String loginId;
        juce::String screenName;
    };

    std::map<juce::String, juce::String> accountRepliesByLoginId;
    std::map<juce::String, juce::String> userIdsByUserName;
    std::map<juce::String, juce::StringArray> setupsByUserId;
    juce::StringArray microphoneSerials;
    juce::String serverWord{"Korvan Cloud Server"};
    juce::String newestVersion{"4.2.2"}; // the newest program version the service offers
    std::map<juce::String, Login> loginsByEmail;
    juce::String country{"Testland"};
    juce::String city{"Sampletown"};

    /** Adds a community account that logs in with this e-mail address and password. */
    void addLogin (const juce::String& email, const juce::String& password, const juce::String& loginId,
                   const juce::String& screenName);

    /** Adds an account whose reply holds its lines, the empty ones left out. */
    void addAccount (const juce::String& loginId, const juce::String& userId, const juce::String& userName,
                     const juce::String& emailAddress);

    /** Reads a "cloud" block; fails with a message naming the part that is wrong. */
    static juce::Result fromJson (const juce::var& block, CloudScenario& scenario);
};
} // namespace sim
