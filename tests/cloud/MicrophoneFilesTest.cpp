/*
 * Checks how a microphone serial leads to a correction file, in a local folder or on the test
 * server, and how a correction number is read from such a file. The fixture gives each test its
 * own temporary folder and server, and makeFiles joins the two in a fresh MicrophoneFiles. A
 * lookup answers with a status word and leaves a serial behind, so the tests read
 * getMicrophoneSerial straight after the call. The later tests pass the correction on to a
 * KNetAdapterNode, or feed text and files to MicrophoneCorrectionFile without the fixture.
 */
#include "cloud/MicrophoneFiles.h"
#include "cloud/CloudServerFixture.h"
#include "network/KNetAdapterNode.h"
#include "setup/MicrophoneCorrectionFile.h"
#include "support/LogCapture.h"
#include "support/TemporaryFolder.h"

namespace
{
using sim::CloudEndpoint;
using sim::CloudFault;

/** A correction file's text: ten header lines, the given table lines, CR LF after each. */
juce::String correctionText (const juce::StringArray& tableLines, int leadingTableLines = 0)
{
    juce::String text;

    for (int i = 0; i < MicrophoneCorrectionFile::headerLines; ++i)
        text << "Header line " << i << " 5000 a b c 7\r\n";

    // The first fields run 20, 21, 22 and so on, so up to 980 of these lines stay below 1000 and
    // none is taken as the correction. They push the given lines down to test the line limit.
    for (int i = 0; i < leadingTableLines; ++i)
        text << (20 + i) << " 0 0 0 -1.5\r\n";

    for (const auto& line : tableLines)
        text << line << "\r\n";

    return text;
}

class MicrophoneFilesTest : public CloudServerFixture
{
public:
    // Each call gives a new object over the same folder and server: placed files carry over from
    // one object to the next, the kept serial does not. The short timeouts keep the test of a
    // silent server brief.
    MicrophoneFiles makeFiles()
    {
        return MicrophoneFiles (http, server.getUrls(), folder.getFile(),
                                CloudTimeouts{shortTimeoutMs, shortTimeoutMs});
    }

    // The serial goes into the file name as given, without padding, so "0" and "000000" name two
    // different files.
    void placeFile (const juce::String& serial, const juce::String& text)
    {
        const auto microphones = folder.getFile().getChildFile ("Microphones");
        // Creates missing parents too, which matters because some tests delete the whole temporary
        // folder before placing a file.
        microphones.createDirectory();
        microphones.getChildFile ("KorvanQ801A" + serial + ".txt").replaceWithText (text);
    }

    TemporaryFolder folder;
};

TEST_F (MicrophoneFilesTest, LocalLookupsAndTheSerialTheyLeave)
{
    struct Case
    {
        const char* serial;
        const char* placed; // the serial of a file in the folder, or null
        const char* status;
        // What getMicrophoneSerial gives after the lookup.
        const char* kept;
    };

    // A file that is found leaves the serial that was looked up, padded to six digits. Otherwise
    // the leading number picks a generic serial: 100000 to 204481 gives "000000", anything else
    // "000001". So 99999 and 204482 lie just outside, while "0150000" and "150000abc" both count
    // as 150000.
    const Case cases[] = {
        {"0", "000000", "MicFoundLocally", "000000"},
        {"0", nullptr, "NotFoundLocally", "000001"},
        {"1", "000001", "MicFoundLocally", "000001"},
        {"1", nullptr, "NotFoundLocally", "000001"},
        {"204481", "204481", "MicFoundLocally", "204481"},
        {"100000", nullptr, "NotFoundLocally", "000000"},
        {"204481", nullptr, "NotFoundLocally", "000000"},
        {"99999", nullptr, "NotFoundLocally", "000001"},
        {"204482", nullptr, "NotFoundLocally", "000001"},
        {"0150000", nullptr, "NotFoundLocally", "000000"},
        {"150000abc", nullptr, "NotFoundLocally", "000000"},
        {"abc", nullptr, "NotFoundLocally", "000001"},
        {"9999999999999999", nullptr, "NotFoundLocally", "000001"},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.serial);
        // Without this a file placed for an earlier case could be found by a later one that
        // expects none.
        folder.getFile().deleteRecursively();

        if (c.placed != nullptr)
            placeFile (c.placed, "text");

        auto files = makeFiles();
        EXPECT_EQ (files.locateMicrophoneFile ("local", c.serial), c.status);
        EXPECT_EQ (files.getMicrophoneSerial(), c.kept);
        // The folder was deleted above, so in the cases that place no file it is the local lookup
        // itself that creates it.
        EXPECT_TRUE (files.getMicrophonesFolder().isDirectory());
    }

    EXPECT_TRUE (server.getRequestLog().empty());
}

TEST_F (MicrophoneFilesTest, AFolderOfTheFileNameIsNoFile)
{
    // The directory has exactly the name that the lookup builds, so a test for mere existence
    // would wrongly report a file.
    folder.getFile().getChildFile ("Microphones/KorvanQ801A204481.txt").createDirectory();
    auto files = makeFiles();
    EXPECT_EQ (files.locateMicrophoneFile ("local", "204481"), "NotFoundLocally");
}

TEST_F (MicrophoneFilesTest, AnUnknownModeGivesNoValueAndTheMapping)
{
    auto files = makeFiles();
    // Nothing is searched in an unknown mode, yet the generic serial is still set from the number:
    // 150000 gives "000000" and 5 gives "000001". The second call shows that mode words are
    // case-sensitive.
    EXPECT_EQ (files.locateMicrophoneFile ("usb", "150000"), "NoValue");
    EXPECT_EQ (files.getMicrophoneSerial(), "000000");
    EXPECT_EQ (files.locateMicrophoneFile ("LOCAL", "5"), "NoValue");
    EXPECT_EQ (files.getMicrophoneSerial(), "000001");
    // Unlike a local lookup, an unknown mode does not create the folder.
    EXPECT_FALSE (folder.getFile().exists());
    EXPECT_TRUE (server.getRequestLog().empty());
}

TEST_F (MicrophoneFilesTest, CloudLookups)
{
    auto files = makeFiles();

    EXPECT_EQ (files.locateMicrophoneFile ("cloud", "204481"), "MicFoundInCloud");
    EXPECT_EQ (files.getMicrophoneSerial(), "204481");
    // 123456 lies in the range from 100000 to 204481, so the miss leaves "000000"; the 0 below
    // lies outside it and leaves "000001".
    EXPECT_EQ (files.locateMicrophoneFile ("cloud", "123456"), "NotFoundInCloud");
    EXPECT_EQ (files.getMicrophoneSerial(), "000000");
    EXPECT_EQ (files.locateMicrophoneFile ("cloud", "0"), "NotFoundInCloud");
    EXPECT_EQ (files.getMicrophoneSerial(), "000001");

    const auto log = server.getRequestLog();
    // An assertion that ends the test, because the lines below index into the log.
    ASSERT_EQ (log.size(), 3u);
    EXPECT_EQ (log[0].method, "GET");
    EXPECT_EQ (log[0].path, "/KorvanCloud/CloudServices/1.2/CloudRoomfit/checkmicfile.php");
    EXPECT_EQ (log[0].field ("mic_serial"), "204481");
    // The request carries the padded serial "000000", while the object ends up with the generic
    // "000001" because the file was not found.
    EXPECT_EQ (log[2].field ("mic_serial"), "000000");

    // The reply is compared with its line end included: a trailing CR LF is enough to make it
    // count as not found.
    server.scriptReply (CloudEndpoint::microphoneFile, 200, "MicFileExists\r\n");
    EXPECT_EQ (files.locateMicrophoneFile ("cloud", "204481"), "NotFoundInCloud");

    // No answer is told apart from a negative one: the status is "NoValue", not "NotFoundInCloud".
    // The generic serial is set all the same, and the failure is logged once.
    server.injectFault (CloudEndpoint::microphoneFile, CloudFault::noAnswer);
    EXPECT_EQ (files.locateMicrophoneFile ("cloud", "204481"), "NoValue");
    EXPECT_EQ (files.getMicrophoneSerial(), "000000");
    EXPECT_EQ (logs.count ("checkmicfile.php failed!"), 1);
    EXPECT_FALSE (folder.getFile().exists());
}

TEST_F (MicrophoneFilesTest, AnUnusableSerialTouchesNeitherDiskNorNetwork)
{
    struct Case
    {
        juce::String serial;
        // The leading number ends at the first character that is not a digit: "204481.txt" gives
        // 204481 and so "000000", while "2044 81" gives 2044 and so "000001".
        const char* kept; // the generic serial of its leading number
    };

    // Slashes, a dot, a blank, a letter outside ASCII, no text at all, or 17 characters make a
    // serial unusable. The 16 digits in the local lookup test above are still looked up, so the
    // limit on length lies between the two.
    const Case cases[] = {
        {"", "000001"},
        {"12/../../x", "000001"},
        {"204481.txt", "000000"},
        {"150000/..", "000000"},
        {"2044 81", "000001"},
        {"12345678901234567", "000001"},
        {juce::String (juce::CharPointer_UTF8 ("\xc3\xa9")), "000001"},
    };

    auto files = makeFiles();

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.serial);
        EXPECT_EQ (files.locateMicrophoneFile ("local", c.serial), "NotFoundLocally");
        EXPECT_EQ (files.getMicrophoneSerial(), c.kept);
        EXPECT_EQ (files.locateMicrophoneFile ("cloud", c.serial), "NotFoundInCloud");
        EXPECT_EQ (files.getMicrophoneSerial(), c.kept);
    }

    // A local lookup with a usable serial would have created the folder, so its absence shows that
    // these serials were turned down before any disk access.
    EXPECT_FALSE (folder.getFile().exists());
    EXPECT_TRUE (server.getRequestLog().empty());
}

TEST_F (MicrophoneFilesTest, TheCorrectionSetsTheAdapterNodesFirstOffset)
{
    placeFile ("204481", correctionText ({"1000 a b c 0.75"}));
    KNetAdapterNode node;
    EXPECT_EQ (node.getMicrophoneOffset1(), 0.0);
    EXPECT_EQ (node.getMicrophoneOffset2(), 0.0);

    auto files = makeFiles();
    // Reads the file, writes the correction into the node's first offset and keeps the serial, all
    // in one call. 0.75 has an exact binary form, so the comparison below needs no tolerance.
    files.checkMicrophoneFile ("204481", node);

    EXPECT_EQ (node.getMicrophoneOffset1(), 0.75f);
    EXPECT_EQ (node.getMicrophoneOffset2(), 0.0);
    EXPECT_EQ (files.getMicrophoneSerial(), "204481");
}

TEST_F (MicrophoneFilesTest, BadFilesLeaveTheOffsetUnchanged)
{
    struct Case
    {
        const char* name;
        std::function<void (MicrophoneFilesTest&)> arrange;
    };

    const Case cases[] = {
        {"missing", [] (MicrophoneFilesTest&) {}},
        {"a folder", [] (MicrophoneFilesTest& t)
         { t.folder.getFile().getChildFile ("Microphones/KorvanQ801A204481.txt").createDirectory(); }},
        {"zero bytes",
         [] (MicrophoneFilesTest& t)
         {
             auto text = correctionText ({"1000 a b c 0.75"});
             juce::MemoryBlock bytes (text.toRawUTF8(), text.getNumBytesAsUTF8());
             // The zero is put into the raw bytes because a juce::String would end at it. The 1000
             // line is intact, so the zero byte alone must cause the refusal.
             bytes[5] = 0;
             // Called to create the folder; the raw bytes then replace the empty text.
             t.placeFile ("204481", "");
             t.folder.getFile()
                 .getChildFile ("Microphones/KorvanQ801A204481.txt")
                 .replaceWithData (bytes.getData(), bytes.getSize());
         }},
        {"over 1 MiB",
         [] (MicrophoneFilesTest& t) {
             // The table line by itself would give 0.75, so the size is the sole reason to refuse:
             // 1100000 characters exceed the 1048576 bytes of 1 MiB.
             t.placeFile ("204481", correctionText ({"1000 a b c 0.75", juce::String::repeatedString ("x", 1100000)}));
         }},
        {"no line reaches 1000",
         [] (MicrophoneFilesTest& t) {
             t.placeFile ("204481", correctionText ({"999 a b c 0.75", "20 a b c 1"}));
         }},
        {"fifth field nan",
         [] (MicrophoneFilesTest& t) { t.placeFile ("204481", correctionText ({"1000 a b c nan"})); }},
        {"fifth field 1e999",
         [] (MicrophoneFilesTest& t) { t.placeFile ("204481", correctionText ({"1000 a b c 1e999"})); }},
        {"fifth field 12", [] (MicrophoneFilesTest& t) { t.placeFile ("204481", correctionText ({"1000 a b c 12"})); }},
        {"only a header", [] (MicrophoneFilesTest& t) { t.placeFile ("204481", correctionText ({})); }},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        folder.getFile().deleteRecursively();
        c.arrange (*this);

        KNetAdapterNode node;
        // A start value other than 0 tells an offset left alone from one that was reset to 0.
        node.setMicrophoneOffset1 (-2.5);
        auto files = makeFiles();
        files.checkMicrophoneFile ("204481", node);
        EXPECT_EQ (node.getMicrophoneOffset1(), -2.5);
    }
}

TEST_F (MicrophoneFilesTest, TheFileOfTheSerialAsGivenIsRead)
{
    // "0" is looked up as "000000", but the correction is read from the file of "0" itself.
    placeFile ("000000", correctionText ({"1000 a b c 0.75"}));
    KNetAdapterNode node;
    auto files = makeFiles();
    files.checkMicrophoneFile ("0", node);
    EXPECT_EQ (node.getMicrophoneOffset1(), 0.0);

    // The second call on the same object finds the file placed since the first, so an earlier miss
    // is not remembered.
    placeFile ("0", correctionText ({"1000 a b c 0.5"}));
    files.checkMicrophoneFile ("0", node);
    EXPECT_EQ (node.getMicrophoneOffset1(), 0.5);
}

TEST (MicrophoneCorrectionText, Table)
{
    struct Case
    {
        const char* name;
        juce::String text;
        // Empty means that the text gives no correction and an offset stays as it is; 0 is a real
        // correction that would be applied.
        std::optional<float> correction;
    };

    const Case cases[] = {
        {"five fields, one blank each", correctionText ({"1000 a b c 0.75"}), 0.75f},
        {"two blanks make an empty field; the fifth is then a word, read as 0", correctionText ({"1000 a  b c 0.75"}),
         0.0f},
        {"fewer than five fields read as 0", correctionText ({"1000 a b"}), 0.0f},
        {"white space at both ends is removed", correctionText ({" \t 1000 a b c -0.5 \t"}), -0.5f},
        {"the first line at or above 1000 counts", correctionText ({"900 a b c 1", "1000.5 a b c 2", "2000 a b c 3"}),
         2.0f},
        {"a value of 12 ends the scan without a change", correctionText ({"1000 a b c 12", "2000 a b c 1"}), {}},
        {"-10 is outside", correctionText ({"1000 a b c -10"}), {}},
        {"9.99 is inside", correctionText ({"1000 a b c 9.99"}), 9.99f},
        {"inf", correctionText ({"1000 a b c inf"}), {}},
        {"-1e999", correctionText ({"1000 a b c -1e999"}), {}},
        {"a header line above 1000 is not read", correctionText ({}), {}},
        {"a leading number is read up to the first non-digit", correctionText ({"1000Hz a b c 0.25dB"}), 0.25f},
        {"a line starting with a word is 0", correctionText ({"Hz1000 a b c 1", "1000 a b c 2"}), 2.0f},
        {"line 260 is the last one read", correctionText ({"1000 a b c 0.25"}, 249), 0.25f},
        {"line 261 is not read", correctionText ({"1000 a b c 0.25"}, 250), {}},
        {"CR-only line ends", correctionText ({"1000 a b c 1.5"}).replace ("\r\n", "\r"), 1.5f},
        {"LF-only line ends", correctionText ({"1000 a b c 1.5"}).replace ("\r\n", "\n"), 1.5f},
        {"an empty text", "", {}},
        // Numbers with exponents of many digits (JUCE's own reader overflowed an int on them).
        {"a first field with a 28-digit exponent", correctionText ({"1e9999999999999999999999999999 a b c 0.5"}), 0.5f},
        {"a correction with a 28-digit negative exponent",
         correctionText ({"1000 a b c 1e-9999999999999999999999999999"}), 0.0f},
        {"a correction with a 28-digit exponent", correctionText ({"1000 a b c -1e9999999999999999999999999999"}), {}},
        {"a comma ends a number", correctionText ({"1000 a b c 0,75"}), 0.0f},
        {"nan", correctionText ({"1000 a b c -NaN"}), {}},
        // The edges of the number reader: names of values that are no finite number, numbers beyond
        // single precision, a plus sign and text after the number.
        {"infinity as the correction", correctionText ({"1000 a b c +Infinity"}), {}},
        {"nan(1) as the correction", correctionText ({"1000 a b c nan(1)"}), {}},
        {"1e39 as the correction", correctionText ({"1000 a b c 1e39"}), {}},
        {"an infinite frequency is at or above 1000", correctionText ({"inf a b c 1.5", "1000 a b c 2"}), 1.5f},
        {"a negative infinite frequency is below 1000", correctionText ({"-INF a b c 1.5", "1000 a b c 2"}), 2.0f},
        {"a nan frequency is no frequency", correctionText ({"nan a b c 1.5", "1000 a b c 2"}), 2.0f},
        {"1e39 as the frequency is at or above 1000", correctionText ({"1e39 a b c 1.5"}), 1.5f},
        {"a plus sign", correctionText ({"+1000 a b c +1"}), 1.0f},
        {"text after the number", correctionText ({"1000x a b c -1.5;2"}), -1.5f},
        {"a digit before a name of infinity is read", correctionText ({"1000 a b c 1.#INF"}), 1.0f},
        {"a frequency rounding to 1000 in single precision", correctionText ({"999.99999999 a b c 1"}), 1.0f},
        {"a correction of minus zero is zero", correctionText ({"1000 a b c -0"}), 0.0f},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EXPECT_EQ (MicrophoneCorrectionFile::readCorrectionFromText (c.text), c.correction);
    }
}
TEST (MicrophoneCorrectionFileTest, TheLogSaysWhyAFileGivesNoCorrection)
{
    struct Case
    {
        const char* name;
        std::vector<uint8_t> bytes;
        const char* line; // what the log says of the file
    };

    std::vector<uint8_t> randomBytes (4096);
    // The fixed seed gives the same bytes on every run.
    juce::Random random (67);
    for (auto& byte : randomBytes)
        byte = static_cast<uint8_t> (random.nextInt (256));
    // Makes the case certain to hold a zero byte, whatever the generator drew.
    randomBytes[100] = 0; // as any few kilobytes of random bytes hold

    const Case cases[] = {
        {"random bytes", randomBytes, "Microphone file is not a text file: "},
        {"text with a byte of value 0", {'1', '0', '0', '0', ' ', 0, '\n'}, "Microphone file is not a text file: "},
        {"nothing in it", {}, "Microphone file is empty: "},
    };

    TemporaryFolder folder;
    // The temporary folder is not there until it is created, and the files below are written
    // straight into it.
    ASSERT_TRUE (folder.getFile().createDirectory());
    const auto file = folder.getFile().getChildFile ("KorvanQ801A204481.txt");

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // JUCE deletes a file replaced by no data: the empty one is made as such.
        ASSERT_TRUE (c.bytes.empty() ? file.deleteFile() && file.create().wasOk()
                                     : file.replaceWithData (c.bytes.data(), c.bytes.size()));
        // Starts after the file is prepared and anew for each case, so it holds just the lines of
        // the one read below.
        LogCapture logs;

        EXPECT_FALSE (MicrophoneCorrectionFile::readCorrection (file).has_value());
        // Must stop the test on failure, since the next line reads the first entry.
        ASSERT_EQ (logs.getLines().size(), 1);
        EXPECT_EQ (logs.getLines()[0], "\t" + juce::String (c.line) + file.getFullPathName());
    }
}
} // namespace
