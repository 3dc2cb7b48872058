/*
 * Chooses the image for a node's firmware key and turns it into the 32 KB of flash content an
 * update writes. The key is split into fields and matched against the first-generation table, and
 * the name found, together with the store, gives the status. prepare() resets the state of the
 * previous update, then opens and decodes the image; the settings file names also depend on the
 * target it sets. Status and barcode texts are guarded by textLock, so one thread can read them
 * while another sets them.
 */
#include "firmware/FirmwareUpdaterGen1.h"

#include "firmware/FirmwareHexImage.h"
#include "firmware/FirmwareImageTables.h"

// A null store becomes the empty one, so images can be used without a null check.
FirmwareUpdaterGen1::FirmwareUpdaterGen1 (std::shared_ptr<const FirmwareImages> imageStore)
    : images (imageStore != nullptr ? std::move (imageStore) : FirmwareImages::none()),
      image (FirmwareHexImage::imageSize, FirmwareHexImage::erased)
{
    storedSettings.fill (erasedByte);
}

FirmwareUpdaterGen1::~FirmwareUpdaterGen1() = default;

bool FirmwareUpdaterGen1::parseImageName (const juce::String& key, Key& fields)
{
    auto p = key.getCharPointer();

    while (*p == ' ' || (*p >= 9 && *p <= 13))
        ++p;

    juce::StringArray parts;
    juce::String field;

    for (; *p != 0; ++p)
    {
        if (*p == ' ')
        {
            parts.add (field);
            field.clear();
        }
        else
        {
            field += juce::String::charToString (*p);
        }
    }

    // No blank ends the last field, so it is added here. A trailing blank therefore yields a
    // sixth, empty field and the key is refused.
    parts.add (field);

    if (parts.size() != 5)
        return false;

    fields = {parts[0], parts[1], parts[2], parts[3], parts[4]};
    return true;
}

int FirmwareUpdaterGen1::getFirmwareStatus (const juce::String& key, juce::String& statusTextOut)
{
    juce::String name;

    statusTextOut = FirmwareStatus::upToDateText;

    // Without the image in the program nothing can be offered, not even a redo of the update the
    // node already runs.
    if (!findImageName (key, name) || !hasImage (name))
        return FirmwareStatus::noImage;

    // Key "Q303A 2 0008 0300 0301" becomes "Q303A_2_0008_0300_0301", which occurs in its image's
    // name. With micro version 0200 the same image is found, but the text does not occur in it, so
    // an update is offered.
    if (name.contains (key.replaceCharacter (' ', '_')))
        return FirmwareStatus::upToDate;

    statusTextOut = FirmwareStatus::updateAvailableText;
    return FirmwareStatus::updateAvailable;
}

bool FirmwareUpdaterGen1::findImageName (const juce::String& key, juce::String& name)
{
    Key fields;

    if (!parseImageName (key, fields))
        return false;

    constexpr int variantIndex = 3;
    const auto upper = key.toUpperCase();

    for (const auto& row : FirmwareImageTables::gen1Rows())
    {
        if (!upper.contains (row.text))
            continue;

        // A DSP version too short to carry a variant gets no image.
        if (fields.dsp.length() <= variantIndex)
            return false;

        if (!row.byVariant)
        {
            name = row.images.front();
            return true;
        }

        // "0302" gives 2, the third image. A letter falls out of range too: 'A' gives 17.
        const int variant = static_cast<int> (fields.dsp[variantIndex]) - '0';

        if (variant < 0 || variant >= static_cast<int> (row.images.size()))
            return false;

        name = row.images[static_cast<size_t> (variant)];
        return true;
    }

    return false;
}

bool FirmwareUpdaterGen1::hasImage (const juce::String& name) const
{
    return images->exists (name);
}

bool FirmwareUpdaterGen1::openImage (const juce::String& name)
{
    // Replaces the stream of an earlier image even when the open fails, so old bytes cannot be
    // loaded under a new name.
    imageStream = images->open (name);
    return imageStream != nullptr;
}

bool FirmwareUpdaterGen1::loadHexImage()
{
    std::vector<uint8_t> memory (FirmwareHexImage::memorySize);
    // This code stands when no stream is open; otherwise readHex's result replaces it.
    loadError = FirmwareHexImage::noRecordStart;

    if (imageStream != nullptr)
    {
        // Rewinding lets the same open stream be loaded more than once.
        imageStream->setPosition (0);
        juce::MemoryBlock bytes;
        imageStream->readIntoMemoryBlock (bytes);
        auto* data = static_cast<uint8_t*> (bytes.getData());
        FirmwareHexImage::unscrambleFirmwareImage (data, bytes.getSize());
        // Unscrambling leaves the text in the first half of the buffer: 200 scrambled bytes give
        // 100 characters.
        loadError = FirmwareHexImage::readHex (data, bytes.getSize() / 2, memory.data());
    }

    // Runs before the error check, so a failed load also overwrites the previous image. Data at
    // 0x8000 and above is dropped.
    std::copy (memory.begin(), memory.begin() + static_cast<std::ptrdiff_t> (FirmwareHexImage::imageSize),
               image.begin());

    if (loadError != FirmwareHexImage::none)
    {
        failed = true;
        return false;
    }

    return true;
}

bool FirmwareUpdaterGen1::prepare (const FirmwareTarget& targetToUpdate, const juce::String& nameOfImage,
                                   kvnKNetEngine* engineToUse, FirmwareProgressSink* progressWindow)
{
    target = targetToUpdate;
    engine = engineToUse;
    window = progressWindow;
    failed = false;
    // Keeps settings read for an earlier target out of this update.
    storedSettings.fill (erasedByte);
    imageName = nameOfImage;

    if (!openImage (nameOfImage))
    {
        juce::Logger::writeToLog ("Firmware image not found: " + nameOfImage);
        return false;
    }

    if (!loadHexImage())
    {
        juce::Logger::writeToLog ("Firmware image could not be read (error " + juce::String (loadError) +
                                  "): " + nameOfImage);
        return false;
    }

    return true;
}

bool FirmwareUpdaterGen1::setBarcodeText (const juce::String& text)
{
    // Counts UTF-8 bytes, not characters, so accented letters use up more of the limit.
    const auto bytes = static_cast<int> (text.getNumBytesAsUTF8());

    if (bytes >= barcodeCapacity || bytes > maxBarcodeBytes)
    {
        juce::Logger::writeToLog ("Firmware update: the barcode text does not fit a request (" + juce::String (bytes) +
                                  " bytes)");
        return false;
    }

    std::lock_guard<std::mutex> guard (textLock);
    barcodeText = text;
    return true;
}

void FirmwareUpdaterGen1::setStoredSettingsFolder (const juce::File& folder)
{
    storedSettingsFolder = folder;
}

juce::File FirmwareUpdaterGen1::getStoredSettingsFile() const
{
    if (storedSettingsFolder == juce::File())
        return {};

    return storedSettingsFolder.getChildFile (juce::String (target.getSerial()) + ".bin");
}

juce::File FirmwareUpdaterGen1::getUnfinishedMarkFile() const
{
    // The extension replaces ".bin": "1234.bin" becomes "1234.unfinished".
    const auto copy = getStoredSettingsFile();
    return copy == juce::File() ? juce::File() : copy.withFileExtension (unfinishedMarkExtension);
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

// The lock is released before the window is called, so a window that calls getStatusText() in turn
// does not deadlock.
void FirmwareUpdaterGen1::reportStatus (const juce::String& text)
{
    {
        std::lock_guard<std::mutex> guard (textLock);
        statusText = text;
    }

    if (window != nullptr)
        window->showStatus (text);
}
