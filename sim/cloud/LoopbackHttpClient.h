#pragma once

#include "cloud/HttpClient.h"

namespace sim
{
/** An HTTP client for the loopback stand-ins on cpp-httplib: the same exchanges as the program's
    client on cpp-httplib's own client, for tests that make hundreds of requests (a queue of a
    hundred polls). Addresses are "http://host:port/path"; parameters are encoded in order; the
    time-out is the read time-out; the cancel flag is looked at while the body arrives. */
class LoopbackHttpClient final : public HttpClient
{
public:
    HttpReply get (const juce::String& address, const std::vector<HttpParameter>& parameters, int timeoutMs,
                   const HttpOptions& options = {}) override;
    HttpReply postForm (const juce::String& address, const std::vector<HttpParameter>& parameters, int timeoutMs,
                        const HttpOptions& options = {}) override;
    HttpReply postMultipart (const juce::String& address, const std::vector<HttpParameter>& fields,
                             const std::vector<HttpFilePart>& files, int timeoutMs,
                             const HttpOptions& options = {}) override;
    HttpDownload download (const juce::String& address, const std::vector<HttpParameter>& parameters,
                           const juce::File& target, juce::int64 maxBytes, int timeoutMs,
                           const HttpOptions& options = {}) override;
};
} // namespace sim
