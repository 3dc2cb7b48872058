/*
 * Turns the two kinds of calibration result into plain structs that the model classes map onto
 * themselves. The line-based text goes through a key table that leads each number to its optional
 * field, so a field left empty means its key never occurred. The JSON result is read member by
 * member, with zeros for what is missing. Both readers report failure through isReadable and a log
 * line rather than an exception, so callers must test that flag before they use the fields.
 */
#include "devices/results/OptimiserResult.h"

#include "devices/results/ResultJson.h"
#include "devices/sections/SetupText.h"

#include <map>

namespace
{
// This key and the next are handled by name in applyLine, since their values are not floats and so
// do not fit the number table.
constexpr const char* modelKey = "[Model]";
constexpr const char* bassRollOffKey = "[Bass_Roll_Off]";

/** The number fields of the result text. */
enum class Field
{
    timeOfFlight,
    level,
    shelfOffset,
    notchFrequency,
    notchGain,
    notchQ,
    shelfFrequency,
    shelfGain
};

// Where a key's number goes. The index counts only for notch and shelf fields and stays 0 for the
// others.
struct Target
{
    Field field;
    int index = 0; // notch or shelf, from 0
};

/** Every number key of the result text with the field it sets. */
const std::map<juce::String, Target>& keyTable()
{
    // Built on the first call and shared by all later reads; it is const, so lookups need no lock.
    static const std::map<juce::String, Target> table = []
    {
        std::map<juce::String, Target> keys{{"[Time_of_Flight_s]", {Field::timeOfFlight}},
                                            {"[Level_dB]", {Field::level}},
                                            {"[Shelf_Offset_dB]", {Field::shelfOffset}}};

        for (int i = 0; i < CalibrationTextResult::numNotches; ++i)
        {
            // The prefix leaves the bracket open for the suffix to close: i = 0 gives
            // "[Notch_1_Frequency_Hz]" with index 0, so keys count from 1 and the array from 0.
            const auto prefix = "[Notch_" + juce::String (i + 1);
            keys[prefix + "_Frequency_Hz]"] = {Field::notchFrequency, i};
            keys[prefix + "_Gain_dB]"] = {Field::notchGain, i};
            keys[prefix + "_Q]"] = {Field::notchQ, i};
        }

        for (int i = 0; i < CalibrationTextResult::numShelves; ++i)
        {
            const auto prefix = "[Shelf_" + juce::String (i + 1);
            keys[prefix + "_Frequency_Hz]"] = {Field::shelfFrequency, i};
            keys[prefix + "_Gain_dB]"] = {Field::shelfGain, i};
        }

        return keys;
    }();

    return table;
}

// Returns a reference to the optional itself, so assigning to it both stores the number and marks
// the field as present. The index is not checked: it must come from keyTable, whose loops stop at
// the array sizes.
std::optional<float>& numberField (CalibrationTextResult& result, Target target)
{
    switch (target.field)
    {
    case Field::timeOfFlight:
        return result.timeOfFlightSeconds;
    case Field::level:
        return result.levelDb;
    case Field::shelfOffset:
        return result.shelfOffsetDb;
    case Field::notchFrequency:
        return result.notches[static_cast<size_t> (target.index)].frequencyHz;
    case Field::notchGain:
        return result.notches[static_cast<size_t> (target.index)].gainDb;
    case Field::notchQ:
        return result.notches[static_cast<size_t> (target.index)].q;
    case Field::shelfFrequency:
        return result.shelves[static_cast<size_t> (target.index)].frequencyHz;
    // Shelf gain leaves the switch for the return below, which gives the function a result on
    // every path.
    case Field::shelfGain:
        break;
    }

    return result.shelves[static_cast<size_t> (target.index)].gainDb;
}

/** Steps over a UTF-8 byte-order mark at the start (a text saved by a Windows editor), so
    that the first line's key is still found. A stream that cannot seek back loses the first
    bytes of a text without one; result texts are files or memory. */
void skipByteOrderMark (juce::InputStream& stream)
{
    constexpr int markBytes = 3;
    const auto start = stream.getPosition();
    char bytes[markBytes] = {};

    // Fewer than three bytes also counts as no mark, so a very short text is rewound and read in
    // full.
    if (stream.read (bytes, markBytes) != markBytes || !juce::CharPointer_UTF8::isByteOrderMark (bytes))
        stream.setPosition (start);
}

// Only a file stream can report a failed opening; any other kind of stream counts as open.
bool failedToOpen (juce::InputStream& stream)
{
    const auto* file = dynamic_cast<juce::FileInputStream*> (&stream);
    return file != nullptr && file->failedToOpen();
}

struct RoomFitKeys
{
    juce::Identifier delay{"delayrel"};
    juce::Identifier levelCorrection{"levelcorrdb"};
    juce::Identifier filter{"filter"};
    juce::Identifier sos{"sos"};
    juce::Identifier type{"type"};
    juce::Identifier frequency{"fc"};
    juce::Identifier gain{"g"};
    juce::Identifier q{"q"};
};

// The identifiers are built once, on first use, and not again for each device or filter.
const RoomFitKeys& roomFitKeys()
{
    static const RoomFitKeys keys;
    return keys;
}
} // namespace

//==============================================================================
CalibrationTextResult CalibrationTextResult::read (juce::InputStream& stream)
{
    // Tested before any reading, because a text without lines would otherwise count as readable.
    if (failedToOpen (stream))
    {
        juce::Logger::writeToLog ("Optimiser result text: the file could not be opened; nothing imported");
        return {};
    }

    CalibrationTextResult result;
    skipByteOrderMark (stream);

    juce::String key, value;
    while (SetupText::readCalibrationTextLine (stream, key, value))
        result.applyLine (key, value);

    // The loop ends at the first read that gives nothing: bytes still counted then mean the
    // stream failed part-way, and what was read may be a fragment.
    if (SetupText::hasBytesLeft (stream))
    {
        juce::Logger::writeToLog ("Optimiser result text: reading stopped before the end of the stream; "
                                  "nothing imported");
        // Returns a fresh result, so the fields already filled from the fragment are dropped.
        return {};
    }

    result.isReadable = true;
    return result;
}

// Lines must arrive in text order: a repeated key overwrites its field, and the shelf offsets are
// collected relative to the last level line.
void CalibrationTextResult::applyLine (const juce::String& key, const juce::String& value)
{
    if (key == modelKey)
    {
        model = value;
        return;
    }

    if (key == bassRollOffKey)
    {
        // Truncated, not rounded: "2.9" gives 2.
        bassRollOff = SetupText::truncateToInt (SetupText::parseDecimal (value));
        return;
    }

    const auto& table = keyTable();
    const auto found = table.find (key);

    if (found == table.end())
        return;

    const auto target = found->second;
    const auto number = static_cast<float> (SetupText::parseDecimal (value));
    numberField (*this, target) = number;

    // A level line sets the level anew, so the offsets before it no longer count. Those after it
    // are all kept, whereas shelfOffsetDb holds only the last one.
    if (target.field == Field::level)
        shelfOffsetsAfterLevelDb.clear();
    else if (target.field == Field::shelfOffset)
        shelfOffsetsAfterLevelDb.push_back (number);
}

// Lines with offset 1, level -10, offset 2 and offset 0.5, and an adjustment of 3, give -10 + 3 =
// -7, then -7 - 2 - 0.5 = -9.5. The first offset was cleared by the level line.
double CalibrationTextResult::levelAfterShelfOffsets (double levelBefore, double levelLineAdjustDb) const
{
    // The adjustment belongs to the level line; without one, levelBefore is used unadjusted and
    // every offset is subtracted from it.
    auto level = levelDb.has_value() ? static_cast<double> (*levelDb) + levelLineAdjustDb : levelBefore;

    for (const auto offset : shelfOffsetsAfterLevelDb)
        level -= static_cast<double> (offset);

    return level;
}

//==============================================================================
RoomFitResult RoomFitResult::read (const juce::var& object)
{
    if (!ResultJson::isObject (object))
    {
        juce::Logger::writeToLog ("RoomFit result: the device's entry is not a JSON object; nothing imported");
        return {};
    }

    const auto& keys = roomFitKeys();
    RoomFitResult result;
    // Set before the members are read: an object that lacks some or all of them is still readable.
    result.isReadable = true;
    result.delaySeconds = ResultJson::floatOf (object.getProperty (keys.delay, {}));
    result.levelCorrectionDb = ResultJson::floatOf (object.getProperty (keys.levelCorrection, {}));

    const auto filter = object.getProperty (keys.filter, {});
    // The delay and level correction already read are kept; only the filter list stays empty.
    if (!ResultJson::isObject (filter))
        return result;

    const auto sos = filter.getProperty (keys.sos, {});

    // getArray gives null when the value is not an array, which leaves the list empty.
    if (const auto* elements = sos.getArray())
    {
        result.filters.reserve (static_cast<size_t> (elements->size()));

        // No element is skipped, so filters[n] always matches element n of the array.
        for (const auto& element : *elements)
            result.filters.push_back ({ResultJson::textOf (element.getProperty (keys.type, {})),
                                       ResultJson::floatOf (element.getProperty (keys.frequency, {})),
                                       ResultJson::floatOf (element.getProperty (keys.gain, {})),
                                       ResultJson::floatOf (element.getProperty (keys.q, {}))});
    }

    return result;
}
