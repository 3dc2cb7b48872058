#include "cloud/JuceHttpClient.h"

#include "platform/TextDecoding.h"

#include <algorithm>
#include <chrono>

namespace
{
using Clock = std::chrono::steady_clock;

/** Bytes asked of the stream per read. A read returns only when its piece is full or the reply
    has ended, so pieces start small, to look at the deadline often while the server sends slowly;
    they grow while the bytes are there at once (waiting in the stream's buffer, where every read
    moves the rest of the buffer up) and fall back after a read that had to wait. */
constexpr int smallestPieceBytes = 4 * 1024;
constexpr int largestPieceBytes = 64 * 1024;
constexpr auto readAtOnce = std::chrono::milliseconds (20);
constexpr int oneSecondMs = 1000;

/** Reads the whole reply; false when it grew beyond the limit, failed or the deadline passed. */
bool readWholeReply (juce::WebInputStream& stream, Clock::time_point deadline, juce::MemoryBlock& bytes)
{
    // A reply that announces more than the limit is not read at all.
    if (stream.getTotalLength() > HttpClient::maxReplyBytes)
        return false;

    juce::HeapBlock<char> piece (largestPieceBytes);
    int pieceBytes = smallestPieceBytes;

    while (!stream.isExhausted())
    {
        const auto started = Clock::now();

        if (started >= deadline)
            return false;

        const auto got = stream.read (piece.get(), pieceBytes);

        if (got <= 0)
            break;

        if (bytes.getSize() + static_cast<size_t> (got) > static_cast<size_t> (HttpClient::maxReplyBytes))
            return false;

        bytes.append (piece.get(), static_cast<size_t> (got));
        const bool cameAtOnce = got == pieceBytes && Clock::now() - started < readAtOnce;
        pieceBytes = cameAtOnce ? std::min (2 * pieceBytes, largestPieceBytes) : smallestPieceBytes;
    }

    // A reply cut off by the server or by the stream's own time-outs ends with an error.
    return !stream.isError();
}
} // namespace

HttpReply JuceHttpClient::get (const juce::String& address, const std::vector<HttpParameter>& parameters, int timeoutMs)
{
    return send (address, parameters, timeoutMs, false);
}

HttpReply JuceHttpClient::postForm (const juce::String& address, const std::vector<HttpParameter>& parameters,
                                    int timeoutMs)
{
    return send (address, parameters, timeoutMs, true);
}

HttpReply JuceHttpClient::send (const juce::String& address, const std::vector<HttpParameter>& parameters,
                                int timeoutMs, bool asPostForm)
{
    HttpReply reply;

    if (timeoutMs <= 0)
        return reply;

    juce::URL url (address);

    for (const auto& parameter : parameters)
        url = url.withParameter (parameter.name, parameter.value);

    const auto deadline = Clock::now() + std::chrono::milliseconds (timeoutMs);

    // Only this thread touches the stream: the stream is not made to be cancelled from another
    // thread while it is read. Its own time-outs end a silent exchange: connecting, and a transfer
    // that stays below 100 bytes a second, each for whole seconds, which it checks once a second.
    // They are given the time-out rounded down to whole seconds (at least one), so that silence
    // ends the exchange within about a second after the deadline; between reads the deadline is
    // looked at here.
    juce::WebInputStream stream (url, asPostForm);
    stream.withConnectionTimeout (std::max (oneSecondMs, timeoutMs / oneSecondMs * oneSecondMs));

    // A refused or failed connection still "connects" the stream, with an error and no status.
    if (!stream.connect (nullptr) || stream.isError() || stream.getStatusCode() <= 0)
        return reply;

    reply.status = stream.getStatusCode();
    juce::MemoryBlock bytes;

    if (!readWholeReply (stream, deadline, bytes))
        return reply;

    reply.opened = true;
    reply.body = TextDecoding::fromBytes (bytes);
    return reply;
}
