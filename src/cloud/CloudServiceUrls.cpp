/*
 * Builds the service's addresses from configurable host roots. The production root must pass
 * isSecureOrLoopback before the calibration, backup, support and login addresses are derived from
 * it.
 */
#include "cloud/CloudServiceUrls.h"

namespace
{
juce::String withFinalSlash (const juce::String& root)
{
    return root.endsWithChar ('/') ? root : root + "/";
}
} // namespace

bool CloudServiceUrls::isSecureOrLoopback (const juce::String& hostRoot)
{
    if (hostRoot.startsWithIgnoreCase ("https://"))
        return true;

    if (!hostRoot.startsWithIgnoreCase ("http://"))
        return false;

    const auto host = hostRoot.fromFirstOccurrenceOf ("://", false, false).upToFirstOccurrenceOf ("/", false, false);
    const auto name = host.startsWithChar ('[') ? host.upToFirstOccurrenceOf ("]", true, false)
                                                : host.upToFirstOccurrenceOf (":", false, false);
    return name == "127.0.0.1" || name.equalsIgnoreCase ("localhost") || name == "[::1]";
}

CloudServiceUrls CloudServiceUrls::fromHostRoots (juce::String production, juce::String test, juce::String geolocation)
{
    CloudServiceUrls urls;
    urls.version = interfaceVersion;
    urls.geolocationRoot = withFinalSlash (geolocation);

    if (!isSecureOrLoopback (production))
    {
        juce::Logger::writeToLog ("The cloud host root " + production +
                                  " is refused: only https, or http on the loopback, is used");
        // After a refusal only the version and the geolocation root have been set.
        return urls;
    }

    urls.productionHostRoot = withFinalSlash (production);
    urls.testHostRoot = withFinalSlash (test);
    // The order matters: each root extends one set above it. serviceRoot ends in a slash, so the
    // folder names are appended directly.
    urls.serviceRoot = urls.productionHostRoot + servicePath + urls.version + "/";
    urls.roomCalibrationRoot = urls.serviceRoot + roomCalibrationFolder;
    urls.backupRoot = urls.serviceRoot + backupFolder;
    urls.supportRoot = urls.serviceRoot + supportFolder;
    urls.loginRoot = urls.serviceRoot + loginFolder;
    urls.communityRoot = urls.loginRoot + communityFolder;
    return urls;
}
