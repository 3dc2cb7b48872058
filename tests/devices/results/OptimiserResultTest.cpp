/*
 * Checks how two result formats become plain structs of numbers: text lines that start with a
 * bracketed key, and a JSON object with a delay, a level correction and a filter list. Text cases
 * go through readText, and presentFields then lists the fields that hold a value, so a test can
 * show that the right field was set and that no other was. JSON cases mostly go through
 * readRoomFit, which parses before it reads; two tests hand RoomFitResult::read a juce::var
 * directly. A key absent from the text leaves an empty optional, while an absent JSON member reads
 * as 0, so the two halves test absence differently.
 */
#include "devices/results/OptimiserResult.h"

#include "common/TestStreams.h"
#include "devices/results/ResultJson.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <climits>
#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace
{
using TestStreams::streamOf;

CalibrationTextResult readText (const std::string& text)
{
    // A named stream rather than a temporary, because read takes its stream by reference and moves
    // through it.
    auto stream = streamOf (text);
    return CalibrationTextResult::read (stream);
}

using FieldOf = std::function<std::optional<float> (const CalibrationTextResult&)>;

/** Every number field of a result, each with its own name, so that a test can say which one
    holds a value and that no other does. */
std::vector<std::pair<std::string, FieldOf>> numberFields()
{
    // The order here is the order in which presentFields reports names, and tests compare whole
    // lists, so a new entry in the middle changes what those tests must expect.
    std::vector<std::pair<std::string, FieldOf>> fields{
        {"timeOfFlight", [] (const CalibrationTextResult& r) { return r.timeOfFlightSeconds; }},
        {"level", [] (const CalibrationTextResult& r) { return r.levelDb; }},
        {"shelfOffset", [] (const CalibrationTextResult& r) { return r.shelfOffsetDb; }}};

    // The lambdas outlive the loop, so each must capture i by value; a captured reference would
    // dangle once numberFields returns.
    for (size_t i = 0; i < CalibrationTextResult::numNotches; ++i)
    {
        // Names count from 1 as the keys in the text do, while the array counts from 0: i = 6
        // gives "notch7Gain", which reads notches[6].
        const auto n = std::to_string (i + 1);
        fields.push_back ({"notch" + n + "Frequency", [i] (const auto& r) { return r.notches[i].frequencyHz; }});
        fields.push_back ({"notch" + n + "Gain", [i] (const auto& r) { return r.notches[i].gainDb; }});
        fields.push_back ({"notch" + n + "Q", [i] (const auto& r) { return r.notches[i].q; }});
    }

    for (size_t i = 0; i < CalibrationTextResult::numShelves; ++i)
    {
        const auto n = std::to_string (i + 1);
        fields.push_back ({"shelf" + n + "Frequency", [i] (const auto& r) { return r.shelves[i].frequencyHz; }});
        fields.push_back ({"shelf" + n + "Gain", [i] (const auto& r) { return r.shelves[i].gainDb; }});
    }

    return fields;
}

/** The names of the fields that hold a value. */
std::vector<std::string> presentFields (const CalibrationTextResult& result)
{
    std::vector<std::string> names;

    // A FieldOf yields an optional float, so the model's text cannot be in the numberFields table.
    // These two come first in the list, ahead of the number fields.
    if (result.model.has_value())
        names.push_back ("model");

    if (result.bassRollOff.has_value())
        names.push_back ("bassRollOff");

    // Presence counts, not the number: a field set to 0 is listed. That is what tells a key with
    // an empty value, which reads as 0, from an unknown key, which sets nothing.
    for (const auto& [name, field] : numberFields())
        if (field (result).has_value())
            names.push_back (name);
    return names;
}

//==============================================================================
TEST (CalibrationText, EveryKeySetsItsOwnField)
{
    // Each key gets a value no other key has: a key that fills the wrong field shows.
    std::string text = "[Model] 8351B\r\n[Time_of_Flight_s] 0.25\r\n[Level_dB] -2.5\r\n"
                       "[Shelf_Offset_dB] 1.5\r\n[Bass_Roll_Off] 3\r\n";

    // For n = 7 this writes a frequency of 700, a gain of -7.5 and a Q of 7.25.
    for (int n = 1; n <= CalibrationTextResult::numNotches; ++n)
        text += "[Notch_" + std::to_string (n) + "_Frequency_Hz] " + std::to_string (100 * n) + "\r\n[Notch_" +
                std::to_string (n) + "_Gain_dB] -" + std::to_string (n) + ".5\r\n[Notch_" + std::to_string (n) +
                "_Q] " + std::to_string (n) + ".25\r\n";

    // For n = 2 this writes a frequency of 2000 and a gain of 2.75.
    for (int n = 1; n <= CalibrationTextResult::numShelves; ++n)
        text += "[Shelf_" + std::to_string (n) + "_Frequency_Hz] " + std::to_string (1000 * n) + "\r\n[Shelf_" +
                std::to_string (n) + "_Gain_dB] " + std::to_string (n) + ".75\r\n";

    const auto result = readText (text);

    ASSERT_TRUE (result.isReadable);
    // The fields are optionals, and an empty optional never equals a plain value, so each
    // comparison also proves that the field was set.
    EXPECT_EQ (result.model, juce::String ("8351B"));
    EXPECT_EQ (result.timeOfFlightSeconds, 0.25f);
    EXPECT_EQ (result.levelDb, -2.5f);
    EXPECT_EQ (result.shelfOffsetDb, 1.5f);
    EXPECT_EQ (result.bassRollOff, 3);

    // Exact float comparison works here because the fractions .5, .25 and .75 have exact binary
    // forms; a value such as 0.1 would depend on how the reader rounds.
    for (int n = 1; n <= CalibrationTextResult::numNotches; ++n)
    {
        const auto& notch = result.notches[static_cast<size_t> (n - 1)];
        EXPECT_EQ (notch.frequencyHz, 100.0f * n) << "notch " << n;
        // The text puts the minus before the whole number, so notch 3 is written "-3.5", which is
        // -3 - 0.5 and not -3 + 0.5.
        EXPECT_EQ (notch.gainDb, -n - 0.5f) << "notch " << n;
        EXPECT_EQ (notch.q, n + 0.25f) << "notch " << n;
    }

    for (int n = 1; n <= CalibrationTextResult::numShelves; ++n)
    {
        const auto& shelf = result.shelves[static_cast<size_t> (n - 1)];
        EXPECT_EQ (shelf.frequencyHz, 1000.0f * n) << "shelf " << n;
        EXPECT_EQ (shelf.gainDb, n + 0.75f) << "shelf " << n;
    }
}

//==============================================================================
struct LineCase
{
    // Becomes the last part of the test's name, so GoogleTest needs it to be unique within the
    // suite and made of letters, digits and underscores.
    const char* name;
    std::string line;
    const char* field; // the only field set, or nullptr for none
    // Not looked at when field is nullptr.
    float value;
};

// Has no members of its own; it exists to give the parameterised suite its parameter type.
class CalibrationTextLines : public ::testing::TestWithParam<LineCase>
{
};

TEST_P (CalibrationTextLines, SetOnlyTheirField)
{
    const auto& c = GetParam();
    const auto result = readText (c.line);

    // A line that sets nothing is still readable input: unknown or malformed keys are skipped, not
    // reported as a failure.
    ASSERT_TRUE (result.isReadable);

    // Must return before the comparisons below, since building a std::string from a null pointer
    // is undefined behaviour.
    if (c.field == nullptr)
    {
        EXPECT_TRUE (presentFields (result).empty());
        return;
    }

    EXPECT_EQ (presentFields (result), std::vector<std::string> ({c.field}));

    // Looks the value up by name. A case has to name a field from numberFields for its value to be
    // compared; "model" and "bassRollOff" are not in that table.
    for (const auto& [name, field] : numberFields())
    {
        if (name == c.field)
        {
            EXPECT_EQ (field (result), c.value);
        }
    }
}

// The numbered keys are probed on both sides of their range: Notch_12 sets a field, Notch_0 and
// Notch_13 set none. A tab inside a key is dropped, so "Le<tab>vel_dB" still matches, but a blank
// inside it is kept and spoils the match. Numbers take a comma or a point, stop at the first text
// that does not belong to them ("-1.5 dB ]" is -1.5), and are clamped to the float range, so 1e99
// gives FLT_MAX rather than infinity.
INSTANTIATE_TEST_SUITE_P (
    Format, CalibrationTextLines,
    ::testing::Values (LineCase{"CommaDecimal", "[Time_of_Flight_s] 0,0042", "timeOfFlight", 0.0042f},
                       LineCase{"EmptyValueIsZero", "[Level_dB]", "level", 0.0f},
                       LineCase{"TextValueIsZero", "[Level_dB] loud", "level", 0.0f},
                       LineCase{"NoBlankBeforeValue", "[Level_dB]-1.5", "level", -1.5f},
                       LineCase{"TrailingTextIgnored", "[Level_dB] -1.5 dB ]", "level", -1.5f},
                       LineCase{"LeadingWhiteSpace", " \t [Level_dB]\t -2.5", "level", -2.5f},
                       LineCase{"TabsInKeyRemoved", "[Le\tvel_dB] -2", "level", -2.0f},
                       LineCase{"HugeValueStaysFinite", "[Level_dB] 1e99", "level", FLT_MAX},
                       LineCase{"NotchSeven", "[Notch_7_Gain_dB] -4", "notch7Gain", -4.0f},
                       LineCase{"NotchTwelve", "[Notch_12_Q] 8", "notch12Q", 8.0f},
                       LineCase{"BlankBeforeBracketDoesNotSplit", "[Level_dB ] -3", nullptr, 0.0f},
                       LineCase{"KeysAreCaseSensitive", "[level_dB] -3", nullptr, 0.0f},
                       LineCase{"NotchThirteenUnknown", "[Notch_13_Gain_dB] -4", nullptr, 0.0f},
                       LineCase{"NotchZeroUnknown", "[Notch_0_Q] 4", nullptr, 0.0f},
                       LineCase{"ShelfFiveUnknown", "[Shelf_5_Gain_dB] 1", nullptr, 0.0f},
                       LineCase{"NoOpeningBracket", "Level_dB] -3", nullptr, 0.0f},
                       LineCase{"NoBracketAtAll", "Level_dB -3", nullptr, 0.0f}),
    [] (const auto& paramInfo) { return std::string (paramInfo.param.name); });

// The line end is not part of the model, but a blank inside it is. A bare "[Model]" gives a
// present, empty string, which differs from a text without the key, where the optional stays
// empty.
TEST (CalibrationText, ModelKeepsItsText)
{
    EXPECT_EQ (readText ("[Model] 8351B AMM\r\n").model, juce::String ("8351B AMM"));
    EXPECT_EQ (readText ("[Model]").model, juce::String());
    EXPECT_FALSE (readText ("[Level_dB] 1").model.has_value());
}

TEST (CalibrationText, BassRollOffIsTruncatedSafely)
{
    // Truncation goes towards zero, so "2,9" gives 2 and "-2.9" gives -2, not -3. Values beyond
    // the int range are clamped, because converting such a floating-point number to int directly
    // is undefined behaviour in C++. Empty and non-numeric values read as 0 but still count as
    // present.
    const std::pair<const char*, int> cases[] = {{"2,9", 2},         {"-2.9", -2}, {"1e1", 10}, {"1e30", INT_MAX},
                                                 {"-1e30", INT_MIN}, {"", 0},      {"x", 0}};

    for (const auto& [value, expected] : cases)
        EXPECT_EQ (readText (std::string ("[Bass_Roll_Off] ") + value).bassRollOff, expected) << value;

    EXPECT_FALSE (readText ("[Level_dB] 1").bassRollOff.has_value());
}

TEST (CalibrationText, LastOccurrenceOfAKeyWins)
{
    // The second value differs from the first for both repeated keys, and an unknown key stands
    // between them, so keeping the first value or stopping at the unknown line would show.
    const auto result = readText ("[Level_dB] 1\n[Notch_2_Q] 3\n[Unknown] 7\n[Level_dB] 2\n[Notch_2_Q] 4,5\n");

    EXPECT_EQ (result.levelDb, 2.0f);
    EXPECT_EQ (result.notches[1].q, 4.5f);
    EXPECT_EQ (presentFields (result), (std::vector<std::string>{"level", "notch2Q"}));
}

//==============================================================================
struct ShelfOffsetCase
{
    const char* name;
    std::string text;
    // Added to the level that a [Level_dB] line gives; without such a line it has no effect.
    double levelLineAdjustDb;
    double expected; // from a level of 10 dB before the import
};

class CalibrationTextShelfOffsets : public ::testing::TestWithParam<ShelfOffsetCase>
{
};

// Unlike a single field, which holds one value, this result depends on the sequence of lines: a
// level line replaces the running level, and a shelf offset line is subtracted from whatever the
// level is at that point.
TEST_P (CalibrationTextShelfOffsets, CountInTheOrderOfTheLines)
{
    const auto& c = GetParam();
    EXPECT_DOUBLE_EQ (readText (c.text).levelAfterShelfOffsets (10.0, c.levelLineAdjustDb), c.expected);
}

INSTANTIATE_TEST_SUITE_P (
    Order, CalibrationTextShelfOffsets,
    ::testing::Values (ShelfOffsetCase{"NoLevelKeys", "[Model] x", 0.0, 10.0},
                       ShelfOffsetCase{"LevelOnly", "[Level_dB] -1", 0.0, -1.0},
                       ShelfOffsetCase{"OffsetAfterLevel", "[Level_dB] -1\n[Shelf_Offset_dB] 2", 0.0, -3.0},
                       ShelfOffsetCase{"OffsetBeforeLevelIsLost", "[Shelf_Offset_dB] 2\n[Level_dB] -1", 0.0, -1.0},
                       ShelfOffsetCase{"OffsetAloneFromOldLevel", "[Shelf_Offset_dB] 2", 0.0, 8.0},
                       ShelfOffsetCase{"EveryOffsetCounts", "[Level_dB] 0\n[Shelf_Offset_dB] 1\n[Shelf_Offset_dB] 0,5",
                                       0.0, -1.5},
                       ShelfOffsetCase{"AdjustOnLevelLine", "[Level_dB] 2\n[Shelf_Offset_dB] 1", -3.0, -2.0},
                       ShelfOffsetCase{"AdjustNotWithoutLevelLine", "[Shelf_Offset_dB] 1", -3.0, 9.0}),
    [] (const auto& paramInfo) { return std::string (paramInfo.param.name); });

//==============================================================================
TEST (CalibrationText, OddStreamsReadWhatTheyHold)
{
    // The length is given because the first byte is zero: built from the literal alone, the string
    // would be empty.
    const std::string binary ("\x00\xff\xfe[\x01]\r\r\n\x80\x7f]]\x00", 14);
    const auto empty = readText ("");
    const auto garbage = readText (binary);
    // The second line ends inside its key, before the closing bracket, so it must set nothing
    // while the complete first line still counts.
    const auto truncated = readText ("[Level_dB] -2.5\r\n[Notch_1_Freq");
    // A carriage return alone has to end a line; otherwise the notch key would be taken as
    // trailing text of the level and be lost.
    const auto crOnly = readText ("[Level_dB] 1\r[Notch_1_Q] 2");
    const auto withByteOrderMark = readText ("\xEF\xBB\xBF[Level_dB] -2\r\n");

    EXPECT_TRUE (empty.isReadable);
    EXPECT_TRUE (presentFields (empty).empty());
    // isReadable says that the stream could be read, not that its content made sense, so an empty
    // or binary stream still passes.
    EXPECT_TRUE (garbage.isReadable);
    EXPECT_TRUE (presentFields (garbage).empty());
    EXPECT_EQ (presentFields (truncated), std::vector<std::string> ({"level"}));
    EXPECT_EQ (presentFields (crOnly), (std::vector<std::string>{"level", "notch1Q"}));
    EXPECT_EQ (withByteOrderMark.levelDb, -2.0f);
}

TEST (CalibrationText, StreamOfUnknownLengthIsReadToItsEnd)
{
    // A JUCE stream may report its total length as -1 when it does not know it, so the reader
    // cannot rely on that length to decide how much to read.
    TestStreams::UnknownLengthStream stream ("[Level_dB] -2\n[Notch_3_Gain_dB] -6\n");
    const auto result = CalibrationTextResult::read (stream);

    EXPECT_TRUE (result.isReadable);
    EXPECT_EQ (result.levelDb, -2.0f);
    EXPECT_EQ (result.notches[2].gainDb, -6.0f);
}

TEST (CalibrationText, StreamThatCannotBeReadGivesNothing)
{
    const auto missing = juce::File::getSpecialLocation (juce::File::tempDirectory)
                             .getChildFile ("orv-no-such-folder")
                             .getChildFile ("result.txt");
    // Constructing a stream on a file that does not exist does not throw; the stream keeps a
    // failed status, which the reader has to notice.
    juce::FileInputStream unopened (missing);
    TestStreams::FailingStream failing ("[Level_dB] -2\n", 100);

    // Both go through the base class pointer, so the reader sees a plain juce::InputStream and
    // cannot depend on the kind of failure.
    for (auto* stream : std::initializer_list<juce::InputStream*>{&unopened, &failing})
    {
        const auto result = CalibrationTextResult::read (*stream);
        EXPECT_FALSE (result.isReadable);
        EXPECT_TRUE (presentFields (result).empty()) << "a fragment read before the failure is not used";
        // With nothing read, the old level comes back unchanged, so a failed import does not move
        // the level.
        EXPECT_DOUBLE_EQ (result.levelAfterShelfOffsets (4.0), 4.0);
    }
}

//==============================================================================
RoomFitResult readRoomFit (const juce::String& json)
{
    juce::var object;
    // EXPECT and not ASSERT, since ASSERT macros return without a value and so cannot be used in a
    // function that returns one. After a refused parse the object is no JSON object, and the
    // caller's own check of isReadable fails too.
    EXPECT_TRUE (ResultJson::parse (json, object).wasOk()) << json;
    return RoomFitResult::read (object);
}

TEST (RoomFitResult, ReadsDelayLevelAndEveryFilterInOrder)
{
    const auto result = readRoomFit (R"({"uid": "A1", "delayrel": 0.0042, "levelcorrdb": 3,
        "filter": {"sos": [
            {"type": "NOTCH", "fc": 120.5, "g": -3, "q": 4.5},
            {"type": "HPS", "fc": 6000, "g": -1.5, "q": 0.7},
            {"type": "PEQ", "fc": 50, "g": 2, "q": 1},
            {"type": "notch", "fc": "250", "g": "-2,5", "q": "2"},
            {"type": "LPS", "fc": 80, "g": 1}]}})");

    ASSERT_TRUE (result.isReadable);
    EXPECT_EQ (result.delaySeconds, 0.0042f);
    EXPECT_EQ (result.levelCorrectionDb, 3.0f);

    // ASSERT, because the lines below index the vector and would run past its end if elements were
    // missing.
    ASSERT_EQ (result.filters.size(), 5u);
    // The lower-case "notch" at index 3 must not be normalised; code that compares types has to
    // allow for either case.
    const char* types[] = {"NOTCH", "HPS", "PEQ", "notch", "LPS"};
    for (size_t i = 0; i < result.filters.size(); ++i)
        EXPECT_EQ (result.filters[i].type, juce::String (types[i])) << "types are kept as written";

    EXPECT_EQ (result.filters[0].frequencyHz, 120.5f);
    EXPECT_EQ (result.filters[0].gainDb, -3.0f);
    EXPECT_EQ (result.filters[0].q, 4.5f);
    EXPECT_EQ (result.filters[3].frequencyHz, 250.0f) << "a string holding a number is a number";
    EXPECT_EQ (result.filters[3].gainDb, -2.5f);
    EXPECT_EQ (result.filters[4].q, 0.0f) << "a missing member reads as 0";
}

TEST (RoomFitResult, MissingMembersReadAsZero)
{
    const auto result = readRoomFit ("{}");

    // An empty object counts as readable, so isReadable alone does not tell a caller that the
    // result contains anything.
    EXPECT_TRUE (result.isReadable);
    EXPECT_EQ (result.delaySeconds, 0.0f);
    EXPECT_EQ (result.levelCorrectionDb, 0.0f);
    EXPECT_TRUE (result.filters.empty());
}

TEST (RoomFitResult, FilterListOfTheWrongShapeIsEmpty)
{
    // Each text is one member with the wrong shape on the way to filter.sos: a list or scalar
    // where an object belongs, an object, string or null where the list belongs, or sos at the top
    // level.
    for (const auto* filter : {R"("filter": [{"sos": [{"type": "NOTCH"}]}])", R"("filter": 5)", R"("filter": "sos")",
                               R"("filter": {"sos": {"type": "NOTCH"}})", R"("filter": {"sos": "NOTCH"})",
                               R"("filter": {"sos": null})", R"("sos": [{}])"})
    {
        const auto result = readRoomFit (juce::String (R"({"levelcorrdb": 2, )") + filter + "}");
        EXPECT_TRUE (result.isReadable) << filter;
        // The level stands before the bad member and must survive it: a wrong filter list costs
        // the filters, not the rest of the result.
        EXPECT_EQ (result.levelCorrectionDb, 2.0f) << filter;
        EXPECT_TRUE (result.filters.empty()) << filter;
    }
}

TEST (RoomFitResult, ElementsThatAreNotFiltersKeepTheirPlace)
{
    // Some classes place filters by position, so every element counts.
    const auto result = readRoomFit (R"({"filter": {"sos": [5, "NOTCH", null, {"type": 7, "fc": 100},
                                                            {"type": "NOTCH", "fc": [1], "g": {"a": 1}}]}})");

    // Five elements in, five filters out. Dropping the number, the string and the null would move
    // the real filter from index 4 to index 1.
    ASSERT_EQ (result.filters.size(), 5u);
    EXPECT_TRUE (result.filters[0].type.isEmpty());
    EXPECT_TRUE (result.filters[1].type.isEmpty()) << "a string element is not a filter";
    EXPECT_EQ (result.filters[3].frequencyHz, 100.0f);
    EXPECT_EQ (result.filters[4].type, juce::String ("NOTCH"));
    // A list or an object where a number belongs reads as 0, the same as a missing member.
    EXPECT_EQ (result.filters[4].frequencyHz, 0.0f);
    EXPECT_EQ (result.filters[4].gainDb, 0.0f);
}

TEST (RoomFitResult, ValueThatIsNotAnObjectIsNotRead)
{
    juce::Array<juce::var> list;
    list.add (juce::var (1));

    // The string "{}" looks like JSON, but read does not parse. The list matters because
    // juce::var::isObject is true for an array too, so that test alone would not turn it away.
    for (const auto& value : {juce::var(), juce::var (5), juce::var ("{}"), juce::var (list)})
    {
        const auto result = RoomFitResult::read (value);
        EXPECT_FALSE (result.isReadable) << value.toString();
        EXPECT_TRUE (result.filters.empty());
    }
}

TEST (RoomFitResult, NumbersFromAnyVarAreFinite)
{
    // Values that a parser never gives but a caller building the object might.
    auto* object = new juce::DynamicObject();
    // Takes ownership of the reference-counted object, so it is freed at the end of the test; the
    // raw pointer is valid as long as holder lives.
    const juce::var holder (object);
    object->setProperty ("delayrel", std::numeric_limits<double>::quiet_NaN());
    object->setProperty ("levelcorrdb", -std::numeric_limits<double>::infinity());

    const auto result = RoomFitResult::read (holder);

    // NaN has no nearest number and becomes 0, while an infinity is clamped to the largest float
    // of its sign.
    EXPECT_EQ (result.delaySeconds, 0.0f);
    EXPECT_EQ (result.levelCorrectionDb, -FLT_MAX);
}
} // namespace
