#include "cloud/MicrophoneFileUtils.h"

#include "cloud/MicrophoneFiles.h"
#include "platform/FileReplacement.h"
#include "platform/PlatformInfo.h"

namespace Utils
{
void CheckMicFileAtStartup (MicrophoneFiles& files, const PlatformInfo& platform, const juce::String& serial)
{
    const auto word = files.locateMicrophoneFile (MicrophoneFiles::modeLocal, serial);

    if (word.contains (MicrophoneFiles::foundLocally))
        return;

    juce::Logger::writeToLog (
        "The local microphone correction file doesn't exist, trying to donwload it from Korvan Cloud.");

    if (DownloadMicFileFromCloud (files, platform, serial))
        juce::Logger::writeToLog ("Microphone correction file successfully downloaded.");
    else
        juce::Logger::writeToLog ("Microphone correction file could not be downloaded.");
}

bool DownloadMicFileFromCloud (MicrophoneFiles& files, const PlatformInfo& platform, const juce::String& serial)
{
    // The cloud download comes with the cloud clients; until then the desktop copy is the source.
    return CopyMicFileFromDesktop (files, platform, serial);
}

bool CopyMicFileFromDesktop (const MicrophoneFiles& files, const PlatformInfo& platform, const juce::String& serial)
{
    if (!MicrophoneFiles::isUsableSerial (serial))
        return false;

    const auto target = files.getFileFor (serial);
    const auto source = platform.getDesktopFolder().getChildFile (target.getFileName());

    if (target.existsAsFile())
        return true;

    if (source.existsAsFile() && !source.getFullPathName().equalsIgnoreCase (target.getFullPathName()))
    {
        if (!target.getParentDirectory().createDirectory().wasOk() || !FileReplacement::copyFile (source, target))
            juce::Logger::writeToLog ("Tried to copy a mic cal file " + serial + " from the desktop failed!");
    }

    return target.existsAsFile();
}
} // namespace Utils
