#include "sim/cloud/CloudScenario.h"

namespace sim
{
void CloudScenario::addAccount (const juce::String& loginId, const juce::String& userId, const juce::String& userName,
                                const juce::String& emailAddress)
{
    juce::StringArray lines{userId, userName, emailAddress};
    lines.removeEmptyStrings();
    accountRepliesByLoginId[loginId] = lines.joinIntoString ("\r\n");
}

void CloudScenario::addLogin (const juce::String& email, const juce::String& password, const juce::String& loginId,
                              const juce::String& screenName)
{
    loginsByEmail[email] = {password, loginId, screenName};
}

juce::Result CloudScenario::fromJson (const juce::var& block, CloudScenario& scenario)
{
    // Everything the caller had set is dropped first. After a failure the scenario keeps the parts
    // read up to then, so use it only when the result is ok.
    scenario = {};

    // A scenario file without the block is valid and leaves the defaults.
    if (block.isVoid())
        return juce::Result::ok();

    if (!block.isObject())
        return juce::Result::fail ("\"cloud\" is a JSON object");

    // A part that is absent or no JSON object is skipped without an error; only the entries inside
    // it are checked.
    if (auto* accounts = block.getProperty ("accounts", {}).getDynamicObject())
    {
        for (const auto& account : accounts->getProperties())
        {
            const auto loginId = account.name.toString();

            if (account.value.isString())
                scenario.accountRepliesByLoginId[loginId] = account.value.toString();
            else if (account.value.isObject())
                scenario.addAccount (loginId, account.value.getProperty ("userId", "").toString(),
                                     account.value.getProperty ("userName", "").toString(),
                                     account.value.getProperty ("email", "").toString());
            else
                return juce::Result::fail ("cloud account " + loginId + " is neither a text nor an object");
        }
    }

    if (auto* users = block.getProperty ("nonLoggedUsers", {}).getDynamicObject())
        for (const auto& user : users->getProperties())
            scenario.userIdsByUserName[user.name.toString()] = user.value.toString();

    if (auto* setups = block.getProperty ("setups", {}).getDynamicObject())
    {
        for (const auto& entry : setups->getProperties())
        {
            const auto* names = entry.value.getArray();

            if (names == nullptr)
                return juce::Result::fail ("cloud setups of user " + entry.name.toString() + " are no list");

            // The entry is made even for an empty list.
            auto& list = scenario.setupsByUserId[entry.name.toString()];

            for (const auto& name : *names)
                list.add (name.toString());
        }
    }

    if (const auto* serials = block.getProperty ("microphones", {}).getArray())
        for (const auto& serial : *serials)
            scenario.microphoneSerials.add (serial.toString());

    if (auto* logins = block.getProperty ("logins", {}).getDynamicObject())
    {
        for (const auto& login : logins->getProperties())
        {
            if (!login.value.isObject())
                return juce::Result::fail ("cloud login " + login.name.toString() + " is no object");

            scenario.addLogin (login.name.toString(), login.value.getProperty ("password", "").toString(),
                               login.value.getProperty ("loginId", "").toString(),
                               login.value.getProperty ("screenName", "").toString());
        }
    }

    if (const auto location = block.getProperty ("location", {}); location.isObject())
    {
        // The current value is the fallback, so a missing key keeps its default.
        scenario.country = location.getProperty ("country", scenario.country).toString();
        scenario.city = location.getProperty ("city", scenario.city).toString();
    }

    scenario.serverWord = block.getProperty ("serverWord", scenario.serverWord).toString();
    scenario.newestVersion = block.getProperty ("newestVersion", scenario.newestVersion).toString();
    return juce::Result::ok();
}
} // namespace sim
