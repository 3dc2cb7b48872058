#pragma once

#include "cloud/HttpClient.h"

/** The real HTTP client, on libcurl.

    Each exchange runs on the calling thread in a loop of its own (libcurl's multi interface) that
    wakes at least every pollIntervalMs, so that a cancel or a stall is seen within that much
    whatever the exchange waits for: libcurl's progress callback ends a transfer under way, the
    loop ends one that is still resolving or connecting. libcurl's own low-speed guard (below one
    byte a second for the time-out, in whole seconds) backs the stall clock. A request's speed floor
    is looked at in the progress callback (TransferPace). A reply announced or
    growing beyond its cap is refused as it comes.

    TLS is left at libcurl's defaults: the peer's certificate and its host name are verified. Only
    HTTP and HTTPS are spoken, in redirects too (at most maxRedirects, where a request allows them;
    after a request over https, to https only). The end of an exchange never waits for a name lookup
    that hangs: libcurl leaves its resolver thread to end on its own.
    The client logs nothing: a log line is the caller's, with the address without its query, so
    that no parameter (a password, a login id) reaches the log. No thread is started, no signal
    used; nothing waits before a request is sent. */
class CurlHttpClient final : public HttpClient
{
public:
    /** The peers' certificates are verified against the system's authorities, or against those of
        the PEM file given (a test's own authority). */
    explicit CurlHttpClient (const juce::File& trustedAuthorities = {});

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

    /** The longest the exchange loop waits before it looks at the cancel flag and the stall clock. */
    static constexpr int pollIntervalMs = 10;

private:
    std::string authorities; // the PEM file's path, empty for the system's
};
