/*
 * Each request splits its address into host, port and path, opens its own httplib client with the
 * caller's time-out and turns the outcome into the program's reply types. The class keeps nothing
 * between calls, so no connection is reused. The cancel flag is read before connecting and again
 * when the exchange has ended, and a set flag leaves the default reply. A download holds the whole
 * body in memory before it writes it to disk.
 */
#include "sim/cloud/LoopbackHttpClient.h"

#include "platform/TextDecoding.h"

#include <httplib.h>

namespace sim
{
namespace
{
constexpr int httpOk = 200;

struct Target
{
    std::string host;
    int port = 0;
    std::string path;
};

Target targetOf (const juce::String& address)
{
    Target target;
    const auto rest = address.fromFirstOccurrenceOf ("http://", false, true);
    const auto hostPort = rest.upToFirstOccurrenceOf ("/", false, false);
    target.host = hostPort.upToFirstOccurrenceOf (":", false, false).toStdString();
    target.port = hostPort.fromFirstOccurrenceOf (":", false, false).getIntValue();
    // The split dropped the slash, so it is put back; a bare host root becomes "/".
    target.path = ("/" + rest.fromFirstOccurrenceOf ("/", false, false)).toStdString();
    return target;
}

std::unique_ptr<httplib::Client> clientFor (const Target& target, int timeoutMs)
{
    auto client = std::make_unique<httplib::Client> (target.host, target.port);
    // httplib takes seconds and microseconds: 2500 ms becomes 2 s and 500000 µs. Connecting,
    // reading and writing each get the full time, so an exchange can last longer than timeoutMs.
    const auto seconds = timeoutMs / 1000;
    const auto micros = (timeoutMs % 1000) * 1000;
    client->set_read_timeout (seconds, micros);
    client->set_connection_timeout (seconds, micros);
    client->set_write_timeout (seconds, micros);
    return client;
}

HttpReply replyOf (const httplib::Result& result, const HttpOptions& options)
{
    HttpReply reply;

    // A failed exchange, a cancelled one and an oversized body give the same untouched reply, so
    // the caller cannot tell them apart. The size is judged after the body has arrived.
    if (!result || options.cancel.requested() || result->body.size() > static_cast<size_t> (HttpClient::maxReplyBytes))
        return reply;

    // An answer with status 404 or 500 counts as opened and complete too; the caller has to look
    // at the status.
    reply.opened = true;
    reply.end = HttpEnd::complete;
    reply.status = result->status;
    reply.body = TextDecoding::fromBytes (result->body.data(), result->body.size());
    return reply;
}

httplib::Progress progressOf (const HttpOptions& options)
{
    // The function holds a reference to the options, so they must outlive the request; they do
    // because Get blocks until it ends. Returning false makes httplib abort the transfer.
    return [&options] (uint64_t, uint64_t) { return !options.cancel.requested(); };
}

bool cancelled (const HttpOptions& options)
{
    return options.cancel.requested();
}
} // namespace

HttpReply LoopbackHttpClient::get (const juce::String& address, const std::vector<HttpParameter>& parameters,
                                   int timeoutMs, const HttpOptions& options)
{
    if (cancelled (options))
        return {};

    const auto target = targetOf (address);
    auto client = clientFor (target, timeoutMs);
    return replyOf (client->Get (withQuery (target.path, parameters).toStdString(), progressOf (options)), options);
}

HttpReply LoopbackHttpClient::postForm (const juce::String& address, const std::vector<HttpParameter>& parameters,
                                        int timeoutMs, const HttpOptions& options)
{
    if (cancelled (options))
        return {};

    const auto target = targetOf (address);
    auto client = clientFor (target, timeoutMs);
    // No progress function goes with a post, so a cancel during it shows only when replyOf looks
    // at the flag afterwards.
    return replyOf (client->Post (target.path, encodeParameters (parameters), "application/x-www-form-urlencoded"),
                    options);
}

HttpReply LoopbackHttpClient::postMultipart (const juce::String& address, const std::vector<HttpParameter>& fields,
                                             const std::vector<HttpFilePart>& files, int timeoutMs,
                                             const HttpOptions& options)
{
    if (cancelled (options))
        return {};

    httplib::MultipartFormDataItems items;

    for (const auto& field : fields)
        items.push_back ({field.name.toStdString(), field.value.toStdString(), "", ""});

    for (const auto& file : files)
    {
        juce::MemoryBlock bytes;

        // Files are read before the connection is made: one that cannot be read ends the request
        // with nothing sent.
        if (!file.file.loadFileAsData (bytes))
            return {};

        items.push_back ({file.field.toStdString(),
                          std::string (static_cast<const char*> (bytes.getData()), bytes.getSize()),
                          file.fileName.toStdString(), file.mimeType.toStdString()});
    }

    const auto target = targetOf (address);
    auto client = clientFor (target, timeoutMs);
    return replyOf (client->Post (target.path, items), options);
}

HttpDownload LoopbackHttpClient::download (const juce::String& address, const std::vector<HttpParameter>& parameters,
                                           const juce::File& target, juce::int64 maxBytes, int timeoutMs,
                                           const HttpOptions& options)
{
    HttpDownload download;

    if (cancelled (options))
        return download;

    const auto where = targetOf (address);
    auto client = clientFor (where, timeoutMs);
    const auto result = client->Get (withQuery (where.path, parameters).toStdString(), progressOf (options));

    if (!result || cancelled (options))
        return download;

    // Status and end are set before the checks below, so a refused download still tells the caller
    // what the server answered.
    download.status = result->status;
    download.end = HttpEnd::complete;

    // A body of exactly maxBytes is still accepted.
    if (result->status != httpOk || static_cast<juce::int64> (result->body.size()) > maxBytes)
        return download;

    // The body goes to a hidden file in the same folder first, ".a.tyr.download" for "a.tyr", so
    // that the target's name never shows a half-written file.
    const auto partial = target.getSiblingFile ("." + target.getFileName() + ".download");

    if (!partial.replaceWithData (result->body.data(), result->body.size()) || !partial.moveFileTo (target))
    {
        partial.deleteFile();
        return download;
    }

    download.complete = true;
    download.bytes = static_cast<juce::int64> (result->body.size());
    return download;
}
} // namespace sim
