/*
 * Checks SetupSectionTable, which writes variables as lines of key and value and reads such lines
 * back into them. A table is built from entries and blocks whose fields refer to outside
 * variables; a write takes their values of that moment, a read stores into them. Most tests
 * therefore build a table over Fields or locals, pass a text through a stream and look at the
 * variables afterwards. The rest cover other frames, streams that run full, the single field
 * formats and the tables of the models ModelFactory makes.
 */
#include "devices/sections/SetupSectionTable.h"
#include "common/TestStreams.h"
#include "devices/DeviceModel.h"
#include "devices/ModelFactory.h"

#include <gtest/gtest.h>

#include <array>
#include <set>
#include <string>
#include <vector>

namespace
{
/** A model's worth of fields with a table over them: two keys, an alias, and a block of three
    elements of two lines. */
struct Fields
{
    int64_t serial = 0;
    double level = 0.0;
    int mode = 0;
    std::array<float, 3> frequency{};
    std::array<int, 3> rate{};

    // Builds a new table on each call. Its fields and the block's lambda refer to this object, so
    // the object must outlive the table and stay where it is. The argument affects writing only.
    SetupSectionTable table (bool writeMode = true)
    {
        SetupSectionTable t ("Probe", serial);
        t.add ("Level", SetupField::decimal (level));
        t.writeFollowingOnlyIf (writeMode);
        t.add ("Mode", SetupField::integer (mode));
        // Ends the condition, which holds for entries added after it, so that it covers Mode
        // alone.
        t.writeFollowingOnlyIf (true);
        // A second key for the same variable as Mode; it is accepted on reading and left out on
        // writing.
        t.addReadOnly ("Old_Mode", SetupField::integer (mode));

        SetupSectionTable::Block block;
        block.key = "Filter";
        block.lineKeys = {"Frequency", "SR"};
        block.lastWritten = 3;
        block.field = [this] (int index, int line)
        {
            return line == 0 ? SetupField::decimal (frequency[static_cast<size_t> (index)])
                             : SetupField::integer (rate[static_cast<size_t> (index)]);
        };
        t.addBlock (std::move (block));
        return t;
    }
};

std::string write (const SetupSectionTable& table)
{
    juce::MemoryOutputStream out;
    // A fatal assertion cannot be used here, as it returns without a value from a function that
    // has to return one.
    EXPECT_TRUE (table.write (out));
    return out.toString().toStdString();
}

TEST (SetupSectionTable, WritesTheFrameTheKeysAndTheBlocksInOrder)
{
    Fields f;
    f.serial = 77;
    f.level = -2.5;
    f.mode = 3;
    // The float nearest 12345.6 is 12345.599609375; six significant digits bring the short form
    // back.
    f.frequency = {100.0f, 0.125f, 12345.6f};
    f.rate = {48000, 0, 96000};

    EXPECT_EQ (write (f.table()), "Class:Probe\r\n"
                                  "----------------------------------------------\r\n"
                                  "Serial:77\r\n"
                                  "Level:-2.5\r\n"
                                  "Mode:3\r\n"
                                  "Filter:1\r\nFrequency:100\r\nSR:48000\r\n"
                                  "Filter:2\r\nFrequency:0.125\r\nSR:0\r\n"
                                  "Filter:3\r\nFrequency:12345.6\r\nSR:96000\r\n"
                                  "Data_End:\r\n"
                                  " \r\n");
}

TEST (SetupSectionTable, KeysUnderAFalseConditionAndReadOnlyKeysAreNotWritten)
{
    Fields f;
    const auto text = write (f.table (false));
    EXPECT_EQ (text.find ("Mode"), std::string::npos);

    auto stream = TestStreams::streamOf ("Old_Mode:9\r\nData_End:\r\n");
    EXPECT_TRUE (f.table (false).read (stream)) << "conditions apply to writing only";
    EXPECT_EQ (f.mode, 9);
}

TEST (SetupSectionTable, ReadsBackWhatItWrote)
{
    Fields source;
    source.serial = 1193046;
    source.level = 73.25;
    source.mode = -4;
    source.frequency = {40.0f, 1e-05f, 6000.0f};
    source.rate = {12000, 48000, 96000};

    Fields copy;
    auto stream = TestStreams::streamOf (write (source.table()));
    EXPECT_TRUE (copy.table().read (stream));
    // Equal texts cover the written fields at once. The decimals have at most six significant
    // digits, so the text loses nothing and the frequencies can be compared exactly.
    EXPECT_EQ (write (copy.table()), write (source.table()));
    EXPECT_EQ (copy.frequency, source.frequency);
}

TEST (SetupSectionTable, AKeyReadByTwoEntriesGoesToTheFirstOfThem)
{
    // Keys of equal length and first bytes ("Setting_00" ... ) meet in the check for keys read
    // twice; the table grows past the check's first size with the longest list.
    const auto keyOf = [] (int n) { return juce::String ("Setting_") + juce::String (n).paddedLeft ('0', 2); };

    for (const int count : {2, 10, 40, 99})
    {
        // One slot more than there are distinct keys, for the repeated key's second field. The
        // vector must not grow afterwards, because the fields refer to its elements.
        std::vector<int> values (static_cast<size_t> (count) + 1, 0);
        SetupSectionTable table (SetupSectionTable::Frame{});

        for (int n = 0; n < count; ++n)
            table.add (keyOf (n), SetupField::integer (values[static_cast<size_t> (n)]));

        table.add (keyOf (0), SetupField::integer (values.back())); // read by the first entry

        // Every key in order, so that the search would otherwise find the later entry first.
        juce::String text;
        for (int n = 1; n < count; ++n)
            text << keyOf (n) << ":" << n << "\r\n";
        text << keyOf (0) << ":77\r\nData_End:\r\n";

        auto stream = TestStreams::streamOf (text.toStdString());
        EXPECT_TRUE (table.read (stream)) << count;
        EXPECT_EQ (values.front(), 77) << count;
        EXPECT_EQ (values.back(), 0) << count;
        EXPECT_EQ (values[static_cast<size_t> (count - 1)], count - 1) << count;
    }
}

TEST (SetupSectionTable, ABlockTakesItsLinesByPositionWhateverTheirKeys)
{
    Fields f;
    // Filter:2 claims the next two lines: 250 goes to frequency[1] and 44100 to rate[1], although
    // Level is a key of its own.
    auto stream = TestStreams::streamOf ("Filter:2\r\nAnything:250\r\nLevel:44100\r\n"
                                         "Level:-1\r\n"
                                         "Data_End:\r\n");
    EXPECT_TRUE (f.table().read (stream));
    EXPECT_FLOAT_EQ (f.frequency[1], 250.0f);
    EXPECT_EQ (f.rate[1], 44100);
    EXPECT_DOUBLE_EQ (f.level, -1.0) << "only the line after the block is a key again";
}

TEST (SetupSectionTable, ANumberOutsideTheBlockConsumesItsLinesAndStoresNothing)
{
    // The block has elements 1 to 3. For a number outside them, or no number, the two lines are
    // still used up, so Level:5 is lost and Mode:2 is the first line read as a key again.
    for (const char* number : {"0", "4", "-1", "x"})
    {
        Fields f;
        auto stream = TestStreams::streamOf (std::string ("Filter:") + number +
                                             "\r\nFrequency:99\r\nLevel:5\r\nMode:2\r\nData_End:\r\n");
        EXPECT_TRUE (f.table().read (stream)) << number;
        EXPECT_EQ (f.frequency, (std::array<float, 3>{})) << number;
        EXPECT_DOUBLE_EQ (f.level, 0.0) << "consumed as the block's second line";
        EXPECT_EQ (f.mode, 2);
    }
}

TEST (SetupSectionTable, ABlockCutShortByDataEndEndsTheSection)
{
    Fields f;
    // The block wants two lines and gets one, then the end key. Were that key taken as the second
    // line, the read would run on into the next section and store Level:9.
    auto stream = TestStreams::streamOf ("Filter:1\r\nFrequency:70\r\nData_End:\r\n"
                                         "Class:Next\r\nLevel:9\r\n");
    EXPECT_TRUE (f.table().read (stream));
    EXPECT_FLOAT_EQ (f.frequency[0], 70.0f);
    EXPECT_DOUBLE_EQ (f.level, 0.0) << "the next section is not read into this one";
    EXPECT_GT (stream.getNumBytesRemaining(), 0);
}

TEST (SetupSectionTable, ARequiredLineKeyGuardsTheElement)
{
    int64_t serial = 0;
    std::array<int, 2> values{};
    SetupSectionTable table ("Probe", serial);
    SetupSectionTable::Block block;
    block.key = "ROOM_FILT";
    block.lineKeys = {"COEFF"};
    // Writing covers element 2 alone, while reading accepts 1 as well.
    block.firstWritten = 2;
    block.lastWritten = 2;
    block.lastAccepted = 2;
    // A line under another key now stores nothing, unlike in the block of Fields, which goes by
    // position alone.
    block.requiredLineKey = "COEFF";
    block.field = [&values] (int index, int) { return SetupField::integer (values[static_cast<size_t> (index)]); };
    table.addBlock (std::move (block));

    EXPECT_NE (write (table).find ("ROOM_FILT:2\r\nCOEFF:0\r\n"), std::string::npos);
    EXPECT_EQ (write (table).find ("ROOM_FILT:1"), std::string::npos);

    auto stream = TestStreams::streamOf ("ROOM_FILT:1\r\nCOEFF:5\r\nROOM_FILT:2\r\nOTHER:6\r\nData_End:\r\n");
    EXPECT_TRUE (table.read (stream));
    EXPECT_EQ (values, (std::array<int, 2>{5, 0})) << "accepted from 1, the other key stores nothing";
}

TEST (SetupSectionTable, AStreamWithoutDataEndEndsTheReadWithFalse)
{
    // Nothing at all, an entry without a line break, a block cut short and bytes that are not
    // valid UTF-8: what they share is the absent end line.
    for (const char* text : {"", "Level:3", "Filter:1\r\nFrequency:5", "\r\n\r\n\xff\xfe"})
    {
        Fields f;
        auto stream = TestStreams::streamOf (text);
        EXPECT_FALSE (f.table().read (stream)) << text;
    }
}

struct FormatCase
{
    const char* value;
    double decimal;
    float pointDecimal;
    double wholeNumber;
    int integer;
    int integerFromDecimal;
    bool flag;
};

TEST (SetupSectionTable, AnotherFrameClosesWithItsOwnEndAndSeparator)
{
    // The file header's frame: "Key: value" lines, ended by "Header_End: ", no closing blank line.
    int devices = 3;
    juce::String magic ("ORV4_v2");
    SetupSectionTable::Frame frame;
    frame.endKey = "Header_End";
    frame.separator = " ";
    frame.closingBlankLine = false;

    SetupSectionTable header (frame);
    header.add ("Magic", SetupField::text (magic)).addLine (" ").add ("Devices", SetupField::integer (devices));

    EXPECT_EQ (write (header), "Magic: ORV4_v2\r\n \r\nDevices: 3\r\nHeader_End: \r\n");

    devices = 0;
    magic = {};
    auto in = TestStreams::streamOf ("Magic: X\r\n \r\nDevices: 7\r\nHeader_End: \r\nDevices: 9\r\n");
    EXPECT_TRUE (header.read (in));
    EXPECT_EQ (magic, "X");
    EXPECT_EQ (devices, 7) << "nothing after the end line is read";
}

TEST (SetupSectionTable, AMarkerBlockTakesItsLinesWhateverItsNumberAndStopsAtItsFramesEnd)
{
    double frequency = 0.0, gain = 0.0;
    SetupSectionTable::Frame frame;
    frame.endKey = "Group_End";
    SetupSectionTable table (frame);

    SetupSectionTable::Block shelf;
    shelf.key = "Shelf";
    shelf.lineKeys = {"Frequency", "Gain"};
    shelf.firstWritten = shelf.lastWritten = 1;
    // The number is no element index here, so Shelf:0 takes its lines, where a numbered block
    // would store nothing for 0.
    shelf.numberIsMarker = true;
    shelf.field = [&] (int, int line) { return SetupField::decimal (line == 0 ? frequency : gain); };
    table.addBlock (std::move (shelf));

    auto in = TestStreams::streamOf ("Shelf:0\r\nAny:100\r\nKey:-2\r\nGroup_End:\r\n");
    EXPECT_TRUE (table.read (in));
    EXPECT_EQ (frequency, 100.0);
    EXPECT_EQ (gain, -2.0);

    auto cut = TestStreams::streamOf ("Shelf:1\r\nFrequency:50\r\nGroup_End:\r\nGain:9\r\n");
    EXPECT_TRUE (table.read (cut)) << "the end line among the block's lines ends the section";
    EXPECT_EQ (frequency, 50.0);
    EXPECT_EQ (gain, -2.0);
}

TEST (SetupSectionTable, AWriteReportsAStreamThatFailed)
{
    Fields fields;
    const auto full = write (fields.table());

    // Full from the start, full within the first line, and one byte short of the whole text.
    for (const size_t capacity : {size_t (0), size_t (10), full.size() - 1})
    {
        TestStreams::FullDiskStream disk (capacity);
        EXPECT_FALSE (fields.table().write (disk)) << capacity;
    }

    TestStreams::FullDiskStream roomy (full.size());
    EXPECT_TRUE (fields.table().write (roomy));
    EXPECT_EQ (roomy.taken, full);
}

TEST (SetupField, EachFormatReadsAnyTextToADefinedValue)
{
    // The decimal format takes a comma as the decimal mark and pointDecimal stops at it, so -3,5
    // gives -3.5 and -3. For 1e999 integer stops at the e and gives 1, while decimal ends at the
    // largest float and integerFromDecimal at the largest int. Among these texts only 0 gives a
    // false flag; even an empty text sets it.
    const FormatCase cases[] = {
        {"-3,5", -3.5, -3.0f, -3.0, -3, -3, true},
        {"12.9", 12.9000000954, 12.9f, 12.0, 12, 12, true},
        {"0", 0.0, 0.0f, 0.0, 0, 0, false},
        {"nan", 0.0, 0.0f, 0.0, 0, 0, true},
        {"1e999", 3.4028234663852886e38, 3.4028234663852886e38f, 1.0, 1, 2147483647, true},
        {"99999999999", 1e11, 1e11f, 2147483647.0, 2147483647, 2147483647, true},
        {"", 0.0, 0.0f, 0.0, 0, 0, true},
    };

    for (const auto& c : cases)
    {
        // Start values differ from 0, so a read that left its variable alone would show for texts
        // that must give 0.
        double decimal = 1.0, whole = 1.0;
        float point = 1.0f;
        // integerResetOnRead zeroes its first variable and stores the number in the second, so
        // these two start at 7 and 0.
        int integer = 1, fromDecimal = 1, reset = 7, kept = 0;
        bool flag = false;

        SetupField::decimal (decimal).read (c.value);
        SetupField::pointDecimal (point).read (c.value);
        SetupField::wholeNumber (whole).read (c.value);
        SetupField::integer (integer).read (c.value);
        SetupField::integerFromDecimal (fromDecimal).read (c.value);
        SetupField::integerResetOnRead (reset, kept).read (c.value);
        SetupField::flag (flag).read (c.value);

        // The tolerance is relative, so results expected to be 0 must match exactly. At 1e11 it
        // allows 10000, enough for the nearest float, 99999997952.
        EXPECT_NEAR (decimal, c.decimal, std::abs (c.decimal) * 1e-7) << c.value;
        EXPECT_FLOAT_EQ (point, c.pointDecimal) << c.value;
        EXPECT_DOUBLE_EQ (whole, c.wholeNumber) << c.value;
        EXPECT_EQ (integer, c.integer) << c.value;
        EXPECT_EQ (fromDecimal, c.integerFromDecimal) << c.value;
        EXPECT_EQ (reset, 0) << c.value;
        EXPECT_EQ (kept, c.integer) << c.value;
        EXPECT_EQ (flag, c.flag) << c.value;
    }
}

TEST (SetupField, WritesDecimalsIntegersFlagsAndTexts)
{
    double d = -999.0, tiny = 1e-05;
    // Widened to double this is about 0.10000000149; six digits give 0.1 again.
    float f = 0.1f;
    int i = -7;
    int64_t serial = 4294967296LL;
    bool on = true;
    juce::String text ("0:1");

    EXPECT_EQ (SetupField::decimal (d).write(), "-999");
    EXPECT_EQ (SetupField::decimal (tiny).write(), "1e-05");
    EXPECT_EQ (SetupField::decimal (f).write(), "0.1");
    EXPECT_EQ (SetupField::wholeNumber (d).write(), "-999");
    EXPECT_EQ (SetupField::integer (i).write(), "-7");
    EXPECT_EQ (SetupField::serial (serial).write(), "4294967296");
    EXPECT_EQ (SetupField::flag (on).write(), "1");
    EXPECT_EQ (SetupField::text (text).write(), "0:1");

    // The field itself trims nothing; blanks at both ends stay.
    SetupField::text (text).read ("  kept as it is ");
    EXPECT_EQ (text, "  kept as it is ");
}
} // namespace

TEST (SetupSectionTable, EveryModelsTableReadsEachKeyOnce)
{
    // A line goes to the first entry of its key: a key added twice would leave the second field
    // unread whatever the file says.
    const auto repeatedKeys = [] (const SetupSectionTable& table)
    {
        std::set<std::string_view> seen;
        std::string repeated;

        for (const auto key : table.getReadKeys())
            if (!seen.insert (key).second)
                repeated += std::string (key) + " ";

        return repeated;
    };

    for (const auto& className : ModelFactory::getClassNames())
    {
        const auto model = ModelFactory::makeByClassName (className);
        ASSERT_NE (model, nullptr) << className;
        const auto table = model->makeSectionTable();
        // An empty list would pass the next check without testing anything.
        EXPECT_FALSE (table.getReadKeys().empty()) << className;
        EXPECT_EQ (repeatedKeys (table), "") << className;
    }

    // Runs the check on a known repeat, so that it cannot pass merely by finding nothing.
    int64_t serial = 0;
    int value = 0;
    SetupSectionTable twice ("Probe", serial);
    twice.add ("Level", SetupField::integer (value)).addReadOnly ("Level", SetupField::integer (value));
    EXPECT_EQ (repeatedKeys (twice), "Level ") << "the check sees a repeated key";
}
