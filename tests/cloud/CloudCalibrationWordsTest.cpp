/*
 * Checks three layers of the cloud calibration without a server: how reply texts are classified,
 * which fields and timeouts the request tables give each policy, and how archives are written and
 * unpacked. The text and table tests are plain calls with expected values, while the archive tests
 * work on real files in a temporary folder. On the result side they share one rule: an archive
 * with a single unacceptable entry leaves the folder as it was, even when good entries come first.
 * Some archives are patched byte by byte after building, to declare things the builder was not
 * asked to write.
 */
#include "cloud/CloudCalibrationWords.h"
#include "cloud/CloudCalibrationArchive.h"
#include "cloud/CloudCalibrationRequests.h"
#include "setup/SetupArchiveReader.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

namespace Words = CloudCalibrationWords;
namespace Archive = CloudCalibrationArchive;

// Both words must match exactly, with no trimming and no change of case. A count of "FULL" gives
// ServerFull for either state, FREE with "0" gives ServerFree, and FREE with another number gives
// ServerBusy. An empty count passes as a number other than "0", so it reads as busy, while "1a" or
// " 0" gives NoResponse.
TEST (CloudCalibrationWordsTest, ServerStatusFromStateAndCount)
{
    const struct
    {
        const char* state;
        const char* count;
        const char* expected;
    } cases[] = {
        {"FREE", "0", "ServerFree"},    {"FREE", "2", "ServerBusy"},       {"BUSY", "0", "ServerBusy"},
        {"BUSY", "FULL", "ServerFull"}, {"FREE", "FULL", "ServerFull"},    {"free", "0", "NoResponse"},
        {"FREE", "", "ServerBusy"},     {"", "0", "NoResponse"},           {"FREE", "1a", "NoResponse"},
        {"FREE", "full", "NoResponse"}, {"NoResponse", "0", "NoResponse"}, {"FREE", "NoResponse", "NoResponse"},
        {"FREE\n", "0", "NoResponse"},  {"FREE", " 0", "NoResponse"},
    };

    for (const auto& c : cases)
        EXPECT_EQ (Words::classifyServerStatus (c.state, c.count), c.expected) << c.state << " / " << c.count;
}

// A text of digits comes back unchanged, leading zeros included. One other character turns the
// whole text into "0": "12a" does not yield its leading 12, and a line end is not trimmed away.
TEST (CloudCalibrationWordsTest, WaitingNumbersAreDigitsOrNone)
{
    EXPECT_EQ (Words::parseWaitingNumber ("12"), "12");
    EXPECT_EQ (Words::parseWaitingNumber ("007"), "007");
    EXPECT_EQ (Words::parseWaitingNumber ("12a"), "0");
    EXPECT_EQ (Words::parseWaitingNumber (""), "0");
    EXPECT_EQ (Words::parseWaitingNumber ("12\n"), "0");
    EXPECT_EQ (Words::parseWaitingNumber ("-3"), "0");
}

TEST (CloudCalibrationWordsTest, SessionIdIsTheReplyWithoutItsPrefix)
{
    // With value_or a refused reply shows up as "?" in a failed comparison instead of throwing.
    EXPECT_EQ (Words::extractSessionId ("sessionid:42").value_or ("?"), "42");
    EXPECT_EQ (Words::extractSessionId ("sessionid: 42").value_or ("?"), " 42");
    // The prefix is removed wherever it occurs, not just at the start, so 4 and 2 join to "42".
    EXPECT_EQ (Words::extractSessionId ("sessionid:4sessionid:2").value_or ("?"), "42");
    EXPECT_FALSE (Words::extractSessionId ("42").has_value());
    EXPECT_FALSE (Words::extractSessionId ("SESSIONID:42").has_value());
    EXPECT_FALSE (Words::extractSessionId ("sessionid:").has_value());
    // A line end makes the id invalid; it is not trimmed as it is in a run reply.
    EXPECT_FALSE (Words::extractSessionId ("sessionid:42\r\n").has_value());
    // The limit of 128 characters applies to the id without its prefix: 129 nines are refused, 128
    // are accepted.
    EXPECT_FALSE (Words::extractSessionId ("sessionid:" + juce::String::repeatedString ("9", 129)).has_value());
    EXPECT_TRUE (Words::extractSessionId ("sessionid:" + juce::String::repeatedString ("9", 128)).has_value());
}

// The accepted words depend on the policy: "RoomfitRunning" is running for roomFit2 but other for
// roomFit, and the woofer policy does not take "RoomfitDone" as its own end. Case matters, while
// surrounding white space does not.
TEST (CloudCalibrationWordsTest, RunRepliesAreTrimmedAndReadByTheClientsWords)
{
    using O = Words::RunOutcome;
    const auto& first = CloudCalibrationPolicy::roomFit();
    const auto& woofer = CloudCalibrationPolicy::bassWeld();

    EXPECT_EQ (Words::classifyRunReply (first, juce::String (" RoomfitDone\r\n")), O::done);
    EXPECT_EQ (Words::classifyRunReply (first, juce::String ("PreCalibrationFailed")), O::failed);
    EXPECT_EQ (Words::classifyRunReply (first, juce::String ("RoomfitCrashed")), O::failed);
    EXPECT_EQ (Words::classifyRunReply (first, juce::String ("RoomfitRunning")), O::other);
    EXPECT_EQ (Words::classifyRunReply (first, juce::String ("roomfitdone")), O::other);
    // An empty reply is still a reply and counts as other; a missing one, nullopt below, is none.
    EXPECT_EQ (Words::classifyRunReply (first, juce::String()), O::other);
    EXPECT_EQ (Words::classifyRunReply (first, std::nullopt), O::none);
    EXPECT_EQ (Words::classifyRunReply (CloudCalibrationPolicy::roomFit2(), juce::String ("RoomfitRunning")),
               O::running);
    EXPECT_EQ (Words::classifyRunReply (woofer, juce::String ("BassweldDone")), O::done);
    EXPECT_EQ (Words::classifyRunReply (woofer, juce::String ("RoomfitDone")), O::other);
    EXPECT_EQ (Words::classifyRunReply (woofer, juce::String ("BassweldFailed")), O::failed);
}

TEST (CloudCalibrationWordsTest, ServerTextIsCappedAndWithoutControlCharacters)
{
    // Only the control characters go: the escape byte is dropped but its "[2J" stays as text, and
    // the carriage return goes while line feed and tab are kept.
    EXPECT_EQ (Words::cleanServerText ("a\x1b[2Jb\r\nc\td"), "a[2Jb\nc\td");
    // Ten million characters must be cut to exactly the limit.
    const auto huge = juce::String::repeatedString ("x", 10000000);
    EXPECT_EQ (Words::cleanServerText (huge).length(), Words::longestServerText);
}

TEST (CloudCalibrationRequestsTest, TheLaterClientsAddTheirFieldsInOrder)
{
    using R = CloudCalibrationRequest;
    using CloudCalibrationRequests::entryFor;
    const auto& first = CloudCalibrationPolicy::roomFit();
    const auto& second = CloudCalibrationPolicy::roomFit2();
    const auto& woofer = CloudCalibrationPolicy::bassWeld();

    // Joining the names into one string checks their order along with their presence.
    EXPECT_EQ (entryFor (second, R::upsert).fields.joinIntoString (","),
               entryFor (first, R::upsert).fields.joinIntoString (",") + ",send_velda,os_name");
    EXPECT_EQ (entryFor (woofer, R::upsert).fields, entryFor (first, R::upsert).fields);

    // The start shared by the three session requests. Policies insert their own fields after it,
    // and cal_type stays last.
    const juce::String common = "session_id,mac_address,computer,location,param1,param2,user_id,login_status,"
                                "login_id,user_name";
    EXPECT_EQ (entryFor (first, R::sessionStart).fields.joinIntoString (","), common + ",cal_type");
    EXPECT_EQ (entryFor (second, R::sessionStart).fields.joinIntoString (","),
               common + ",send_velda,os_name,orv_version,cloud_version,cal_type");
    // The woofer policy has the two version fields of roomFit2 but not send_velda and os_name.
    EXPECT_EQ (entryFor (woofer, R::sessionStart).fields.joinIntoString (","),
               common + ",orv_version,cloud_version,cal_type");

    EXPECT_EQ (entryFor (woofer, R::run).script, "bassweldrun.php");
    // The run request may take 900000 ms, 15 minutes, here and 1200000 ms, 20 minutes, for
    // roomFit2.
    EXPECT_EQ (entryFor (woofer, R::run).timeoutMs, 900000);
    EXPECT_EQ (entryFor (second, R::run).timeoutMs, 1200000);
    EXPECT_TRUE (entryFor (first, R::updateStatus).fireAndForget);
    EXPECT_FALSE (entryFor (first, R::upload).fireAndForget);
}

//==============================================================================
class CloudCalibrationArchiveTest : public testing::Test
{
protected:
    // Declared first because the two paths below are made from it. Each test gets a new fixture
    // object and so starts with its own folder.
    TempFolder folder;
    juce::File archive{folder["ToUpload.zip"]};
    juce::File job{folder["roomopt.txt"]};
};

// Recordings come sorted by name, although b.wav is created first, and the job file comes last.
// The extension matches in either case. Other files and recordings in sub folders are left out,
// which gives 3 entries from 5 files.
TEST_F (CloudCalibrationArchiveTest, UploadHoldsStoredRecordingsThenTheJobFile)
{
    folder["b.wav"].replaceWithText ("RIFFb");
    folder["A.WAV"].replaceWithText ("RIFFa");
    folder["notes.txt"].replaceWithText ("not sent");
    folder["sub"].createDirectory();
    folder["sub/c.wav"].replaceWithText ("RIFFc");
    job.replaceWithText ("job");
    // Months count from 0, so 3 is April. The stamp shows that the entry carries the file's own
    // time and not the time of packing.
    const juce::Time stamp (2021, 3, 4, 5, 6, 8);
    folder["b.wav"].setLastModificationTime (stamp);

    ASSERT_EQ (Archive::writeUpload (folder.get(), job, archive), Archive::UploadOutcome::written);

    juce::ZipFile zip (archive);
    ASSERT_EQ (zip.getNumEntries(), 3);
    // Entry names use a backslash after the folder, written here as an escaped pair.
    EXPECT_EQ (zip.getEntry (0)->filename, "DSP_Cloud\\A.WAV");
    EXPECT_EQ (zip.getEntry (1)->filename, "DSP_Cloud\\b.wav");
    EXPECT_EQ (zip.getEntry (2)->filename, "DSP_Cloud\\roomopt.txt");
    EXPECT_EQ (zip.getEntry (1)->fileTime.getYear(), 2021);
    EXPECT_EQ (zip.getEntry (1)->fileTime.getMonth(), stamp.getMonth());

    // Stored: the bytes of each file appear as they are.
    juce::MemoryBlock bytes;
    archive.loadFileAsData (bytes);
    const std::string raw (static_cast<const char*> (bytes.getData()), bytes.getSize());
    EXPECT_NE (raw.find ("RIFFb"), std::string::npos);
}

TEST_F (CloudCalibrationArchiveTest, MissingPartsLeaveNoArchive)
{
    // A leftover from an earlier upload must go even when nothing can be packed, or it could be
    // taken for the new one.
    archive.replaceWithText ("an old archive");
    EXPECT_EQ (Archive::writeUpload (folder.get(), job, archive), Archive::UploadOutcome::allMissing);
    EXPECT_FALSE (archive.exists());

    folder["a.wav"].replaceWithText ("RIFF");
    EXPECT_EQ (Archive::writeUpload (folder.get(), job, archive), Archive::UploadOutcome::jobFileMissing);

    // Swaps the parts: before this there is a recording without a job file, now a job file without
    // a recording.
    folder["a.wav"].deleteFile();
    job.replaceWithText ("job");
    EXPECT_EQ (Archive::writeUpload (folder.get(), job, archive), Archive::UploadOutcome::recordingsMissing);
    EXPECT_FALSE (archive.exists());
}

// A path passes only with an accepted extension and plain segments, whichever slash separates
// them. Refused are parent and dot-only segments, empty segments, a leading slash, drive letters,
// control characters, a bare extension and other file types such as .exe.
TEST_F (CloudCalibrationArchiveTest, ResultPathsMustStayInsideAndBeResults)
{
    for (const auto* good : {"a.txt", "1001.tt", "toorv.json", "sub/x.gra", "sub\\y.gtd", "r.WAV"})
        EXPECT_TRUE (Archive::isSafeResultPath (good)) << good;

    for (const auto* bad :
         {"../x.txt", "a/../../x.txt", "/etc/x.txt", "\\x.txt", "C:x.txt", "c:\\x.txt", "roomopt.exe", "lowopt.exe",
          "roomfit", "sub/", "", ".txt", "a//b.txt", "./a.txt", ".../x.txt", "a/..../x.txt", "a\tb.txt"})
        EXPECT_FALSE (Archive::isSafeResultPath (bad)) << bad;

    // Names as a result archive may carry them: raw bytes, broken UTF-8 refused before any text
    // operation reads past their end (a lead byte with its continuations missing, a stray
    // continuation, a byte that never leads), whole sequences kept.
    struct Name
    {
        const char* bytes;
        bool safe;
    };

    // The name starting with \x80 is split into two literals because a hex escape takes in as many
    // hex digits as follow, and would swallow the 1001. The \xe2\x82 case has two bytes of a
    // three-byte sequence, and the closing \xc3 lacks its second byte.
    for (const auto& name :
         {Name{"graphs/1001.gra", true}, Name{"caf\xc3\xa9/1001.txt", true}, Name{"graphs/1001.gra\xff\xff\xff", false},
          Name{"\xe2\x82/1001.txt", false}, Name{"1001.txt\xc3", false},
          Name{"\x80"
               "1001.txt",
               false},
          Name{"\xf8\x88\x80\x80\x80.txt", false}})
        EXPECT_EQ (Archive::isSafeResultPath (juce::String::fromUTF8 (name.bytes)), name.safe)
            << juce::String::toHexString (name.bytes, (int)std::strlen (name.bytes));
}

// The good entry 1001.txt comes before the bad one in each archive, so unpacking entry by entry
// would already have replaced the old result. Its old text afterwards shows that the whole archive
// was refused first.
TEST_F (CloudCalibrationArchiveTest, ABadEntryUnpacksNothing)
{
    folder["roomopt.exe"].replaceWithText ("the optimiser");
    folder["1001.txt"].replaceWithText ("old result");

    for (const auto* bad : {"../escape.txt", "roomopt.exe"})
    {
        SCOPED_TRACE (bad);
        juce::ZipFile::Builder builder;
        builder.addEntry (new juce::MemoryInputStream ("new result", 10, true), 0, "1001.txt",
                          juce::Time (2020, 1, 1, 0, 0));
        builder.addEntry (new juce::MemoryInputStream ("bad", 3, true), 0, bad, juce::Time (2020, 1, 1, 0, 0));
        juce::FileOutputStream out (folder["ToDownload.zip"]);
        // A FileOutputStream on an existing file starts at its end. Without rewinding and
        // truncating, the second pass would append its archive to the first one.
        out.setPosition (0);
        out.truncate();
        builder.writeToStream (out, nullptr);
        // The stream is still open when the archive is read below, so buffered bytes must reach
        // the file now.
        out.flush();

        const auto extraction = Archive::extractResult (folder["ToDownload.zip"], folder.get());
        EXPECT_FALSE (extraction.ok);
        EXPECT_EQ (folder["1001.txt"].loadFileAsString(), "old result");
        EXPECT_EQ (folder["roomopt.exe"].loadFileAsString(), "the optimiser");
        EXPECT_FALSE (folder.get().getSiblingFile ("escape.txt").exists());
        // The staging folder must be gone after a refusal too, not just the results.
        EXPECT_FALSE (folder[Archive::stagingFolderName].exists());
    }
}

TEST_F (CloudCalibrationArchiveTest, ResultsReplaceOldFilesAndMakeSubFolders)
{
    folder["1001.txt"].replaceWithText ("old result");
    juce::ZipFile::Builder builder;
    builder.addEntry (new juce::MemoryInputStream ("new result", 10, true), 0, "1001.txt",
                      juce::Time (2020, 1, 1, 0, 0));
    builder.addEntry (new juce::MemoryInputStream ("graph", 5, true), 0, "graphs/1001.gra",
                      juce::Time (2020, 1, 1, 0, 0));
    juce::FileOutputStream out (folder["ToDownload.zip"]);
    builder.writeToStream (out, nullptr);
    out.flush();

    // The archive has one name that exists and one in a folder that does not, so this call must
    // both overwrite and create.
    const auto extraction = Archive::extractResult (folder["ToDownload.zip"], folder.get());
    EXPECT_TRUE (extraction.ok) << extraction.failure;
    EXPECT_EQ (extraction.entries, 2);
    EXPECT_EQ (folder["1001.txt"].loadFileAsString(), "new result");
    EXPECT_EQ (folder["graphs/1001.gra"].loadFileAsString(), "graph");
}

// A symbolic link in a ZIP file is an ordinary entry whose content is the target path and whose
// attributes mark it as a link. The builder is given plain content here, so the mark is patched in
// afterwards.
TEST_F (CloudCalibrationArchiveTest, ALinkEntryUnpacksNothing)
{
    juce::ZipFile::Builder builder;
    builder.addEntry (new juce::MemoryInputStream ("new result", 10, true), 0, "1001.txt",
                      juce::Time (2020, 1, 1, 0, 0));
    builder.addEntry (new juce::MemoryInputStream ("/etc/passwd", 11, true), 0, "link.txt",
                      juce::Time (2020, 1, 1, 0, 0));
    juce::MemoryOutputStream out;
    builder.writeToStream (out, nullptr);
    juce::MemoryBlock bytes (out.getData(), out.getDataSize());

    // The second central directory record's external attributes: a Unix symbolic link.
    auto* data = static_cast<unsigned char*> (bytes.getData());
    int records = 0;
    // 46 bytes is the fixed part of a central directory record, so the bound keeps the writes up
    // to offset 41 inside the block.
    for (size_t i = 0; i + 46 < bytes.getSize(); ++i)
    {
        // The count goes up only after the four signature bytes have matched, since && stops at
        // the first mismatch. It equals 2 just at the record of link.txt.
        if (data[i] == 'P' && data[i + 1] == 'K' && data[i + 2] == 1 && data[i + 3] == 2 && ++records == 2)
        {
            // The four attribute bytes are little-endian with the Unix mode in the upper half: ff
            // and a1 make 0xa1ff, the link type 0xa000 with permissions 0777.
            data[i + 38] = 0;
            data[i + 39] = 0;
            data[i + 40] = 0xff;
            data[i + 41] = 0xa1;
        }
    }
    ASSERT_EQ (records, 2);
    ASSERT_TRUE (folder["ToDownload.zip"].replaceWithData (bytes.getData(), bytes.getSize()));
    // Proves that the patch took effect. Otherwise a refusal for another reason would look like a
    // pass.
    ASSERT_TRUE (juce::ZipFile (folder["ToDownload.zip"]).getEntry (1)->isSymbolicLink);

    EXPECT_FALSE (Archive::extractResult (folder["ToDownload.zip"], folder.get()).ok);
    EXPECT_FALSE (folder["1001.txt"].exists());
    EXPECT_FALSE (folder["link.txt"].exists());
}

namespace
{
/** A result archive of `count` entries "<n>.txt" of one byte each, its entries' declared sizes
    set to `declaredBytes` in the central directory when that is above 0. */
juce::MemoryBlock resultArchive (int count, juce::int64 declaredBytes)
{
    juce::ZipFile::Builder builder;

    // Names run from 1000.txt upwards, so no two entries collide, however large the count.
    for (int i = 0; i < count; ++i)
        builder.addEntry (new juce::MemoryInputStream ("x", 1, true), 0, juce::String (1000 + i) + ".txt",
                          juce::Time (2020, 1, 1, 0, 0));

    juce::MemoryOutputStream out;
    builder.writeToStream (out, nullptr);
    auto bytes = out.getMemoryBlock();
    // Only the directory records are patched; the local headers and the one-byte contents stay
    // true. The size is written lowest byte first, so 300 (0x12c) becomes 2c 01 00 00. Four bytes
    // are written, so a declared size must fit in 32 bits.
    auto* data = static_cast<unsigned char*> (bytes.getData());

    // The uncompressed size of every central directory record (offset 24, little-endian).
    for (size_t i = 0; declaredBytes > 0 && i + 28 < bytes.getSize(); ++i)
        if (data[i] == 'P' && data[i + 1] == 'K' && data[i + 2] == 1 && data[i + 3] == 2)
            for (int b = 0; b < 4; ++b)
                data[i + 24 + static_cast<size_t> (b)] = static_cast<unsigned char> ((declaredBytes >> (8 * b)) & 0xff);

    return bytes;
}
} // namespace

// The result archive is held to a setup archive's limits: too many entries, or entries that
// declare more bytes than a setup archive may unpack to, unpack nothing at all.
TEST_F (CloudCalibrationArchiveTest, AResultArchiveBeyondTheSetupArchiveLimitsUnpacksNothing)
{
    struct Case
    {
        const char* name;
        juce::MemoryBlock bytes;
        const char* reason;
    };

    // The first case is one entry over the limit with true sizes. In the second, each of two
    // entries declares half the limit plus one: for a limit of 100 that is 51 each, 102 together,
    // so neither is too large alone and the sum must be checked.
    const Case cases[] = {
        {"too many entries", resultArchive (SetupArchiveReader::maxEntries + 1, 0), "too many entries"},
        {"too many bytes", resultArchive (2, SetupArchiveReader::maxUnpackedBytes / 2 + 1), "unpack to more than"},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Replaces the archive of the previous case, so the folder holds one file before each
        // extraction.
        ASSERT_TRUE (folder["ToDownload.zip"].replaceWithData (c.bytes.getData(), c.bytes.getSize()));

        const auto extraction = Archive::extractResult (folder["ToDownload.zip"], folder.get());

        EXPECT_FALSE (extraction.ok);
        // Checks the reason as well, so that a refusal on other grounds does not pass for the
        // limit under test.
        EXPECT_TRUE (extraction.failure.contains (c.reason)) << extraction.failure;
        // One child means that neither results nor a staging folder remain beside the archive.
        EXPECT_EQ (folder.get().getNumberOfChildFiles (juce::File::findFilesAndDirectories), 1) << "the archive alone";
    }
}
