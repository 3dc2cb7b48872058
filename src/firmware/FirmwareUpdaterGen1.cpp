#include "firmware/FirmwareUpdaterGen1.h"

#include "firmware/FirmwareImages.h"

FirmwareUpdaterGen1::FirmwareUpdaterGen1()
{
    storedSettings.fill (erasedByte);
}

FirmwareUpdaterGen1::~FirmwareUpdaterGen1() = default;

uint8_t FirmwareUpdaterGen1::getFirmwareStatus (const juce::String& versionText, juce::String& statusText)
{
    // A node without a version text is taken as up to date: nothing is offered for it.
    if (versionText.isEmpty())
    {
        statusText = FirmwareStatus::upToDateText;
        return FirmwareStatus::upToDate;
    }

    juce::String name;

    if (!findImageName (versionText, name))
    {
        statusText = FirmwareStatus::upToDateText;
        return FirmwareStatus::noImage;
    }

    if (name.contains (versionText.replaceCharacter (' ', '_')))
    {
        statusText = FirmwareStatus::upToDateText;
        return FirmwareStatus::upToDate;
    }

    if (hasImage (name))
    {
        statusText = FirmwareStatus::updateAvailableText;
        return FirmwareStatus::updateAvailable;
    }

    statusText = FirmwareStatus::upToDateText;
    return FirmwareStatus::noImage;
}

bool FirmwareUpdaterGen1::findImageName (const juce::String& versionText, juce::String& imageName)
{
    // No first-generation image is embedded yet, so the image table has no row for any model.
    juce::ignoreUnused (versionText, imageName);
    return false;
}

bool FirmwareUpdaterGen1::hasImage (const juce::String& name) const
{
    return FirmwareImages::exists (name);
}

bool FirmwareUpdaterGen1::prepare (const FirmwareTarget& targetToUpdate, const juce::String& nameOfImage,
                                   kvnKNetEngine* engineToUse, FirmwareProgressSink* progressWindow)
{
    target = targetToUpdate;
    engine = engineToUse;
    window = progressWindow;
    abortRequested = false;
    storedSettings.fill (erasedByte);
    imageName = nameOfImage;
    image.reset();

    auto stream = FirmwareImages::open (nameOfImage);

    if (stream == nullptr)
    {
        juce::Logger::writeToLog ("Firmware image not found: " + nameOfImage);
        return false;
    }

    const auto size = stream->getTotalLength();

    if (size <= 0 || stream->readIntoMemoryBlock (image) != static_cast<size_t> (size))
    {
        juce::Logger::writeToLog ("Firmware image could not be read: " + nameOfImage);
        image.reset();
        return false;
    }

    return true;
}

bool FirmwareUpdaterGen1::runUpdate()
{
    // The first-generation flash protocol comes with the firmware images. Until then no image can
    // be prepared, and an update started anyway ends at once, with nothing sent to the device.
    juce::ignoreUnused (target, engine, transaction);
    reportStatus ("Update failed: no firmware image");
    juce::Logger::writeToLog ("First-generation firmware update not started: no image " + imageName);
    return false;
}

void FirmwareUpdaterGen1::setBarcodeText (const juce::String& text)
{
    std::lock_guard<std::mutex> guard (textLock);
    barcodeText = text;
}

juce::String FirmwareUpdaterGen1::getBarcodeText() const
{
    std::lock_guard<std::mutex> guard (textLock);
    return barcodeText;
}

juce::String FirmwareUpdaterGen1::getStatusText() const
{
    std::lock_guard<std::mutex> guard (textLock);
    return statusText;
}

void FirmwareUpdaterGen1::reportStatus (const juce::String& text)
{
    {
        std::lock_guard<std::mutex> guard (textLock);
        statusText = text;
    }

    if (window != nullptr)
        window->showStatus (text);
}
