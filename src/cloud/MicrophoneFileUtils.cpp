#include "cloud/MicrophoneFileUtils.h"

#include "controller/MainController.h"

namespace
{
constexpr int maxSerialLength = 16;
}

namespace Utils
{
bool isValidMicrophoneSerial (const juce::String& serial)
{
    return serial.isNotEmpty() && serial.length() <= maxSerialLength &&
           serial.containsOnly ("0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ");
}

juce::String microphoneFileName (const juce::String& serial)
{
    return "KorvanQ801A" + serial + ".txt";
}

void CheckMicFileAtStartup (MainController& controller)
{
    juce::String serial (KNetAdapterNode::defaultSerial);

    if (auto* node = controller.getAdapterNode())
        serial = node->getMicrophoneSerial();

    const auto word = controller.locateMicrophoneFile ("local", serial);

    if (word.contains (MainController::micFileFoundLocally))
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
    // The cloud request comes with the cloud clients; until then the desktop copy is the source.
    return CopyMicFileFromDesktop (controller, serial);
}

bool CopyMicFileFromDesktop (MainController& controller, const juce::String& serial)
{
    if (!isValidMicrophoneSerial (serial))
        return false;

    const auto name = microphoneFileName (serial);
    const auto target = juce::File (controller.getMicrophonesFolder()).getChildFile (name);
    const auto source = controller.getPlatform().getDesktopFolder().getChildFile (name);

    if (target.existsAsFile())
        return true;

    if (source.existsAsFile() && !source.getFullPathName().equalsIgnoreCase (target.getFullPathName()))
    {
        if (!target.getParentDirectory().createDirectory().wasOk() || !source.copyFileTo (target))
            juce::Logger::writeToLog ("Tried to copy a mic cal file " + serial + " from the desktop failed!");
    }

    return target.existsAsFile();
}
} // namespace Utils
