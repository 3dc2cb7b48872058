#pragma once

#include "platform/JobStop.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <string>
#include <vector>

/** One name and value of a request: a query parameter of a GET, a field of a POST form. */
struct HttpParameter
{
    juce::String name;
    juce::String value;
};

/** How an exchange ended. */
enum class HttpEnd
{
    complete,  // the whole reply arrived
    noAnswer,  // no connection, or the server broke the exchange off
    stalled,   // nothing moved for the request's time-out, or no connection within the connect time-out
    cancelled, // the cancel flag ended it
    tooLarge,  // the reply was announced or grew beyond its cap
    tooSlow,   // the body moved slower than the request's speed floor over a whole window
    notWritten // a download's body came, but the disk refused to take it (full, or a write failed)
};

/** What came back from one request. */
struct HttpReply
{
    bool opened = false; // a reply was received and read whole, within its size limit
    int status = 0;      // the HTTP status, 0 unless opened
    juce::String body;   // the reply text; "" unless opened
    HttpEnd end = HttpEnd::noAnswer;
};

/** One file of a multipart POST: the form field, the file name the server is told, its type and
    the file whose bytes are sent (through BoundedFileRead: a regular file of at most maxBytes, or
    the request is not made). */
struct HttpFilePart
{
    juce::String field;
    juce::String fileName;
    juce::String mimeType;
    juce::File file;
    juce::int64 maxBytes = juce::int64 (1) << 30;
};

/** The slowest a body may move: fewer bytes than bytesPerSecond a second, averaged over a window of
    windowMs while a body is under way, ends the exchange (HttpEnd::tooSlow). Unset (the default):
    a body that keeps moving, however slowly, goes on to its end. */
struct HttpSpeedFloor
{
    int bytesPerSecond = 0;
    int windowMs = 0;

    bool isSet() const { return bytesPerSecond > 0 && windowMs > 0; }
};

/** Per-request choices beyond the address, the parameters and the time-out. */
struct HttpOptions
{
    bool followRedirects = true; // at most 5 (see HttpClient); false: a redirect is the answer
    JobStop cancel;              // once requested: the exchange ends within tens of milliseconds as no reply
    HttpSpeedFloor speedFloor;   // unset: no floor, only the stall time-out

    /** Redirects followed, ended by the stop (a default one: by nothing). */
    static HttpOptions cancelledBy (JobStop stop)
    {
        HttpOptions options;
        options.cancel = stop;
        return options;
    }
};

/** What a download left: complete only when the status was 200 and the whole body arrived within
    the byte cap and the time-out; then, and only then, the target holds the body. */
struct HttpDownload
{
    bool complete = false;
    int status = 0;        // 0 without an answer
    juce::int64 bytes = 0; // of the body written, when complete
    HttpEnd end = HttpEnd::noAnswer;
    juce::String writeError; // with HttpEnd::notWritten: the file and the system's reason ("No space left on device")
};

/** The program's one way to the web: a GET with query parameters or a POST with a form body.
    Parameters are always encoded by the client, in the order given; callers never paste them into
    the address.

    The time-out is a stall time-out: an exchange ends when nothing has moved in either direction
    for that long (a server that never answers, a reply or an upload that stops half-way), while
    one that keeps moving, however slowly, goes on to its end, unless the request sets a speed floor
    (HttpOptions::speedFloor) that its body falls below. Making the connection has a time-out
    of its own, the shorter of the request's and connectTimeoutMs. A cancel flag ends an exchange
    within tens of milliseconds, whatever it waits for.

    The real side runs on libcurl (CurlHttpClient); tests and the simulator talk to a loopback
    stand-in through that same class, or script replies with an implementation of their own. Any
    thread may call; each call blocks its caller until the reply is read or the exchange ended.

    Redirects, where a request allows them, never take a request's parameters where its caller did
    not send them: a request sent over https follows redirects to https addresses only, and a
    request that carries the login id ("login_id") follows none (mayFollowRedirects). */
class HttpClient
{
public:
    /** Replies longer than this count as no reply at all. */
    static constexpr int maxReplyBytes = 1024 * 1024;

    /** The longest wait for a connection (a request with a shorter time-out waits that long). */
    static constexpr int connectTimeoutMs = 10000;

    virtual ~HttpClient() = default;

    /** GET address?name=value&... . Never fails loudly: no complete reply gives opened false and
        status 0. */
    virtual HttpReply get (const juce::String& address, const std::vector<HttpParameter>& parameters, int timeoutMs,
                           const HttpOptions& options = {}) = 0;

    /** POST to address with the parameters as an application/x-www-form-urlencoded body, in order. */
    virtual HttpReply postForm (const juce::String& address, const std::vector<HttpParameter>& parameters,
                                int timeoutMs, const HttpOptions& options = {}) = 0;

    /** POST as multipart/form-data: the fields, then the files. A file that cannot be read sends
        nothing and gives no reply. The default sends nothing (a client without uploads). */
    virtual HttpReply postMultipart (const juce::String& address, const std::vector<HttpParameter>& fields,
                                     const std::vector<HttpFilePart>& files, int timeoutMs,
                                     const HttpOptions& options = {});

    /** GET whose body goes into the target file as every save does (FileReplacement: written beside
        it, synced and renamed over it) only when the status is 200 and the body arrived whole, no
        longer than maxBytes; otherwise the target is left as it was. A body the disk refused ends as
        HttpEnd::notWritten with the reason. The default downloads nothing. */
    virtual HttpDownload download (const juce::String& address, const std::vector<HttpParameter>& parameters,
                                   const juce::File& target, juce::int64 maxBytes, int timeoutMs,
                                   const HttpOptions& options = {});

    /** "name=value&..." with every byte of the UTF-8 texts but the unreserved ones as %XX, in order. */
    static std::string encodeParameters (const std::vector<HttpParameter>& parameters);

    /** The address with the encoded parameters as its query ("?" or, after a query, "&"). */
    static juce::String withQuery (const juce::String& address, const std::vector<HttpParameter>& parameters);

    /** The address without its query: what a log line may show of a request. */
    static juce::String withoutQuery (const juce::String& address);

    /** Logs "Using URL <address> failed!", the address without any parameter. */
    static void logFailure (const juce::String& address);

    /** Logs why a download gave no file, when the reason is not the caller's to tell: the disk's
        refusal to take it (the file and the system's reason), or logFailure() when no answer
        came. An answer of another status than 200 is left to the caller. */
    static void logDownloadFailure (const juce::String& address, const HttpDownload& download);

    /** Whether a request may follow a redirect at all: not when its options say so, and not when
        it carries the login id, among its parameters or in its address. */
    static bool mayFollowRedirects (const juce::String& address, const std::vector<HttpParameter>& parameters,
                                    const HttpOptions& options);
};
