#include "cloud/CurlHttpClient.h"

#include "cloud/TransferPace.h"
#include "platform/BoundedFileRead.h"
#include "platform/FileReplacement.h"
#include "platform/TextDecoding.h"

#include <curl/curl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace
{
using Clock = std::chrono::steady_clock;

constexpr long httpOk = 200;
constexpr long lowestSpeedBytesPerSecond = 1; // libcurl's own guard: slower than this is a stall
constexpr int msPerSecond = 1000;
constexpr const char* webProtocols = "http,https";
constexpr const char* secureProtocols = "https";

// The most the kernel holds of an upload before the line takes it. Left alone, the send buffer
// grows to megabytes, the upload's progress runs that far ahead of the line, and a slow line that
// keeps moving would show no progress for as long as it takes to drain the buffer.
constexpr int unsentBytesHeld = 64 * 1024;

bool isCancelled (const HttpOptions& options)
{
    return options.cancel.requested();
}

/** One exchange: the easy handle with its options, what its callbacks keep, and the loop that
    runs it on the calling thread. */
class Transfer
{
public:
    /** Takes the body's bytes as they come, with the reply's status; false refuses them. */
    using Sink = std::function<bool (long status, const char* data, size_t size)>;

    /** The exchange with the url; followRedirects as HttpClient::mayFollowRedirects() decided. */
    Transfer (const juce::String& url, int timeoutMs, juce::int64 maxBytes, const HttpOptions& o, bool followRedirects,
              const std::string& authorities, Sink s)
        : options (o), sink (std::move (s)), stallLimit (std::chrono::milliseconds (timeoutMs)), cap (maxBytes),
          pace (o.speedFloor), easy (curl_easy_init())
    {
        if (easy == nullptr)
            return;

        curl_easy_setopt (easy, CURLOPT_URL, url.toRawUTF8());
        curl_easy_setopt (easy, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt (easy, CURLOPT_SOCKOPTFUNCTION, &Transfer::onSocket);
        curl_easy_setopt (easy, CURLOPT_PROTOCOLS_STR, webProtocols);

        // What was sent over TLS never follows a redirect into the clear.
        curl_easy_setopt (easy, CURLOPT_REDIR_PROTOCOLS_STR,
                          url.startsWithIgnoreCase ("https:") ? secureProtocols : webProtocols);
        curl_easy_setopt (easy, CURLOPT_FOLLOWLOCATION, followRedirects ? 1L : 0L);

        // The end of an exchange never waits for a name lookup under way (libcurl's resolver thread
        // would be joined until the system's lookup gives up, seconds after a cancel).
        curl_easy_setopt (easy, CURLOPT_QUICK_EXIT, 1L);

        if (!authorities.empty())
            curl_easy_setopt (easy, CURLOPT_CAINFO, authorities.c_str());

        curl_easy_setopt (easy, CURLOPT_MAXREDIRS, static_cast<long> (CurlHttpClient::maxRedirects));
        curl_easy_setopt (easy, CURLOPT_CONNECTTIMEOUT_MS,
                          static_cast<long> (juce::jmin (timeoutMs, HttpClient::connectTimeoutMs)));
        curl_easy_setopt (easy, CURLOPT_LOW_SPEED_LIMIT, lowestSpeedBytesPerSecond);
        curl_easy_setopt (easy, CURLOPT_LOW_SPEED_TIME,
                          static_cast<long> ((timeoutMs + msPerSecond - 1) / msPerSecond));
        curl_easy_setopt (easy, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t> (maxBytes));
        curl_easy_setopt (easy, CURLOPT_WRITEFUNCTION, &Transfer::onWrite);
        curl_easy_setopt (easy, CURLOPT_WRITEDATA, this);
        curl_easy_setopt (easy, CURLOPT_XFERINFOFUNCTION, &Transfer::onProgress);
        curl_easy_setopt (easy, CURLOPT_XFERINFODATA, this);
        curl_easy_setopt (easy, CURLOPT_NOPROGRESS, 0L);

        // A large POST would first wait up to a second for the server's "100 Continue", with
        // nothing moving: the body follows the headers at once instead.
        headers = curl_slist_append (nullptr, "Expect:");
        curl_easy_setopt (easy, CURLOPT_HTTPHEADER, headers);
    }

    ~Transfer()
    {
        if (easy != nullptr)
            curl_easy_cleanup (easy);

        curl_mime_free (mime);
        curl_slist_free_all (headers);
    }

    Transfer (const Transfer&) = delete;
    Transfer& operator= (const Transfer&) = delete;

    /** A POST of the form body (application/x-www-form-urlencoded). */
    void setForm (const std::string& body)
    {
        if (easy == nullptr)
            return;

        curl_easy_setopt (easy, CURLOPT_POST, 1L);
        curl_easy_setopt (easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t> (body.size()));
        curl_easy_setopt (easy, CURLOPT_COPYPOSTFIELDS, body.c_str());
    }

    /** A multipart POST of the fields, then the files (read as they are sent); false when a part
        cannot be made. */
    bool setMultipart (const std::vector<HttpParameter>& fields, const std::vector<HttpFilePart>& files)
    {
        if (easy == nullptr || (mime = curl_mime_init (easy)) == nullptr)
            return false;

        for (const auto& field : fields)
        {
            auto* part = curl_mime_addpart (mime);

            if (part == nullptr || curl_mime_name (part, field.name.toRawUTF8()) != CURLE_OK ||
                curl_mime_data (part, field.value.toRawUTF8(), CURL_ZERO_TERMINATED) != CURLE_OK)
                return false;
        }

        for (const auto& file : files)
        {
            auto* part = curl_mime_addpart (mime);

            // Read through the bounded reader as it is sent: a FIFO or a device in the file's place
            // is refused at once instead of holding the exchange (which no cancel could end).
            BoundedFileRead::Outcome opened{};
            auto stream = BoundedFileRead::openFile (file.file, file.maxBytes, opened);

            if (stream == nullptr)
                return false;

            auto* source = partStreams.emplace_back (std::move (stream)).get();

            if (part == nullptr || curl_mime_name (part, file.field.toRawUTF8()) != CURLE_OK ||
                curl_mime_data_cb (part, static_cast<curl_off_t> (source->getTotalLength()), &Transfer::readPart,
                                   &Transfer::seekPart, nullptr, source) != CURLE_OK ||
                curl_mime_filename (part, file.fileName.toRawUTF8()) != CURLE_OK ||
                curl_mime_type (part, file.mimeType.toRawUTF8()) != CURLE_OK)
                return false;
        }

        return curl_easy_setopt (easy, CURLOPT_MIMEPOST, mime) == CURLE_OK;
    }

    /** libcurl asks for the next bytes of a file part. */
    static size_t readPart (char* buffer, size_t size, size_t count, void* source)
    {
        const auto wanted = static_cast<int> (juce::jmin (size * count, static_cast<size_t> (1 << 20)));
        const auto got = static_cast<juce::InputStream*> (source)->read (buffer, wanted);
        return got < 0 ? static_cast<size_t> (CURL_READFUNC_ABORT) : static_cast<size_t> (got);
    }

    /** libcurl rewinds a file part (to send it again after a redirect). */
    static int seekPart (void* source, curl_off_t offset, int origin)
    {
        if (origin != SEEK_SET)
            return CURL_SEEKFUNC_CANTSEEK;

        return static_cast<juce::InputStream*> (source)->setPosition (static_cast<juce::int64> (offset))
                   ? CURL_SEEKFUNC_OK
                   : CURL_SEEKFUNC_FAIL;
    }

    /** Runs the exchange to its end; how it ended. */
    HttpEnd perform()
    {
        if (easy == nullptr)
            return HttpEnd::noAnswer;

        if (isCancelled (options))
            return HttpEnd::cancelled;

        auto* multi = curl_multi_init();

        if (multi == nullptr)
            return HttpEnd::noAnswer;

        lastMove = Clock::now();
        std::optional<CURLcode> result;

        if (curl_multi_add_handle (multi, easy) == CURLM_OK)
        {
            for (;;)
            {
                int running = 0;

                if (curl_multi_perform (multi, &running) != CURLM_OK)
                    break;

                if ((result = finishedWith (multi)).has_value() || running == 0 || shouldEnd())
                    break;

                curl_multi_poll (multi, nullptr, 0, CurlHttpClient::pollIntervalMs, nullptr);
            }

            curl_multi_remove_handle (multi, easy);
        }

        curl_multi_cleanup (multi);
        return endOf (result);
    }

    /** The status of the last response, 0 when none came. */
    int status() const
    {
        long code = 0;

        if (easy != nullptr)
            curl_easy_getinfo (easy, CURLINFO_RESPONSE_CODE, &code);

        return static_cast<int> (code);
    }

private:
    static std::optional<CURLcode> finishedWith (CURLM* multi)
    {
        int left = 0;

        while (auto* message = curl_multi_info_read (multi, &left))
            if (message->msg == CURLMSG_DONE)
                return message->data.result;

        return std::nullopt;
    }

    HttpEnd endOf (std::optional<CURLcode> result) const
    {
        if (endedBy.has_value())
            return *endedBy;

        if (!result.has_value())
            return HttpEnd::noAnswer;

        switch (*result)
        {
        case CURLE_OK:
            return HttpEnd::complete;
        case CURLE_FILESIZE_EXCEEDED:
            return HttpEnd::tooLarge;
        case CURLE_OPERATION_TIMEDOUT:
            return HttpEnd::stalled;
        default:
            return HttpEnd::noAnswer;
        }
    }

    /** Looked at by the progress callback and by the loop: the cancel flag, then the stall clock. */
    bool shouldEnd()
    {
        if (!endedBy.has_value())
        {
            if (isCancelled (options))
                endedBy = HttpEnd::cancelled;
            else if (Clock::now() - lastMove > stallLimit)
                endedBy = HttpEnd::stalled;
        }

        return endedBy.has_value();
    }

    /** Each new connection keeps little unsent, so that what was sent is what the line took. */
    static int onSocket (void*, curl_socket_t socket, curlsocktype purpose)
    {
        if (purpose == CURLSOCKTYPE_IPCXN)
            ::setsockopt (socket, IPPROTO_TCP, TCP_NOTSENT_LOWAT, &unsentBytesHeld, sizeof (unsentBytesHeld));

        return CURL_SOCKOPT_OK;
    }

    static size_t onWrite (char* data, size_t size, size_t count, void* self)
    {
        auto& transfer = *static_cast<Transfer*> (self);
        const auto bytes = size * count;
        transfer.lastMove = Clock::now();
        transfer.received += static_cast<juce::int64> (bytes);

        if (transfer.received > transfer.cap)
        {
            transfer.endedBy = HttpEnd::tooLarge;
            return 0;
        }

        if (transfer.sink != nullptr && !transfer.sink (transfer.status(), data, bytes))
        {
            transfer.endedBy = HttpEnd::noAnswer;
            return 0;
        }

        return bytes;
    }

    static int onProgress (void* self, curl_off_t downloadTotal, curl_off_t downloaded, curl_off_t uploadTotal,
                           curl_off_t uploaded)
    {
        auto& transfer = *static_cast<Transfer*> (self);
        const auto now = Clock::now();

        // A body is under way while an upload is still being sent, or once a reply's body began and
        // until it is whole (its length unknown: to its end).
        const bool uploading = uploadTotal > 0 && uploaded < uploadTotal;
        const bool downloading = downloaded > 0 && (downloadTotal <= 0 || downloaded < downloadTotal);
        const auto nowMs = std::chrono::duration_cast<std::chrono::milliseconds> (now.time_since_epoch()).count();

        if (!transfer.endedBy.has_value() &&
            transfer.pace.isTooSlow (nowMs, static_cast<juce::int64> (downloaded + uploaded), uploading || downloading))
            transfer.endedBy = HttpEnd::tooSlow;

        if (downloaded != transfer.lastDownloaded || uploaded != transfer.lastUploaded)
        {
            transfer.lastDownloaded = downloaded;
            transfer.lastUploaded = uploaded;
            transfer.lastMove = now;
        }

        return transfer.shouldEnd() ? 1 : 0;
    }

    const HttpOptions& options;
    Sink sink;
    const Clock::duration stallLimit;
    const juce::int64 cap;
    TransferPace pace;
    CURL* easy = nullptr;
    curl_mime* mime = nullptr;
    std::vector<std::unique_ptr<juce::InputStream>> partStreams; // the files of the multipart body
    curl_slist* headers = nullptr;

    Clock::time_point lastMove;
    curl_off_t lastDownloaded = 0, lastUploaded = 0;
    juce::int64 received = 0;
    std::optional<HttpEnd> endedBy;
};

/** The reply of an exchange whose body was collected in `bytes`. */
HttpReply replyOf (Transfer& transfer, const juce::MemoryBlock& bytes)
{
    HttpReply reply;
    reply.end = transfer.perform();

    if (reply.end != HttpEnd::complete)
        return reply;

    reply.opened = true;
    reply.status = transfer.status();
    reply.body = TextDecoding::fromBytes (bytes);
    return reply;
}

/** Collects the body in memory, up to the reply cap. */
Transfer::Sink into (juce::MemoryBlock& bytes)
{
    return [&bytes] (long, const char* data, size_t size)
    {
        bytes.append (data, size);
        return true;
    };
}
} // namespace

CurlHttpClient::CurlHttpClient (const juce::File& trustedAuthorities)
    : authorities (trustedAuthorities == juce::File() ? std::string()
                                                      : trustedAuthorities.getFullPathName().toStdString())
{
    // Once for the program, before the first exchange (thread-safe in the libcurl we build on).
    static const bool initialised = curl_global_init (CURL_GLOBAL_DEFAULT) == CURLE_OK;

    if (!initialised)
        juce::Logger::writeToLog ("The HTTP library could not be initialised");
}

HttpReply CurlHttpClient::get (const juce::String& address, const std::vector<HttpParameter>& parameters, int timeoutMs,
                               const HttpOptions& options)
{
    if (timeoutMs <= 0)
        return {};

    juce::MemoryBlock bytes;
    Transfer transfer (withQuery (address, parameters), timeoutMs, maxReplyBytes, options,
                       mayFollowRedirects (address, parameters, options), authorities, into (bytes));
    return replyOf (transfer, bytes);
}

HttpReply CurlHttpClient::postForm (const juce::String& address, const std::vector<HttpParameter>& parameters,
                                    int timeoutMs, const HttpOptions& options)
{
    if (timeoutMs <= 0)
        return {};

    juce::MemoryBlock bytes;
    Transfer transfer (address, timeoutMs, maxReplyBytes, options, mayFollowRedirects (address, parameters, options),
                       authorities, into (bytes));
    transfer.setForm (encodeParameters (parameters));
    return replyOf (transfer, bytes);
}

HttpReply CurlHttpClient::postMultipart (const juce::String& address, const std::vector<HttpParameter>& fields,
                                         const std::vector<HttpFilePart>& files, int timeoutMs,
                                         const HttpOptions& options)
{
    if (timeoutMs <= 0)
        return {};

    for (const auto& part : files)
        if (!part.file.existsAsFile())
            return {};

    juce::MemoryBlock bytes;
    Transfer transfer (address, timeoutMs, maxReplyBytes, options, mayFollowRedirects (address, fields, options),
                       authorities, into (bytes));

    if (!transfer.setMultipart (fields, files))
        return {};

    return replyOf (transfer, bytes);
}

HttpDownload CurlHttpClient::download (const juce::String& address, const std::vector<HttpParameter>& parameters,
                                       const juce::File& target, juce::int64 maxBytes, int timeoutMs,
                                       const HttpOptions& options)
{
    HttpDownload result;

    if (timeoutMs <= 0)
        return result;

    // The body goes into the target the way every save does: into a file beside it, synced, renamed
    // over it only when the whole body of a 200 came, and the folder synced. The body of another
    // status (an error page) is read and dropped.
    bool started = false, refused = false;
    juce::int64 bytes = 0;
    juce::String error;

    const bool placed = FileReplacement::write (
        target,
        [&] (juce::OutputStream& out)
        {
            started = true;
            Transfer transfer (withQuery (address, parameters), timeoutMs, maxBytes, options,
                               mayFollowRedirects (address, parameters, options), authorities,
                               [&] (long code, const char* data, size_t size)
                               {
                                   if (code != httpOk)
                                       return true;

                                   bytes += static_cast<juce::int64> (size);
                                   refused = !out.write (data, size);
                                   return !refused;
                               });
            result.end = transfer.perform();

            if (result.end == HttpEnd::complete || refused)
                result.status = transfer.status();

            return result.end == HttpEnd::complete && result.status == httpOk && !refused;
        },
        &error);

    // No file beside the target to write into (nothing was asked for then), the writer's own
    // refusal, or one of the file's last write, sync or rename after a whole body.
    if (!started || refused || (!placed && result.end == HttpEnd::complete && result.status == httpOk))
    {
        result.end = HttpEnd::notWritten;
        result.writeError = target.getFullPathName() + ": " + error;
        return result;
    }

    result.complete = placed;
    result.bytes = placed ? bytes : 0;
    return result;
}
