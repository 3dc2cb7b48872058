/*
 * Asks two web services short questions through the HttpClient it is given. Ping compares the
 * whole reply body with the expected word, while GetLocation and GetCountry both go through lookUp
 * and differ only in what they take from its result. Nothing is cached: each call sends a request
 * of its own, unless the geolocation root is empty.
 */
#include "cloud/ServiceProbes.h"

#include "cloud/CloudServiceUrls.h"
#include "devices/results/ResultJson.h"

namespace Utils
{
namespace
{
struct Location
{
    juce::String country{notDetected};
    juce::String city{notDetected};
};

Location lookUp (HttpClient& http, const juce::String& geolocationRoot, int timeoutMs, const HttpOptions& options)
{
    Location location;

    if (geolocationRoot.isEmpty())
        return location;

    const auto reply = http.get (geolocationRoot + CloudServiceUrls::geolocationPath, {}, timeoutMs, options);
    juce::var parsed;

    // A failure returns the untouched defaults, so callers can't tell a dead connection from a
    // malformed reply.
    if (!reply.opened || !ResultJson::parse (reply.body, parsed).wasOk() || !ResultJson::isObject (parsed))
        return location;

    if (ResultJson::textOf (parsed["status"]) != "success")
        return location;

    // A success reply replaces both defaults, so a missing field becomes empty: with only the
    // country "Italy", GetLocation gives "Italy/".
    location.country = parsed["country"].toString();
    location.city = parsed["city"].toString();
    return location;
}
} // namespace

bool Ping (HttpClient& http, const juce::String& roomCalibrationRoot, int timeoutMs, const HttpOptions& options)
{
    const auto address = roomCalibrationRoot + pingScript;
    const auto reply = http.get (address, {}, timeoutMs, options);

    if (!reply.opened)
    {
        HttpClient::logFailure (address);
        return false;
    }

    return reply.body == pingReply;
}

juce::String GetLocation (HttpClient& http, const juce::String& geolocationRoot, int timeoutMs,
                          const HttpOptions& options)
{
    const auto location = lookUp (http, geolocationRoot, timeoutMs, options);
    return location.country + "/" + location.city;
}

juce::String GetCountry (HttpClient& http, const juce::String& geolocationRoot, int timeoutMs,
                         const HttpOptions& options)
{
    return lookUp (http, geolocationRoot, timeoutMs, options).country;
}
} // namespace Utils
