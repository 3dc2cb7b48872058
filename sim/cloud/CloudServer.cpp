/*
 * Runs an HTTP server on the loopback address that plays the cloud service from a scenario held in
 * memory, with replies that can be scripted or spoiled per endpoint. A request is turned into a
 * record, logged and then answered from a pending override or, without one, from the scenario and
 * the stored setups; calibration scripts go to the calibration service instead. Handlers run on
 * the server's threads, so the shared state sits behind one mutex, and handlers that hold a
 * request back wait on a condition variable tied to it. The observer has to be set before the
 * start, and stopping must wake the held requests before it joins the listening thread.
 */
#include "sim/cloud/CloudServer.h"

#include "cloud/CloudCalibrationRequests.h"
#include "cloud/ServiceProbes.h"

#include "platform/TextDecoding.h"

#include <httplib.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>

namespace sim
{
namespace
{
constexpr int httpOk = 200;
constexpr int httpNotFound = 404;
constexpr auto startWait = std::chrono::seconds (5);    // the listening thread is up long before this
constexpr auto longestHang = std::chrono::seconds (60); // a request left unanswered ends after this at the latest
constexpr const char* textContent = "text/plain";
constexpr const char* zipContent = "application/zip";
constexpr int httpServerError = 500;

// Gives 0 to 15 for a hex digit of either case and -1 for another character, which
// decodeComponent() uses to tell an escape from a plain "%".
int hexValue (char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

/** A query or form component: "%XX" is the byte, "+" a blank; the bytes are UTF-8. */
juce::String decodeComponent (const std::string& text)
{
    // Bytes are collected first and decoded as a whole, because one character may span several
    // escapes: "%C3%A4" is two bytes but a single letter. "a%2Bb+c" becomes "a+b c".
    std::string bytes;

    for (size_t i = 0; i < text.size(); ++i)
    {
        // Only a "+" in the raw text is a blank; one written as "%2B" takes the next branch and
        // stays a plus.
        if (text[i] == '+')
        {
            bytes += ' ';
        }
        else if (text[i] == '%' && i + 2 < text.size() && hexValue (text[i + 1]) >= 0 && hexValue (text[i + 2]) >= 0)
        {
            bytes += static_cast<char> (hexValue (text[i + 1]) * 16 + hexValue (text[i + 2]));
            i += 2;
        }
        else
        {
            bytes += text[i];
        }
    }

    return TextDecoding::fromBytes (bytes.data(), bytes.size());
}

// Appends the "name=value" pairs of a query or form body in their order, duplicates included.
// "a=1&&b" gives ("a", "1") and ("b", ""): empty parts are dropped, and a name without "=" gets an
// empty value.
void addFields (const std::string& encoded, std::vector<std::pair<juce::String, juce::String>>& fields)
{
    size_t start = 0;

    // The last part sets start to size + 1, which ends the loop. An empty text is excluded by the
    // second condition, since 0 <= 0 would let it in.
    while (start <= encoded.size() && !encoded.empty())
    {
        auto end = encoded.find ('&', start);

        if (end == std::string::npos)
            end = encoded.size();

        const auto part = encoded.substr (start, end - start);

        if (!part.empty())
        {
            // Only the first "=" separates, so "k=a=b" has the value "a=b". The split comes before
            // the decoding, so an escaped "=" or "&" stays part of its value.
            const auto equals = part.find ('=');
            fields.emplace_back (decodeComponent (part.substr (0, equals)),
                                 equals == std::string::npos ? juce::String()
                                                             : decodeComponent (part.substr (equals + 1)));
        }

        start = end + 1;
    }
}

// Gathers a request's parameters into one field list: the query first, then a url-encoded body,
// then multipart parts without a file name. Parts with a file name become files and keep their raw
// bytes.
CloudRequestRecord recordOf (const httplib::Request& request)
{
    CloudRequestRecord record;
    record.method = request.method;
    record.path = request.path;

    // The raw target is used rather than the library's parsed parameters, so that the decoding
    // above applies and the order of the fields is kept.
    const auto query = request.target.find ('?');

    if (query != std::string::npos)
        addFields (request.target.substr (query + 1), record.fields);

    // A search and not a comparison, because the header may carry more after the type, such as ";
    // charset=UTF-8".
    if (request.get_header_value ("Content-Type").find ("application/x-www-form-urlencoded") != std::string::npos)
        addFields (request.body, record.fields);

    for (const auto& [name, part] : request.files)
    {
        if (part.filename.empty())
            record.fields.emplace_back (juce::String::fromUTF8 (name.data(), static_cast<int> (name.size())),
                                        TextDecoding::fromBytes (part.content.data(), part.content.size()));
        else
            record.files.push_back (
                {juce::String::fromUTF8 (name.data(), static_cast<int> (name.size())),
                 juce::String::fromUTF8 (part.filename.data(), static_cast<int> (part.filename.size())),
                 juce::String (part.content_type), part.content});
    }

    return record;
}

/** A zip archive of the entries (name, bytes), stored. */
std::string zipOf (const std::vector<std::pair<juce::String, std::string>>& entries)
{
    juce::ZipFile::Builder builder;

    // The builder takes ownership of each stream and deletes it. The stream keeps its own copy of
    // the bytes (true), and level 0 stores them uncompressed.
    for (const auto& [name, bytes] : entries)
        builder.addEntry (new juce::MemoryInputStream (bytes.data(), bytes.size(), true), 0, name,
                          juce::Time::getCurrentTime());

    juce::MemoryOutputStream out;
    builder.writeToStream (out, nullptr);
    // Built with an explicit size, since an archive contains zero bytes that would end a C string.
    return std::string (static_cast<const char*> (out.getData()), out.getDataSize());
}

/** A setup archive of a listed name that was never uploaded: the setup file alone, empty. */
std::string placeholderArchive (const juce::String& listedName)
{
    return zipOf ({{listedName, std::string()}});
}

// Maps a listed name to the one that download and delete requests carry. The replacement ignores
// case, so "Mix.tyr" and "Mix.TYR" both become "Mix".
juce::String cloudNameOf (const juce::String& listedName)
{
    return listedName.replace (".tyr", "", true);
}

// Gives 16 * 256 = 4096 bytes in which each byte value occurs 16 times. A round runs from 0x80 to
// 0xFF and then from 0x00 to 0x7F, so the first byte is already a UTF-8 continuation byte without
// a lead byte.
std::string binaryBytes()
{
    constexpr int byteValues = 256;
    constexpr int repeats = 16;
    std::string bytes;

    for (int r = 0; r < repeats; ++r)
        for (int b = 0; b < byteValues; ++b)
            bytes += static_cast<char> ((b + byteValues / 2) % byteValues); // from 0x80 on: no UTF-8

    return bytes;
}
} // namespace

// The first match wins. As the query's fields are recorded before the body's, a name present in
// both gives the query's value. A missing field and an empty one both read as "".
juce::String CloudRequestRecord::field (const juce::String& name) const
{
    for (const auto& f : fields)
        if (f.first == name)
            return f.second;

    return {};
}

// Holds the server, its thread and the state the handlers share. The mutex is not recursive:
// methods that expect it to be held, such as normalAnswer() and slotsOf(), must not take it again.
struct CloudServer::Impl
{
    // A reply that stands in for the normal one. isFault decides whether the fault or the status
    // and body are used. remaining counts the requests it still applies to: 0 is used up, and a
    // negative number never runs out.
    struct Override
    {
        bool isFault = false;
        CloudFault fault = CloudFault::emptyReply;
        int status = httpOk;
        std::string body;
        int remaining = 0;
    };

    explicit Impl (CloudScenario s) : scenario (std::move (s)) {}

    void registerEndpoints()
    {
        // One request per connection: the server closes it after the reply instead of keeping a
        // thread waiting for a next request.
        server.set_keep_alive_max_count (1);

        // The handlers capture the endpoint by value, because they run long after this loop has
        // ended.
        for (auto endpoint : {CloudEndpoint::accountQuery, CloudEndpoint::nonLoggedUser, CloudEndpoint::serverCheck,
                              CloudEndpoint::microphoneFile, CloudEndpoint::newestVersion, CloudEndpoint::login,
                              CloudEndpoint::ping, CloudEndpoint::location, CloudEndpoint::micDownload,
                              CloudEndpoint::spaceCheck, CloudEndpoint::setupDownload, CloudEndpoint::setupDelete})
            server.Get (pathOf (endpoint).toStdString(),
                        [this, endpoint] (const httplib::Request& request, httplib::Response& response)
                        { answer (endpoint, recordOf (request), response); });

        for (auto endpoint : {CloudEndpoint::setupList, CloudEndpoint::setupUpload, CloudEndpoint::supportUpload,
                              CloudEndpoint::supportRequest})
            server.Post (pathOf (endpoint).toStdString(),
                         [this, endpoint] (const httplib::Request& request, httplib::Response& response)
                         { answer (endpoint, recordOf (request), response); });

        registerCalibrationRoutes();

        // Requests no endpoint takes (an unknown path, a GET of the form): logged, answered 404.
        server.set_error_handler (
            [this] (const httplib::Request& request, httplib::Response& response)
            {
                // The library also calls this for error statuses that an endpoint set itself.
                // Those with a body were logged and answered already, so they pass unchanged.
                if (!response.body.empty())
                    return;

                {
                    // The lock ends with this block; writing the reply needs no shared state.
                    const std::lock_guard<std::mutex> guard (lock);
                    log.push_back (recordOf (request));
                }
                response.set_content (notFoundBody, "text/html");
            });
    }

    /** The calibration service's scripts, from the clients' own request table ("ping.php" is
        the ping endpoint's). */
    void registerCalibrationRoutes()
    {
        const auto root = juce::String ("/") + CloudServiceUrls::servicePath + CloudServiceUrls::interfaceVersion +
                          "/" + CloudServiceUrls::roomCalibrationFolder;

        for (const auto& route : CloudCalibrationRequests::allRoutes())
        {
            if (route.script == Utils::pingScript)
                continue;

            // Copied for the handler, which outlives the loop variable.
            const auto script = route.script;
            const auto handler = [this, script] (const httplib::Request& request, httplib::Response& response)
            { answerCalibration (script, recordOf (request), response); };

            if (route.method == CloudRequestMethod::get)
                server.Get ((root + script).toStdString(), handler);
            else
                server.Post ((root + script).toStdString(), handler);
        }
    }

    void answerCalibration (const juce::String& script, const CloudRequestRecord& request, httplib::Response& response)
    {
        {
            // Released again before the service is asked: its answer may be delayed or held open,
            // and other requests and the test's own calls must get through meanwhile.
            const std::lock_guard<std::mutex> guard (lock);
            log.push_back (request);
        }

        const auto reply = calibration.answer (script, request);

        if (reply.hangUp)
        {
            // A length is announced, but the provider refuses to deliver the first byte. The
            // client therefore sees the headers and then a closed connection.
            response.set_content_provider (stalledReplyBytes, textContent,
                                           [] (size_t, size_t, httplib::DataSink&) { return false; });
            return;
        }

        response.status = reply.status;
        response.set_content (reply.body, reply.contentType);
    }

    void answer (CloudEndpoint endpoint, const CloudRequestRecord& request, httplib::Response& response)
    {
        // Called before the lock is taken, so the observer may itself use methods of the server
        // that lock, for example to inject a fault that already applies to this very request.
        if (observer)
            observer (endpoint, request);

        std::unique_lock<std::mutex> guard (lock);
        log.push_back (request);
        auto found = overrides.find (endpoint);

        // With a count of 2 the first two requests take the override (2 to 1 to 0) and the third
        // gets the normal answer. A negative count is never lowered.
        if (found != overrides.end() && found->second.remaining != 0)
        {
            // A copy, because some faults release the lock while they wait, and the entry can be
            // replaced or cleared in that time.
            const auto chosen = found->second;

            if (found->second.remaining > 0)
                --found->second.remaining;

            if (!chosen.isFault)
            {
                // The endpoint's own work is not done here: a scripted reply to an upload stores
                // nothing.
                response.status = chosen.status;
                response.set_content (chosen.body, textContent);
                return;
            }

            answerWithFault (chosen.fault, endpoint, request, guard, response);
            return;
        }

        const auto reply = normalAnswer (endpoint, request);
        response.status = reply.status;
        response.set_content (reply.body, reply.contentType);
    }

    // The content type is a bare pointer, so it has to point to text that outlives the reply, such
    // as a literal.
    struct Answer
    {
        int status = httpOk;
        std::string body;
        const char* contentType = textContent;
    };

    static Answer text (const juce::String& body) { return {httpOk, body.toStdString(), textContent}; }

    // Spoils one reply. The caller holds the lock through guard; the waiting faults give it up
    // while they wait and have it again afterwards. Content providers are only set here and run
    // after the handler has returned, so they take the lock themselves when they need it.
    void answerWithFault (CloudFault fault, CloudEndpoint endpoint, const CloudRequestRecord& request,
                          std::unique_lock<std::mutex>& guard, httplib::Response& response)
    {
        response.status = httpOk;

        switch (fault)
        {
        case CloudFault::status500:
            response.status = httpServerError;
            response.set_content ("<html><body><h1>500 Internal Server Error</h1></body></html>", "text/html");
            break;
        case CloudFault::garbledBody:
            response.set_content (std::string ("\x01\xfe{\"sessionId\x00\xff", 12) + binaryBytes().substr (0, 64),
                                  "application/octet-stream");
            break;
        case CloudFault::closeAfterHeaders:
            response.set_content_provider (stalledReplyBytes, textContent,
                                           [] (size_t, size_t, httplib::DataSink&) { return false; });
            break;
        case CloudFault::trailingNewline:
        {
            // The request takes full effect, so an upload is stored or a session number used; only
            // the body differs from the normal one. Most other faults skip normalAnswer() and
            // leave the state as it was.
            auto reply = normalAnswer (endpoint, request);
            response.status = reply.status;
            response.set_content (reply.body + "\n", reply.contentType);
            break;
        }
        case CloudFault::badZip:
            // The signature of a zip entry followed by 200 filler bytes: it passes a check of the
            // first bytes but cannot be read as an archive.
            response.set_content (std::string ("PK\x03\x04", 4) + std::string (200, '\x7f'), zipContent);
            break;
        case CloudFault::zipWithParentEntries:
        {
            const auto name = request.field ("setup_name");
            // For the setup "a" the entries are "a.tyr", "../a.tyr" and "_a/../../evil.txt". The
            // last one enters a folder and then climbs two levels, so it ends outside the target
            // folder although it does not begin with "..".
            response.set_content (zipOf ({{name + ".tyr", std::string ("<setup/>")},
                                          {"../" + name + ".tyr", std::string ("outside")},
                                          {"_" + name + "/../../evil.txt", std::string ("outside")}}),
                                  zipContent);
            break;
        }
        case CloudFault::emptyReply:
            response.set_content ("", textContent);
            break;
        case CloudFault::hugeReply:
            response.set_content (std::string (hugeReplyBytes, 'x'), textContent);
            break;
        case CloudFault::binaryReply:
            response.set_content (binaryBytes(), "application/octet-stream");
            break;
        case CloudFault::crOnlyReply:
            response.set_content ("\r", textContent);
            break;
        case CloudFault::notFound:
            response.status = httpNotFound;
            response.set_content (notFoundBody, "text/html");
            break;
        case CloudFault::noAnswer:
        {
            // The round is remembered so that only a release made after this request arrived ends
            // the wait; an earlier one does not count. Once the wait is over the client gets an
            // empty reply with status 200.
            const auto round = releaseRound;
            released.wait_for (guard, longestHang, [this, round] { return stopping || releaseRound != round; });
            break;
        }
        case CloudFault::stallMidReply:
            // The provider runs once the handler returned, without the lock.
            response.set_content_provider (stalledReplyBytes, textContent,
                                           [this] (size_t offset, size_t, httplib::DataSink& sink)
                                           {
                                               // The first call sends the opening bytes. The
                                               // library calls again with a higher offset as long
                                               // as announced bytes are missing, and that call
                                               // waits.
                                               if (offset == 0)
                                                   return sink.write (std::string (stalledReplySentBytes, 'x').data(),
                                                                      stalledReplySentBytes);

                                               std::unique_lock<std::mutex> wait (lock);
                                               // Only the stop of the server or the longest wait
                                               // ends this; releaseHeld() wakes the thread, but the
                                               // condition stays false.
                                               released.wait_for (wait, longestHang, [this] { return stopping; });
                                               return false; // the connection ends without the rest
                                           });
            break;
        case CloudFault::slowReply:
            response.set_content_provider (slowReplyBytes, textContent,
                                           [this] (size_t offset, size_t, httplib::DataSink& sink)
                                           {
                                               std::unique_lock<std::mutex> wait (lock);

                                               // The wait is the pause between two pieces. It
                                               // returns true only when the server stops, and a
                                               // timeout means the next piece is due.
                                               if (released.wait_for (wait,
                                                                      std::chrono::milliseconds (slowReplyEveryMs),
                                                                      [this] { return stopping; }))
                                                   return false;

                                               // Unlocked before the write, as a client that reads
                                               // slowly could block it and with it every request
                                               // that needs the lock.
                                               wait.unlock();
                                               // The last piece is cut to what is left, so the
                                               // reply ends at the announced length: 10 bytes in
                                               // pieces of 4 would go out as 4, 4 and 2.
                                               const auto size = std::min (trickleBytes, slowReplyBytes - offset);
                                               return sink.write (std::string (size, 'x').data(), size);
                                           });
            break;
        case CloudFault::unannouncedHugeReply:
            // Chunked, so no length is announced and the client learns the size only by reading.
            // The end is checked between pieces of 64 KiB: a limit of 100 KiB would send 128 KiB.
            response.set_chunked_content_provider (textContent,
                                                   [] (size_t offset, httplib::DataSink& sink)
                                                   {
                                                       constexpr size_t piece = 64 * 1024;

                                                       if (offset >= unannouncedReplyBytes)
                                                           sink.done();
                                                       else
                                                           sink.write (std::string (piece, 'x').data(), piece);

                                                       return true;
                                                   });
            break;
        case CloudFault::lateReply:
        {
            // The lock is free during this wait, so other requests are served. If the server stops
            // first, the reply stays empty.
            if (released.wait_for (guard, std::chrono::milliseconds (lateReplyMs), [this] { return stopping; }))
                break;

            // Computed after the wait, so it reflects what other requests changed in the meantime.
            const auto reply = normalAnswer (endpoint, request);
            response.status = reply.status;
            response.set_content (reply.body, reply.contentType);
            break;
        }
        case CloudFault::redirectToRoot:
            // The root is the server check's path, so a client that follows the redirect gets the
            // server word with a normal status, and a second request appears in the log.
            response.set_redirect ("/");
            break;
        case CloudFault::trickleReply:
            // Announces the huge length but delivers it in small pieces with a pause before each.
            // Data keeps arriving, so a limit on the silence between bytes does not end the
            // request if it is longer than the pause.
            response.set_content_provider (hugeReplyBytes, textContent,
                                           [this] (size_t, size_t, httplib::DataSink& sink)
                                           {
                                               std::unique_lock<std::mutex> wait (lock);

                                               if (released.wait_for (wait, std::chrono::milliseconds (trickleEveryMs),
                                                                      [this] { return stopping; }))
                                                   return false;

                                               wait.unlock();
                                               return sink.write (std::string (trickleBytes, 'x').data(), trickleBytes);
                                           });
            break;
        }
    }

    /** The service's answer; called with the lock held. */
    Answer normalAnswer (CloudEndpoint endpoint, const CloudRequestRecord& request)
    {
        switch (endpoint)
        {
        case CloudEndpoint::accountQuery:
        {
            const auto account = scenario.accountRepliesByLoginId.find (request.field ("login_id"));
            return text (account != scenario.accountRepliesByLoginId.end() ? account->second
                                                                           : juce::String (unknownUserReply));
        }
        case CloudEndpoint::nonLoggedUser:
        {
            const auto name = request.field ("user_name");
            auto user = scenario.userIdsByUserName.find (name);

            // The new id is stored under the name, so the same name gets the same id again. The
            // first unknown name takes firstNewUserId and the next one the number after it.
            if (user == scenario.userIdsByUserName.end())
                user = scenario.userIdsByUserName.emplace (name, juce::String (nextUserId++)).first;

            return text (user->second);
        }
        case CloudEndpoint::setupList:
        {
            juce::StringArray names;

            // Lists the current slots, uploads and deletions included, under their full names:
            // "a.tyr***b.tyr".
            for (const auto& stored : slotsOf (request.field ("user_id")))
                names.add (stored.first);

            return text (names.isEmpty() ? juce::String (noSetupReply) : names.joinIntoString ("***"));
        }
        case CloudEndpoint::serverCheck:
            return text (scenario.serverWord);
        case CloudEndpoint::microphoneFile:
            return text (scenario.microphoneSerials.contains (request.field ("mic_serial")) ? micFileReply
                                                                                            : noMicFileReply);
        case CloudEndpoint::newestVersion:
            return text (scenario.newestVersion);
        case CloudEndpoint::login:
            return loginAnswer (request);
        case CloudEndpoint::ping:
            return text (pingReply);
        case CloudEndpoint::location:
        {
            // The var takes shared ownership of the object, so nothing deletes it by hand.
            auto* object = new juce::DynamicObject();
            object->setProperty ("status", "success");
            object->setProperty ("country", scenario.country);
            object->setProperty ("city", scenario.city);
            return text (juce::JSON::toString (juce::var (object), true));
        }
        case CloudEndpoint::micDownload:
        {
            const auto serial = request.field ("mic_sn");

            // The 404 carries a body, which keeps the error handler from logging the request a
            // second time.
            if (!scenario.microphoneSerials.contains (serial))
                return {httpNotFound, notFoundBody, "text/html"};

            return {httpOk, correctionFileFor (serial), textContent};
        }
        case CloudEndpoint::spaceCheck:
            return text (static_cast<int> (slotsOf (request.field ("user_id")).size()) >= slotsPerUser ? "Full"
                                                                                                       : "NotFull");
        case CloudEndpoint::setupUpload:
            return uploadAnswer (request);
        case CloudEndpoint::setupDownload:
        {
            // Requests name the setup without its extension while slots keep it, hence the
            // conversion. Empty bytes mean that the setup is known only by name, and a generated
            // archive is sent for it.
            for (const auto& stored : slotsOf (request.field ("user_id")))
                if (cloudNameOf (stored.first) == request.field ("setup_name"))
                    return {httpOk, stored.second.empty() ? placeholderArchive (stored.first) : stored.second,
                            zipContent};

            return {httpNotFound, notFoundBody, "text/html"};
        }
        case CloudEndpoint::setupDelete:
        {
            auto& slots = slotsOf (request.field ("user_id"));
            const auto before = slots.size();
            // Removes every slot whose converted name matches; the size before and after tells
            // whether there was one.
            slots.erase (std::remove_if (slots.begin(), slots.end(),
                                         [&] (const auto& stored)
                                         { return cloudNameOf (stored.first) == request.field ("setup_name"); }),
                         slots.end());
            return text (slots.size() < before ? deletedReply : notDeletedReply);
        }
        case CloudEndpoint::supportUpload:
            return text (supportUploadComplete (request) ? uploadedReply : uploadFailedReply);
        case CloudEndpoint::supportRequest:
            return text (request.field ("user_id").isNotEmpty() && request.field ("message").isNotEmpty()
                             ? messageSentReply
                             : messageNotSentReply);
        }

        return {};
    }

    Answer loginAnswer (const CloudRequestRecord& request)
    {
        auto* reply = new juce::DynamicObject();
        const auto login = scenario.loginsByEmail.find (request.field ("emailAddress"));

        // An unknown address and a wrong password give the same reply: an empty session id and no
        // "user" object.
        if (login == scenario.loginsByEmail.end() || login->second.password != request.field ("password"))
        {
            reply->setProperty ("sessionId", "");
            return text (juce::JSON::toString (juce::var (reply), true));
        }

        auto* user = new juce::DynamicObject();
        user->setProperty ("loginId", login->second.loginId);
        user->setProperty ("emailAddress", login->first);
        user->setProperty ("screenName", login->second.screenName);
        // A new id for each successful login, "S-1" and then "S-2"; logging in again does not
        // reuse the old one.
        reply->setProperty ("sessionId", "S-" + juce::String (nextSession++));
        reply->setProperty ("user", juce::var (user));
        return text (juce::JSON::toString (juce::var (reply), true));
    }

    /** The same name replaces its slot; a new name takes a free one. */
    /** The parts the attachment word asks for are there: a zip "setupfile", a picture "imagefile"
        with its "image_extension". */
    static bool supportUploadComplete (const CloudRequestRecord& request)
    {
        const auto word = request.field ("attachment");
        // A part counts only if it has bytes; an empty file is treated as missing.
        const auto hasPart = [&] (const char* field)
        {
            return std::any_of (request.files.begin(), request.files.end(),
                                [&] (const CloudFilePart& part) { return part.field == field && !part.bytes.empty(); });
        };
        const bool wantsSetup = word == "AttachSetup" || word == "AttachSetupAndImage";
        const bool wantsImage = word == "AttachImage" || word == "AttachSetupAndImage";

        // A missing or unknown word is refused, even if files were sent.
        if (!wantsSetup && !wantsImage)
            return false;

        // What was not asked for is not checked: "AttachSetup" passes without an image, while
        // "AttachSetupAndImage" needs both files and the extension.
        return (!wantsSetup || hasPart ("setupfile")) &&
               (!wantsImage || (hasPart ("imagefile") && request.field ("image_extension").isNotEmpty()));
    }

    Answer uploadAnswer (const CloudRequestRecord& request)
    {
        const auto name = request.field ("setup_name");
        const CloudFilePart* file = nullptr;

        // If several parts are called "file", the last one is used.
        for (const auto& part : request.files)
            if (part.field == "file")
                file = &part;

        if (request.field ("user_id").isEmpty() || name.isEmpty() || file == nullptr)
            return text (uploadFailedReply);

        auto& slots = slotsOf (request.field ("user_id"));
        const auto listed = name + ".tyr";

        // Replacing comes before the check for space, so a user whose slots are all taken can
        // still upload a new version of a listed setup.
        for (auto& stored : slots)
        {
            if (stored.first == listed)
            {
                stored.second = file->bytes;
                return text (uploadedReply);
            }
        }

        if (static_cast<int> (slots.size()) >= slotsPerUser)
            return text (uploadFailedReply);

        slots.emplace_back (listed, file->bytes);
        return text (uploadedReply);
    }

    /** The user's slots, made from the scenario's list at the first request. */
    std::vector<std::pair<juce::String, std::string>>& slotsOf (const juce::String& userId)
    {
        // The scenario's list is read only once per user. From then on the stored slots count, so
        // a deleted setup does not come back from the list.
        auto found = storedByUser.find (userId);

        if (found == storedByUser.end())
        {
            // An entry is made even for a user the scenario does not list. References into the map
            // stay valid when other users are added, but not when setScenario() clears it, so use
            // them only with the lock held.
            auto& slots = storedByUser[userId];
            const auto listed = scenario.setupsByUserId.find (userId);

            if (listed != scenario.setupsByUserId.end())
                for (const auto& name : listed->second)
                    slots.emplace_back (name, std::string());

            return slots;
        }

        return found->second;
    }

    CloudCalibrationService calibration;
    httplib::Server server;
    // Being joinable is also the mark of a started server that start() and stop() check. It has to
    // be joined before it is destroyed, which the destructor ensures through stop().
    std::thread thread;
    int port = 0;
    RequestObserver observer; // set before the server starts, read by its threads only

    mutable std::mutex lock; // guards everything below
    // Notified by stop() and releaseHeld(); each waiter checks its own condition, so a wake-up not
    // meant for it changes nothing.
    std::condition_variable released;
    bool stopping = false;
    int releaseRound = 0; // raised by releaseHeld()
    CloudScenario scenario;
    int nextUserId = firstNewUserId;
    int nextSession = 1;
    // Per user id, the listed names with ".tyr" and the archive bytes, in the order they were
    // added.
    std::map<juce::String, std::vector<std::pair<juce::String, std::string>>> storedByUser;
    // One entry per endpoint: a new fault or scripted reply replaces the pending one instead of
    // queueing behind it.
    std::map<CloudEndpoint, Override> overrides;
    std::vector<CloudRequestRecord> log;
};

CloudServer::CloudServer (CloudScenario scenario) : impl (std::make_unique<Impl> (std::move (scenario)))
{
    impl->registerEndpoints();
}

CloudServer::~CloudServer()
{
    stop();
}

// Gives the path as the handlers are registered, with a leading slash. Registration goes through
// here too, so a change moves the route along with what callers are told.
juce::String CloudServer::pathOf (CloudEndpoint endpoint)
{
    const auto service = juce::String ("/") + CloudServiceUrls::servicePath + CloudServiceUrls::interfaceVersion + "/";

    switch (endpoint)
    {
    case CloudEndpoint::accountQuery:
        return service + "Login/checking/getuserlogininfo.php";
    case CloudEndpoint::nonLoggedUser:
        return service + "CloudRoomfit/DbInsertUser_nonlogged.php";
    case CloudEndpoint::setupList:
        return service + "BackupService/setupOpen.php";
    case CloudEndpoint::serverCheck:
        return "/";
    case CloudEndpoint::microphoneFile:
        return service + "CloudRoomfit/checkmicfile.php";
    case CloudEndpoint::newestVersion:
        return service + "CloudRoomfit/getnewestorv4version.php";
    case CloudEndpoint::login:
        return service + "Login/korvancommunity/userlogin.php";
    case CloudEndpoint::ping:
        return service + "CloudRoomfit/ping.php";
    case CloudEndpoint::location:
        return "/json/";
    case CloudEndpoint::micDownload:
        return service + "CloudRoomfit/micDownload.php";
    case CloudEndpoint::spaceCheck:
        return service + "BackupService/checkuserspace.php";
    case CloudEndpoint::setupUpload:
        return service + "BackupService/setupUpload.php";
    case CloudEndpoint::setupDownload:
        return service + "BackupService/setupDownload.php";
    case CloudEndpoint::setupDelete:
        return service + "BackupService/deletesetup.php";
    case CloudEndpoint::supportUpload:
        return service + "SupportService/attachmentUpload.php";
    case CloudEndpoint::supportRequest:
        return service + "SupportService/SendRequest.php";
    }

    return "/";
}

bool CloudServer::start()
{
    // A second call while the thread exists changes nothing and keeps the port.
    if (impl->thread.joinable())
        return true;

    // The system picks a free port, so several servers can run side by side. Binding here and not
    // in the thread makes the port known before start() returns.
    impl->port = impl->server.bind_to_any_port ("127.0.0.1");

    if (impl->port <= 0)
        return false;

    impl->thread = std::thread ([this] { impl->server.listen_after_bind(); });

    // stop() must not come before the thread listens, or the thread would never end.
    const auto giveUp = std::chrono::steady_clock::now() + startWait;

    // Polls until the thread listens. If that takes longer than startWait, the result is false and
    // the thread is still there for stop() to join.
    while (!impl->server.is_running() && std::chrono::steady_clock::now() < giveUp)
        std::this_thread::sleep_for (std::chrono::milliseconds (1));

    return impl->server.is_running();
}

void CloudServer::stop()
{
    // Harmless before the start and on a second call, so the destructor can call it in either
    // case.
    if (!impl->thread.joinable())
        return;

    {
        // Set under the lock, so that a handler between checking its condition and going to sleep
        // cannot miss the notification.
        const std::lock_guard<std::mutex> guard (impl->lock);
        impl->stopping = true;
    }
    impl->released.notify_all();
    // The calibration service has waits of its own. Both kinds must end before the join, because
    // the listening thread finishes only when the running handlers have returned.
    impl->calibration.stop();
    impl->server.stop();
    impl->thread.join();
}

bool CloudServer::isRunning() const
{
    return impl->server.is_running();
}

// Is 0 before the first start and keeps its last value after stop().
int CloudServer::getPort() const
{
    return impl->port;
}

juce::String CloudServer::getHostRoot() const
{
    // Ends with a slash while pathOf() begins with one, so drop one of them when joining the two.
    return "http://127.0.0.1:" + juce::String (impl->port) + "/";
}

void CloudServer::setScenario (CloudScenario scenario)
{
    const std::lock_guard<std::mutex> guard (impl->lock);
    impl->scenario = std::move (scenario);
    // The slots are rebuilt from the new lists on the next access, so uploads are lost. Overrides,
    // the request log and the counters for user ids and sessions carry on.
    impl->storedByUser.clear();
}

std::vector<std::pair<juce::String, std::string>> CloudServer::getStoredSetups (const juce::String& userId) const
{
    const std::lock_guard<std::mutex> guard (impl->lock);
    // Returns a copy made under the lock, which later requests do not change. Asking for a user
    // not seen before creates the slots from the scenario's list.
    return impl->slotsOf (userId);
}

void CloudServer::storeSetup (const juce::String& userId, const juce::String& listedName, const std::string& bytes)
{
    // Works like an upload but without the limit of slotsPerUser, and takes the name with its
    // extension. Empty bytes make a setup known by name only.
    const std::lock_guard<std::mutex> guard (impl->lock);
    auto& slots = impl->slotsOf (userId);

    for (auto& slot : slots)
    {
        if (slot.first == listedName) // the same name replaces, as an upload does
        {
            slot.second = bytes;
            return;
        }
    }

    slots.emplace_back (listedName, bytes);
}

std::string CloudServer::correctionFileFor (const juce::String& serial)
{
    constexpr int headerLines = 10;
    juce::String text;

    for (int i = 0; i < headerLines; ++i)
        text << "* stand-in correction of microphone " << serial << " line " << (i + 1) << "\r\n";

    // Frequency, two unused fields, the response and the level correction (dB), by the serial's digits.
    const auto correction = juce::String (0.01 * (serial.getTrailingIntValue() % 100), 2);

    for (const auto hz : {100, 500, 1000, 2000, 10000})
        text << hz << " 0 0 0.00 " << correction << "\r\n";

    return text.toStdString();
}

// Spoils the next requests to the endpoint: a positive count for that many, a negative one until
// it is cleared or replaced, 0 for none.
void CloudServer::injectFault (CloudEndpoint endpoint, CloudFault fault, int times)
{
    const std::lock_guard<std::mutex> guard (impl->lock);
    Impl::Override entry;
    entry.isFault = true;
    entry.fault = fault;
    entry.remaining = times;
    impl->overrides[endpoint] = entry;
}

// isFault keeps its default of false, which makes answer() send this status and body. The count
// works as for injectFault(), and a fault still pending for the endpoint is replaced.
void CloudServer::scriptReply (CloudEndpoint endpoint, int status, const std::string& body, int times)
{
    const std::lock_guard<std::mutex> guard (impl->lock);
    Impl::Override entry;
    entry.status = status;
    entry.body = body;
    entry.remaining = times;
    impl->overrides[endpoint] = entry;
}

// Handed out without this server's lock, since the service guards itself with its own. The
// reference is valid as long as the server object exists.
CloudCalibrationService& CloudServer::calibration()
{
    return impl->calibration;
}

// Ends the noAnswer requests waiting at this moment, all of them together. Later ones read the
// raised round as their starting point and wait again.
void CloudServer::releaseHeld()
{
    {
        const std::lock_guard<std::mutex> guard (impl->lock);
        ++impl->releaseRound;
    }
    impl->released.notify_all();
}

void CloudServer::clearFaults()
{
    const std::lock_guard<std::mutex> guard (impl->lock);
    // Scripted replies go as well. A request already inside a fault finishes with the copy it
    // took.
    impl->overrides.clear();
}

void CloudServer::setRequestObserver (RequestObserver observer)
{
    // The handlers read the observer without a lock, so it must not change while they can run.
    jassert (!isRunning());
    impl->observer = std::move (observer);
}

std::vector<CloudRequestRecord> CloudServer::getRequestLog() const
{
    const std::lock_guard<std::mutex> guard (impl->lock);
    // A copy in the order the requests were logged, with calibration scripts and unknown paths
    // among them. A request is logged before it is answered, so one that is still held back
    // already shows.
    return impl->log;
}

void CloudServer::clearRequestLog()
{
    const std::lock_guard<std::mutex> guard (impl->lock);
    impl->log.clear();
}
} // namespace sim
