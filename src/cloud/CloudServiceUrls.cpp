#include "cloud/CloudServiceUrls.h"

namespace
{
juce::String withFinalSlash (const juce::String& root)
{
    return root.endsWithChar ('/') ? root : root + "/";
}
} // namespace

CloudServiceUrls CloudServiceUrls::fromHostRoots (juce::String production, juce::String test)
{
    CloudServiceUrls urls;
    urls.version = interfaceVersion;
    urls.productionHostRoot = withFinalSlash (production);
    urls.testHostRoot = withFinalSlash (test);
    urls.serviceRoot = urls.productionHostRoot + servicePath + urls.version + "/";
    urls.roomCalibrationRoot = urls.serviceRoot + roomCalibrationFolder;
    urls.backupRoot = urls.serviceRoot + backupFolder;
    urls.supportRoot = urls.serviceRoot + supportFolder;
    urls.loginRoot = urls.serviceRoot + loginFolder;
    urls.communityRoot = urls.productionHostRoot + communityFolder;
    return urls;
}
