/*
 * Finds the image that fits a node's version text and sends it to the node, which does the
 * flashing itself. prepare loads the image, and markRunningIfIdle claims the updater, since
 * runUpdate does not set the running flag. runUpdate then sends a header with length and byte sum,
 * waits while watching the node's address, uploads the data in acknowledged chunks and checks the
 * build that comes up after the restart. A failure sets failed, which runUpdate tests between the
 * stages. Status, message, target and image name are shared under textLock.
 */
#include "firmware/FirmwareUpdaterGen2.h"

#include "firmware/FirmwareImageTables.h"
#include "firmware/FirmwareRestartWatch.h"
#include "network/kvnKNetEngine.h"

namespace
{
constexpr double startProgress = 0.1;
constexpr double uploadProgress = 0.3;
constexpr double flashProgress = 0.8;
constexpr uint8_t escapeByte = 0x7D;
constexpr uint8_t flagByte = 0x7E;
constexpr int minimumFields = 5;

// Highest byte first: 0x1234 goes out as 0x00, 0x00, 0x12, 0x34. The shift is signed so that the
// loop can end below zero.
void putBigEndian (KNetTransaction& t, uint32_t value)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        t.putByte (static_cast<uint8_t> (value >> shift));
}

// Blanks inside quotes do not split, and the quotes are removed afterwards: A "B C" 1 gives the
// three fields A, B C and 1.
juce::StringArray splitFields (const juce::String& text)
{
    juce::StringArray fields;
    fields.addTokens (text.trim(), " ", "\"");

    for (auto& field : fields)
        field = field.unquoted();

    return fields;
}

// Reads digits up to the first other character: "5047b" gives 5047, while "b5047" and an empty
// text give 0. The cap keeps the next step within an int, as 100000000 * 10 + 9 is still below
// 2147483647.
int leadingNumber (const juce::String& text)
{
    int value = 0;

    for (auto p = text.getCharPointer(); juce::CharacterFunctions::isDigit (*p); ++p)
        value = std::min (value * 10 + static_cast<int> (*p - '0'), 100000000);

    return value;
}
} // namespace

FirmwareUpdaterGen2::FirmwareUpdaterGen2 (std::shared_ptr<const FirmwareImages> imageStore)
    : images (imageStore != nullptr ? std::move (imageStore) : FirmwareImages::none())
{
}

FirmwareUpdaterGen2::~FirmwareUpdaterGen2() = default;

//==============================================================================
FirmwareUpdaterGen2::Version FirmwareUpdaterGen2::parseVersion (const juce::String& text)
{
    const auto fields = splitFields (text);
    Version version;

    // Too few fields give an empty version; hardwarePattern then finds no three parts in it, and
    // findImageName ends without an image.
    if (fields.size() < minimumFields)
        return version;

    if (fields[0] != "ORV")
    {
        version.model = fields[0];
        version.hardware = fields[2];
        version.build = fields[4];
        return version;
    }

    // Here the model takes two fields, so the hardware moves from field 2 to field 3. Field 4
    // holds a dotted version whose fourth part is the build: "1.12.2.5047" gives "5047".
    version.model = fields[0] + " " + fields[1];
    version.hardware = fields[3];
    const auto parts = juce::StringArray::fromTokens (fields[4], ".", "");

    if (parts.size() >= 4)
        version.build = parts[3];

    return version;
}

// Replaces the last hardware number by x, so that revisions differing only there share a row:
// "0.2.0" becomes "hw0_2_x". "0000" is read as 0.0.0 and gives "hw0_0_x". Anything without exactly
// three parts gives an empty pattern.
juce::String FirmwareUpdaterGen2::hardwarePattern (const juce::String& hardware)
{
    auto pattern = "hw" + hardware.replaceCharacter ('.', '_');

    if (pattern == "hw0000")
        pattern = "hw0_0_0";

    const auto parts = juce::StringArray::fromTokens (pattern, "_", "");

    if (parts.size() != 3)
        return {};

    return parts[0] + "_" + parts[1] + "_x";
}

// The answer travels through the status text: findImageName sets it, and the status is derived by
// comparing it here. The texts in FirmwareStatus must therefore stay distinct. A build newer than
// the table's gets upToDateText and so ends as noImage.
int FirmwareUpdaterGen2::getFirmwareStatus (const juce::String& versionText, juce::String& statusTextOut)
{
    setStatusText (FirmwareStatus::upToDateGen2Text);

    juce::String name;
    findImageName (versionText, name);
    statusTextOut = getStatusText();

    if (statusTextOut == FirmwareStatus::upToDateGen2Text)
        return FirmwareStatus::upToDate;

    if (statusTextOut == FirmwareStatus::updateAvailableText)
        return FirmwareStatus::updateAvailable;

    return FirmwareStatus::noImage;
}

// The first row with both the model and the hardware pattern decides. For a row build of 5047, a
// node with 5000 gets an update offered, and one with 5047 is up to date. After the loop
// modelHasRow is true only if the model was found without its hardware. name may be filled even
// when the result is false, if the store lacks that image.
bool FirmwareUpdaterGen2::findImageName (const juce::String& versionText, juce::String& name)
{
    const auto version = parseVersion (versionText);
    const int build = leadingNumber (version.build);
    const auto pattern = hardwarePattern (version.hardware);

    if (pattern.isEmpty())
    {
        setStatusText (FirmwareStatus::upToDateText);
        return false;
    }

    bool modelHasRow = false;

    for (const auto& row : FirmwareImageTables::gen2Rows())
    {
        if (std::find_if (row.models.begin(), row.models.end(), [&] (const char* m) { return version.model == m; }) ==
            row.models.end())
            continue;

        modelHasRow = true;

        if (pattern != row.hardwarePattern)
            continue;

        setStatusText (build < row.build    ? FirmwareStatus::updateAvailableText
                       : build == row.build ? FirmwareStatus::upToDateGen2Text
                                            : FirmwareStatus::upToDateText);
        name = row.image;
        modelHasRow = false;
        break;
    }

    // A model whose rows all name other hardware gets nothing.
    if (modelHasRow || !images->exists (name))
    {
        setStatusText (FirmwareStatus::upToDateText);
        return false;
    }

    return true;
}

//==============================================================================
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

    // imageData points into imageStream or imageCopy and owns nothing, so it is reset before
    // either is replaced. Both must stay unchanged until the upload has ended.
    imageData = nullptr;
    imageSize = 0;
    imageCopy.reset();
    imageStream = images->open (nameOfImage);

    if (imageStream == nullptr)
    {
        juce::Logger::writeToLog ("Firmware image not found: " + nameOfImage);
        return false;
    }

    // The image is read in place when it lies in memory; any other stream is read once.
    if (auto* memory = dynamic_cast<juce::MemoryInputStream*> (imageStream.get()))
    {
        imageData = static_cast<const uint8_t*> (memory->getData());
        imageSize = memory->getDataSize();
    }
    else
    {
        imageStream->readIntoMemoryBlock (imageCopy);
        imageData = static_cast<const uint8_t*> (imageCopy.getData());
        imageSize = imageCopy.getSize();
    }

    return true;
}

void FirmwareUpdaterGen2::runUpdate()
{
    juce::Logger::writeToLog ("Firmware update started: " + getImageName());
    setProgress (startProgress);
    say ("Initializing...", true);

    if (!sendImageHeader())
    {
        say ("Initializing failed!", false);
    }
    else
    {
        pause (headerPauseMs);
        uploadImage();
    }

    if (!failed.load())
        confirmRestart();

    // This replaces the reason as the current message; the reason itself has already gone to the
    // log and the window through fail.
    if (failed.load())
        say ("### Firmware update FAILED! ###", false);

    juce::Logger::writeToLog ("Firmware update End.");
    running = false;
}

bool FirmwareUpdaterGen2::sendImageHeader()
{
    // A stop asked for is heeded only here, before the first request: once the node has the header
    // it waits for the image.
    if (stopRequested())
    {
        fail ("Update stopped.");
        return false;
    }

    const int address = targetAddress();

    if (address > 0 && engine != nullptr)
    {
        buildHeader (transaction, static_cast<uint8_t> (address), static_cast<uint32_t> (imageSize), imageByteSum());
        engine->transact (transaction);

        if (transaction.isAcknowledged())
            return true;
    }

    fail ("No Ack received!");
    return false;
}

// Gives the node waitSeconds pauses after the header and looks up its address after each. One look
// without an address is enough to give up, even if the node returns later, but the loop still runs
// to its end.
void FirmwareUpdaterGen2::uploadImage()
{
    bool lost = false;

    for (int second = 0; second < waitSeconds; ++second)
    {
        pause (secondMs);
        const int address = targetAddress();

        if (address <= 0)
            lost = true;
        else if (address > kvnKNetEngine::adapterAddress)
            engine->broadcastRefresh();
    }

    // A node that lost its address gets no data: nothing goes to address 0. A stop asked for now
    // is not heeded: the node has been told of the image.
    if (lost)
    {
        fail ("Node not found!");
        return;
    }

    say ("Uploading...", true);
    setProgress (uploadProgress);
    sendImageData();
}

void FirmwareUpdaterGen2::sendImageData()
{
    size_t sent = 0;

    while (sent < imageSize)
    {
        const int count = chunkLength (imageData + sent, imageSize - sent);
        const int address = targetAddress();

        if (address > 0)
        {
            buildData (transaction, static_cast<uint8_t> (address), imageData + sent, count);
            engine->transact (transaction);
        }
        else
        {
            // Without this the acknowledgement of the previous chunk would still be there, and the
            // unsent chunk would count as delivered.
            transaction.clear();
        }

        if (!transaction.isAcknowledged())
        {
            fail ("No Ack received!");
            return;
        }

        sent += static_cast<size_t> (count);
    }

    setProgress (flashProgress);
    say ("Flashing...", true);
    say ("Uploaded. Device will do flashing and boot.", false);
}

// An image name without a readable build gives 0, which matches no running version, so the update
// is then not confirmed.
void FirmwareUpdaterGen2::confirmRestart()
{
    say (FirmwareRestartWatch::waitingText, true);
    const int build = imageBuild (getImageName());

    FirmwareRestartWatch::Node node;
    node.running = [this] { return runningBuild(); };
    node.isImage = [build] (const juce::String& runningVersion)
    { return build > 0 && leadingNumber (runningVersion) == build; };
    node.pause = [this] (int ms) { pause (ms); };

    const auto outcome = FirmwareRestartWatch::watch (node);

    if (outcome != FirmwareRestartWatch::Outcome::runsImage)
    {
        fail (FirmwareRestartWatch::reasonOf (outcome));
        return;
    }

    say ("The node runs the new firmware.", false);
}

// No value means that the node did not answer. An empty string means that it answered with a
// version of fewer than four parts; this reads as build 0 and does not match the image.
std::optional<juce::String> FirmwareUpdaterGen2::runningBuild()
{
    int address = kvnKNetEngine::adapterAddress;

    if (getTarget().isAdapter())
    {
        // The adapter's USB device goes while it restarts; the link's own thread opens it again,
        // and without that thread (a test) it is opened here.
        auto& link = engine->getLink();

        if (!link.isConnected() && !link.isThreadRunning())
            link.connect();
    }
    else
    {
        address = FirmwareRestartWatch::lookForDevice (*engine, getTarget());
    }

    juce::String model, type, hardware, micro, dsp;

    if (address <= 0 || !engine->queryVersions (address, model, type, hardware, micro, dsp))
        return std::nullopt;

    // The build is the fourth part of the microcontroller version, as the node reports it.
    const auto parts = juce::StringArray::fromTokens (micro.trimStart(), ".", "");
    return parts.size() >= 4 ? parts[3] : juce::String();
}

int FirmwareUpdaterGen2::imageBuild (const juce::String& imageName)
{
    // "_Q201A_sw1_12_2_5047_hw0_2_0_bin": the last of the four numbers after "sw".
    const auto software =
        imageName.fromFirstOccurrenceOf ("_sw", false, false).upToFirstOccurrenceOf ("_hw", false, false);
    const auto numbers = juce::StringArray::fromTokens (software, "_", "");
    return numbers.size() == 4 ? leadingNumber (numbers[3]) : 0;
}

// The sum wraps modulo 2^32. The bytes 0x7D, 0x7E and 0x05 add up to 125 + 126 + 5 = 256.
uint32_t FirmwareUpdaterGen2::imageByteSum() const
{
    uint32_t sum = 0;

    for (size_t i = 0; i < imageSize; ++i)
        sum += imageData[i];

    return sum;
}

// Counts how many bytes go into the next message. An escape or flag byte takes two places once
// escaped, so each one lowers the limit by one. If maxChunk were 10 and the data began with two
// flag bytes and no others followed, 8 bytes would be taken, filling 10 places.
int FirmwareUpdaterGen2::chunkLength (const uint8_t* data, size_t remaining)
{
    int taken = 0;
    int stuffed = 0;

    while (taken < maxChunk - stuffed && static_cast<size_t> (taken) < remaining)
    {
        const auto byte = data[taken++];

        if (byte == escapeByte || byte == flagByte)
            ++stuffed;
    }

    return taken;
}

void FirmwareUpdaterGen2::buildHeader (KNetTransaction& t, uint8_t address, uint32_t length, uint32_t sum)
{
    t.startRequest (address, opSystem);
    t.putByte (subUpload);
    t.putByte (partHeader);
    putBigEndian (t, length);
    putBigEndian (t, sum);
    putBigEndian (t, 0);
    t.finishRequest();
}

// The bytes are put in unescaped; count should come from chunkLength, which has allowed for the
// escaping.
void FirmwareUpdaterGen2::buildData (KNetTransaction& t, uint8_t address, const uint8_t* bytes, int count)
{
    t.startRequest (address, opSystem);
    t.putByte (subUpload);
    t.putByte (partData);

    for (int i = 0; i < count; ++i)
        t.putByte (bytes[i]);

    t.finishRequest();
}

//==============================================================================
bool FirmwareUpdaterGen2::markRunningIfIdle()
{
    bool expected = false;

    // Test and set are one atomic step, so of two callers at the same time only one gets true.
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

void FirmwareUpdaterGen2::say (const juce::String& text, bool show)
{
    {
        // The lock ends before the window is called: textLock is not recursive, and a window that
        // asked for getMessage in return would otherwise block.
        std::lock_guard<std::mutex> guard (textLock);
        message = text;
    }

    juce::Logger::writeToLog ("\t" + text);

    if (show && window != nullptr)
        window->showStatus (text);
}

void FirmwareUpdaterGen2::setProgress (double value)
{
    progress = value;

    if (window != nullptr)
        window->showProgress (value);
}

void FirmwareUpdaterGen2::fail (const juce::String& reason)
{
    say (reason, false); // the window keeps the step it showed, and is told the reason beside it
    failed = true;
    running = false;

    // No file is passed, as this updater keeps no copy of stored settings.
    if (window != nullptr)
        window->showFailure (reason, {});
}

bool FirmwareUpdaterGen2::stopRequested() const
{
    return window != nullptr && window->shouldStop();
}

// Looked up for each use, because the node's address can change or vanish during an update.
int FirmwareUpdaterGen2::targetAddress() const
{
    return getTarget().currentAddress (engine);
}

void FirmwareUpdaterGen2::pause (int ms) const
{
    if (engine != nullptr)
        engine->getSleeper().sleepMs (ms);
}
