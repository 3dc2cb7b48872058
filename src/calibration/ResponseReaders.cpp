/*
 * Turns a calibration result, either a JSON reply or tab-separated text, into the rows of a
 * response curve. The overloads that work on files choose folder and name and load the bytes
 * through readResultFile; a file that is not found gives the FlatResponse rows and false, one
 * without usable bytes gives no rows and true. The bytes then go to replyRows, which looks up a
 * serial in the parsed JSON, or to textRows, which asks a caller's function for the row rules once
 * it knows the first line. Both collect through RowCollector, so frequencies strictly rise in what
 * they return.
 */
#include "calibration/ResponseReaders.h"

#include "calibration/FlatResponse.h"
#include "devices/DeviceModel.h"
#include "devices/ModelFactory.h"
#include "devices/record/KNetDevice.h"
#include "devices/results/ResultJson.h"
#include "devices/sections/SetupNumber.h"
#include "devices/sections/SetupText.h"
#include "platform/BoundedFileRead.h"

#include <cfloat>
#include <cmath>

namespace
{
constexpr const char* replyFileName = "toorv.json";
constexpr const char* progressFileName = "roomfit.txt";
constexpr const char* resultSuffix = ".tt";
constexpr const char* wooferExtensionResultSuffix = "_we.tt";
constexpr const char* nameLineSuffixCharacters = ".gtd"; // line 1 is the serial text + ".gtd"
constexpr int fieldsPerRow = 4;

//==============================================================================
/** The lines of a text held in memory: split at LF, a CR before the LF removed. */
class LineCursor
{
public:
    // Only the pointer and size are kept, so the block must outlive the cursor and stay unchanged.
    explicit LineCursor (const juce::MemoryBlock& bytes)
        : data (static_cast<const char*> (bytes.getData())), size (bytes.getSize())
    {
    }

    bool hasBytesLeft() const { return position < size; }

    /** The next line (empty at the end). */
    juce::String next()
    {
        const auto start = position;
        while (position < size && data[position] != '\n')
            ++position;

        auto end = position;
        if (position < size)
            ++position; // past the LF

        // The test against start keeps an empty line from looking at the byte before it. A CR that
        // ends the text without an LF is dropped too.
        if (end > start && data[end - 1] == '\r')
            --end;

        // Any bytes: a result file may be cut or corrupt, and JUCE takes UTF-8 on trust.
        return SetupText::textFromBytes (data + start, end - start);
    }

private:
    const char* data;
    size_t size;
    size_t position = 0;
};

/** A field as a number: "," is a decimal point, a field without a number reads as 0; nothing when
    it is not finite in single precision ("nan", "-inf", "1e39", the largest value itself), nor
    when it names such a value anywhere ("1.#INF", "1.#QNAN" begin with a digit). */
std::optional<float> fieldValue (const juce::String& field)
{
    if (field.containsIgnoreCase ("nan") || field.containsIgnoreCase ("inf"))
        return std::nullopt;

    // Read as a double so that a value such as 1e39 can still be compared with the float range
    // before it is narrowed.
    const auto value =
        SetupNumber::readDecimal (field.toRawUTF8(), SetupNumber::Point::pointOrComma).value.value_or (0.0);

    // Written as a negated "less than" so that a NaN, which fails every comparison, is refused as
    // well.
    if (!(std::abs (value) < static_cast<double> (FLT_MAX)))
        return std::nullopt;

    return static_cast<float> (value);
}

/** The row of a line of four fields, in the order of the rules. */
std::optional<ResponseRow> rowOf (const juce::String& line, const ResponseReaders::TextRowRules& rules)
{
    juce::StringArray fields;
    fields.addTokens (line, "\t", {});

    // Empty fields count: "100", "", "3", "4" between tabs are four fields and the second reads as
    // 0. A tab after the fourth field makes five, and the line gives no row.
    if (fields.size() != fieldsPerRow)
        return std::nullopt;

    float values[fieldsPerRow] = {};
    for (int i = 0; i < fieldsPerRow; ++i)
    {
        const auto value = fieldValue (fields[i]);
        if (!value.has_value())
            return std::nullopt;
        values[i] = *value;
    }

    // The last column is used as the gain and also keeps its own place, while the second column is
    // dropped: 100, 1, 2, 3 becomes 100, 3, 2, 3.
    if (rules.wooferExtensionOrder)
        return ResponseRow{values[0], values[3], values[2], values[3]};

    return ResponseRow{values[0], values[1], values[2], values[3]};
}

/** Reads the whole stream when it is no longer than the readers take. */
bool readBounded (juce::InputStream& stream, juce::MemoryBlock& bytes)
{
    // One byte more than the limit is asked for, so that a stream of exactly the limit can be told
    // from a longer one.
    stream.readIntoMemoryBlock (bytes, static_cast<ssize_t> (ResponseReaders::maxFileBytes + 1));
    return static_cast<int64_t> (bytes.getSize()) <= ResponseReaders::maxFileBytes;
}

/** A result file read whole through BoundedFileRead: nothing there, or no regular file there (a
    folder, a FIFO, a device: never opened, so nothing waits), is not found; a file over the limit
    or one that cannot be read is found but gives no bytes. */
enum class ResultFile
{
    read,
    notFound,
    noBytes
};

ResultFile readResultFile (const juce::File& file, juce::MemoryBlock& bytes)
{
    // An empty path is how the callers say that no folder is set or that there is no file for the
    // request.
    if (file == juce::File())
        return ResultFile::notFound;

    switch (BoundedFileRead::readFile (file, static_cast<size_t> (ResponseReaders::maxFileBytes), bytes))
    {
    case BoundedFileRead::Outcome::ok:
        return ResultFile::read;
    case BoundedFileRead::Outcome::missing:
        return ResultFile::notFound;
    case BoundedFileRead::Outcome::tooLarge:
    case BoundedFileRead::Outcome::unreadable:
        break;
    }

    return ResultFile::noBytes;
}

//==============================================================================
/** The one rule of both readers for the rows they take: a row whose values are all finite, and
    whose frequency lies above that of the row taken last (0 Hz before the first). */
class RowCollector
{
public:
    explicit RowCollector (size_t expected) { rows.reserve (expected); }

    void add (const std::optional<ResponseRow>& row)
    {
        // Strictly greater: 20, 50, 50, 40, 63 Hz keeps 20, 50 and 63, since 40 is compared with
        // the 50 taken before it. A first row at 0 Hz is dropped.
        if (row.has_value() && row->frequencyHz > lastFrequency)
        {
            rows.push_back (*row);
            lastFrequency = row->frequencyHz;
        }
    }

    int size() const { return static_cast<int> (rows.size()); }

    ResponseRows rows;

private:
    float lastFrequency = 0.0f;
};

// The first element of a list whose uid matches wins, and elements that are not objects are passed
// over. Without a match the result is a void value, which replyRows turns into no rows.
juce::var entryFor (const juce::var& speaker, const juce::String& serialText)
{
    static const juce::Identifier uid{"uid"};

    if (const auto* list = speaker.getArray())
    {
        for (const auto& element : *list)
            if (ResultJson::isObject (element) && ResultJson::uidText (element.getProperty (uid, {})) == serialText)
                return element;

        return {};
    }

    if (ResultJson::isObject (speaker) && ResultJson::uidText (speaker.getProperty (uid, {})) == serialText)
        return speaker;

    return {};
}

juce::var responseOf (const juce::var& entry)
{
    static const juce::Identifier raw{"raw"}, measured{"Hmsmdb"}, smoothed{"Hsmdb"};
    const auto rawObject = entry.getProperty (raw, {});

    // Must come before the lookup below, which uses the object pointer without testing it.
    if (!ResultJson::isObject (rawObject))
        return {};

    // The presence of "Hmsmdb" decides, not its content: if it is there but is no array, replyRows
    // gives no rows and "Hsmdb" is not tried.
    if (auto* object = rawObject.getDynamicObject(); object->hasProperty (measured))
        return object->getProperty (measured);

    return rawObject.getProperty (smoothed, {});
}
} // namespace

//==============================================================================
bool ResponseReaders::isSubwooferClass (const juce::String& className)
{
    return ModelFactory::traitsOf (className).kind == ModelTraits::Kind::subwoofer;
}

bool ResponseReaders::isWooferExtensionClass (const juce::String& className)
{
    return ModelFactory::traitsOfClassIgnoringCase (className).kind == ModelTraits::Kind::wooferExtension;
}

bool ResponseReaders::isCountedForProgress (const KNetDevice& device)
{
    // A device without a model is not counted; the null test has to stay first.
    const auto* model = device.getModel();
    return model != nullptr && model->isGroupOn() && model->getTraits().countsAsCalibrated;
}

ResponseReaders::TextDevice ResponseReaders::TextDevice::of (const KNetDevice& device)
{
    // The display model name becomes the serial text, by which files are named and first lines
    // matched; the JSON reader matches by the same name.
    return {device.getDisplayModelName(), device.getName(), device.getClassName(), isCountedForProgress (device)};
}

std::vector<ResponseReaders::TextDevice> ResponseReaders::copyDevices (const DeviceList& devices)
{
    std::vector<TextDevice> copies;
    copies.reserve (devices.size());

    // Null entries are dropped here, so the text reader can go through the copies without a test
    // and needs no KNetDevice while it reads.
    for (const auto* device : devices)
        if (device != nullptr)
            copies.push_back (TextDevice::of (*device));

    return copies;
}

//==============================================================================
namespace ResponseReaders
{
namespace
{
ResponseRows replyRows (const juce::var& root, const juce::String& serialText)
{
    static const juce::Identifier speakerKey{"speaker"}, axisKey{"f"}, typeKey{"type"};

    if (!ResultJson::isObject (root))
        return {};

    const auto entry = entryFor (root.getProperty (speakerKey, {}), serialText);
    if (!ResultJson::isObject (entry))
        return {};

    const auto* axis = root.getProperty (axisKey, {}).getArray();
    const auto response = responseOf (entry);
    const auto* gains = response.getArray();

    if (axis == nullptr || gains == nullptr)
        return {};

    const auto isSubwoofer = entry.getProperty (typeKey, {}).isString() && entry.getProperty (typeKey, {}) == "sub";
    // Axis and gains are paired by index, so the shorter one sets the end: 200 frequencies and 180
    // gains give at most 180 rows.
    const auto count = std::min ({axis->size(), gains->size(), maxRows});
    RowCollector rows (static_cast<size_t> (count));

    for (int i = 0; i < count; ++i)
    {
        // Numbers only: a string, null or a number beyond single precision gives no row.
        const auto frequency = ResultJson::finiteFloatOf (axis->getReference (i));
        const auto gain = ResultJson::finiteFloatOf (gains->getReference (i));

        // Ends the curve at the first frequency above the limit, even if its gain is unusable; a
        // frequency equal to the limit is kept.
        if (frequency.has_value() && isSubwoofer && *frequency > subwooferLimitHz)
            break;

        if (frequency.has_value() && gain.has_value())
            rows.add (ResponseRow{*frequency, *gain, 0.0f, 0.0f});
    }

    return rows.rows;
}

ResponseRows textRows (const juce::MemoryBlock& bytes, const RuleChoice& chooseRules)
{
    LineCursor lines (bytes);
    const auto deviceName = lines.next().trimCharactersAtEnd (nameLineSuffixCharacters);
    // Asked exactly once, before any row and even for an empty text. readRoomFitText relies on
    // this call to set its progress text.
    const auto rules = chooseRules (deviceName);

    RowCollector rows (0);
    // Read one line ahead. For a name line followed by lines A and B, A is taken while B is still
    // unread; once B is the candidate no bytes are left, so the loop ends without it.
    auto candidate = lines.next();

    // The line read last is never a row: the loop ends when the text is used up right after it.
    while (lines.hasBytesLeft() && rows.size() < maxRows)
    {
        // Without rules the lines are still walked through, but none becomes a row.
        if (rules.has_value())
        {
            const auto row = rowOf (candidate, *rules);

            // Rows at or above the limit are skipped one by one and reading goes on, unlike in
            // replyRows, which stops there and keeps a row at the limit itself.
            if (!rules->subwooferLimit || (row.has_value() && row->frequencyHz < subwooferLimitHz))
                rows.add (row);
        }

        candidate = lines.next();
    }

    return rows.rows;
}
} // namespace
} // namespace ResponseReaders

ResponseRows ResponseReaders::readRoomFitReply (juce::InputStream& stream, const juce::String& serialText)
{
    juce::var root;
    const auto parsed = ResultJson::parse (stream, root);
    return parsed.failed() ? ResponseRows() : replyRows (root, serialText);
}

ResponseReaders::Readout ResponseReaders::readRoomFitReply (KNetDevice& device, bool fromCalibrationFolder,
                                                            const Folders& folders)
{
    const auto& folder = fromCalibrationFolder ? folders.calibrationFolder : folders.groupDataFolder;
    // An unset folder must stay an empty path, so that readResultFile reports it as not found and
    // the flat rows are returned.
    const auto file = folder == juce::File() ? juce::File() : folder.getChildFile (replyFileName);
    juce::MemoryBlock bytes;
    const auto read = readResultFile (file, bytes);

    if (read == ResultFile::notFound)
        return {FlatResponse::rows(), false};

    if (read == ResultFile::noBytes)
        return {{}, true};

    juce::var root;
    const auto parsed = ResultJson::parse (bytes, root);
    // The flag stays true when the JSON does not parse or has no entry for the device: the file
    // was there, only its rows are missing.
    return {parsed.failed() ? ResponseRows() : replyRows (root, device.getDisplayModelName()), true};
}

//==============================================================================
ResponseRows ResponseReaders::readTextResult (juce::InputStream& stream, const RuleChoice& chooseRules)
{
    juce::MemoryBlock bytes;
    // A stream over the limit gives no rows, and chooseRules is not called for it.
    return readBounded (stream, bytes) ? textRows (bytes, chooseRules) : ResponseRows();
}

juce::File ResponseReaders::roomFitTextFile (const TextDevice* device, bool fromCalibrationFolder,
                                             const Folders& folders)
{
    const auto& folder = fromCalibrationFolder ? folders.calibrationFolder : folders.groupDataFolder;

    if (folder == juce::File())
        return {};

    // Without a device only the calibration folder has a file to offer. For the group folder the
    // empty path leads to the flat rows.
    if (device == nullptr)
        return fromCalibrationFolder ? folder.getChildFile (progressFileName) : juce::File();

    const auto suffix = isWooferExtensionClass (device->className) ? wooferExtensionResultSuffix : resultSuffix;
    return folder.getChildFile (device->serialText + suffix);
}

ResponseReaders::Readout ResponseReaders::readRoomFitText (KNetDevice* device, juce::String& progressText,
                                                           bool fromCalibrationFolder, const Folders& folders,
                                                           const DeviceList& devices)
{
    // The copy is held in a local because the call below receives a pointer to it.
    const auto copy = device != nullptr ? std::optional<TextDevice> (TextDevice::of (*device)) : std::nullopt;
    return readRoomFitText (copy.has_value() ? &*copy : nullptr, progressText, fromCalibrationFolder, folders,
                            copyDevices (devices));
}

ResponseReaders::Readout ResponseReaders::readRoomFitText (const TextDevice* device, juce::String& progressText,
                                                           bool fromCalibrationFolder, const Folders& folders,
                                                           const std::vector<TextDevice>& devices)
{
    juce::MemoryBlock bytes;
    const auto read = readResultFile (roomFitTextFile (device, fromCalibrationFolder, folders), bytes);

    // On this return and the next one progressText keeps the caller's value, since it is set only
    // inside chooseRules.
    if (read == ResultFile::notFound)
        return {FlatResponse::rows(), false};

    if (read == ResultFile::noBytes)
        return {{}, true};

    const auto chooseRules = [&] (const juce::String& deviceName) -> std::optional<TextRowRules>
    {
        // The device passed in supplies the rules unless the first line of a calibration folder's
        // file names a counted one, which then takes its place.
        const auto* rowDevice = device;
        bool foundSubwoofer = false;

        if (fromCalibrationFolder)
        {
            int counted = 0, numberOfNamed = 0;
            juce::String nameOfNamed;

            for (const auto& each : devices)
            {
                if (!each.countedForProgress)
                    continue;

                ++counted;
                // The loop does not stop at a match, because counted must reach the total. With
                // four devices of which the second is not counted, a first line naming the third
                // gives number 2 of 3, shown as "(2/3)". If two share a serial text, the later one
                // wins.
                if (each.serialText == deviceName)
                {
                    rowDevice = &each;
                    numberOfNamed = counted;
                    nameOfNamed = each.name;
                    // Set only here, so the subwoofer limit applies only to a device found by name
                    // in the calibration folder, not to one that was merely passed in.
                    foundSubwoofer = isSubwooferClass (each.className);
                }
            }

            progressText = nameOfNamed + " (" + juce::String (numberOfNamed) + "/" + juce::String (counted) + ")";
        }

        // No device was passed in and none was named: the file then gives no rows, though it still
        // counts as found.
        if (rowDevice == nullptr)
            return std::nullopt;

        return TextRowRules{isWooferExtensionClass (rowDevice->className), foundSubwoofer};
    };

    return {textRows (bytes, chooseRules), true};
}
