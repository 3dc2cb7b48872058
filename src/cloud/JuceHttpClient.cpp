#include "cloud/JuceHttpClient.h"

#include "platform/TextDecoding.h"

#include <chrono>

namespace
{
using Clock = std::chrono::steady_clock;

/** Bytes asked of the stream per read. The stream returns a read only when it is full or the
    reply has ended, so a small piece lets the reader look at the deadline often even when the
    server sends slowly; a piece is copied out of the stream's buffer without waiting when the
    bytes are there already. */
constexpr int readPieceBytes = 4 * 1024;

/** Reads the whole reply; false when it grew beyond the limit, failed or the deadline passed. */
bool readWholeReply (juce::WebInputStream& stream, Clock::time_point deadline, juce::MemoryBlock& bytes)
{
    juce::HeapBlock<char> piece (readPieceBytes);

    while (!stream.isExhausted())
    {
        if (Clock::now() >= deadline)
            return false;

        const auto got = stream.read (piece.get(), readPieceBytes);

        if (got <= 0)
            break;

        if (bytes.getSize() + static_cast<size_t> (got) > static_cast<size_t> (HttpClient::maxReplyBytes))
            return false;

        bytes.append (piece.get(), static_cast<size_t> (got));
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
    // thread while it is read. Its own time-outs (connecting, and a transfer that stays below 100
    // bytes a second, both for the time-out rounded up to whole seconds) end a silent exchange;
    // between reads the deadline is looked at here.
    juce::WebInputStream stream (url, asPostForm);
    stream.withConnectionTimeout (timeoutMs);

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
