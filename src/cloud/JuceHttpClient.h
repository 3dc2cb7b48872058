#pragma once

#include "cloud/HttpClient.h"

/** The real HTTP client, on juce::URL and its web input stream.

    JUCE bounds only the connect and a window of low transfer speed; this class adds the deadline
    for the whole exchange: a watchdog cancels the stream when the time-out has passed, and a reply
    that is not complete by then, or grows beyond maxReplyBytes, counts as none. A cancelled
    exchange returns within about a second of the deadline (the stream notices the cancel between
    its socket waits). */
class JuceHttpClient : public HttpClient
{
public:
    HttpReply get (const juce::String& address, const std::vector<HttpParameter>& parameters, int timeoutMs) override;
    HttpReply postForm (const juce::String& address, const std::vector<HttpParameter>& parameters,
                        int timeoutMs) override;

private:
    static HttpReply send (const juce::String& address, const std::vector<HttpParameter>& parameters, int timeoutMs,
                           bool asPostForm);
};
