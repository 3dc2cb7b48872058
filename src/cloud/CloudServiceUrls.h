#pragma once

#include <juce_core/juce_core.h>

/** The roots of the cloud service's scripts, made from a production and a test host root (each a
    scheme, a host and "/"), and the address of the IP-geolocation service. The test root is kept
    and not used. */
struct CloudServiceUrls
{
    static constexpr const char* interfaceVersion = "1.2";
    static constexpr const char* servicePath = "KorvanCloud/CloudServices/";
    static constexpr const char* roomCalibrationFolder = "CloudRoomfit/";
    static constexpr const char* backupFolder = "BackupService/";
    static constexpr const char* supportFolder = "SupportService/";
    static constexpr const char* loginFolder = "Login/";
    static constexpr const char* communityFolder = "korvancommunity/";
    static constexpr const char* geolocationPath = "json/";

    /** The host roots of the maker's service. */
    static constexpr const char* defaultProductionHostRoot = "https://cloud.korvan.com/";
    static constexpr const char* defaultTestHostRoot = "https://cloudtest.korvan.com/";

    /** The public IP-geolocation service: plain HTTP, it locates the caller by its address. */
    static constexpr const char* defaultGeolocationRoot = "http://ip-api.com/";

    juce::String version;
    juce::String productionHostRoot;
    juce::String testHostRoot;
    juce::String serviceRoot;         // production host root + "KorvanCloud/CloudServices/" + version + "/"
    juce::String roomCalibrationRoot; // service root + "CloudRoomfit/"
    juce::String backupRoot;          // service root + "BackupService/"
    juce::String supportRoot;         // service root + "SupportService/"
    juce::String loginRoot;           // service root + "Login/"
    juce::String communityRoot;       // login root + "korvancommunity/"
    juce::String geolocationRoot;     // the geolocation service's root; its reply is at + "json/"

    /** Every root from the host roots; a root without a final "/" gets one. A production host root
        that is neither https nor http on the loopback (where the stand-in runs) gives no roots at
        all (every request then fails as unreachable), with a log line: passwords never travel in
        clear text. */
    static CloudServiceUrls fromHostRoots (juce::String production = defaultProductionHostRoot,
                                           juce::String test = defaultTestHostRoot,
                                           juce::String geolocation = defaultGeolocationRoot);

    /** https://..., or http:// to 127.0.0.1, localhost or [::1]. */
    static bool isSecureOrLoopback (const juce::String& hostRoot);
};
