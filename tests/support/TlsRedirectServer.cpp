/*
 * Answers https requests on the loopback address with a redirect or a fixed text and records their
 * paths. Constructing it makes a certificate, writes it out as PEM and registers the routes;
 * start() then binds a port and leaves the listening to a thread. Handlers run on the server's
 * threads, so the redirect target and the recorded paths are shared with the caller under one
 * mutex. The destructor stops the server first, which lets the listening thread end and be joined.
 */
#include "support/TlsRedirectServer.h"

#include <httplib.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509v3.h>

#include <chrono>
#include <cstdio>
#include <mutex>
#include <thread>

namespace
{
constexpr int httpTemporaryRedirect = 307;
constexpr long certificateSeconds = 24L * 60 * 60;
constexpr const char* loopback = "127.0.0.1";

/** A self-signed certificate for the loopback address, with its key. */
struct Certificate
{
    Certificate()
    {
        key = EVP_EC_gen ("P-256");
        cert = X509_new();

        if (key == nullptr || cert == nullptr)
            return;

        // The version field counts from zero: 2 means X.509 v3, the version that may carry the
        // extensions added below.
        X509_set_version (cert, 2);
        ASN1_INTEGER_set (X509_get_serialNumber (cert), 1);
        X509_gmtime_adj (X509_getm_notBefore (cert), -certificateSeconds);
        X509_gmtime_adj (X509_getm_notAfter (cert), certificateSeconds);
        X509_set_pubkey (cert, key);

        auto* name = X509_get_subject_name (cert);
        X509_NAME_add_entry_by_txt (name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*> (loopback), -1, -1,
                                    0);
        X509_set_issuer_name (cert, name);

        X509V3_CTX context;
        X509V3_set_ctx_nodb (&context);
        X509V3_set_ctx (&context, cert, cert, nullptr, nullptr, 0);

        // Clients match an IP address against the subject alternative name, and CA:TRUE lets the
        // certificate stand as its own authority.
        for (const auto& [nid, value] : {std::pair<int, const char*>{NID_subject_alt_name, "IP:127.0.0.1"},
                                         std::pair<int, const char*>{NID_basic_constraints, "critical,CA:TRUE"}})
        {
            if (auto* extension = X509V3_EXT_conf_nid (nullptr, &context, nid, value))
            {
                X509_add_ext (cert, extension, -1);
                X509_EXTENSION_free (extension);
            }
        }

        // The signature covers the fields and extensions, so signing comes last; valid stays false
        // unless it succeeds.
        valid = X509_sign (cert, key, EVP_sha256()) > 0;
    }

    ~Certificate()
    {
        X509_free (cert);
        EVP_PKEY_free (key);
    }

    bool writeTo (const juce::File& file) const
    {
        auto* out = std::fopen (file.getFullPathName().toRawUTF8(), "w");

        if (out == nullptr)
            return false;

        const bool written = PEM_write_X509 (out, cert) == 1;
        // fclose stands first so that the file is closed after a failed write too; its own result
        // catches data that could not be flushed.
        return std::fclose (out) == 0 && written;
    }

    EVP_PKEY* key = nullptr;
    X509* cert = nullptr;
    bool valid = false;
};
} // namespace

struct TlsRedirectServer::Impl
{
    explicit Impl (const juce::File& folder)
        : authorities (folder.getChildFile ("loopback-authority.pem")), server (certificate.cert, certificate.key)
    {
        certificateWritten = certificate.valid && certificate.writeTo (authorities);

        const auto note = [this] (const httplib::Request& request)
        {
            std::lock_guard<std::mutex> guard (lock);
            paths.add (request.path);
        };

        const auto moved = [this, note] (const httplib::Request& request, httplib::Response& response)
        {
            // note() takes and releases the lock itself. std::mutex is not recursive, so calling
            // it below the guard would deadlock.
            note (request);
            std::lock_guard<std::mutex> guard (lock);
            response.status = httpTemporaryRedirect;
            response.set_header ("Location", location.toStdString());
        };

        const auto landed = [note] (const httplib::Request& request, httplib::Response& response)
        {
            note (request);
            response.set_content ("landed", "text/plain");
        };

        server.Get ("/moved", moved);
        server.Post ("/moved", moved);
        server.Get ("/landed", landed);
        server.Post ("/landed", landed);
    }

    // Must stay declared before server: members are initialised in declaration order, and server
    // is built from this cert and key.
    Certificate certificate;
    juce::File authorities;
    bool certificateWritten = false;
    httplib::SSLServer server;
    std::thread thread;
    int port = 0;

    mutable std::mutex lock;
    juce::String location;
    juce::StringArray paths;
};

TlsRedirectServer::TlsRedirectServer (const juce::File& folder) : impl (std::make_unique<Impl> (folder)) {}

TlsRedirectServer::~TlsRedirectServer()
{
    impl->server.stop();

    // Not joinable when start() was not called or gave up before making the thread; a thread still
    // joinable at its destruction would terminate the program.
    if (impl->thread.joinable())
        impl->thread.join();
}

bool TlsRedirectServer::start()
{
    if (!impl->certificateWritten || !impl->server.is_valid())
        return false;

    // Binding is done here and not on the thread, so the port is known to getRoot() once start()
    // returns.
    impl->port = impl->server.bind_to_any_port (loopback);

    if (impl->port <= 0)
        return false;

    impl->thread = std::thread ([this] { impl->server.listen_after_bind(); });

    // The listening thread is up within milliseconds; a bound for a broken start only.
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds (10);

    while (!impl->server.is_running() && std::chrono::steady_clock::now() < giveUp)
        std::this_thread::sleep_for (std::chrono::milliseconds (1));

    return impl->server.is_running();
}

juce::String TlsRedirectServer::getRoot() const
{
    return "https://" + juce::String (loopback) + ":" + juce::String (impl->port) + "/";
}

const juce::File& TlsRedirectServer::getAuthorities() const
{
    return impl->authorities;
}

void TlsRedirectServer::redirectTo (const juce::String& location)
{
    std::lock_guard<std::mutex> guard (impl->lock);
    impl->location = location;
}

juce::StringArray TlsRedirectServer::getRequestedPaths() const
{
    std::lock_guard<std::mutex> guard (impl->lock);
    return impl->paths;
}
