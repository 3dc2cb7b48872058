#include "firmware/FirmwareUpdaterGen2.h"

#include "firmware/FirmwareImages.h"

namespace
{
constexpr double startProgress = 0.1; // shown as soon as the update starts
}

FirmwareUpdaterGen2::FirmwareUpdaterGen2() = default;

FirmwareUpdaterGen2::~FirmwareUpdaterGen2() = default;

uint8_t FirmwareUpdaterGen2::getFirmwareStatus (const juce::String& versionText, juce::String& statusText)
{
    setStatusText (FirmwareStatus::upToDateGen2Text);

    juce::String name;
    findImageName (versionText, name);
    statusText = getStatusText();

    if (statusText == FirmwareStatus::upToDateGen2Text)
        return FirmwareStatus::upToDate;

    if (statusText == FirmwareStatus::updateAvailableText)
        return FirmwareStatus::updateAvailable;

    return FirmwareStatus::noImage;
}

bool FirmwareUpdaterGen2::findImageName (const juce::String& versionText, juce::String& imageName)
{
    // No second-generation image is embedded yet, so the image table has no row for any model:
    // the status is the one of a missing image.
    juce::ignoreUnused (versionText, imageName);
    setStatusText (FirmwareStatus::upToDateText);
    return false;
}

bool FirmwareUpdaterGen2::prepare (const FirmwareTarget& targetToUpdate, const juce::String& nameOfImage,
                                   kvnKNetEngine* engineToUse, FirmwareProgressSink* progressWindow)
{
    if (running.load())
    {
        juce::Logger::writeToLog ("Firmware update not prepared: an update is running");
        return false;
    }

    window = progressWindow;
    engine = engineToUse;
    progress = 0.0;
    failed = false;

    {
        std::lock_guard<std::mutex> guard (textLock);
        imageName = nameOfImage;
        target = targetToUpdate;
    }

    image = FirmwareImages::open (nameOfImage);

    if (image == nullptr)
    {
        juce::Logger::writeToLog ("Firmware image not found: " + nameOfImage);
        return false;
    }

    return true;
}

void FirmwareUpdaterGen2::runUpdate()
{
    juce::Logger::writeToLog ("Firmware update started: " + getImageName());
    report (startProgress, "Initializing...");

    // The image upload comes with the firmware images. Until then no image can be prepared, and
    // an update started anyway ends at its first step, with nothing sent to the node.
    juce::ignoreUnused (transaction, engine);
    report (startProgress, "Initializing failed!");
    juce::Logger::writeToLog ("### Firmware update FAILED! ###");
    finishRun (true);
}

bool FirmwareUpdaterGen2::markRunningIfIdle()
{
    bool expected = false;

    if (!running.compare_exchange_strong (expected, true))
        return false;

    progress = 0.0;
    return true;
}

juce::String FirmwareUpdaterGen2::getStatusText() const
{
    std::lock_guard<std::mutex> guard (textLock);
    return statusText;
}

FirmwareTarget FirmwareUpdaterGen2::getTarget() const
{
    std::lock_guard<std::mutex> guard (textLock);
    return target;
}

juce::String FirmwareUpdaterGen2::getMessage() const
{
    std::lock_guard<std::mutex> guard (textLock);
    return message;
}

juce::String FirmwareUpdaterGen2::getImageName() const
{
    std::lock_guard<std::mutex> guard (textLock);
    return imageName;
}

void FirmwareUpdaterGen2::setStatusText (const juce::String& text)
{
    std::lock_guard<std::mutex> guard (textLock);
    statusText = text;
}

void FirmwareUpdaterGen2::report (double newProgress, const juce::String& newMessage)
{
    progress = newProgress;

    {
        std::lock_guard<std::mutex> guard (textLock);
        message = newMessage;
    }

    if (window != nullptr)
    {
        window->showProgress (newProgress);
        window->showStatus (newMessage);
    }
}

void FirmwareUpdaterGen2::finishRun (bool runFailed)
{
    failed = runFailed;
    running = false;
}
