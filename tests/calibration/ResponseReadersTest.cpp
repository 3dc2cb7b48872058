/*
 * Checks the readers that turn a calibration result, either tab-separated text or a JSON reply,
 * into rows of a frequency and three values. The stream tests pass strings through textRows and
 * replyRows and compare the rows. The ResponseFiles fixture writes files into temporary folders
 * and checks which file is read, what happens when it is missing and what the progress text says.
 * Its devices and files must be in place before the read, since the reader gets the device list
 * and the folders as arguments.
 */
#include "calibration/ResponseReaders.h"
#include "calibration/FlatResponse.h"

#include "common/TestStreams.h"
#include "support/CalibrationDevices.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <functional>
#include <sys/stat.h>

namespace
{
using ResponseReaders::TextRowRules;

// The lookup ignores the name it is given and answers with the same rules for any text, so no
// device list is needed. Passing std::nullopt plays the case of a name that belongs to no device.
ResponseRows textRows (const std::string& text, std::optional<TextRowRules> rules = TextRowRules{})
{
    auto stream = TestStreams::streamOf (text);
    return ResponseReaders::readTextResult (stream, [&] (const juce::String&) { return rules; });
}

// The frequency is enough to tell which rows were kept and in what order, so the tables below need
// not spell out the other values.
std::vector<float> frequenciesOf (const ResponseRows& rows)
{
    std::vector<float> values;
    for (const auto& row : rows)
        values.push_back (row.frequencyHz);
    return values;
}

struct TextCase
{
    const char* what;
    std::string text;
    std::vector<float> frequencies;
};

class TextRows : public testing::TestWithParam<TextCase>
{
};

TEST_P (TextRows, KeepsTheRowsOfTheTextButItsLastLine)
{
    EXPECT_EQ (frequenciesOf (textRows (GetParam().text)), GetParam().frequencies) << GetParam().what;
}

// The first line is the name, and the last line gives no row whatever it holds: without a closing
// line, rows 20 and 25 yield 20 alone. A row needs exactly four fields and a frequency above the
// last one taken, so 30, 20, 40 leaves 30 and 40. The largest float itself is refused, while
// 3.40282e+38 just below it passes. With CR-only ends the name line is also the last line, so
// nothing is left. The binary text states its length of 13 because it contains a null byte.
INSTANTIATE_TEST_SUITE_P (
    ResponseReaders, TextRows,
    testing::Values (
        TextCase{"three rows and a closing line", "1.gtd\n20\t1\t2\t3\n25\t1\t2\t3\n30\t1\t2\t3\nEND\n", {20, 25, 30}},
        TextCase{"CR LF line ends", "1.gtd\r\n20\t1\t2\t3\r\n25\t1\t2\t3\r\nEND\r\n", {20, 25}},
        TextCase{"the last row is the last line", "1.gtd\n20\t1\t2\t3\n25\t1\t2\t3\n", {20}},
        TextCase{"a repeated frequency", "1.gtd\n20\t1\t2\t3\n20\t1\t2\t3\n25\t1\t2\t3\nEND", {20, 25}},
        TextCase{"falling frequencies", "1.gtd\n30\t0\t0\t0\n20\t0\t0\t0\n40\t0\t0\t0\nEND", {30, 40}},
        TextCase{"three and five fields", "1.gtd\n20\t1\t2\n25\t1\t2\t3\t4\n30\t1\t2\t3\nEND", {30}},
        TextCase{"non-finite fields", "1.gtd\n20\tnan\t0\t0\n25\t0\tinf\t0\n30\t1e999\t0\t0\n35\t0\t0\t0\nEND", {35}},
        TextCase{"names of values that are no finite number, anywhere in a field",
                 "1.gtd\n20\t1.#INF\t0\t0\n25\t0\t1.#QNAN\t0\n30\t0\t0\t-Infinity\n35\t0\t2 nan\t0\n"
                 "40\t0\t0\t0\nEND",
                 {40}},
        TextCase{"beyond single precision, its largest value included",
                 "1.gtd\n20\t1e39\t0\t0\n25\t0\t-1e39\t0\n30\t3.4028234663852886e38\t0\t0\n"
                 "35\t3.40282e+38\t0\t0\nEND",
                 {35}},
        TextCase{"a plus sign, text after a number, a field without a number reads 0",
                 "1.gtd\n+20\t+1\t0\t0\n25x\t1;2\t0\t0\n30\tabc\t\t0\nEND",
                 {20, 25, 30}},
        TextCase{"CR-only line ends make one line", "1.gtd\r20\t1\t2\t3\r25\t1\t2\t3\rEND\r", {}},
        TextCase{"empty", "", {}}, TextCase{"a name line only", "1.gtd\n", {}},
        TextCase{"a half-written last row", "1.gtd\n20\t1\t2\t3\n25\t1\t2\t3\n30\t1\t2", {20, 25}},
        TextCase{"binary", std::string ("\x01\xff\x00\n\x80\t\x81\t\x82\t\x83\n\n", 13), {}}));

TEST (ResponseReaders, ADecimalCommaIsAPoint)
{
    const auto rows = textRows ("1.gtd\n1,5\t-2,25\t0,5\t3\nEND\n");
    ASSERT_EQ (rows.size(), 1u);
    // The numbers are exact in binary, so they can be compared for equality without a tolerance.
    EXPECT_EQ (rows[0], (ResponseRow{1.5f, -2.25f, 0.5f, 3.0f}));
}

// The first rule flag switches the field order. From the fields 50, 1, 2, 3 the row takes the
// first, fourth, third and fourth, which gives 50, 3, 2, 3; the second field is not used.
TEST (ResponseReaders, AWooferExtensionTakesItsFieldsInTheOrderOneFourThreeFour)
{
    const auto rows = textRows ("1_we.gtd\n50\t1\t2\t3\nEND\n", TextRowRules{true, false});
    ASSERT_EQ (rows.size(), 1u);
    EXPECT_EQ (rows[0], (ResponseRow{50.0f, 3.0f, 2.0f, 3.0f}));
}

TEST (ResponseReaders, WithoutARowDeviceThereAreNoRows)
{
    // The text holds a row that is otherwise good, so the empty result comes from the missing
    // rules alone.
    EXPECT_TRUE (textRows ("1.gtd\n20\t1\t2\t3\nEND\n", std::nullopt).empty());
}

TEST (ResponseReaders, RowsStopAtTheLimits)
{
    std::string text = "1.gtd\n";
    // Ten rows more than the limit, followed by a closing line, so the count is set by the limit
    // and not by the loss of the last line.
    for (int i = 1; i <= ResponseReaders::maxRows + 10; ++i)
        text += std::to_string (i) + "\t0\t0\t0\n";
    text += "END\n";
    EXPECT_EQ (textRows (text).size(), static_cast<size_t> (ResponseReaders::maxRows));

    std::string tooLong = "1.gtd\n20\t0\t0\t0\n";
    // Pads the text with line feeds to one byte over the size limit. The row at 20 Hz would
    // otherwise be read, so the empty result shows that an oversized text is refused as a whole
    // and not cut short.
    tooLong.resize (static_cast<size_t> (ResponseReaders::maxFileBytes) + 1, '\n');
    EXPECT_TRUE (textRows (tooLong).empty());
}

//==============================================================================
/** The readers on files, with a device list. */
class ResponseFiles : public testing::Test
{
protected:
    // The members are constructed before this body runs, so both temporary folders already exist
    // when their paths are copied.
    ResponseFiles()
    {
        folders.calibrationFolder = calibration.get();
        folders.groupDataFolder = groupData.get();
    }

    // Builds a result with CR LF line ends. The END line matters: without it the reader would drop
    // the last frequency as the last line.
    static std::string rowsText (const juce::String& serial, std::initializer_list<int> frequencies)
    {
        auto text = (serial + ".gtd\r\n").toStdString();
        for (const auto f : frequencies)
            text += std::to_string (f) + "\t1\t2\t3\r\n";
        return text + "END\r\n";
    }

    // ASSERT_TRUE needs a function returning void, and on failure it leaves this helper but not
    // the test that called it.
    static void write (const juce::File& file, const std::string& text)
    {
        ASSERT_TRUE (file.replaceWithData (text.data(), text.size()));
    }

    // Hands over the fixture's own progress text, so a test can look at it after the read.
    ResponseReaders::Readout readText (KNetDevice* device, bool fromCalibrationFolder)
    {
        return ResponseReaders::readRoomFitText (device, progress, fromCalibrationFolder, folders, devices.list());
    }

    TempFolder calibration, groupData;
    ResponseReaders::Folders folders;
    CalibrationDevices devices;
    // A start value that is not empty tells a reader that wrote an empty name from one that wrote
    // nothing.
    juce::String progress{"untouched"};
};

// Without a device the reader opens roomfit.txt and finds the device by the name on its first
// line, here 102.gtd. The woofer is left out of the count, so 102 is the second of three although
// it was added third.
TEST_F (ResponseFiles, TheProgressFileNamesTheDeviceAndItsPlaceAmongTheCalibratedOnes)
{
    devices.add ("Q201A", 101, "Left");
    devices.add ("R601A", 104, "Woofer"); // not counted
    devices.add ("Q201A", 102, "Centre");
    devices.add ("Q201A", 103, "Right");
    write (calibration["roomfit.txt"], rowsText ("102", {20, 30, 40}));

    const auto readout = readText (nullptr, true);
    EXPECT_TRUE (readout.fileFound);
    EXPECT_EQ (readout.rows.size(), 3u);
    EXPECT_EQ (progress, "Centre (2/3)");
}

// The rows themselves are good, but serial 999 is not in the list. The text keeps its form with an
// empty name and place 0, and the total still counts the one device.
TEST_F (ResponseFiles, AProgressFileNamingNoDeviceGivesNoRowsAndAnEmptyName)
{
    devices.add ("Q201A", 101, "Left");
    write (calibration["roomfit.txt"], rowsText ("999", {20, 30}));

    EXPECT_TRUE (readText (nullptr, true).rows.empty());
    EXPECT_EQ (progress, " (0/1)");
}

// The same text goes into both folders, so the folder alone makes the difference. The limit is
// exclusive: 199 stays and 200 goes.
TEST_F (ResponseFiles, ASubwooferIsCutBelow200HzOnlyInTheCalibrationFolder)
{
    auto& sub = devices.add ("Q401A", 201, "Sub");
    const auto text = rowsText ("201", {100, 199, 200, 250});
    write (calibration["201.tt"], text);
    write (groupData["201.tt"], text);

    EXPECT_EQ (frequenciesOf (readText (&sub, true).rows), (std::vector<float>{100, 199}));
    EXPECT_EQ (frequenciesOf (readText (&sub, false).rows), (std::vector<float>{100, 199, 200, 250}));
}

TEST_F (ResponseFiles, AWooferExtensionReadsItsOwnFileInItsFieldOrder)
{
    auto& woofer = devices.add ("R601A", 301, "Woofer");
    // The name carries the suffix _we, unlike the plain serial.tt of the other devices.
    write (groupData["301_we.tt"], "301.gtd\n50\t1\t2\t3\nEND\n");

    const auto readout = readText (&woofer, false);
    ASSERT_EQ (readout.rows.size(), 1u);
    EXPECT_EQ (readout.rows[0], (ResponseRow{50.0f, 3.0f, 2.0f, 3.0f}));
    // The progress text is written when the reader has to find the device itself; here the device
    // was given.
    EXPECT_EQ (progress, "untouched");
}

TEST_F (ResponseFiles, AMissingFileGivesTheFlatResponseAndSaysSo)
{
    auto& monitor = devices.add ("Q201A", 101);

    // No file is written in this test, so both folders are empty and must lead to the same answer.
    for (const auto fromCalibration : {true, false})
    {
        const auto readout = readText (&monitor, fromCalibration);
        EXPECT_FALSE (readout.fileFound);
        EXPECT_EQ (readout.rows, FlatResponse::rows());
    }

    EXPECT_EQ (readText (nullptr, false).rows, FlatResponse::rows()); // no file for no device there
    // The JSON reader has the same fallback as the text reader, so a caller can treat both alike.
    EXPECT_EQ (ResponseReaders::readRoomFitReply (monitor, true, folders).rows, FlatResponse::rows());
    EXPECT_FALSE (ResponseReaders::readRoomFitReply (monitor, true, folders).fileFound);
    EXPECT_EQ (progress, "untouched");
}

// No regular file under a result's name (a folder, a FIFO nobody writes to) is a missing file for
// both readers alike: the flat response, not found, and nothing waits for a writer.
TEST_F (ResponseFiles, NoRegularFileUnderTheNameIsAMissingFileForBothReaders)
{
    auto& monitor = devices.add ("Q201A", 101);
    const auto makeFolder = [] (const juce::File& file) { return file.createDirectory().wasOk(); };
    // Opening a FIFO for reading normally blocks until something opens it for writing, so a reader
    // that opened it blindly would hang this test instead of failing it.
    const auto makeFifo = [] (const juce::File& file)
    { return ::mkfifo (file.getFullPathName().toRawUTF8(), 0600) == 0; };

    // Each kind gets a fresh folder, because both put their entry under the same two names.
    for (const auto& [what, make] : std::vector<std::pair<const char*, std::function<bool (const juce::File&)>>>{
             {"folder", makeFolder}, {"FIFO", makeFifo}})
    {
        SCOPED_TRACE (what);
        TempFolder place;
        folders.calibrationFolder = place.get();
        // 101.tt is the name the text reader looks for and toorv.json the one the reply reader
        // looks for, so each of them meets the odd entry.
        ASSERT_TRUE (make (place["101.tt"]));
        ASSERT_TRUE (make (place["toorv.json"]));

        const auto text = readText (&monitor, true);
        EXPECT_FALSE (text.fileFound);
        EXPECT_EQ (text.rows, FlatResponse::rows());

        const auto reply = ResponseReaders::readRoomFitReply (monitor, true, folders);
        EXPECT_FALSE (reply.fileFound);
        EXPECT_EQ (reply.rows, FlatResponse::rows());
    }

    EXPECT_EQ (progress, "untouched");
}

TEST_F (ResponseFiles, NoGroupDataFolderGivesTheFlatResponse)
{
    auto& monitor = devices.add ("Q201A", 101);
    // A default juce::File has an empty path. This differs from the tests above, where the folder
    // exists but the file does not.
    folders.groupDataFolder = juce::File();
    EXPECT_EQ (readText (&monitor, false).rows, FlatResponse::rows());
}

//==============================================================================
ResponseRows replyRows (const std::string& json, const juce::String& serial = "101")
{
    auto stream = TestStreams::streamOf (json);
    // This overload takes the serial directly and needs neither folders nor a device. The default
    // serial 101 is the uid most of the cases below use.
    return ResponseReaders::readRoomFitReply (stream, serial);
}

// A fragment without braces, so each case can add its own speaker part. 200 Hz sits in the middle
// to make the subwoofer limit visible in the row count.
constexpr const char* axis5 = R"("f": [100, 150, 200, 250, 300])";

TEST (ResponseReaders, TheReplyGivesTheDevicesMeasuredResponse)
{
    // The first entry belongs to another device and must be passed over. The second has both Hsmdb
    // and Hmsmdb, and the 2 expected at 150 Hz comes from Hmsmdb, so that one is preferred when
    // both are there.
    const auto rows = replyRows (std::string ("{") + axis5 +
                                 R"(, "speaker": [{"uid": "100", "raw": {"Hmsmdb": [9, 9, 9, 9, 9]}},
                                    {"uid": "101", "raw": {"Hsmdb": [0, 0, 0, 0, 0], "Hmsmdb": [1, 2, 3, 4, 5]}}]})");
    ASSERT_EQ (rows.size(), 5u);
    EXPECT_EQ (rows[1], (ResponseRow{150.0f, 2.0f, 0.0f, 0.0f}));
}

struct ReplyCase
{
    const char* what;
    std::string json;
    size_t rows;
};

class ReplyRows : public testing::TestWithParam<ReplyCase>
{
};

TEST_P (ReplyRows, GiveTheRowsThePartOfTheFileAllows)
{
    // Only the number of rows is compared; which rows are taken is checked in the test after the
    // table.
    EXPECT_EQ (replyRows (GetParam().json).size(), GetParam().rows) << GetParam().what;
}

// A subwoofer keeps 100, 150 and 200, so the limit here is inclusive, unlike the one for text
// results. A response shorter than the axis gives as many rows as it has values, and with
// duplicate uids the first entry counts even though the second is longer. Truncated text gives no
// rows at all instead of those read so far. The deeply nested text must come back empty without
// exhausting the stack, and the binary case states its length because it begins with a null byte.
INSTANTIATE_TEST_SUITE_P (
    ResponseReaders, ReplyRows,
    testing::Values (
        ReplyCase{"one speaker object",
                  std::string ("{") + axis5 + R"(, "speaker": {"uid": "101", "raw": {"Hsmdb": [1,2,3,4,5]}}})", 5},
        ReplyCase{"a numeric uid",
                  std::string ("{") + axis5 + R"(, "speaker": [{"uid": 101, "raw": {"Hsmdb": [1,2,3,4,5]}}]})", 5},
        ReplyCase{"a subwoofer keeps 200 Hz",
                  std::string ("{") + axis5 +
                      R"(, "speaker": [{"uid": "101", "type": "sub", "raw": {"Hsmdb": [1,2,3,4,5]}}]})",
                  3},
        ReplyCase{"a short response",
                  std::string ("{") + axis5 + R"(, "speaker": [{"uid": "101", "raw": {"Hsmdb": [1,2]}}]})", 2},
        ReplyCase{
            "the first of duplicate uids",
            std::string ("{") + axis5 +
                R"(, "speaker": [{"uid": "101", "raw": {"Hsmdb": [1]}}, {"uid": "101", "raw": {"Hsmdb": [1,2,3]}}]})",
            1},
        ReplyCase{"no entry for the device",
                  std::string ("{") + axis5 + R"(, "speaker": [{"uid": "102", "raw": {"Hsmdb": [1,2,3,4,5]}}]})", 0},
        ReplyCase{"speaker a number", std::string ("{") + axis5 + R"(, "speaker": 5})", 0},
        ReplyCase{"raw missing", std::string ("{") + axis5 + R"(, "speaker": [{"uid": "101"}]})", 0},
        ReplyCase{"f a string", R"({"f": "100", "speaker": [{"uid": "101", "raw": {"Hsmdb": [1]}}]})", 0},
        ReplyCase{"an array at the top", R"([{"uid": "101"}])", 0},
        ReplyCase{"truncated", std::string ("{") + axis5 + R"(, "speaker": [{"uid": "101", "raw": {"Hsmdb": [1,2)", 0},
        ReplyCase{"empty", "", 0}, ReplyCase{"binary", std::string ("\0\xff\xfe{", 4), 0},
        ReplyCase{"nested 100000 deep", std::string (100000, '[') + std::string (100000, ']'), 0},
        ReplyCase{"a byte-order mark",
                  "\xEF\xBB\xBF{" + std::string (axis5) +
                      R"(, "speaker": [{"uid": "101", "raw": {"Hsmdb": [1,2,3,4,5]}}]})",
                  5}));

TEST (ResponseReaders, TheReplyTakesTheRowsTheTextReaderWouldTake)
{
    // The rule of the text reader: finite numbers, each frequency above the one taken before.
    const auto rows = replyRows (
        R"({"f": [100, "150", null, 1e999, 200, 200, 180, 0, 250, 300, 400, -5, 500],)"
        R"( "speaker": [{"uid": "101", "raw": {"Hsmdb": [1, 2, 3, 4, 5, 6, 7, 8, "9", 1e999, 11, 12, 13]}}]})");

    std::vector<float> frequencies;
    for (const auto& row : rows)
        frequencies.push_back (row.frequencyHz);

    EXPECT_EQ (frequencies, (std::vector<float>{100.0f, 200.0f, 400.0f, 500.0f}))
        << "text, null, infinite and repeated or falling frequencies give no row, nor do gains that are no number";
    ASSERT_EQ (rows.size(), 4u);
    // The gain belongs to the position in the file, not to the count of rows taken: 200 is the
    // second row but the fifth entry, so its gain is 5.
    EXPECT_EQ (rows[1].measuredDb, 5.0f);
}
} // namespace
