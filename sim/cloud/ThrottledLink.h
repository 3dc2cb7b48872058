#pragma once

#include <juce_core/juce_core.h>

#include <memory>

namespace sim
{
/** A slow line in front of a loopback server: a relay on 127.0.0.1 that passes what a client sends
    at a set rate, as a slow uplink does, and can stop passing it after a number of bytes, as a line
    that stalls. Replies pass at once.

    The relay's sockets announce a small segment size and keep a small receive buffer, so that
    little is in flight between the client and the relay, as on a slow line; what the client's own
    socket holds unsent is the client's to keep small.
    Thread-safe; stop() (or the destructor) ends every connection. */
class ThrottledLink
{
public:
    ThrottledLink (int targetPort, int bytesPerSecond);
    ~ThrottledLink();

    ThrottledLink (const ThrottledLink&) = delete;
    ThrottledLink& operator= (const ThrottledLink&) = delete;

    /** Listens at a free port; false when it could not. */
    bool start();
    void stop();

    int getPort() const;

    /** "http://127.0.0.1:<port>/": a host root that reaches the server through the link. */
    juce::String getHostRoot() const;

    /** Every connection passes at most this many bytes to the server, then none until it ends
        (below 0: no limit, the default). */
    void stallAfter (juce::int64 bytes);

    /** Bytes passed to the server over all connections. */
    juce::int64 getBytesPassed() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl;
};
} // namespace sim
