#pragma once

#include "cloud/HttpClient.h"

#include <memory>

/** The real HTTP client, on juce::URL and its web input stream.

    The calling thread alone drives the stream and keeps the deadline of the whole exchange: the
    stream's own windows (the connect, and a transfer slower than 100 bytes a second, each as long
    as the time-out rounded down to whole seconds) end a server that says nothing, and the reader
    looks at the deadline and the cancel flag between reads (of a few kilobytes while the bytes
    come slowly). A reply that is not complete by the deadline, or grows or is announced beyond
    maxReplyBytes, counts as none. A silent server is given up within about a second after the
    deadline; one that keeps trickling bytes just fast enough is given up at the first read after
    the deadline. */
class JuceHttpClient : public HttpClient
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

    /** Redirects followed when a request allows them. */
    static constexpr int maxRedirects = 5;

private:
    static HttpReply send (const juce::URL& url, int timeoutMs, bool asPost, const HttpOptions& options);
};
