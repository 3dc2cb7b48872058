#include "sim/cloud/CloudServer.h"

#include "platform/TextDecoding.h"

#include <httplib.h>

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
    std::string bytes;

    for (size_t i = 0; i < text.size(); ++i)
    {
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

void addFields (const std::string& encoded, std::vector<std::pair<juce::String, juce::String>>& fields)
{
    size_t start = 0;

    while (start <= encoded.size() && !encoded.empty())
    {
        auto end = encoded.find ('&', start);

        if (end == std::string::npos)
            end = encoded.size();

        const auto part = encoded.substr (start, end - start);

        if (!part.empty())
        {
            const auto equals = part.find ('=');
            fields.emplace_back (decodeComponent (part.substr (0, equals)),
                                 equals == std::string::npos ? juce::String()
                                                             : decodeComponent (part.substr (equals + 1)));
        }

        start = end + 1;
    }
}

CloudRequestRecord recordOf (const httplib::Request& request)
{
    CloudRequestRecord record;
    record.method = request.method;
    record.path = request.path;

    const auto query = request.target.find ('?');

    if (query != std::string::npos)
        addFields (request.target.substr (query + 1), record.fields);

    if (request.get_header_value ("Content-Type").find ("application/x-www-form-urlencoded") != std::string::npos)
        addFields (request.body, record.fields);

    return record;
}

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

juce::String CloudRequestRecord::field (const juce::String& name) const
{
    for (const auto& f : fields)
        if (f.first == name)
            return f.second;

    return {};
}

struct CloudServer::Impl
{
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
        server.set_keep_alive_max_count (1);

        for (auto endpoint : {CloudEndpoint::accountQuery, CloudEndpoint::nonLoggedUser, CloudEndpoint::serverCheck,
                              CloudEndpoint::microphoneFile, CloudEndpoint::newestVersion})
            server.Get (pathOf (endpoint).toStdString(),
                        [this, endpoint] (const httplib::Request& request, httplib::Response& response)
                        { answer (endpoint, recordOf (request), response); });

        server.Post (pathOf (CloudEndpoint::setupList).toStdString(),
                     [this] (const httplib::Request& request, httplib::Response& response)
                     { answer (CloudEndpoint::setupList, recordOf (request), response); });

        // Requests no endpoint takes (an unknown path, a GET of the form): logged, answered 404.
        server.set_error_handler (
            [this] (const httplib::Request& request, httplib::Response& response)
            {
                if (!response.body.empty())
                    return;

                {
                    const std::lock_guard<std::mutex> guard (lock);
                    log.push_back (recordOf (request));
                }
                response.set_content (notFoundBody, "text/html");
            });
    }

    void answer (CloudEndpoint endpoint, const CloudRequestRecord& request, httplib::Response& response)
    {
        std::unique_lock<std::mutex> guard (lock);
        log.push_back (request);
        auto found = overrides.find (endpoint);

        if (found != overrides.end() && found->second.remaining != 0)
        {
            const auto chosen = found->second;

            if (found->second.remaining > 0)
                --found->second.remaining;

            if (!chosen.isFault)
            {
                response.status = chosen.status;
                response.set_content (chosen.body, textContent);
                return;
            }

            answerWithFault (chosen.fault, guard, response);
            return;
        }

        response.status = httpOk;
        response.set_content (normalReply (endpoint, request).toStdString(), textContent);
    }

    void answerWithFault (CloudFault fault, std::unique_lock<std::mutex>& guard, httplib::Response& response)
    {
        response.status = httpOk;

        switch (fault)
        {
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
            released.wait_for (guard, longestHang, [this] { return stopping; });
            break;
        case CloudFault::stallMidReply:
            // The provider runs once the handler returned, without the lock.
            response.set_content_provider (stalledReplyBytes, textContent,
                                           [this] (size_t offset, size_t, httplib::DataSink& sink)
                                           {
                                               if (offset == 0)
                                                   return sink.write (std::string (stalledReplySentBytes, 'x').data(),
                                                                      stalledReplySentBytes);

                                               std::unique_lock<std::mutex> wait (lock);
                                               released.wait_for (wait, longestHang, [this] { return stopping; });
                                               return false; // the connection ends without the rest
                                           });
            break;
        case CloudFault::trickleReply:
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
    juce::String normalReply (CloudEndpoint endpoint, const CloudRequestRecord& request)
    {
        switch (endpoint)
        {
        case CloudEndpoint::accountQuery:
        {
            const auto account = scenario.accountRepliesByLoginId.find (request.field ("login_id"));
            return account != scenario.accountRepliesByLoginId.end() ? account->second
                                                                     : juce::String (unknownUserReply);
        }
        case CloudEndpoint::nonLoggedUser:
        {
            const auto name = request.field ("user_name");
            auto user = scenario.userIdsByUserName.find (name);

            if (user == scenario.userIdsByUserName.end())
                user = scenario.userIdsByUserName.emplace (name, juce::String (nextUserId++)).first;

            return user->second;
        }
        case CloudEndpoint::setupList:
        {
            const auto setups = scenario.setupsByUserId.find (request.field ("user_id"));
            return setups != scenario.setupsByUserId.end() && !setups->second.isEmpty()
                       ? setups->second.joinIntoString ("***")
                       : juce::String (noSetupReply);
        }
        case CloudEndpoint::serverCheck:
            return scenario.serverWord;
        case CloudEndpoint::microphoneFile:
            return scenario.microphoneSerials.contains (request.field ("mic_serial")) ? micFileReply : noMicFileReply;
        case CloudEndpoint::newestVersion:
            return scenario.newestVersion;
        }

        return {};
    }

    httplib::Server server;
    std::thread thread;
    int port = 0;

    mutable std::mutex lock; // guards everything below
    std::condition_variable released;
    bool stopping = false;
    CloudScenario scenario;
    int nextUserId = firstNewUserId;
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
    }

    return "/";
}

bool CloudServer::start()
{
    if (impl->thread.joinable())
        return true;

    impl->port = impl->server.bind_to_any_port ("127.0.0.1");

    if (impl->port <= 0)
        return false;

    impl->thread = std::thread ([this] { impl->server.listen_after_bind(); });

    // stop() must not come before the thread listens, or the thread would never end.
    const auto giveUp = std::chrono::steady_clock::now() + startWait;

    while (!impl->server.is_running() && std::chrono::steady_clock::now() < giveUp)
        std::this_thread::sleep_for (std::chrono::milliseconds (1));

    return impl->server.is_running();
}

void CloudServer::stop()
{
    if (!impl->thread.joinable())
        return;

    {
        const std::lock_guard<std::mutex> guard (impl->lock);
        impl->stopping = true;
    }
    impl->released.notify_all();
    impl->server.stop();
    impl->thread.join();
}

bool CloudServer::isRunning() const
{
    return impl->server.is_running();
}

int CloudServer::getPort() const
{
    return impl->port;
}

juce::String CloudServer::getHostRoot() const
{
    return "http://127.0.0.1:" + juce::String (impl->port) + "/";
}

void CloudServer::setScenario (CloudScenario scenario)
{
    const std::lock_guard<std::mutex> guard (impl->lock);
    impl->scenario = std::move (scenario);
}

void CloudServer::injectFault (CloudEndpoint endpoint, CloudFault fault, int times)
{
    const std::lock_guard<std::mutex> guard (impl->lock);
    Impl::Override entry;
    entry.isFault = true;
    entry.fault = fault;
    entry.remaining = times;
    impl->overrides[endpoint] = entry;
}

void CloudServer::scriptReply (CloudEndpoint endpoint, int status, const std::string& body, int times)
{
    const std::lock_guard<std::mutex> guard (impl->lock);
    Impl::Override entry;
    entry.status = status;
    entry.body = body;
    entry.remaining = times;
    impl->overrides[endpoint] = entry;
}

void CloudServer::clearFaults()
{
    const std::lock_guard<std::mutex> guard (impl->lock);
    impl->overrides.clear();
}

std::vector<CloudRequestRecord> CloudServer::getRequestLog() const
{
    const std::lock_guard<std::mutex> guard (impl->lock);
    return impl->log;
}

void CloudServer::clearRequestLog()
{
    const std::lock_guard<std::mutex> guard (impl->lock);
    impl->log.clear();
}
} // namespace sim
