#pragma once

#include "cloud/HttpClient.h"

namespace sim
{
/** No cloud at all: every request ends at once without a reply, as when the host cannot be
    reached, so that a controller started in a test or a fuzz target never waits on a connection. */
class OfflineHttpClient final : public HttpClient
{
public:
    HttpReply get (const juce::String&, const std::vector<HttpParameter>&, int, const HttpOptions&) override
    {
        return {};
    }

    HttpReply postForm (const juce::String&, const std::vector<HttpParameter>&, int, const HttpOptions&) override
    {
        return {};
    }
};
} // namespace sim
