/*
 * Relays TCP connections from a loopback port the system picks to a target port, slowing the
 * client's bytes to a set rate. An acceptor thread pairs each client with a connection to the
 * target and starts two pumps: passUp keeps the rate and the stall limit, passDown copies replies
 * unslowed. The threads share the stop flag, which they look at between short polls and waits.
 * stop() joins the acceptor before it collects the connections, then ends their pumps and closes
 * the sockets.
 */
#include "sim/cloud/ThrottledLink.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <list>
#include <mutex>
#include <thread>
#include <vector>

namespace sim
{
namespace
{
using Clock = std::chrono::steady_clock;

constexpr int segmentBytes = 1400;            // a segment size of the Internet, against loopback's 64 KiB
// Kept small so that a client's writes soon block and follow the rate, instead of vanishing into a
// large kernel buffer.
constexpr int receiveBufferBytes = 16 * 1024; // the kernel doubles it
constexpr int sliceMs = 10;                   // the rate is kept per slice of this length
constexpr int pollMs = 20;                    // the longest a pump waits before it looks at the stop
constexpr int replyBufferBytes = 64 * 1024;
constexpr int listenBacklog = 16;
constexpr int msPerSecond = 1000;

/** Waits up to pollMs for the socket to have bytes (or an end) to read. */
bool readable (int fd)
{
    pollfd entry{fd, POLLIN, 0};
    // A hang-up or socket error also counts as readable; the recv or accept that follows then
    // reports it.
    return ::poll (&entry, 1, pollMs) > 0;
}

bool sendAll (int fd, const char* data, size_t size)
{
    while (size > 0)
    {
        // send may take only part of the data, so the loop goes on from there. MSG_NOSIGNAL makes
        // a closed peer an error return instead of a SIGPIPE that would end the process.
        const auto sent = ::send (fd, data, size, MSG_NOSIGNAL);

        if (sent <= 0)
            return false;

        data += sent;
        size -= static_cast<size_t> (sent);
    }

    return true;
}

sockaddr_in loopbackAddress (int port)
{
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons (static_cast<uint16_t> (port));
    address.sin_addr.s_addr = htonl (INADDR_LOOPBACK);
    return address;
}

void closeSocket (int& fd)
{
    if (fd >= 0)
        ::close (fd);

    // With -1 stored, closing again does nothing, so stop() can be called and then run once more
    // from the destructor.
    fd = -1;
}
} // namespace

struct ThrottledLink::Impl
{
    // The pumps only shut sockets down; stop() closes them after both threads have ended, so
    // neither pump can be left using a descriptor number that the system has given away again.
    struct Connection
    {
        int client = -1, server = -1;
        std::thread up, down;
    };

    Impl (int target, int bytesPerSecond) : targetPort (target), rate (bytesPerSecond) {}

    int connectToTarget() const
    {
        const int fd = ::socket (AF_INET, SOCK_STREAM, 0);
        auto address = loopbackAddress (targetPort);

        if (fd >= 0 && ::connect (fd, reinterpret_cast<sockaddr*> (&address), sizeof (address)) == 0)
            return fd;

        if (fd >= 0)
            ::close (fd);

        return -1;
    }

    void acceptConnections()
    {
        while (!stopping)
        {
            // accept blocks, so it is called only once a client is waiting; otherwise the stop
            // would go unseen.
            if (!readable (listener))
                continue;

            const int client = ::accept (listener, nullptr, nullptr);

            if (client < 0)
                continue;

            auto connection = std::make_unique<Connection>();
            connection->client = client;
            connection->server = connectToTarget();

            // The client was accepted before the target was tried, so it sees a connection that
            // opens and then closes.
            if (connection->server < 0)
            {
                closeSocket (connection->client);
                continue;
            }

            // The pumps keep this plain pointer. It stays valid when the unique_ptr moves into the
            // list, and stop() joins both threads before the connection is freed.
            auto* c = connection.get();
            const std::lock_guard<std::mutex> guard (lock);
            c->up = std::thread ([this, c] { passUp (*c); });
            c->down = std::thread ([this, c] { passDown (*c); });
            connections.push_back (std::move (connection));
        }
    }

    /** Waits until the time or the stop; false on the stop. */
    bool waitUntil (Clock::time_point when)
    {
        std::unique_lock<std::mutex> guard (lock);
        // wait_until returns the predicate's value, true on the stop, hence the negation. The lock
        // is released while waiting, so many pumps can wait at once.
        return !wake.wait_until (guard, when, [this] { return stopping.load(); });
    }

    /** The client's bytes to the server, one slice's share of the rate per slice. */
    void passUp (Connection& c)
    {
        // There are 100 slices of 10 ms in a second: a rate of 50000 gives 500 bytes per slice.
        // Rates below 100 are raised to one byte per slice, about 100 bytes a second.
        const auto slice = static_cast<size_t> (juce::jmax (1, rate / (msPerSecond / sliceMs)));
        std::vector<char> buffer (slice);
        juce::int64 sent = 0;
        auto next = Clock::now();

        while (!stopping)
        {
            // Read anew each round, so a limit set during a connection takes effect. It is
            // compared with this connection's own count, not with the total in `passed`.
            const auto limit = stallLimit.load();

            if (limit >= 0 && sent >= limit)
            {
                // The stalled pump neither reads nor closes, so the client keeps an open
                // connection that takes no more bytes, until the stop.
                while (waitUntil (Clock::now() + std::chrono::milliseconds (pollMs)))
                {
                }

                return;
            }

            if (!waitUntil (next))
                return;

            if (!readable (c.client))
            {
                // An idle client restarts the schedule; otherwise the slices missed while idle
                // would be made up in a burst above the rate.
                next = Clock::now();
                continue;
            }

            // The last read is cut to end exactly at the limit: with slices of 500 and a limit of
            // 1200, full reads take 500, 500 and 200.
            const auto wanted = limit >= 0 ? juce::jmin (static_cast<juce::int64> (slice), limit - sent)
                                           : static_cast<juce::int64> (slice);
            const auto got = ::recv (c.client, buffer.data(), static_cast<size_t> (wanted), 0);

            // At the client's end only the sending side towards the server is shut, so the server
            // sees the end while its reply can still come back through passDown.
            if (got <= 0)
            {
                ::shutdown (c.server, SHUT_WR);
                return;
            }

            if (!sendAll (c.server, buffer.data(), static_cast<size_t> (got)))
                return;

            sent += got;
            passed += got;
            // Counted from the planned time, not from now, so that the time spent receiving and
            // sending does not lower the rate.
            next += std::chrono::milliseconds (sliceMs);
        }
    }

    /** The server's bytes to the client, as they come. */
    void passDown (Connection& c)
    {
        std::vector<char> buffer (replyBufferBytes);

        while (!stopping)
        {
            if (!readable (c.server))
                continue;

            const auto got = ::recv (c.server, buffer.data(), buffer.size(), 0);

            if (got <= 0)
            {
                ::shutdown (c.client, SHUT_WR);
                return;
            }

            if (!sendAll (c.client, buffer.data(), static_cast<size_t> (got)))
                return;
        }
    }

    const int targetPort;
    const int rate;
    int listener = -1;
    int port = 0;
    std::atomic<bool> stopping{false};
    // A negative value means no limit.
    std::atomic<juce::int64> stallLimit{-1};
    // The client-to-server bytes of all connections together; replies are not counted.
    std::atomic<juce::int64> passed{0};
    std::thread acceptor;

    std::mutex lock; // guards the connections; the pumps' waits use it with `wake`
    std::condition_variable wake;
    std::list<std::unique_ptr<Connection>> connections;
};

ThrottledLink::ThrottledLink (int targetPort, int bytesPerSecond)
    : impl (std::make_unique<Impl> (targetPort, bytesPerSecond))
{
}

ThrottledLink::~ThrottledLink()
{
    stop();
}

bool ThrottledLink::start()
{
    if (impl->acceptor.joinable())
        return true;

    impl->listener = ::socket (AF_INET, SOCK_STREAM, 0);

    if (impl->listener < 0)
        return false;

    // Accepted sockets take both from the listening one; the segment size is announced to the client.
    const int one = 1;
    ::setsockopt (impl->listener, SOL_SOCKET, SO_REUSEADDR, &one, sizeof (one));
    ::setsockopt (impl->listener, SOL_SOCKET, SO_RCVBUF, &receiveBufferBytes, sizeof (receiveBufferBytes));
    ::setsockopt (impl->listener, IPPROTO_TCP, TCP_MAXSEG, &segmentBytes, sizeof (segmentBytes));

    auto address = loopbackAddress (0);
    socklen_t length = sizeof (address);

    // Binding to port 0 lets the system choose; getsockname then fills in the port it chose.
    if (::bind (impl->listener, reinterpret_cast<sockaddr*> (&address), sizeof (address)) != 0 ||
        ::listen (impl->listener, listenBacklog) != 0 ||
        ::getsockname (impl->listener, reinterpret_cast<sockaddr*> (&address), &length) != 0)
    {
        closeSocket (impl->listener);
        return false;
    }

    impl->port = ntohs (address.sin_port);
    impl->acceptor = std::thread ([this] { impl->acceptConnections(); });
    return true;
}

void ThrottledLink::stop()
{
    {
        // Setting the flag under the lock keeps a pump from missing the wake-up between checking
        // the flag and falling asleep.
        const std::lock_guard<std::mutex> guard (impl->lock);
        impl->stopping = true;
    }
    impl->wake.notify_all();

    // Once the acceptor has ended no connection can be added, so the swap below takes them all.
    if (impl->acceptor.joinable())
        impl->acceptor.join();

    std::list<std::unique_ptr<Impl::Connection>> ended;

    {
        const std::lock_guard<std::mutex> guard (impl->lock);
        // The joins happen without the lock, because a pump in waitUntil must take it again before
        // it can return.
        ended.swap (impl->connections);
    }

    for (auto& c : ended)
    {
        ::shutdown (c->client, SHUT_RDWR);
        ::shutdown (c->server, SHUT_RDWR);
        // The shutdowns above end any send or recv a pump is blocked in, so the joins can return.
        c->up.join();
        c->down.join();
        closeSocket (c->client);
        closeSocket (c->server);
    }

    closeSocket (impl->listener);
}

int ThrottledLink::getPort() const
{
    return impl->port;
}

juce::String ThrottledLink::getHostRoot() const
{
    return "http://127.0.0.1:" + juce::String (impl->port) + "/";
}

void ThrottledLink::stallAfter (juce::int64 bytes)
{
    // Running pumps see the new limit on their next round, but one already stalled stays so until
    // the stop.
    impl->stallLimit = bytes;
}

juce::int64 ThrottledLink::getBytesPassed() const
{
    return impl->passed.load();
}
} // namespace sim
