#include "cloud/MicrophoneFileUtils.h"

#include "controller/MainController.h"
#include "platform/FileReplacement.h"

namespace Utils
{
void CheckMicFileAtStartup (MainController& controller)
{
    juce::String serial (KNetAdapterNode::defaultSerial);

    if (auto* node = controller.getAdapterNode())
        serial = node->getMicrophoneSerial();

    const auto word = controller.locateMicrophoneFile (MicrophoneFiles::modeLocal, serial);

    if (word.contains (MicrophoneFiles::foundLocally))
        return;

    juce::Logger::writeToLog (
        "The local microphone correction file doesn't exist, trying to donwload it from Korvan Cloud.");

    if (DownloadMicFileFromCloud (controller, serial))
        juce::Logger::writeToLog ("Microphone correction file successfully downloaded.");
    else
        juce::Logger::writeToLog ("Microphone correction file could not be downloaded.");
}

bool DownloadMicFileFromCloud (MainController& controller, const juce::String& serial)
{
    // The cloud download comes with the cloud clients; until then the desktop copy is the source.
    return CopyMicFileFromDesktop (controller, serial);
}

bool CopyMicFileFromDesktop (MainController& controller, const juce::String& serial)
{
    const auto* files = controller.getMicrophoneFiles();

    if (files == nullptr || !MicrophoneFiles::isUsableSerial (serial))
        return false;

    const auto target = files->getFileFor (serial);
    const auto source = controller.getPlatform().getDesktopFolder().getChildFile (target.getFileName());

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
