/*
 * Checks how setup text is split into key and value lines, gathered into sections, written back,
 * and converted between text and numbers. Two parameterised suites share one case type and one
 * checking helper, and differ in the reader they pass in: one splits at a colon, the other at a
 * closing bracket. The section tests build on the line reader, with a callback that collects what
 * is handed over before the end key. The number tests compare against fixed tables, and for long
 * or random digit strings against strtod rounded to single precision. Streams that hide their
 * length or stop delivering cover the ways a read can end early.
 */
#include "devices/sections/SetupText.h"

#include "common/TestStreams.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <climits>
#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace
{
using TestStreams::streamOf;
using TestStreams::UnknownLengthStream;

// Expected texts are compared as UTF-8 bytes, so the encoding itself is checked: a u with
// diaeresis has to come out as C3 BC whether it arrived as those two bytes or as the single byte
// FC.
std::string bytesOf (const juce::String& text)
{
    return std::string (text.toRawUTF8());
}

//==============================================================================
struct LineCase
{
    // Becomes the last part of the test's name, so it has to be unique within its suite and made
    // of letters, digits and underscores only, as GoogleTest requires.
    const char* name;
    // A std::string rather than a char pointer, because a line may hold NUL bytes; such a case has
    // to give its length, as "Ke\0y:v\0al" does with 9.
    std::string line;
    // Expected results in UTF-8. A key of one blank means that no separator was found, which
    // differs from the empty key of a line that starts with its separator, such as ":".
    std::string key, value;
};

// Separate from the calibration suite although both use the same case type: each class has its own
// table, and its test body picks the reader.
class SetupLines : public ::testing::TestWithParam<LineCase>
{
};

using LineReader = bool (*) (juce::InputStream&, juce::String&, juce::String&);

// Reads a single line, so a reader has to report success even for a line without a key; only the
// key of one blank tells the caller that nothing was split.
void expectSplit (LineReader reader, const LineCase& c)
{
    auto stream = streamOf (c.line);
    juce::String key, value;

    EXPECT_TRUE (reader (stream, key, value));
    EXPECT_EQ (bytesOf (key), c.key);
    EXPECT_EQ (bytesOf (value), c.value);
}

TEST_P (SetupLines, SplitAtTheFirstColon)
{
    // Blanks and tabs before the key and before the value go, but blanks that end the key or the
    // value stay: "Key :v" gives "Key " and "v", and "K:v  " keeps both blanks.
    expectSplit (&SetupText::readLine, GetParam());
}

// The last four cases fix the choice of encoding. Valid UTF-8 is kept as it is; otherwise the
// bytes are taken one by one as characters, so the cut sequence E2 82 becomes U+00E2 and U+0082,
// which are C3 A2 C2 82 in UTF-8. The overlong form C0 AF counts as invalid too and gives two
// characters, not a slash.
INSTANTIATE_TEST_SUITE_P (
    SetupText, SetupLines,
    ::testing::Values (LineCase{"plain", "Serial:123\r\n", "Serial", "123"},
                       LineCase{"valueKeepsLaterColons", "Name: a:b\r\n", "Name", "a:b"},
                       LineCase{"leadingWhiteSpaceDropped", "\t Level:\t -3,5\n", "Level", "-3,5"},
                       LineCase{"blankBeforeColonStays", "Key :v", "Key ", "v"},
                       LineCase{"tabsInKeyRemoved", "Group\t_Audio:4", "Group_Audio", "4"},
                       LineCase{"trailingBlanksOfValueStay", "K:v  \r\n", "K", "v  "},
                       LineCase{"sectionEnd", "Data_End:\r\n", "Data_End", ""},
                       LineCase{"sectionEndWithBlank", "Data_End: \r\n", "Data_End", ""},
                       LineCase{"dashLineHasNoKey", std::string (46, '-') + "\r\n", " ", ""},
                       LineCase{"noColon", "just text\r\n", " ", ""}, LineCase{"emptyLine", "\r\n", " ", ""},
                       LineCase{"onlyWhiteSpace", " \t \x0b\x0c ", " ", ""}, LineCase{"loneColon", ":", "", ""},
                       LineCase{"nulBytesDropped", std::string ("Ke\0y:v\0al", 9), "Key", "val"},
                       LineCase{"utf8Kept", "Group_Name:B\xC3\xBCro", "Group_Name", "B\xC3\xBCro"},
                       LineCase{"latin1TakenAsCharacters", "Group_Name:B\xFCro 1", "Group_Name", "B\xC3\xBCro 1"},
                       LineCase{"cutSequenceTakenAsCharacters", "K:\xE2\x82", "K", "\xC3\xA2\xC2\x82"},
                       LineCase{"overlongFormTakenAsCharacters", "K:\xC0\xAF", "K", "\xC3\x80\xC2\xAF"}),
    [] (const auto& paramInfo) { return std::string (paramInfo.param.name); });

TEST (SetupText, LineEndingsAreLfCrLfOrLoneCr)
{
    // The four lines end in CR LF, a lone CR, a lone LF and a CR that is also the last byte of the
    // stream. A CR LF taken as two endings would add an entry " =" to the list.
    auto stream = streamOf ("a:1\r\nb:2\rc:3\nd:4\r");
    juce::String key, value;
    std::vector<std::string> keys;

    // The loop relies on the reader returning false at the end of the stream. That last call still
    // resets both strings, which the checks on key and value below depend on.
    while (SetupText::readLine (stream, key, value))
        keys.push_back (bytesOf (key) + "=" + bytesOf (value));

    EXPECT_EQ (keys, (std::vector<std::string>{"a=1", "b=2", "c=3", "d=4"}));
    EXPECT_EQ (key, " ") << "nothing left: the key of no line";
    EXPECT_TRUE (value.isEmpty());
}

TEST (SetupText, VeryLongLineIsReadWhole)
{
    // 100 KiB still has to lie below the limit on a line's length, or the value would come back
    // shorter than it was written.
    const std::string longValue (100 * 1024, 'x');
    auto stream = streamOf ("Name:" + longValue + "\r\nNext:1\r\n");
    juce::String key, value;

    ASSERT_TRUE (SetupText::readLine (stream, key, value));
    EXPECT_EQ (value.length(), static_cast<int> (longValue.size()));
    ASSERT_TRUE (SetupText::readLine (stream, key, value));
    EXPECT_EQ (key, "Next");
}

TEST (SetupText, LineBeyondTheLimitIsCutAndTheNextLineStillRead)
{
    // Past the limit by the 2 bytes of "K:" and 100 more, so the reader has to cut the line.
    const std::string huge (static_cast<size_t> (SetupText::maxLineBytes) + 100, '7');
    auto stream = streamOf ("K:" + huge + "\nNext:1");
    juce::String key, value;

    ASSERT_TRUE (SetupText::readLine (stream, key, value));
    EXPECT_EQ (key, "K");
    // The limit counts the bytes of the whole line, so "K:" takes 2 of them and the rest is left
    // for the value.
    EXPECT_EQ (value.length(), SetupText::maxLineBytes - 2);
    // The bytes beyond the limit have to be consumed up to the line feed. If they were left in the
    // stream, the next read would return a run of sevens without a key instead of "Next".
    ASSERT_TRUE (SetupText::readLine (stream, key, value));
    EXPECT_EQ (key, "Next");
    EXPECT_EQ (value, "1");
}

TEST (SetupText, AnyBytesAreReadToTheEnd)
{
    // As 37 is odd, b * 37 modulo 256 gives each byte value once per round. Round 0 starts 0, 37,
    // 74 and round 1 starts 1, 38, 75, so the four rounds make 1024 bytes in which the separators
    // and line endings have varied neighbours.
    std::string bytes;
    for (int round = 0; round < 4; ++round)
        for (int b = 0; b < 256; ++b)
            bytes.push_back (static_cast<char> ((b * 37 + round) & 0xFF));

    for (auto reader : {&SetupText::readLine, &SetupText::readCalibrationTextLine})
    {
        auto stream = streamOf (bytes);
        juce::String key, value;
        int lines = 0;

        while (SetupText::hasBytesLeft (stream))
        {
            // While bytes are left the reader has to succeed, whatever they are; a false here
            // would make a caller take garbage in the middle for the end of the stream.
            ASSERT_TRUE (reader (stream, key, value));
            EXPECT_FALSE (key.containsChar ('\t'));
            EXPECT_FALSE (value.containsChar ('\n'));
            // Guards against a reader that succeeds without consuming anything, which would keep
            // this loop running: the count has to stay below the 1024 bytes of the input.
            ASSERT_LT (++lines, static_cast<int> (bytes.size()));
        }
    }
}

//==============================================================================
class CalibrationLines : public ::testing::TestWithParam<LineCase>
{
};

TEST_P (CalibrationLines, SplitAtTheFirstUnquotedClosingBracket)
{
    // A bracket closes the key only when an even number of blanks, zero included, stands between
    // the start of the key and the bracket. Unlike the colon, the bracket stays part of the key.
    expectSplit (&SetupText::readCalibrationTextLine, GetParam());
}

// "[Level_dB ] -3" has one blank before its only bracket, so the bracket is quoted and no key is
// found. In "[a ]b ]c" the first bracket follows one blank and is skipped, the second follows two
// and ends the key. Blanks before the opening bracket don't count: " \t[Level_dB]" has one and
// still splits.
INSTANTIATE_TEST_SUITE_P (SetupText, CalibrationLines,
                          ::testing::Values (LineCase{"level", "[Level_dB] -3.5\r\n", "[Level_dB]", "-3.5"},
                                             LineCase{"leadingWhiteSpace", " \t[Level_dB]\t-2,5", "[Level_dB]", "-2,5"},
                                             LineCase{"bracketInValueStays", "[Model] 8351]B", "[Model]", "8351]B"},
                                             LineCase{"noValue", "[Level_dB]", "[Level_dB]", ""},
                                             LineCase{"tabsInKeyRemoved", "[Notch_1\t_Q] 4", "[Notch_1_Q]", "4"},
                                             LineCase{"blankBeforeBracketQuotesIt", "[Level_dB ] -3", " ", ""},
                                             LineCase{"twoBlanksCloseTheQuote", "[a b ] 1", "[a b ]", "1"},
                                             LineCase{"laterBracketAfterEvenBlanks", "[a ]b ]c", "[a ]b ]", "c"},
                                             LineCase{"noBracket", "Level_dB -3", " ", ""},
                                             LineCase{"emptyLine", "\r\n", " ", ""}),
                          [] (const auto& paramInfo) { return std::string (paramInfo.param.name); });

//==============================================================================
TEST (SetupText, WriteLineWritesKeyValueAndCrLf)
{
    juce::MemoryOutputStream out;
    // The caller passes the colon as part of the key, whereas the readers hand keys back without
    // it; the writer adds nothing between key and value.
    EXPECT_TRUE (SetupText::writeLine (out, "Serial:", "123"));
    EXPECT_TRUE (SetupText::writeLine (out, "Data_End:", ""));
    EXPECT_TRUE (SetupText::writeLine (out, "Group_Name:", juce::String::fromUTF8 ("B\xC3\xBCro")));
    EXPECT_EQ (out.toString(), juce::String::fromUTF8 ("Serial:123\r\nData_End:\r\nGroup_Name:B\xC3\xBCro\r\n"));
}

TEST (SetupText, ReadSectionHandsOverEveryLineUpToTheEndKey)
{
    // The line of dashes and the line without a colon are there to show that lines without a key
    // reach the callback as well, each as a blank key with an empty value.
    const std::string text = "Class:TwowayGen2\r\n" + std::string (46, '-') +
                             "\r\nSerial:12\r\n"
                             "no colon\r\nData_End:\r\nAfter:1\r\n";
    auto stream = streamOf (text);
    std::vector<std::string> seen;

    EXPECT_TRUE (SetupText::readSection (stream, [&] (const juce::String& k, const juce::String& v)
                                         { seen.push_back (bytesOf (k) + "=" + bytesOf (v)); }));
    // The end line itself is not handed over, and without a third argument the section ends at
    // Data_End.
    EXPECT_EQ (seen, (std::vector<std::string>{"Class=TwowayGen2", " =", "Serial=12", " ="}));

    juce::String key, value;
    SetupText::readLine (stream, key, value);
    EXPECT_EQ (key, "After") << "the reader stops right after the end line";
}

TEST (SetupText, ReadSectionWithoutEndKeyReturnsFalse)
{
    // With no end line the section is reported as incomplete, yet both lines have been handed over
    // by then, so a caller has to allow for values already taken from a section that fails.
    auto stream = streamOf ("Serial:12\r\nLevel_Sensitivity:-3\r\n");
    int lines = 0;
    EXPECT_FALSE (SetupText::readSection (stream, [&] (auto&, auto&) { ++lines; }));
    EXPECT_EQ (lines, 2);

    // With Group_End as the end key, Data_End is an ordinary line: it goes to the callback and
    // makes the count 2.
    auto group = streamOf ("Group_Name:A\r\nData_End:\r\nGroup_End:\r\n");
    lines = 0;
    EXPECT_TRUE (SetupText::readSection (
        group, [&] (auto&, auto&) { ++lines; }, "Group_End"));
    EXPECT_EQ (lines, 2);
}

TEST (SetupText, StreamOfUnknownLengthCountsAsEmpty)
{
    UnknownLengthStream stream ("Serial:12\r\nData_End:\r\n");
    // The text would be a complete section, but without a known length no bytes count as left, so
    // nothing is read and the callback must not run.
    EXPECT_FALSE (SetupText::hasBytesLeft (stream));
    EXPECT_FALSE (SetupText::readSection (stream, [] (auto&, auto&) { FAIL(); }));
}

TEST (SetupText, AStreamThatStopsDeliveringEndsTheSection)
{
    // It still claims bytes it never gives: the reader must not wait for them.
    TestStreams::FailingStream failing ("Serial:12\r\n", 1000);
    int lines = 0;
    // The one line that arrived is still handed over; after it the read has to give up and report
    // the missing end key.
    EXPECT_FALSE (SetupText::readSection (failing, [&] (auto&, auto&) { ++lines; }));
    EXPECT_EQ (lines, 1);
}

TEST (SetupText, AValueIsAlwaysWrittenAsOneLine)
{
    juce::MemoryOutputStream out;
    // Each CR and each LF turns into one blank, so CR LF leaves two. Without this the value would
    // put "Data_End:" at the start of a line, and reading the text back would end the section
    // there.
    SetupText::writeLine (out, "Calibration_Description:", "first\r\nData_End:\rthird\nfourth");
    EXPECT_EQ (out.toString(), "Calibration_Description:first  Data_End: third fourth\r\n");
}

TEST (SetupText, WrittenDecimalsReadBack)
{
    juce::MemoryOutputStream out;
    SetupText::writeLine (out, "Level_Sensitivity:", SetupText::formatDecimal (-3.25));
    SetupText::writeLine (out, "Calibration_Level:", SetupText::formatDecimal (-999));
    SetupText::writeLine (out, "Time-of-flight_Compensation:", SetupText::formatDecimal (4.2));
    SetupText::writeLine (out, "Data_End:", {});

    // The false makes the stream read the buffer of out without copying it, so out has to stay
    // alive and unchanged until the section is read.
    juce::MemoryInputStream in (out.getData(), out.getDataSize(), false);
    std::vector<double> values;
    EXPECT_TRUE (SetupText::readSection (in, [&] (auto&, const juce::String& v)
                                         { values.push_back (SetupText::parseDecimal (v)); }));
    // -3.25 and -999 are exact in single precision. 4.2 is not, so it comes back as the nearest
    // float and the expected value has to be rounded the same way.
    EXPECT_EQ (values, (std::vector<double>{-3.25, -999, static_cast<float> (4.2)}));
}

//==============================================================================
TEST (SetupText, FormatDecimalWritesTheGeneralFormWithSixDigits)
{
    // Six significant digits, trailing zeros dropped, and an exponent once the number needs more
    // than six digits before the point: 100000 stays plain, 1e6 becomes "1e+06" and 1234567 is
    // rounded to "1.23457e+06". NaN is written as 0 and the infinities as the ends of the float
    // range, so that the text holds a number in each case.
    const struct
    {
        double value;
        const char* text;
    } cases[] = {{-999, "-999"},
                 {0.5, "0.5"},
                 {73.25, "73.25"},
                 {1e-05, "1e-05"},
                 {96000, "96000"},
                 {-40, "-40"},
                 {0, "0"},
                 {100000, "100000"},
                 {1e6, "1e+06"},
                 {1234567, "1.23457e+06"},
                 {2.0 / 3.0, "0.666667"},
                 {0.0001, "0.0001"},
                 {-0.1f, "-0.1"},
                 {std::numeric_limits<double>::quiet_NaN(), "0"},
                 {std::numeric_limits<double>::infinity(), "3.40282e+38"},
                 {-std::numeric_limits<double>::infinity(), "-3.40282e+38"}};

    for (const auto& c : cases)
    {
        const auto text = SetupText::formatDecimal (c.value);
        EXPECT_EQ (text, c.text) << c.value;
        EXPECT_TRUE (std::isfinite (SetupText::parseDecimal (text))) << c.text;
    }
}

TEST (SetupText, ParseDecimalTakesTheLongestLeadingNumberInSinglePrecision)
{
    // 1e400 is beyond even a double, so the digits alone overflow and the result has to be held at
    // FLT_MAX.
    const std::string manyDigits = "1" + std::string (400, '0');
    // Stands for 1e-61 times 1e60, which is 0.1. Rounding the digits to a float before applying
    // the exponent would turn them into 0 and lose the value.
    const std::string tinyThenScaled = "0." + std::string (60, '0') + "1e60";
    // Parsing stops where the number stops: "2e+" has no exponent digits and gives 2, and "1,5,3"
    // ends at the second comma and gives 1.5. 3.4028236e38 is just far enough above FLT_MAX that
    // plain rounding would give infinity, so it shows that the result is limited. The "-0" row
    // can't show the sign, since -0.0 equals 0.0.
    const struct
    {
        std::string text;
        double value;
    } cases[] = {{"-3,5", -3.5},
                 {"-3.5", -3.5},
                 {"0,0042", static_cast<float> (0.0042)},
                 {"0.1", static_cast<float> (0.1)},
                 {"  12.5abc", 12.5},
                 {"+7", 7},
                 {".5", 0.5},
                 {"5.", 5},
                 {"1e3", 1000},
                 {"1E-2", static_cast<float> (0.01)},
                 {"2e", 2},
                 {"2e+", 2},
                 {"2e-x", 2},
                 {"1,5,3", 1.5},
                 {"1..5", 1},
                 {"-999", -999},
                 {"", 0},
                 {"abc", 0},
                 {"-", 0},
                 {".", 0},
                 {"nan", 0},
                 {"inf", 0},
                 {"-0", 0},
                 {"1e999", FLT_MAX},
                 {"-1e999", -FLT_MAX},
                 {"1e39", FLT_MAX},
                 {"3.4028236e38", FLT_MAX},
                 {"1e99999999999999999999999", FLT_MAX},
                 {manyDigits, FLT_MAX},
                 {"1e-999", 0},
                 {"-1e-99999999999999999999", 0},
                 {tinyThenScaled, static_cast<float> (0.1)}};

    for (const auto& c : cases)
        EXPECT_EQ (SetupText::parseDecimal (juce::String (c.text)), c.value) << '"' << c.text << '"';
}

TEST (SetupText, ParseDecimalRoundsEveryFormAsTheCorrectlyRoundedDoubleWould)
{
    // Numbers of every length and scale, with a point or a comma, against the double that strtod
    // gives for the same digits, rounded to single precision and kept in its range.
    std::mt19937 random (3);
    // The fixed seed gives the same random sequence on each run, so a failure can be reproduced;
    // the text is printed with it.
    const auto digits = [&random] (int count)
    {
        std::string text;
        for (int i = 0; i < count; ++i)
            text.push_back (static_cast<char> ('0' + random() % 10));
        return text;
    };

    for (int n = 0; n < 20000; ++n)
    {
        // One to twelve digits, then in half of the cases a separator with 0 to 13 more, so forms
        // such as "12." turn up too.
        std::string text = (random() % 3 == 0 ? "-" : "") + digits (1 + static_cast<int> (random() % 12));

        if (random() % 2 == 0)
            text += (random() % 4 == 0 ? "," : ".") + digits (static_cast<int> (random() % 14));

        // Exponents run from -50 to 39, which takes some numbers below the smallest float and
        // others above FLT_MAX.
        if (random() % 3 == 0)
            text += "e" + std::to_string (static_cast<int> (random() % 90) - 50);

        // strtod knows only the point in the C locale and would stop at a comma, so it gets a copy
        // while the parser under test gets the text as generated.
        auto withPoint = text;
        std::replace (withPoint.begin(), withPoint.end(), ',', '.');
        const double exact = std::strtod (withPoint.c_str(), nullptr);
        // The clamp has to come before the cast, because converting a double outside the range of
        // float is undefined in C++.
        const auto expected =
            static_cast<float> (std::clamp (exact, -static_cast<double> (FLT_MAX), static_cast<double> (FLT_MAX)));

        ASSERT_EQ (static_cast<float> (SetupText::parseDecimal (juce::String (text))), expected) << text;
    }
}

TEST (SetupText, ParseDecimalReadsLongDigitRunsAndPlainIntegersAsStrtodWould)
{
    // The forms a setup file holds most: whole numbers of digits alone, and coefficients with
    // fifteen decimals, many of them trailing zeros ("1.000000000000000") or leading ones.
    std::mt19937 random (9);
    const auto digits = [&random] (int count)
    {
        std::string text;
        for (int i = 0; i < count; ++i)
            text.push_back (static_cast<char> ('0' + random() % 10));
        return text;
    };

    const auto expectSameAsStrtod = [] (const std::string& text)
    {
        // No clamp is needed here: the longest generated whole number has 17 significant digits
        // and 11 zeros, so it stays below 1e28, far inside the float range.
        auto withPoint = text;
        std::replace (withPoint.begin(), withPoint.end(), ',', '.');
        const auto expected = static_cast<float> (std::strtod (withPoint.c_str(), nullptr));
        EXPECT_EQ (static_cast<float> (SetupText::parseDecimal (juce::String (text))), expected) << text;
        // The optional may be dereferenced unchecked because each text passed in holds at least
        // one digit.
        EXPECT_EQ (static_cast<float> (*SetupText::parseNumber (juce::String (text))), expected) << text;
    };

    // 16777217 is 2^24 + 1, the first whole number a float can't hold; it lies halfway between two
    // floats and rounds to the even one, 16777216.
    for (const auto* text : {"0", "7", "48000", "999999999", "1000000000", "4294967296", "16777217", "000123",
                             "1.000000000000000", "-1.000000000000000", "0.000000000000000", "100.0000000000000000000",
                             "0.000112845802505", "-1.987654328346252", "1.99124884605407700000"})
        expectSameAsStrtod (text);

    // Digits around 2^53 (9007199254740992), the largest integer a double holds exactly, and runs
    // of 18 and 19 digits.
    for (const auto* text :
         {"9.007199254740991", "9.007199254740992", "9.007199254740993", "-9.007199254740993", "9007199254740993",
          "90071992547409.93e-3", "8.999999999999999", "9.999999999999999", "123456789012345678",
          "0.123456789012345678", "1234567890123456789e-10", "1.0000000000000001", "0.99999999999999994"})
        expectSameAsStrtod (text);

    for (int n = 0; n < 20000; ++n)
    {
        const auto significant = digits (1 + static_cast<int> (random() % 17));
        const auto zeros = std::string (random() % 12, '0');
        const auto leading = std::string (random() % 4, '0');
        // Runs from 0 to the full length, both included, so the separator may also come before the
        // first digit, as in ",123", or after the last significant one.
        const auto split = random() % (significant.size() + 1);
        const auto sign = random() % 2 == 0 ? "" : "-";

        expectSameAsStrtod (sign + leading + significant + zeros);
        expectSameAsStrtod (sign + significant.substr (0, split) + (random() % 3 == 0 ? "," : ".") +
                            significant.substr (split) + zeros);
        // The sign is wrapped in a std::string because two char pointers can't be joined with +.
        expectSameAsStrtod (std::string (sign) + "0." + leading + significant + zeros);
    }
}

TEST (SetupText, ParseDecimalGivesZeroWithoutItsSign)
{
    // Only parseNumber keeps the sign of a zero.
    for (const char* text : {"-0", "-0.000", "-0,0", "-.0", "-0e5", "-0.000000000000000000000000"})
    {
        // signbit is needed because -0.0 == 0.0 is true, so an equality check would accept either
        // sign.
        EXPECT_FALSE (std::signbit (SetupText::parseDecimal (text))) << text;
        EXPECT_FALSE (std::signbit (SetupText::parseDecimalPointOnly (text))) << text;
        EXPECT_TRUE (std::signbit (*SetupText::parseNumber (text))) << text;
    }
}

TEST (SetupText, ParseDecimalPointOnlyStopsAtAComma)
{
    // The comma ends the number here, so "-3,5" gives -3 where parseDecimal gives -3.5, and ",5"
    // has no digits before the comma and gives 0. The limit at FLT_MAX and the zero for "nan" are
    // the same in both.
    EXPECT_EQ (SetupText::parseDecimalPointOnly ("-3,5"), -3.0f);
    EXPECT_EQ (SetupText::parseDecimalPointOnly ("1,5"), 1.0f);
    EXPECT_EQ (SetupText::parseDecimalPointOnly ("-1.5"), -1.5f);
    EXPECT_EQ (SetupText::parseDecimalPointOnly (",5"), 0.0f);
    EXPECT_EQ (SetupText::parseDecimalPointOnly ("1e999"), FLT_MAX);
    EXPECT_EQ (SetupText::parseDecimalPointOnly ("nan"), 0.0f);
}

TEST (SetupText, ParseNumberSaysWhenThereIsNoneAndKeepsTheSignOfZero)
{
    // In these texts no digit belongs to a number: " - 1" has a blank after its sign, and "e5" has
    // an exponent without digits in front. parseDecimal gives 0 for such text, so only this method
    // tells "no number" from a real zero.
    for (const char* text : {"", "abc", "nan", "inf", ";", " - 1", ".", "e5"})
        EXPECT_FALSE (SetupText::parseNumber (text).has_value()) << '"' << text << '"';

    EXPECT_EQ (SetupText::parseNumber (" 0,5; 2"), 0.5);
    EXPECT_EQ (SetupText::parseNumber ("1e999"), FLT_MAX);
    EXPECT_EQ (SetupText::parseNumber ("-.25x"), -0.25);

    // -1e-60 is not zero as a double, but it is too small for a float; rounding makes it zero and
    // must keep the minus.
    for (const char* text : {"-0.000000000000000", "-0", "-1e-60"})
    {
        const auto zero = SetupText::parseNumber (text);
        ASSERT_TRUE (zero.has_value()) << text;
        EXPECT_TRUE (*zero == 0.0 && std::signbit (*zero)) << text;
    }

    EXPECT_FALSE (std::signbit (*SetupText::parseNumber ("0.000")));
}

TEST (SetupText, ParseLeadingIntTakesSignAndDigits)
{
    // Reading stops at the first character that is not a digit, so "1e3" gives 1 and "0x10" gives
    // 0. Values outside the int range are held at its ends: 2147483648 is one more than INT_MAX
    // and gives INT_MAX instead of wrapping to a negative number.
    const struct
    {
        const char* text;
        int value;
    } cases[] = {{"12.7", 12},
                 {"-12", -12},
                 {"+5", 5},
                 {"  42x", 42},
                 {"007", 7},
                 {"1e3", 1},
                 {"0x10", 0},
                 {"abc", 0},
                 {"", 0},
                 {"-", 0},
                 {"- 3", 0},
                 {"2147483647", INT_MAX},
                 {"-2147483648", INT_MIN},
                 {"2147483648", INT_MAX},
                 {"99999999999999999999999", INT_MAX},
                 {"-99999999999999999999999", INT_MIN}};

    for (const auto& c : cases)
        EXPECT_EQ (SetupText::parseLeadingInt (c.text), c.value) << '"' << c.text << '"';
}

TEST (SetupText, FlagIsOnUnlessExactlyZero)
{
    EXPECT_FALSE (SetupText::parseFlag ("0"));

    // The whole text is compared, not its numeric value, so "00" and " 0" count as on, and so does
    // an empty value.
    for (const char* text : {"1", "no", "", " 0", "0 ", "00", "false"})
        EXPECT_TRUE (SetupText::parseFlag (text)) << '"' << text << '"';
}

TEST (SetupText, PhaseToDelayMs)
{
    // The delay is the phase's share of one period: 90 degrees at 100 Hz is a quarter of 10 ms, or
    // 2.5 ms. A negative phase counts from the next full turn, so -90 becomes 270 degrees and 7.5
    // ms. At 50 Hz there is a delay, while the rows at 49, 0 and -100 Hz give 0, which also avoids
    // a division by zero.
    const struct
    {
        int degrees, frequencyHz;
        double ms;
    } cases[] = {{90, 100, 2.5},
                 {-90, 100, 7.5},
                 {0, 100, 0},
                 {90, 49, 0},
                 {-90, 0, 0},
                 {180, 50, 10},
                 {180, -100, 0},
                 // The quotient is rounded to single precision before the multiplication.
                 {30, 70, 1.1904761791229248},
                 {-30, 70, 13.09523868560791},
                 {45, 85, 1.470588207244873}};

    // EXPECT_DOUBLE_EQ allows only four units in the last place. In double throughout, 30 degrees
    // at 70 Hz would be 1.190476190, which differs from the expected value in the eighth decimal
    // and would fail.
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ (SetupText::phaseToDelayMs (c.degrees, c.frequencyHz), c.ms)
            << c.degrees << " degrees at " << c.frequencyHz << " Hz";

    // Only finiteness is asked of these extremes. Arithmetic on them in int, such as adding a full
    // turn to INT_MAX, would overflow.
    for (int degrees : {INT_MAX, INT_MIN, 360, -360})
        EXPECT_TRUE (std::isfinite (SetupText::phaseToDelayMs (degrees, 50))) << degrees;

    EXPECT_TRUE (std::isfinite (SetupText::phaseToDelayMs (90, INT_MAX)));
}
} // namespace
