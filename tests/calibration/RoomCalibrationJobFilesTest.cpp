/*
 * Checks the two job files written for the optimisers: roomopt.txt, which gains one line per call,
 * and toroomfit.json, which is read back, extended and saved on each call. Because of this, the
 * order of the write calls in a test is part of what it checks. Whole files are compared with
 * golden files, and single rules with the parsed JSON. The clock is a fixed function, so dates and
 * times in the output are repeatable, and a log capture shows whether failures are reported.
 */
#include "calibration/RoomCalibrationJobFiles.h"
#include "calibration/OptimiserModelTable.h"
#include "support/LogCapture.h"
#include "support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <limits>

namespace
{
// Fields that are not parameters get fixed values. The golden comparisons depend on these devices,
// so a change here can break them. Only type "1" gets a subwoofer class; any other type, even an
// unknown one, gets the two-way class.
JobDevice makeDevice (const juce::String& serial, const juce::String& name, const juce::String& model,
                      const juce::String& type, int pair)
{
    JobDevice device;
    device.serialText = serial;
    device.name = name;
    device.model = model;
    device.type = type;
    device.className = type == "1" ? "SubwooferGen2" : "TwowayGen2";
    device.firmwareVersion = "1.2";
    device.barcode = "AB1";
    device.calibrationGroupId = pair;
    device.groupDelayCompensation = 2;
    return device;
}

// The result of the load is not checked here: a file that cannot be read leaves the block empty,
// and the comparison with the written output then fails.
juce::MemoryBlock goldenBytes (const char* name)
{
    juce::MemoryBlock bytes;
    juce::File (ORV_TEST_DATA_DIR).getChildFile ("calibration").getChildFile (name).loadFileAsData (bytes);
    return bytes;
}

juce::String goldenText (const char* name)
{
    const auto bytes = goldenBytes (name);
    // The size is passed because the loaded block does not end with a null character.
    return juce::String::fromUTF8 (static_cast<const char*> (bytes.getData()), static_cast<int> (bytes.getSize()));
}

class RoomCalibrationJobFilesTest : public ::testing::Test
{
protected:
    // The folder has to exist before the first write: the writers report failure for a missing
    // folder and do not create it, as the last part of the failed-save test shows.
    void SetUp() override { ASSERT_TRUE (folder.getFile().createDirectory()); }

    /** 4 October 2022, 09:05:03 local time. */
    static juce::Time calibrationTime() { return juce::Time (2022, 9, 4, 9, 5, 3, 0, true); }

    // Parses the file anew on each call, so a test sees what was saved and not what the writer
    // holds in memory.
    juce::var readRoomFit() const { return juce::JSON::parse (files.getRoomFitFile()); }

    juce::StringArray speakerIds() const
    {
        juce::StringArray ids;
        // Kept in a local variable because the array pointer below points into it and must not
        // outlive it.
        const auto request = readRoomFit();

        // getArray gives null when "speakers" is absent or no array, and the list then stays
        // empty.
        if (const auto* speakers = request.getProperty ("speakers", {}).getArray())
            for (const auto& speaker : *speakers)
                ids.add (speaker.getProperty ("uid", "").toString());

        return ids;
    }

    // Must stay declared before files, whose initialiser asks it for the path.
    TemporaryFolder folder;
    RoomCalibrationJobFiles files{folder.getFile(), &calibrationTime};
    JobHeader header{"Studio A.tyr", "Main", "Mix room", 5.5, 4.25, 2.75, "204481", "4.2.2"};
    LogCapture logs;
};

TEST_F (RoomCalibrationJobFilesTest, RoomOptGolden)
{
    const auto left = makeDevice ("1001", "Left", "Q203A", "2", 1);
    const auto right = makeDevice ("1002", "Right", "Q203A", "2", 1);
    const auto sub = makeDevice ("2001", "Sub", "Q750A", "1", 0);
    const auto centre = makeDevice ("3001", "Centre", "Q701R", "2", 0);

    // Left is written with right as its partner, while the subwoofer and the centre stand alone
    // and are passed as their own partner. All three lines go into the same file, in this order.
    EXPECT_TRUE (files.writeRoomOptInput (header, left, right, 0, 0.0));
    EXPECT_TRUE (files.writeRoomOptInput (header, sub, sub, 0, -5.0));
    EXPECT_TRUE (files.writeRoomOptInput (header, centre, centre, 1, -10.5));

    // Compared as bytes, so differences in line ends or encoding count too. The text form is used
    // only for the failure message.
    juce::MemoryBlock written;
    files.getRoomOptFile().loadFileAsData (written);
    EXPECT_EQ (written, goldenBytes ("roomopt.expected"))
        << juce::String::fromUTF8 (static_cast<const char*> (written.getData()), static_cast<int> (written.getSize()));
}

TEST_F (RoomCalibrationJobFilesTest, EveryRoomOptLineKeepsItsNineFields)
{
    // A tab or line end inside a name would shift or split the fields of a tab-separated line.
    // Each becomes a space, and the CR LF pair becomes a single one: "Left\r\nfront\tspeaker"
    // turns into "Left front speaker".
    auto awkward = makeDevice ("1\t2", "Left\r\nfront\tspeaker", "Q203A\n", "2", 1);
    const auto line = RoomCalibrationJobFiles::roomOptLine (awkward, "20\t44", 0, -3.25);

    EXPECT_EQ (line, "1 2.wav\tQ203A \t0001\t0001\t20 44\t1 2.gtd\t-3.25\tQ203A _Left front speaker\t\r\n");
    // The line ends with a tab, so the ninth field is empty. Only the line end is trimmed, since
    // removing the tab as well would lose that field.
    EXPECT_EQ (juce::StringArray::fromTokens (line.trimCharactersAtEnd ("\r\n"), "\t", "").size(), 9);
}

TEST_F (RoomCalibrationJobFilesTest, LevelsInTheOptimisersForm)
{
    EXPECT_EQ (RoomCalibrationJobFiles::formatLevel (0.0), "0");
    EXPECT_EQ (RoomCalibrationJobFiles::formatLevel (-0.0), "0");
    EXPECT_EQ (RoomCalibrationJobFiles::formatLevel (-5.0), "-5");
    EXPECT_EQ (RoomCalibrationJobFiles::formatLevel (-10.5), "-10.5");
    EXPECT_EQ (RoomCalibrationJobFiles::formatLevel (-12.3456789), "-12.3457");
    EXPECT_EQ (RoomCalibrationJobFiles::formatLevel (std::numeric_limits<double>::quiet_NaN()), "0");
    EXPECT_EQ (RoomCalibrationJobFiles::formatLevel (-std::numeric_limits<double>::infinity()), "0");
}

TEST_F (RoomCalibrationJobFilesTest, RoomFitGoldenForTheFirstSpeaker)
{
    EXPECT_TRUE (files.writeRoomFitRequest (header, makeDevice ("1001", "Left", "Q203A", "2", 1), 0, -10.5));
    EXPECT_EQ (files.getRoomFitFile().loadFileAsString(), goldenText ("toroomfit.expected"));
}

TEST_F (RoomCalibrationJobFilesTest, PairsEndUpSideBySideAndFurtherPositionsOnlyCount)
{
    // The numbers belong to u1 to u5 in turn. Sorted by pair, u3 and u5 (pair 1) come before u1
    // and u4 (pair 3), and u2 with pair 0, meaning no pair, goes last. Within a pair the order of
    // writing is kept.
    const int pairs[] = {3, 0, 1, 3, 1};

    for (int i = 0; i < 5; ++i)
        ASSERT_TRUE (files.writeRoomFitRequest (
            header, makeDevice ("u" + juce::String (i + 1), "n", "Q203A", "2", pairs[i]), 0, -1.0));

    EXPECT_EQ (speakerIds(), juce::StringArray ({"u3", "u5", "u1", "u4", "u2"}));

    // A call for position 2 with a speaker already listed raises nmultipoint to 2 and adds no
    // second u1, so the order of the ids must be the same afterwards.
    ASSERT_TRUE (files.writeRoomFitRequest (header, makeDevice ("u1", "n", "Q203A", "2", 3), 2, -1.0));
    const auto request = readRoomFit();
    const auto& properties = request.getDynamicObject()->getProperties();

    // The positions of the keys are checked as well, since the object keeps its keys in the order
    // of the file: nmultipoint stands just before speakers.
    EXPECT_EQ (properties.size(), 10);
    EXPECT_EQ (properties.getName (8).toString(), "nmultipoint");
    EXPECT_EQ (static_cast<int> (properties.getValueAt (8)), 2);
    EXPECT_EQ (properties.getName (9).toString(), "speakers");
    EXPECT_EQ (speakerIds(), juce::StringArray ({"u3", "u5", "u1", "u4", "u2"}));
    // Date and time are written without leading zeros, so 09:05:03 becomes 9:5:3.
    EXPECT_EQ (request.getProperty ("date", ""), "2022-10-4");
    EXPECT_EQ (request.getProperty ("time", ""), "9:5:3");
}

TEST_F (RoomCalibrationJobFilesTest, EntriesFollowTheModelAndTypeRules)
{
    // The subwoofer is given pair 7 on purpose. Its entry must say 0, and it then sorts behind the
    // centre although it was written first.
    ASSERT_TRUE (files.writeRoomFitRequest (header, makeDevice ("s", "Sub", "Q750A", "1", 7), 0, 0.0));
    ASSERT_TRUE (files.writeRoomFitRequest (header, makeDevice ("c", "Centre", "Q701R", "3", 2), 0, -5.0));
    ASSERT_TRUE (files.writeRoomFitRequest (header, makeDevice ("w", "Woofer", "W371A", "4", 0), 0, -5.0));
    ASSERT_TRUE (files.writeRoomFitRequest (header, makeDevice ("x", "Other", "X1", "9", 0), 0, -5.0));

    // The raw text is needed next to the parsed request, because a parsed number no longer shows
    // whether it was written as 0.0 or as 0.
    const auto text = files.getRoomFitFile().loadFileAsString();
    const auto request = readRoomFit();
    const auto* speakers = request.getProperty ("speakers", {}).getArray();
    ASSERT_NE (speakers, nullptr);
    ASSERT_EQ (speakers->size(), 4);

    // The centre (pair 2) comes first, then the others in their order.
    EXPECT_EQ ((*speakers)[0].getProperty ("model", ""), "Q701B");
    EXPECT_EQ ((*speakers)[0].getProperty ("type", ""), "mon");
    EXPECT_EQ ((*speakers)[1].getProperty ("type", ""), "sub");
    EXPECT_EQ (static_cast<int> ((*speakers)[1].getProperty ("sympair", -1)), 0);
    EXPECT_EQ ((*speakers)[2].getProperty ("type", ""), "ws");
    EXPECT_EQ ((*speakers)[3].getProperty ("type", ""), "unknow");
    EXPECT_TRUE (text.contains ("\"levelsweep\": 0.0,"));
    EXPECT_TRUE (text.contains ("\"levelsweep\": -5.0,"));
}

// The values are compared for exact equality after a round trip through the file, which holds only
// if enough digits are written. 4.1, 2/3 and -7.3 have no exact binary form, so shortened output
// would come back as a different number.
TEST_F (RoomCalibrationJobFilesTest, ARealInexactInBinaryKeepsItsValue)
{
    header.roomLength = 4.1;
    header.roomHeight = 2.0 / 3.0;
    ASSERT_TRUE (files.writeRoomFitRequest (header, makeDevice ("1", "n", "Q203A", "2", 0), 0, -7.3));

    const auto request = readRoomFit();
    EXPECT_EQ (static_cast<double> (request["roomdimensions"][0]), 4.1);
    EXPECT_EQ (static_cast<double> (request["roomdimensions"][2]), 2.0 / 3.0);
    EXPECT_EQ (static_cast<double> (request["speakers"][0]["levelsweep"]), -7.3);
}

// JSON has no notation for infinity or NaN, so they must be replaced before writing. The width is
// the middle entry of roomdimensions.
TEST_F (RoomCalibrationJobFilesTest, RealsThatAreNotFiniteAreWrittenAsZero)
{
    header.roomWidth = std::numeric_limits<double>::infinity();
    ASSERT_TRUE (files.writeRoomFitRequest (header, makeDevice ("1", "n", "Q203A", "2", 0), 0,
                                            std::numeric_limits<double>::quiet_NaN()));

    const auto text = files.getRoomFitFile().loadFileAsString();
    EXPECT_FALSE (text.contains ("null"));
    EXPECT_TRUE (text.contains ("\"levelsweep\": 0.0,"));
    EXPECT_EQ (static_cast<double> (readRoomFit()["roomdimensions"][1]), 0.0);
}

TEST_F (RoomCalibrationJobFilesTest, ExistingFilesThatAreNoRequestStartANewOne)
{
    struct Case
    {
        const char* name;
        juce::String existing;
        juce::StringArray ids;
    };

    // Each case gives the old content and the ids expected after a speaker "new" with pair 4 is
    // added. Old entries survive only if the whole text can be read and "speakers" is an array. A
    // pair that is text, a real such as 1.0, or above 100 counts as 0, so those entries follow
    // "new" in their old order. The overlong number costs its entry "n" although the rest of that
    // text is well formed.
    const Case cases[] = {
        {"garbage", "not json at all", {"new"}},
        {"an array", "[1, 2, 3]", {"new"}},
        {"an empty file", "", {"new"}},
        {"deeply nested",
         juce::String::repeatedString ("[", 100000) + juce::String::repeatedString ("]", 100000),
         {"new"}},
        {"speakers no array", R"({"nmultipoint": 0, "speakers": 5, "extra": true})", {"new"}},
        {"a pair that is text sorts as 0",
         R"({"speakers": [{"uid": "t", "sympair": "1"}, {"uid": "r", "sympair": 1.0}]})",
         {"new", "t", "r"}},
        {"a pair beyond 100 sorts as 0", R"({"speakers": [{"uid": "big", "sympair": 101}]})", {"new", "big"}},
        {"a number too long for the parser",
         R"({"speakers": [{"uid": "n", "sympair": 1234567890123456789012345}]})",
         {"new"}},
        {"a real beyond range in the old file", R"({"x": 1e999, "speakers": []})", {"new"}},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ASSERT_TRUE (files.getRoomFitFile().replaceWithText (c.existing));
        ASSERT_TRUE (files.writeRoomFitRequest (header, makeDevice ("new", "n", "Q203A", "2", 4), 0, -1.0));

        const auto request = readRoomFit();
        ASSERT_TRUE (request.isObject());
        EXPECT_TRUE (request.getProperty ("speakers", {}).isArray());
        EXPECT_EQ (speakerIds(), c.ids);
        // Looks for null anywhere in the file, so a value carried over from the old content, such
        // as the 1e999, is covered too.
        EXPECT_FALSE (files.getRoomFitFile().loadFileAsString().contains ("null"));
    }

    // The capture belongs to the fixture, so this counts the messages of all the cases together.
    EXPECT_GE (logs.count ("holds no JSON object, a new one is started"), 4);

    // "speakers" replaced where it stood.
    ASSERT_TRUE (files.getRoomFitFile().replaceWithText (R"({"nmultipoint": 0, "speakers": 5, "extra": true})"));
    // The old object has speakers between nmultipoint and extra. Index 1 afterwards shows that the
    // value was exchanged in place and not removed and added at the end.
    ASSERT_TRUE (files.writeRoomFitRequest (header, makeDevice ("new", "n", "Q203A", "2", 4), 0, -1.0));
    EXPECT_EQ (readRoomFit().getDynamicObject()->getProperties().getName (1).toString(), "speakers");
}

TEST_F (RoomCalibrationJobFilesTest, ARequestThatStartsWithAByteOrderMarkKeepsItsEntries)
{
    ASSERT_TRUE (files.writeRoomFitRequest (header, makeDevice ("101", "a", "Q203A", "2", 1), 0, -1.0));
    // Puts the three bytes of the UTF-8 mark before a request the writer made itself, so the mark
    // is the only thing that differs from a normal file.
    juce::MemoryBlock marked ("\xEF\xBB\xBF", 3);
    juce::MemoryBlock written;
    ASSERT_TRUE (files.getRoomFitFile().loadFileAsData (written));
    marked.append (written.getData(), written.getSize());
    ASSERT_TRUE (files.getRoomFitFile().replaceWithData (marked.getData(), marked.getSize()));

    ASSERT_TRUE (files.writeRoomFitRequest (header, makeDevice ("102", "b", "Q203A", "2", 2), 0, -1.0));
    // Had the mark made the file unreadable, a new request would have been started and 101 would
    // be gone.
    EXPECT_EQ (speakerIds(), (juce::StringArray{"101", "102"}));
    EXPECT_EQ (logs.count ("holds no JSON object"), 0);
}

TEST_F (RoomCalibrationJobFilesTest, AFailedSaveKeepsTheOldFileAndSaysSo)
{
    // roomopt.txt too large to be read again: nothing is written over it.
    const auto roomOpt = files.getRoomOptFile();
    {
        // The inner scope closes the stream, so all bytes are on disk before the job file is
        // opened again. The size is one byte over the limit.
        juce::FileOutputStream stream (roomOpt);
        stream.writeRepeatedByte ('x', RoomCalibrationJobFiles::maxJobFileBytes + 1);
    }
    const auto device = makeDevice ("1", "n", "Q203A", "2", 0);
    EXPECT_FALSE (files.writeRoomOptInput (header, device, device, 0, 0.0));
    // The unchanged size shows that the file was neither appended to nor replaced by a new one.
    EXPECT_EQ (roomOpt.getSize(), static_cast<juce::int64> (RoomCalibrationJobFiles::maxJobFileBytes + 1));
    EXPECT_EQ (logs.count ("was not added to roomopt.txt"), 1);

    // A folder in the place of a job file.
    roomOpt.deleteFile();
    // A folder can be neither read nor replaced as a file, so both writers have to return false
    // and leave it standing.
    ASSERT_TRUE (roomOpt.createDirectory());
    ASSERT_TRUE (files.getRoomFitFile().createDirectory());
    EXPECT_FALSE (files.writeRoomOptInput (header, device, device, 0, 0.0));
    EXPECT_FALSE (files.writeRoomFitRequest (header, device, 0, 0.0));
    EXPECT_TRUE (roomOpt.isDirectory());
    EXPECT_EQ (logs.count ("was not added to toroomfit.json"), 1);

    // A calibration folder that is missing.
    RoomCalibrationJobFiles nowhere (folder.getFile().getChildFile ("missing"), &calibrationTime);
    EXPECT_FALSE (nowhere.writeRoomOptInput (header, device, device, 0, 0.0));
    EXPECT_FALSE (nowhere.writeRoomFitRequest (header, device, 0, 0.0));
}

TEST (OptimiserModelTable, EveryRowAndTheRest)
{
    // The match is exact: "q203a" and "Q203A " with a trailing space stay as they are, like
    // unknown and empty names. Several models share one target, for example Q203A and Q205A both
    // give Q205A.
    const std::pair<const char*, const char*> rows[] = {
        {"Q502A", "Q504A"},  {"Q405A", "Q504A"},   {"Q406A", "Q504A"},  {"TK Monitor", "Q301A"},
        {"Q607AC", "Q607A"}, {"Q607DF", "Q607CF"}, {"Q603AC", "Q603A"}, {"Q210A", "Q202A"},
        {"Q601C", "Q606A"},  {"Q602A", "Q606A"},   {"Q609A", "Q606A"},  {"Q209A", "Q606A"},
        {"R603A", "Q606A"},  {"Q207B", "Q207A"},   {"Q208A", "Q207A"},  {"Q205A", "Q205A"},
        {"Q203A", "Q205A"},  {"Q701B", "Q204A"},   {"Q701R", "Q204A"},  {"Q701", "Q204A"},
        {"q203a", "q203a"},  {"Q203A ", "Q203A "}, {"Q750A", "Q750A"},  {"", ""},
    };

    for (const auto& [model, written] : rows)
        EXPECT_EQ (OptimiserModelTable::optimiserModelFor (model), written) << model;

    // The request file has its own mapping. Q701, Q701R and Q701B all become Q701B here, while the
    // table above turns them into Q204A.
    EXPECT_EQ (OptimiserModelTable::roomFitModelFor ("Q701"), "Q701B");
    EXPECT_EQ (OptimiserModelTable::roomFitModelFor ("Q701R"), "Q701B");
    EXPECT_EQ (OptimiserModelTable::roomFitModelFor ("Q701B"), "Q701B");
    EXPECT_EQ (OptimiserModelTable::roomFitModelFor ("q701r"), "q701r");
}
} // namespace
