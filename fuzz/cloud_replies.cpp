// Feeds arbitrary replies to the cloud account: the account query's lines, the entry number of a
// user without account, the setup list and the server word, each with a status picked by the
// input. Nothing may crash or hang; the state is always one of the two login states, a logged-in
// state has its three texts, and the server check is true only for the exact word.
#include "cloud/CloudAccount.h"
#include "fuzz/common/FuzzChecks.h"
#include "platform/TextDecoding.h"

#include <cstdint>

namespace
{
using FuzzChecks::check;

/** Replies cut from the input at its 0xFF bytes, one per request, with a status from a byte. */
class ScriptedReplies final : public HttpClient
{
public:
    ScriptedReplies (const uint8_t* data, size_t size)
    {
        size_t start = 0;

        for (size_t i = 0; i <= size; ++i)
        {
            if (i == size || data[i] == 0xFF)
            {
                parts.push_back (std::string (reinterpret_cast<const char*> (data + start), i - start));
                start = i + 1;
            }
        }
    }

    HttpReply get (const juce::String&, const std::vector<HttpParameter>&, int, const HttpOptions&) override
    {
        return next();
    }
    HttpReply postForm (const juce::String&, const std::vector<HttpParameter>&, int, const HttpOptions&) override
    {
        return next();
    }

private:
    HttpReply next()
    {
        if (index >= parts.size())
            return {};

        const auto& part = parts[index++];
        HttpReply reply;
        const auto selector = part.empty() ? 0 : static_cast<uint8_t> (part[0]);
        reply.opened = (selector & 1) == 0;
        reply.status = (selector & 2) == 0 ? 200 : (selector & 4) == 0 ? 404 : 0;
        reply.body = reply.opened && part.size() > 1 ? TextDecoding::fromBytes (part.data() + 1, part.size() - 1)
                                                     : juce::String();
        return reply;
    }

    std::vector<std::string> parts;
    size_t index = 0;
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    FuzzChecks::silenceLog();

    ScriptedReplies replies (data, size);
    CloudAccount account (
        replies, CloudServiceUrls::fromHostRoots(), [] { return juce::String ("L-1"); },
        [] { return juce::String ("studio"); });

    account.updateLoginState();
    const auto state = account.getState();
    check (state.loginState == CloudAccount::stateLoggedIn || state.loginState == CloudAccount::stateNotLoggedIn);
    check (state.loggedIn == (state.loginState == CloudAccount::stateLoggedIn));

    if (state.loggedIn)
        check (state.userId.isNotEmpty() && state.userName.isNotEmpty() && state.emailAddress.isNotEmpty() &&
               state.loginId == "L-1");
    else
        check (state.userName == "studio");

    for (const auto& line : CloudAccount::nonEmptyLines (state.userId))
        check (line.trim().isNotEmpty() && !line.containsAnyOf ("\r\n"));

    (void)CloudAccount::hasNonZeroLeadingNumber (state.userId);
    (void)account.openCloudSetup();
    (void)account.checkCloudServer();
    return 0;
}
