#pragma once

#include "cloud/HttpClient.h"

/** Two small requests several cloud clients share: whether the calibration service answers, and
    where the user is, by the public IP-geolocation service. Both block the calling thread up to
    their time-out: call them on a worker. */
namespace Utils
{
static constexpr const char* pingScript = "ping.php";
static constexpr const char* pingReply = "success";
static constexpr int pingTimeoutMs = 10000;
static constexpr int locationTimeoutMs = 3000;
static constexpr const char* notDetected = "NotDetected";

/** GET calibration root + "ping.php": true for the reply "success", exactly (no line end, no blank).
    No reply: "Using URL <address> failed!" in the log and false. */
bool Ping (HttpClient& http, const juce::String& roomCalibrationRoot, int timeoutMs = pingTimeoutMs,
           const HttpOptions& options = {});

/** The user's country and city joined by "/", from the geolocation root + "json/" (no log on
    failure). Both are "NotDetected" unless the reply is JSON whose "status" is "success"; then a
    missing one is empty. */
juce::String GetLocation (HttpClient& http, const juce::String& geolocationRoot, int timeoutMs = locationTimeoutMs,
                          const HttpOptions& options = {});

/** The country alone, as the calibration clients send it. */
juce::String GetCountry (HttpClient& http, const juce::String& geolocationRoot, int timeoutMs = locationTimeoutMs,
                         const HttpOptions& options = {});
} // namespace Utils
