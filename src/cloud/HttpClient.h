#pragma once

#include <juce_core/juce_core.h>

#include <vector>

/** One name and value of a request: a query parameter of a GET, a field of a POST form. */
struct HttpParameter
{
    juce::String name;
    juce::String value;
};

/** What came back from one request. */
struct HttpReply
{
    bool opened = false; // a reply was received and read whole within the time-out and the size limit
    int status = 0;      // the HTTP status, 0 when the server never answered
    juce::String body;   // the reply text; "" unless opened
};

/** The program's one way to the web: a GET with query parameters or a POST with a form body.
    Parameters are always encoded by the client, in the order given; callers never paste them into
    the address. The time-out is a deadline for the whole exchange (connect, wait, read): no reply
    counts that is not complete by then, and a server that stays silent is given up within about a
    second after it.

    The real side runs on JUCE's URL classes (JuceHttpClient); tests and the simulator talk to a
    loopback stand-in through that same class, or script replies with an implementation of their own.
    Any thread may call; each call blocks its caller until the reply is read or the deadline passed. */
class HttpClient
{
public:
    /** Replies longer than this count as no reply at all. */
    static constexpr int maxReplyBytes = 1024 * 1024;

    virtual ~HttpClient() = default;

    /** GET address?name=value&... . Never fails loudly: no reply gives opened false, status 0. */
    virtual HttpReply get (const juce::String& address, const std::vector<HttpParameter>& parameters,
                           int timeoutMs) = 0;

    /** POST to address with the parameters as an application/x-www-form-urlencoded body, in order. */
    virtual HttpReply postForm (const juce::String& address, const std::vector<HttpParameter>& parameters,
                                int timeoutMs) = 0;
};
