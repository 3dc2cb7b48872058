#pragma once

#include "cloud/HttpClient.h"

#include <juce_events/juce_events.h>

#include <atomic>

/** The program's client with a watch on where it is called: every request made on the message
    thread is counted. The window's thread must never wait for the network, and the tests run the
    controller's queued commands on that thread too, so the count shows a wait in either. */
class WatchedHttpClient final : public HttpClient
{
public:
    explicit WatchedHttpClient (HttpClient& realClient) : real (realClient) {}

    HttpReply get (const juce::String& address, const std::vector<HttpParameter>& parameters, int timeoutMs,
                   const HttpOptions& options) override
    {
        note();
        return real.get (address, parameters, timeoutMs, options);
    }

    HttpReply postForm (const juce::String& address, const std::vector<HttpParameter>& parameters, int timeoutMs,
                        const HttpOptions& options) override
    {
        note();
        return real.postForm (address, parameters, timeoutMs, options);
    }

    HttpReply postMultipart (const juce::String& address, const std::vector<HttpParameter>& fields,
                             const std::vector<HttpFilePart>& files, int timeoutMs, const HttpOptions& options) override
    {
        note();
        return real.postMultipart (address, fields, files, timeoutMs, options);
    }

    HttpDownload download (const juce::String& address, const std::vector<HttpParameter>& parameters,
                           const juce::File& target, juce::int64 maxBytes, int timeoutMs,
                           const HttpOptions& options) override
    {
        note();
        return real.download (address, parameters, target, maxBytes, timeoutMs, options);
    }

    /** Requests made on the message thread so far. */
    int onMessageThread() const { return messageThreadRequests.load(); }

private:
    void note()
    {
        if (juce::MessageManager::existsAndIsCurrentThread())
            ++messageThreadRequests;
    }

    HttpClient& real;
    std::atomic<int> messageThreadRequests{0};
};
