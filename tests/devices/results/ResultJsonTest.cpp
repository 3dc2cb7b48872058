/*
 * Checks which texts and streams ResultJson::parse accepts, which Refusal it gives for the others,
 * and how the converters turn any juce::var into a float, an int, an optional finite float or a
 * text. Small generators build documents that lie exactly on a limit or just past it, mostly from
 * the constants of ResultJson itself, so these cases move along when a limit changes. The parse
 * tests also check the output value, which must not hold an object or array after a refusal.
 */
#include "devices/results/ResultJson.h"

#include "common/TestStreams.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <climits>
#include <cmath>
#include <iterator>
#include <limits>
#include <string>

namespace
{
// Zero times gives an empty string.
std::string repeated (const std::string& text, int times)
{
    std::string result;
    for (int i = 0; i < times; ++i)
        result += text;
    return result;
}

// A depth of 3 gives "[[[]]]", which is valid JSON, so nothing but the depth can get it refused.
std::string nested (int depth)
{
    return repeated ("[", depth) + repeated ("]", depth);
}

/** An object of that many distinct keys, named k<first>, k<first + 1>, ... */
std::string objectWithKeys (int count, int first = 0)
{
    // A count of 2 from first = 5 gives {"k5":0,"k6":0}; the comma goes before each key but the
    // first, and a count of 0 gives "{}".
    std::string text = "{";
    for (int i = first; i < first + count; ++i)
        text += (i > first ? ",\"k" : "\"k") + std::to_string (i) + "\":0";
    return text + "}";
}

/** An array of that many objects, each of keysEach keys; the names run on from one object to the
    next until there are distinctNames of them, then start again. */
std::string objectsWithKeys (int objects, int keysEach, int distinctNames)
{
    // Names wrap at the start of an object, not inside one: 3 objects of 2 keys with 4 names start
    // at k0, k2 and k0 again. Keep distinctNames a multiple of keysEach, or an object near the
    // wrap runs past the last name. Passing 1 << 30 means that no name repeats at the sizes used
    // here.
    std::string text = "[";
    for (int i = 0; i < objects; ++i)
        text += (i > 0 ? "," : "") + objectWithKeys (keysEach, (i * keysEach) % distinctNames);
    return text + "]";
}

//==============================================================================
using Refusal = ResultJson::Refusal;

struct ParseCase
{
    // Used as the test's name, so it must be unique and free of blanks and punctuation.
    const char* name;
    std::string text;
    bool accepted;
    Refusal why = Refusal::none; // told by the parse, so that a caller need not match its words
};

class ResultJsonParse : public ::testing::TestWithParam<ParseCase>
{
};

TEST_P (ResultJsonParse, AcceptsWhatTheParserTakesSafely)
{
    const auto& c = GetParam();
    juce::var result (42);
    // Starts with a reason, so an accepted text passes only if parse itself resets it to none.
    Refusal why = Refusal::badNumber;
    const auto parsed =
        ResultJson::parse (juce::String::fromUTF8 (c.text.data(), static_cast<int> (c.text.size())), result, why);

    EXPECT_EQ (parsed.wasOk(), c.accepted) << parsed.getErrorMessage();
    EXPECT_EQ (why, c.why) << parsed.getErrorMessage();
    // juce::var::isObject is true for an array as well, so this one check covers both kinds of
    // document.
    EXPECT_EQ (result.isObject(), c.accepted) << "an object or array exactly when accepted";
}

// Eighteen digits always fit a 64-bit integer, whose largest value is 9223372036854775807;
// nineteen nines do not. OpeningBracketsOnly is also broken JSON, yet must be refused for its
// depth. Brackets and keys inside strings do not count, so the cases with quotes and escapes check
// where a string ends. The document limit is reached by reusing 1024 names, which keeps the count
// of distinct names low, while the KeyNames cases use fresh names in small objects. After a nested
// object the outer count goes on: "a" plus maxObjectKeys more is one too many.
INSTANTIATE_TEST_SUITE_P (
    Texts, ResultJsonParse,
    ::testing::Values (
        ParseCase{"Object", R"({"a": [1, 2.5, "x", true, null]})", true}, ParseCase{"Array", "[]", true},
        ParseCase{"Empty", "", false, Refusal::notJson}, ParseCase{"WhiteSpace", " \r\n\t", false, Refusal::notJson},
        ParseCase{"Scalar", "42", false, Refusal::notJson},
        ParseCase{"Truncated", R"({"XO_to_main": 62)", false, Refusal::notJson},
        ParseCase{"NotJson", "[Level_dB] -2", false, Refusal::notJson},
        ParseCase{"NestedToTheLimit", nested (ResultJson::maxNestingDepth), true},
        ParseCase{"NestedBeyondTheLimit", nested (ResultJson::maxNestingDepth + 1), false, Refusal::tooDeep},
        ParseCase{"OpeningBracketsOnly", repeated ("[{\"a\":", 100000), false, Refusal::tooDeep},
        ParseCase{"BracketsInStrings", "{\"a\": \"" + repeated ("[{", 1000) + "\"}", true},
        ParseCase{"BracketsInSingleQuotes", "['" + repeated ("[\"", 1000) + "']", true},
        ParseCase{"EscapedQuoteStaysInString", "[\"\\\"" + repeated ("[", 1000) + "\"]", true},
        ParseCase{"UnicodeEscapeStaysInString", "[\"\\u0022" + repeated ("[", 1000) + "\"]", true},
        ParseCase{"EighteenDigits", "[999999999999999999]", true},
        ParseCase{"NineteenDigits", "[9999999999999999999]", false, Refusal::badNumber},
        ParseCase{"LongNegativeInteger", "[-99999999999999999999.5]", false, Refusal::badNumber},
        ParseCase{"LeadingZerosDoNotCount", "[0000000000000000000000001]", true},
        ParseCase{"LongFraction", "[0.000123456789012345678901234567890]", true},
        ParseCase{"HugeExponentIsInfinite", "[1e999, -1e-999]", true},
        ParseCase{"ExponentZerosDoNotCount", "[1e-0000000000000005]", true},
        ParseCase{"TenExponentDigits", "[1e1234567890]", false, Refusal::badNumber},
        ParseCase{"BlankAfterMinus", "[- 5]", true}, ParseCase{"MinusWithoutDigit", "[-x]", false, Refusal::badNumber},
        ParseCase{"MinusBeforeQuote", "[-\"" + repeated ("[", 1000) + "\"]", false, Refusal::badNumber},
        ParseCase{"NotUtf8InString", "{\"a\": \"\xff\xfe\xc3\"}", true},
        ParseCase{"KeysToTheLimit", objectWithKeys (ResultJson::maxObjectKeys), true},
        ParseCase{"KeysBeyondTheLimit", objectWithKeys (ResultJson::maxObjectKeys + 1), false,
                  Refusal::tooManyObjectKeys},
        ParseCase{"ManyKeysInAStringOnly", "[{\"a\": \"" + repeated ("\\\"k\\\":0,", 5000) + "\"}]", true},
        ParseCase{"EachObjectCountsItsOwnKeys",
                  "{\"a\": [" + objectWithKeys (ResultJson::maxObjectKeys) + "," +
                      objectWithKeys (ResultJson::maxObjectKeys) +
                      "], \"b\": " + objectWithKeys (ResultJson::maxObjectKeys) + "}",
                  true},
        ParseCase{"KeysAfterANestedObjectCountForTheOuterOne",
                  "{\"a\": {\"b\": 1}, " + objectWithKeys (ResultJson::maxObjectKeys).substr (1), false,
                  Refusal::tooManyObjectKeys},
        ParseCase{"ArraysHoldAnyNumberOfItems", "[" + repeated ("0,", 5000) + "0]", true},
        ParseCase{"KeysOfTheDocumentToTheLimit", objectsWithKeys (ResultJson::maxDocumentKeys / 1024, 1024, 1024),
                  true},
        ParseCase{"KeysOfTheDocumentBeyondTheLimit",
                  "[" + objectsWithKeys (ResultJson::maxDocumentKeys / 1024, 1024, 1024) + "," + objectWithKeys (1) +
                      "]",
                  false, Refusal::tooManyKeys},
        ParseCase{"KeyNamesToTheLimit", objectsWithKeys (ResultJson::maxKeyNames / 4, 4, 1 << 30), true},
        ParseCase{"KeyNamesBeyondTheLimit", objectsWithKeys (ResultJson::maxKeyNames / 4 + 1, 4, 1 << 30), false,
                  Refusal::tooManyKeyNames},
        ParseCase{"ManySmallObjectsOfDistinctNames", objectsWithKeys (160, 1000, 1 << 30), false,
                  Refusal::tooManyKeyNames}),
    [] (const auto& paramInfo) { return std::string (paramInfo.param.name); });

TEST (ResultJson, NumbersOfTheTextAreKept)
{
    juce::var result;
    ASSERT_TRUE (ResultJson::parse (R"([999999999999999999, -1e999, -0.0, 62.7])", result).wasOk());

    // This number needs 60 bits and a double holds 53, so it survives only if it is kept as an
    // integer.
    EXPECT_EQ (static_cast<juce::int64> (result[0]), 999999999999999999LL);
    // Parsing lets an overflowing number through as infinity; clamping is left to the converters.
    EXPECT_EQ (static_cast<double> (result[1]), -std::numeric_limits<double>::infinity());
    // -0.0 compares equal to 0.0, so the sign has to be tested by its bit.
    EXPECT_TRUE (std::signbit (static_cast<double> (result[2])));
    EXPECT_EQ (static_cast<double> (result[3]), 62.7);
}

//==============================================================================
TEST (ResultJson, StreamsInAnyEncodingAreRead)
{
    const std::string utf8 ("\xEF\xBB\xBF{\"name\": \"caf\xC3\xA9\"}");
    // A lone E9 byte is not valid UTF-8, which is how this text can be told from the first one.
    const std::string latin1 ("{\"name\": \"caf\xE9\"}");
    std::string utf16 ("\xFF\xFE"); // little-endian, each Latin-1 character followed by a zero byte
    // The initialiser list keeps the zero byte; a C string would end before it.
    for (const auto c : latin1)
        utf16 += std::string ({c, '\0'});

    for (const auto& bytes : {utf8, latin1, utf16})
    {
        auto stream = TestStreams::streamOf (bytes);
        juce::var result;

        ASSERT_TRUE (ResultJson::parse (stream, result).wasOk());
        EXPECT_EQ (result["name"].toString(), juce::String (juce::CharPointer_UTF8 ("caf\xC3\xA9")));
    }
}

TEST (ResultJson, OverlongStreamIsRefusedUnread)
{
    // 50 MB of white space before a valid object.
    std::string bytes (50 * 1024 * 1024, ' ');
    // The text is valid JSON once the blanks are skipped, so its size is the sole ground for
    // refusal.
    bytes += "{}";
    // With false the stream does not copy the data, which saves a second 50 MB but means that
    // bytes must outlive it.
    juce::MemoryInputStream stream (bytes.data(), bytes.size(), false);
    juce::var result;

    EXPECT_TRUE (ResultJson::parse (stream, result).failed());
    EXPECT_TRUE (result.isVoid());
    // One byte past the limit may be read, which is enough to tell a document of exactly the limit
    // from a longer one.
    EXPECT_LE (stream.getPosition(), ResultJson::maxDocumentBytes + 1);
}

//==============================================================================
TEST (ResultJson, NumberRules)
{
    const auto inf = std::numeric_limits<double>::infinity();
    const auto nan = std::numeric_limits<double>::quiet_NaN();

    struct Case
    {
        juce::var value;
        float asFloat;
        int asInt;
        // Holds a value just for a var that is a number and fits a float; a numeric string, a bool
        // or an empty var gives nullopt, though the other two converters accept them.
        std::optional<float> asFinite;
    };

    // 5000000000 exceeds INT_MAX but not the float range, so the int is clamped while the finite
    // float is kept. 1e39 exceeds FLT_MAX, about 3.4e38, so both plain converters clamp and the
    // finite one gives nothing. "-2,5" reads as -2.5 and truncates to -2.
    const Case cases[] = {
        {juce::var (62.7), 62.7f, 62, 62.7f},
        {juce::var (-62.7), -62.7f, -62, -62.7f},
        {juce::var (7), 7.0f, 7, 7.0f},
        {juce::var (juce::int64 (5000000000)), 5e9f, INT_MAX, 5e9f},
        {juce::var (-3e9), -3e9f, INT_MIN, -3e9f},
        {juce::var (1e39), FLT_MAX, INT_MAX, std::nullopt},
        {juce::var (inf), FLT_MAX, INT_MAX, std::nullopt},
        {juce::var (-inf), -FLT_MAX, INT_MIN, std::nullopt},
        {juce::var (nan), 0.0f, 0, std::nullopt},
        {juce::var ("62.7"), 62.7f, 62, std::nullopt},
        {juce::var ("-2,5"), -2.5f, -2, std::nullopt},
        {juce::var ("1e99999999999999"), FLT_MAX, INT_MAX, std::nullopt},
        {juce::var ("nan"), 0.0f, 0, std::nullopt},
        {juce::var (""), 0.0f, 0, std::nullopt},
        {juce::var (true), 1.0f, 1, std::nullopt},
        {juce::var(), 0.0f, 0, std::nullopt},
        {juce::var (juce::Array<juce::var>{juce::var (3)}), 0.0f, 0, std::nullopt},
        {juce::var (new juce::DynamicObject()), 0.0f, 0, std::nullopt},
    };

    for (size_t i = 0; i < std::size (cases); ++i)
    {
        // Adds the row number to a failure message, since the rows have no names.
        SCOPED_TRACE ("case " + std::to_string (i));
        EXPECT_EQ (ResultJson::floatOf (cases[i].value), cases[i].asFloat);
        EXPECT_EQ (ResultJson::truncatedIntOf (cases[i].value), cases[i].asInt);
        EXPECT_EQ (ResultJson::finiteFloatOf (cases[i].value), cases[i].asFinite);
    }
}

TEST (ResultJson, TextOfAStringOnly)
{
    EXPECT_EQ (ResultJson::textOf ("NOTCH"), juce::String ("NOTCH"));
    // juce::var would turn 5 into the text "5" by itself; textOf must give an empty string
    // instead, so a number is not taken for a name.
    EXPECT_EQ (ResultJson::textOf (5), juce::String());
    EXPECT_EQ (ResultJson::textOf (juce::var()), juce::String());
}
} // namespace
