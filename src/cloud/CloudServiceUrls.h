#pragma once

#include <juce_core/juce_core.h>

/** The roots of the cloud service's scripts, made from a production and a test host root (each a
    scheme, a host and "/"). The test root is kept and not used. */
struct CloudServiceUrls
{
    static constexpr const char* interfaceVersion = "1.2";
    static constexpr const char* servicePath = "KorvanCloud/CloudServices/";
    static constexpr const char* roomCalibrationFolder = "CloudRoomfit/";
    static constexpr const char* backupFolder = "BackupService/";
    static constexpr const char* supportFolder = "SupportService/";
    static constexpr const char* loginFolder = "Login/";
    static constexpr const char* communityFolder = "korvancommunity/";

    /** The host roots of the maker's service. */
    static constexpr const char* defaultProductionHostRoot = "https://cloud.korvan.com/";
    static constexpr const char* defaultTestHostRoot = "https://cloudtest.korvan.com/";

    juce::String version;
    juce::String productionHostRoot;
    juce::String testHostRoot;
    juce::String serviceRoot;         // production host root + "KorvanCloud/CloudServices/" + version + "/"
    juce::String roomCalibrationRoot; // service root + "CloudRoomfit/"
    juce::String backupRoot;          // service root + "BackupService/"
    juce::String supportRoot;         // service root + "SupportService/"
    juce::String loginRoot;           // service root + "Login/"
    juce::String communityRoot;       // production host root + "korvancommunity/"

    /** Every root from the two host roots; a host root without a final "/" gets one. */
    static CloudServiceUrls fromHostRoots (juce::String production = defaultProductionHostRoot,
                                           juce::String test = defaultTestHostRoot);
};
