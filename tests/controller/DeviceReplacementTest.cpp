/*
 * Checks that replacing an offline device by an online one carries its per-group files over to the
 * new serial, and that the JSON result file is changed in nothing but the matching uid. The
 * fixture builds a setup with simulated units and real folders under the test root; four tests
 * then run the replacement through the controller, one of them on the sequence runner, and look at
 * what is on disk. The last three tests pass text straight to ReplacementResultFile::rewriteText
 * and need no controller. The fixture's order matters: units are added and discovered first, then
 * the old one is taken offline, and only then are names and folders set.
 */
#include "support/ControllerFixture.h"

#include "calibration/ReplacementResultFile.h"

#include <random>

namespace
{
/** Two Q201A: the old unit (device 0, offline) and its replacement (device 1, online), and a
    setup file with three groups: "Group", "Group_2" and one whose name gives no folder. */
class DeviceReplacementTest : public ControllerFixture
{
protected:
    static constexpr uint32_t oldId = 0x10A001, newId = 0x10A002;
    // The serials as decimal text, which is how file names and uids carry them: 0x10A001 gives
    // "1089537", so a recording is "1089537.wav".
    const juce::String oldSerial{juce::String (oldId)}, newSerial{juce::String (newId)};

    // GoogleTest runs this before each test, and the table test calls it again for each case, so
    // it must work from an empty root and a new network.
    void SetUp() override
    {
        auto& c = start();
        addModel ("Q201A", oldId);
        addModel ("Q201A", newId);
        addModel ("Q202A", 0x10A003);
        discoverAndSync();
        // The unit leaves the simulated network, and its record is also set offline by hand rather
        // than waiting for the loss to be noticed. The record has to be offline because a
        // replacement is refused while the old unit is online.
        network->findDevice (oldId)->disappear();
        c.getEngine()->setNodeId (oldDevice().getAddress(), 0);
        oldDevice().setOnline (false);

        auto& s = *(&setup());
        s.addGroup();
        s.addGroup();
        // Renaming works on the active group, so group 3 is made active for it and group 1 is
        // restored afterwards. Group 3 stays in the setup as the one that has to be skipped.
        s.setActiveGroupNumber (3);
        s.setActiveGroupName ("..");
        s.setActiveGroupNumber (1);

        // The blanks around the name are deliberate test input: the data folder is "_" plus the
        // file name without its extension, with both blanks kept.
        setupFile = root.getChildFile ("Setups/ Studio .tyr");
        c.getDocument().getSetupFiles().setCurrentSetupPath (setupFile);
        dataFolder = root.getChildFile ("Setups/_ Studio ");
        // Creates the missing parent folders too. Group 3 gets no folder.
        groupFolder (1).createDirectory();
        groupFolder (2).createDirectory();
    }

    // Looks the record up by position, not by serial, so after a replacement it still returns the
    // same slot, which then carries the new serial.
    KNetDevice& oldDevice() { return *setup().getDevice (0); }
    KNetDevice& newDevice() { return *setup().getDevice (1); }
    // Knows two folders only: 1 gives "Group" and any other number gives "Group_2".
    juce::File groupFolder (int n) { return dataFolder.getChildFile (n == 1 ? "Group" : "Group_2"); }

    // A failed assertion leaves only this helper; the calling test records the failure and goes
    // on.
    void write (const juce::File& f, const juce::String& text) { ASSERT_TRUE (f.replaceWithText (text)); }

    // Lists the files directly inside the folder, without subfolders, sorted with case respected
    // so that comparisons don't depend on the order the file system returns.
    juce::StringArray names (const juce::File& folder)
    {
        juce::StringArray list;
        for (const auto& f : folder.findChildFiles (juce::File::findFiles, false))
            list.add (f.getFileName());
        list.sort (false);
        return list;
    }

    juce::File setupFile, dataFolder;
};
} // namespace

TEST_F (DeviceReplacementTest, GroupFoldersAreHandedOverByTheirKind)
{
    struct Case
    {
        const char* name;
        juce::StringArray oldFiles; // suffixes of the old serial present
        const char* resultJson;     // nullptr: no "toorv.json"
        juce::StringArray newFiles; // suffixes of the new serial expected afterwards
        const char* expectedJson;   // the result afterwards (nullptr: as it was)
    };

    // OLD and NEW stand for the two serials and are filled in before use. Without a result file,
    // the known suffixes are copied and ".other" is left out. With one, only recordings are
    // copied: ".wav" and "_1.wav" go over, "_2.wav" is missing, so "_3.wav" stays behind.
    // Recordings are copied even when no uid matches, as the last case shows. An unquoted OLD
    // becomes a JSON number and still matches, but the new uid is written as a string.
    const Case cases[] = {
        {"empty folder", {}, nullptr, {}, nullptr},
        {"local calibration: every listed file",
         {".tt", ".gra", ".wav", "_1.wav", "_2.wav", "_3.wav", ".gtd", "_1.gtd", "_2.gtd", "_3.gtd", ".txt", ".other"},
         nullptr,
         {".tt", ".gra", ".wav", "_1.wav", "_2.wav", "_3.wav", ".gtd", "_1.gtd", "_2.gtd", "_3.gtd", ".txt"},
         nullptr},
        {"result file: recordings up to the first gap only",
         {".tt", ".gra", ".gtd", ".txt", ".wav", "_1.wav", "_3.wav"},
         R"({"speaker": [{"uid": "OLD"}]})",
         {".wav", "_1.wav"},
         R"({"speaker": [{"uid": "NEW"}]})"},
        {"the first matching entry only, numbers matched by text",
         {},
         R"({"speaker": [{"uid": 7}, {"uid": OLD, "x": 1.25}, {"uid": "OLD"}]})",
         {},
         R"({"speaker": [{"uid": 7}, {"uid": "NEW", "x": 1.25}, {"uid": "OLD"}]})"},
        {"a single speaker object", {}, R"({"speaker": {"uid": "OLD"}})", {}, R"({"speaker": {"uid": "NEW"}})"},
        {"no matching entry: unchanged", {".wav"}, R"({"speaker": [{"uid": "1"}]})", {".wav"}, nullptr},
    };

    // The log is not cleared between cases, so the expected count grows by one per case: 1 after
    // the first, 6 after the last.
    int skippedGroups = 0;

    for (const auto& k : cases)
    {
        SCOPED_TRACE (k.name);
        // A fresh controller, network and folders for each case.
        controller.reset();
        network = std::make_shared<sim::SimNetwork>();
        root.deleteRecursively();
        root.createDirectory();
        SetUp();
        // Group 2 is not the active group, so this also shows that a replacement covers the other
        // groups.
        const auto folder = groupFolder (2);

        // Each file's content names its suffix, so a copy that ends up under the wrong suffix is
        // noticed below.
        for (const auto& suffix : k.oldFiles)
            write (folder.getChildFile (oldSerial + suffix), "data " + suffix);

        const auto json = folder.getChildFile ("toorv.json");
        // Kept after the serial is filled in, because the unchanged cases compare the file with
        // exactly this text.
        const auto jsonText = k.resultJson != nullptr ? juce::String (k.resultJson).replace ("OLD", oldSerial) : "";

        if (k.resultJson != nullptr)
            write (json, jsonText);

        ASSERT_TRUE (controller->replaceDevice (&oldDevice(), &newDevice()));

        for (const auto& suffix : k.oldFiles)
            EXPECT_TRUE (folder.getChildFile (oldSerial + suffix).existsAsFile()) << "the old files stay";

        juce::StringArray expected;
        for (const auto& suffix : k.newFiles)
        {
            expected.add (newSerial + suffix);
            EXPECT_EQ (folder.getChildFile (newSerial + suffix).loadFileAsString(), "data " + suffix);
        }

        // Comparing the whole list of new-serial names, not just looking for the expected ones,
        // also catches a file that should not have been copied.
        juce::StringArray present;
        for (const auto& name : names (folder))
            if (name.startsWith (newSerial))
                present.add (name);

        expected.sort (false);
        EXPECT_EQ (present, expected);

        if (k.resultJson != nullptr)
        {
            EXPECT_EQ (json.loadFileAsString(),
                       k.expectedJson != nullptr
                           ? juce::String (k.expectedJson).replace ("OLD", oldSerial).replace ("NEW", newSerial)
                           : jsonText);
        }

        EXPECT_EQ (logs.count ("has no valid folder; skipped"), ++skippedGroups) << "the group named \"..\"";
        EXPECT_EQ (oldDevice().getSerialNumber(), newId) << "the kept record answers to the new unit";
    }
}

TEST_F (DeviceReplacementTest, NewSerialsRecordingReplacesAnOlderFileOfThatName)
{
    // An object without any speaker entry: the folder counts as having a result file, yet there is
    // no uid to rewrite, and the recording must still be copied.
    write (groupFolder (1).getChildFile ("toorv.json"), "{}");
    write (groupFolder (1).getChildFile (oldSerial + ".wav"), "fresh");
    write (groupFolder (1).getChildFile (newSerial + ".wav"), "stale");

    ASSERT_TRUE (controller->replaceDevice (&oldDevice(), &newDevice()));
    EXPECT_EQ (groupFolder (1).getChildFile (newSerial + ".wav").loadFileAsString(), "fresh");
}

TEST_F (DeviceReplacementTest, RefusedReplacementsTouchNothing)
{
    write (groupFolder (1).getChildFile (oldSerial + ".tt"), "x");
    const auto before = names (groupFolder (1));
    // The Q202A, added third in SetUp().
    auto& other = *setup().getDevice (2);

    // The two arguments are swapped, so the online unit stands in the old unit's place.
    EXPECT_FALSE (controller->replaceDevice (&newDevice(), &oldDevice())) << "the old unit is online";
    EXPECT_FALSE (controller->replaceDevice (&oldDevice(), &other)) << "another model";
    EXPECT_FALSE (controller->replaceDevice (&oldDevice(), nullptr));
    EXPECT_EQ (names (groupFolder (1)), before);
    EXPECT_EQ (oldDevice().getSerialNumber(), oldId);
}

TEST_F (DeviceReplacementTest, ReplacementOnTheRunnerReportsEachGroup)
{
    write (groupFolder (1).getChildFile (oldSerial + ".tt"), "a");

    // Collects each progress report as a pair of done and total.
    struct Sink : DeviceSequenceSink
    {
        std::vector<std::pair<int, int>> steps;
        void sequenceProgress (const juce::String&, int done, int total) override { steps.push_back ({done, total}); }
    } sink;

    // Empty until the callback runs, which tells a callback that never came from one that reported
    // false. The callback and the runner refer to this and to the sink, so both must outlive the
    // run.
    std::optional<bool> result;
    ASSERT_TRUE (
        controller->getDevices().startReplaceDevice (&oldDevice(), &newDevice(), &sink, [&] (bool r) { result = r; }));
    ASSERT_TRUE (controller->getDevices().getSequenceRunner().waitUntilIdle (10000));

    // An idle runner does not mean the callback has arrived: it may still wait in the message
    // queue. The loop dispatches messages for 1 ms at a time and stops at the result, or after
    // 2000 rounds so that a lost callback fails the test instead of hanging it.
    for (int i = 0; i < 2000 && !result.has_value(); ++i)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (1);

    ASSERT_TRUE (result.has_value());
    EXPECT_TRUE (*result);
    // All three groups count as steps, including the empty second and the skipped third, with one
    // report before the first: four in total.
    EXPECT_EQ (sink.steps, (std::vector<std::pair<int, int>>{{0, 3}, {1, 3}, {2, 3}, {3, 3}}));
    EXPECT_TRUE (groupFolder (1).getChildFile (newSerial + ".tt").existsAsFile());
}

//==============================================================================
TEST (ReplacementResultFileTest, BadResultTextIsLeftAsItWas)
{
    using Outcome = ReplacementResultFile::Outcome;
    // Nesting far beyond what the reader accepts; it must be turned down without exhausting the
    // stack.
    const std::string deep (5000, '[');

    struct Case
    {
        const char* name;
        // A std::string can hold a zero byte; the "binary" case gives its length, 11, because a
        // plain literal would end at its leading zero.
        std::string text;
        Outcome outcome;
    };

    // noMatch means the text is readable but has no speaker object whose uid reads "5": 5.5
    // differs, and objects in a nested array are not searched. unreadable wins even when a
    // matching uid comes earlier, as with " x" after the object. For numbers, 9.9e308 is above the
    // largest double, about 1.8e308; for UTF-8, F4 90 80 80 would be U+110000, one past the last
    // code point.
    const Case cases[] = {
        {"empty", "", Outcome::unreadable},
        {"binary", std::string ("\x00\xff\xfe{\"speaker\"", 11), Outcome::unreadable},
        {"not an object", R"([{"speaker": [{"uid": "5"}]}])", Outcome::unreadable},
        {"speaker missing", R"({"speakers": [{"uid": "5"}]})", Outcome::noMatch},
        {"speaker a string", R"({"speaker": "5"})", Outcome::noMatch},
        {"speaker mixed", R"({"speaker": ["5", 5, null, [{"uid": "5"}]]})", Outcome::noMatch},
        {"uid null", R"({"speaker": [{"uid": null}]})", Outcome::noMatch},
        {"uid a fraction", R"({"speaker": [{"uid": 5.5}]})", Outcome::noMatch},
        {"uid huge", R"({"speaker": [{"uid": 123456789012345678901234567890}]})", Outcome::unreadable},
        {"too deep", deep, Outcome::unreadable},
        {"a number beyond a double", R"({"speaker": [{"uid": "5", "x": 1e999}]})", Outcome::unreadable},
        {"single quotes", R"({'speaker': [{'uid': '5'}]})", Outcome::unreadable},
        {"a single-quoted value", R"({"speaker": [{"uid": "5", "x": 'a'}]})", Outcome::unreadable},
        {"an empty key", R"({"speaker": [{"uid": "5", "": 1}]})", Outcome::unreadable},
        {"a nul escape", R"({"speaker": [{"uid": "5", "x": "\u0000"}]})", Outcome::unreadable},
        {"text after the object", R"({"speaker": [{"uid": "5"}]} x)", Outcome::unreadable},
        {"a number cut at its exponent", R"({"speaker": [{"uid": "5", "x": 1e}]})", Outcome::unreadable},
        {"a number of twenty digits", R"({"speaker": [{"uid": "5", "x": 12345678901234567890}]})", Outcome::unreadable},
        {"a number too large", R"({"speaker": [{"uid": "5", "x": 9.9e308}]})", Outcome::unreadable},
        {"an exponent the reader takes as infinite", R"({"speaker": [{"uid": "5", "x": 0e310}]})", Outcome::unreadable},
        {"overlong UTF-8", "{\"speaker\": [{\"uid\": \"5\", \"x\": \"\xC0\xAF\"}]}", Outcome::unreadable},
        {"a UTF-8 surrogate", "{\"speaker\": [{\"uid\": \"5\", \"x\": \"\xED\xA0\x80\"}]}", Outcome::unreadable},
        {"UTF-8 beyond U+10FFFF", "{\"speaker\": [{\"uid\": \"5\", \"x\": \"\xF4\x90\x80\x80\"}]}",
         Outcome::unreadable},
        {"a UTF-8 character cut short", "{\"speaker\": [{\"uid\": \"5\", \"x\": \"\xE2\x82\"}]}", Outcome::unreadable},
        {"a stray continuation byte", "{\"speaker\": [{\"uid\": \"5\", \"x\": \"\x80\"}]}", Outcome::unreadable},
        {"UTF-8 cut short at the end", "{\"speaker\": [{\"uid\": \"5\", \"x\": \"\xF0\x9F", Outcome::unreadable},
        {"cut short", R"({"speaker": [{"uid": "5")", Outcome::unreadable},
    };

    for (const auto& k : cases)
    {
        // A marker value: on either outcome the output must not be written to, not even cleared,
        // while a reason must be given.
        std::string rewritten = "untouched";
        juce::String reason;
        EXPECT_EQ (ReplacementResultFile::rewriteText (k.text, "5", "6", rewritten, reason), k.outcome) << k.name;
        EXPECT_EQ (rewritten, "untouched") << k.name;
        EXPECT_TRUE (reason.isNotEmpty()) << k.name;
    }
}

// The counterpart of the table above: these inputs are unusual but accepted, so they mark the
// other side of the same limits.
TEST (ReplacementResultFileTest, WhatTheReaderTakesIsRewrittenByteForByte)
{
    // Text the document reader takes, with all its liberties, keeps every byte but the uid's.
    struct Case
    {
        const char* name;
        std::string text, expected;
    };

    // The new uid is a quoted string whatever the old one was: both 5 and 5.0 match "5" and become
    // "6". When an object has two uid keys, the later one decides, so 1 stays and 5.0 is replaced.
    // At the number limits, -0.017e309 is -1.7e307 and fits a double, and 1e-999 is accepted
    // although it is too small for one.
    const Case cases[] = {
        {"a byte-order mark, kept", "\xEF\xBB\xBF{\"speaker\": [{\"uid\": \"5\"}]}",
         "\xEF\xBB\xBF{\"speaker\": [{\"uid\": \"6\"}]}"},
        {"blanks and last commas", "{ \"speaker\" :\t[ { \"uid\" : 5 } , ] , }\r\n",
         "{ \"speaker\" :\t[ { \"uid\" : \"6\" } , ] , }\r\n"},
        {"an escaped key, a later uid, a spaced minus", R"({"spe\u0061ker": [{"x": -  0.5e-3, "uid": 1, "uid": 5.0}]})",
         R"({"spe\u0061ker": [{"x": -  0.5e-3, "uid": 1, "uid": "6"}]})"},
        {"elements of other kinds first", R"({"speaker": [[], "5", {"uid": "5", "n": [true, false, null, 1E+2]}]})",
         R"({"speaker": [[], "5", {"uid": "6", "n": [true, false, null, 1E+2]}]})"},
        {"four-byte UTF-8 and the highest code point",
         "{\"speaker\": {\"uid\": \"5\", \"n\": \"\xF0\x9F\x8E\xB5\xF4\x8F\xBF\xBF\xED\x9F\xBF\"}}",
         "{\"speaker\": {\"uid\": \"6\", \"n\": \"\xF0\x9F\x8E\xB5\xF4\x8F\xBF\xBF\xED\x9F\xBF\"}}"},
        {"UTF-8 and escapes in strings",
         "{\"speaker\": {\"uid\": \"5\", \"n\": \"caf\xC3\xA9 \\\"\xE2\x82\xAC\\\" \\/\"}}",
         "{\"speaker\": {\"uid\": \"6\", \"n\": \"caf\xC3\xA9 \\\"\xE2\x82\xAC\\\" \\/\"}}"},
        {"numbers at the edges of a double",
         R"({"speaker": [{"uid": "5"}], "a": 1.5e308, "b": -0.017e309, "c": 0e300, "d": 1e-999})",
         R"({"speaker": [{"uid": "6"}], "a": 1.5e308, "b": -0.017e309, "c": 0e300, "d": 1e-999})"},
    };

    for (const auto& k : cases)
    {
        std::string rewritten;
        juce::String reason;
        EXPECT_EQ (ReplacementResultFile::rewriteText (k.text, "5", "6", rewritten, reason),
                   ReplacementResultFile::Outcome::rewritten)
            << k.name << ": " << reason;
        EXPECT_EQ (rewritten, k.expected) << k.name;
    }
}

TEST (ReplacementResultFileTest, RealSizeResultKeepsEveryNumberBitForBit)
{
    // 100 speakers with 544-point responses, ids as 64-bit integers and as strings, numbers of 17
    // significant digits that a writer with fewer digits would round.
    std::mt19937_64 random (42);
    // The generator has a fixed seed, so repeated runs on one standard library use the same
    // values.
    std::uniform_real_distribution<double> values (-120.0, 20.0);
    // Built in one buffer: appending to a juce::String copies the whole text every time.
    std::string original;
    // 54,400 response values at somewhat over 20 characters each come to more than 1 MB, so this
    // room spares repeated reallocation.
    original.reserve (2 * 1024 * 1024);
    const auto number = [&original] (double value) { original += juce::String (value, 17).toRawUTF8(); };
    original += "{\n  \"f\": [";

    for (int i = 0; i < 544; ++i)
    {
        original += i > 0 ? ", " : "";
        // A geometric series from 20 up to about 17,900 at index 543.
        number (20.0 * std::pow (1.0126, i));
    }

    original += "],\n  \"speaker\": [\n";
    const juce::int64 firstId = 9007199254740993; // above 2^53: a double could not hold it

    for (int s = 0; s < 100; ++s)
    {
        const auto id = std::to_string (firstId + s);
        // Even speakers get the uid as a bare number, odd ones as a string. Speaker 42, the one to
        // be replaced, is therefore a bare number.
        original += (s > 0 ? ",\n" : "") + std::string ("    {\"uid\": ") + (s % 2 == 0 ? id : "\"" + id + "\"") +
                    ", \"raw\": {\"Hmsmdb\": [";
        for (int i = 0; i < 544; ++i)
        {
            original += i > 0 ? ", " : "";
            number (values (random));
        }
        original += "]}, \"delayrel\": 1.0000000000000002e-05}";
    }

    original += "\n  ]\n}\n";
    const auto oldSerial = juce::String (firstId + 42);

    std::string rewritten;
    juce::String reason;
    ASSERT_EQ (ReplacementResultFile::rewriteText (original, oldSerial, "123", rewritten, reason),
               ReplacementResultFile::Outcome::rewritten)
        << reason;

    // The same bytes but for the uid of speaker 42.
    const auto token = oldSerial.toStdString();
    // The token follows the blank directly, without a quote, because speaker 42's uid is a number.
    const auto at = original.find ("\"uid\": " + token);
    ASSERT_NE (at, std::string::npos);
    auto expected = original;
    // The prefix "uid": with its quotes and blank is 7 characters, so the replacement starts at
    // the first digit and adds the quotes the new uid is written with.
    expected.replace (at + 7, token.size(), "\"123\"");
    // A plain comparison rather than EXPECT_EQ, which would print both megabyte-long texts on
    // failure.
    EXPECT_TRUE (rewritten == expected);

    // Beyond the equal bytes, both texts are parsed to check what a JSON reader gets from them.
    juce::var before, after;
    ASSERT_TRUE (juce::JSON::parse (juce::String (original), before).wasOk());
    ASSERT_TRUE (juce::JSON::parse (juce::String (rewritten), after).wasOk());
    // These point into before and after, which must stay alive while the arrays are read.
    const auto* a = before["speaker"].getArray();
    const auto* b = after["speaker"].getArray();
    ASSERT_EQ (a->size(), 100);

    for (int s = 0; s < 100; ++s)
    {
        const auto& x = *a->getReference (s)["raw"]["Hmsmdb"].getArray();
        const auto& y = *b->getReference (s)["raw"]["Hmsmdb"].getArray();

        // Compares the 8 bytes of each double, which is stricter than ==: 0.0 and -0.0 would count
        // as different.
        for (int i = 0; i < 544; ++i)
            ASSERT_EQ (std::memcmp (&static_cast<const double&> (double (x[i])),
                                    &static_cast<const double&> (double (y[i])), 8),
                       0);
    }

    // Speaker 0 has an unquoted uid and is not the one replaced, so its type and its exact value
    // must both survive.
    EXPECT_TRUE (b->getReference (0)["uid"].isInt64()) << "64-bit ids stay integers";
    EXPECT_EQ (static_cast<juce::int64> (b->getReference (0)["uid"]), firstId);
    EXPECT_EQ (b->getReference (42)["uid"].toString(), "123");
    EXPECT_TRUE (b->getReference (42)["uid"].isString());
}
