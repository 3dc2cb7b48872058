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
constexpr int largestDownloadPieceBytes = 256 * 1024;
constexpr auto readAtOnce = std::chrono::milliseconds (20);
constexpr int oneSecondMs = 1000;

bool isCancelled (const HttpOptions& options)
{
    return options.cancel != nullptr && options.cancel->load();
}

/** Ends an upload in progress when the cancel flag is set. */
class CancelListener final : public juce::WebInputStream::Listener
{
public:
    explicit CancelListener (const HttpOptions& o) : options (o) {}
    bool postDataSendProgress (juce::WebInputStream&, int, int) override { return !isCancelled (options); }

private:
    const HttpOptions& options;
};

/** The stream of one exchange, connected; nullptr (with nothing more to read) when the server
    never answered, the connection failed or the exchange was cancelled. */
std::unique_ptr<juce::WebInputStream> connect (const juce::URL& url, bool asPost, int timeoutMs,
                                               const HttpOptions& options)
{
    if (timeoutMs <= 0 || isCancelled (options))
        return {};

    // Only this thread touches the stream: the stream is not made to be cancelled from another
    // thread while it is read. Its own time-outs end a silent exchange: connecting, and a transfer
    // that stays below 100 bytes a second, each for whole seconds, which it checks once a second.
    // They are given the time-out rounded down to whole seconds (at least one), so that silence
    // ends the exchange within about a second after the deadline; between reads the deadline is
    // looked at by the reader.
    auto stream = std::make_unique<juce::WebInputStream> (url, asPost);
    stream->withConnectionTimeout (std::max (oneSecondMs, timeoutMs / oneSecondMs * oneSecondMs));
    stream->withNumRedirectsToFollow (options.followRedirects ? JuceHttpClient::maxRedirects : 0);
    CancelListener listener (options);

    // A refused or failed connection still "connects" the stream, with an error and no status.
    if (!stream->connect (&listener) || stream->isError() || stream->getStatusCode() <= 0 || isCancelled (options))
        return {};

    return stream;
}

/** Reads the stream to its end into `sink`, piece by piece; false when the body is longer than
    maxBytes, shorter than announced, broken, cancelled or not complete by the deadline. */
template <typename Sink>
bool readBody (juce::WebInputStream& stream, Clock::time_point deadline, juce::int64 maxBytes, int largestPiece,
               const HttpOptions& options, Sink&& sink)
{
    const auto announced = stream.getTotalLength();

    // A reply that announces more than the limit is not read at all.
    if (announced > maxBytes)
        return false;

    juce::HeapBlock<char> piece (largestPiece);
    int pieceBytes = smallestPieceBytes;
    juce::int64 total = 0;

    while (!stream.isExhausted())
    {
        const auto started = Clock::now();

        if (started >= deadline || isCancelled (options))
            return false;

        const auto got = stream.read (piece.get(), pieceBytes);

        if (got <= 0)
            break;

        total += got;

        if (total > maxBytes || !sink (piece.get(), static_cast<size_t> (got)))
            return false;

        const bool cameAtOnce = got == pieceBytes && Clock::now() - started < readAtOnce;
        // A slow piece halves the next one (a cancel is seen sooner); a quick one doubles it.
        pieceBytes =
            cameAtOnce ? std::min (2 * pieceBytes, largestPiece) : std::max (pieceBytes / 2, smallestPieceBytes);
    }

    // A reply cut off by the server or by the stream's own time-outs ends with an error; one that
    // announced its length must have all of it.
    return !stream.isError() && !isCancelled (options) && (announced < 0 || total == announced);
}

juce::URL withParameters (const juce::String& address, const std::vector<HttpParameter>& parameters)
{
    juce::URL url (address);

    for (const auto& parameter : parameters)
        url = url.withParameter (parameter.name, parameter.value);

    return url;
}

Clock::time_point deadlineAfter (int timeoutMs)
{
    return Clock::now() + std::chrono::milliseconds (std::max (0, timeoutMs));
}
} // namespace

HttpReply JuceHttpClient::get (const juce::String& address, const std::vector<HttpParameter>& parameters, int timeoutMs,
                               const HttpOptions& options)
{
    return send (withParameters (address, parameters), timeoutMs, false, options);
}

HttpReply JuceHttpClient::postForm (const juce::String& address, const std::vector<HttpParameter>& parameters,
                                    int timeoutMs, const HttpOptions& options)
{
    return send (withParameters (address, parameters), timeoutMs, true, options);
}

HttpReply JuceHttpClient::postMultipart (const juce::String& address, const std::vector<HttpParameter>& fields,
                                         const std::vector<HttpFilePart>& files, int timeoutMs,
                                         const HttpOptions& options)
{
    auto url = withParameters (address, fields);

    for (const auto& part : files)
    {
        if (!part.file.existsAsFile())
            return {};

        if (part.fileName == part.file.getFileName())
        {
            url = url.withFileToUpload (part.field, part.file, part.mimeType);
            continue;
        }

        juce::MemoryBlock bytes;

        if (!part.file.loadFileAsData (bytes))
            return {};

        url = url.withDataToUpload (part.field, part.fileName, bytes, part.mimeType);
    }

    return send (url, timeoutMs, true, options);
}

HttpReply JuceHttpClient::send (const juce::URL& url, int timeoutMs, bool asPost, const HttpOptions& options)
{
    HttpReply reply;
    const auto deadline = deadlineAfter (timeoutMs);
    const auto stream = connect (url, asPost, timeoutMs, options);

    if (stream == nullptr)
        return reply;

    juce::MemoryBlock bytes;
    const bool whole = readBody (*stream, deadline, maxReplyBytes, largestPieceBytes, options,
                                 [&bytes] (const char* data, size_t size)
                                 {
                                     bytes.append (data, size);
                                     return true;
                                 });

    if (!whole)
        return reply;

    reply.opened = true;
    reply.status = stream->getStatusCode();
    reply.body = TextDecoding::fromBytes (bytes);
    return reply;
}

HttpDownload JuceHttpClient::download (const juce::String& address, const std::vector<HttpParameter>& parameters,
                                       const juce::File& target, juce::int64 maxBytes, int timeoutMs,
                                       const HttpOptions& options)
{
    constexpr int httpOk = 200;
    HttpDownload result;
    const auto deadline = deadlineAfter (timeoutMs);
    const auto stream = connect (withParameters (address, parameters), false, timeoutMs, options);

    if (stream == nullptr)
        return result;

    if (stream->getStatusCode() != httpOk)
    {
        result.status = stream->getStatusCode();
        return result;
    }

    // The body goes beside the target and takes its place only when it is whole.
    const auto partial = target.getSiblingFile ("." + target.getFileName() + ".download");
    partial.deleteFile();
    bool whole = false;
    juce::int64 written = 0;

    {
        // Unbuffered: each piece's write is checked as it happens and nothing is left to flush (a
        // flush would sync the whole archive to the disk before it is even unpacked).
        juce::FileOutputStream out (partial, 0);

        if (out.failedToOpen() || !out.setPosition (0) || !out.truncate().wasOk())
            return result;

        whole = readBody (*stream, deadline, maxBytes, largestDownloadPieceBytes, options,
                          [&] (const char* data, size_t size)
                          {
                              written += static_cast<juce::int64> (size);
                              return out.write (data, size);
                          });
        whole = whole && out.getStatus().wasOk();
    }

    if (!whole || !partial.moveFileTo (target))
    {
        partial.deleteFile();
        return result;
    }

    result.complete = true;
    result.status = httpOk;
    result.bytes = written;
    return result;
}
