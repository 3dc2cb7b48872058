// The setup file format: banner, header and sections, read back and written again.

#include "common/TestStreams.h"
#include "platform/Clock.h"
#include "setup/SystemSetup.h"
#include "support/LogCapture.h"
#include "support/SetupBuilder.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cstdlib>
#include <string>

namespace
{
const juce::File goldenFile = juce::File (ORV_TEST_DATA_DIR).getChildFile ("setup/golden.tyr");

/** The day every test writes on: the stamps read "Calibrated 14 Oct 2022". */
juce::Time writingDay()
{
    return juce::Time (2022, 9, 14, 12, 0, 0, 0, true);
}

std::string bytesOf (const juce::File& file)
{
    juce::MemoryBlock block;
    file.loadFileAsData (block);
    return std::string (static_cast<const char*> (block.getData()), block.getSize());
}

std::string written (SystemSetup& setup, juce::Time day = writingDay())
{
    FixedClock clock (day);
    juce::MemoryOutputStream out;
    EXPECT_TRUE (setup.writeToStream (&out, clock, nullptr));
    return std::string (static_cast<const char*> (out.getData()), out.getDataSize());
}

/** A fresh setup read from the bytes; `complete` gets readFromStream's result. */
std::unique_ptr<SystemSetup> readSetup (const std::string& bytes, bool* complete = nullptr)
{
    auto setup = std::make_unique<SystemSetup>();
    setup->setVersion ("4.2.2");
    juce::MemoryInputStream in (bytes.data(), bytes.size(), false);
    const bool result = setup->readFromStream (&in);

    if (complete != nullptr)
        *complete = result;

    return setup;
}

/** The golden setup as the pages would have made it: two devices, two groups, the second active. */
std::unique_ptr<SystemSetup> goldenSetup()
{
    auto setup = std::make_unique<SystemSetup>();
    setup->setVersion ("4.2.2");
    SetupBuilder::fill (*setup, {"Q201A", "Q401A"}, {"Stereo", "Movie"});
    setup->setActiveGroupNumber (2);

    auto& s = setup->getSettings();
    s.adapterSoftwareVersion = "2.7.5";
    s.setupName = "Studio A";
    s.roomWidth = 3.5;
    s.roomLength = 5.25;
    s.roomHeight = static_cast<double> (2.7f);
    s.created = "Calibrated 3 Mar 2021";
    s.volume = -30.5f;
    s.volumeMaxLimit = -6.0f;
    s.levelPanelEnabled = true;
    s.showInfoType = 2;
    s.startupLevel = -20.0f;
    s.systemSensitivity = 1.5f;
    s.zdtDelay = 30;
    s.zdtSensitivity = 2;
    return setup;
}

std::string replaced (std::string text, const std::string& from, const std::string& to)
{
    const auto at = text.find (from);
    EXPECT_NE (at, std::string::npos) << from;

    if (at != std::string::npos)
        text.replace (at, from.size(), to);

    return text;
}

//==============================================================================
TEST (SetupFileFormat, TheWriterWritesTheGoldenFile)
{
    auto setup = goldenSetup();
    const auto bytes = written (*setup);

    // ORV_WRITE_GOLDEN=1 writes the file anew (review the difference before committing it).
    if (std::getenv ("ORV_WRITE_GOLDEN") != nullptr)
        goldenFile.replaceWithData (bytes.data(), bytes.size());

    EXPECT_EQ (bytes, bytesOf (goldenFile));
}

TEST (SetupFileFormat, GoldenFileIsWrittenBackByteForByte)
{
    const auto golden = bytesOf (goldenFile);
    bool complete = false;
    auto setup = readSetup (golden, &complete);

    ASSERT_TRUE (complete);
    EXPECT_EQ (setup->getNumDevices(), 2);
    EXPECT_EQ (setup->getGroupCount(), 2);
    EXPECT_EQ (setup->getActiveGroupNumber(), 2);
    EXPECT_EQ (setup->getGroupName (1), "Stereo");
    EXPECT_EQ (setup->getSettings().magic, "ORV4_v2");
    EXPECT_EQ (setup->getSettings().roomWidth, 3.5);
    EXPECT_EQ (setup->getSettings().volume, -30.5f);

    // The devices point at their models in the active group.
    for (int d = 0; d < 2; ++d)
        EXPECT_EQ (setup->getDevice (d)->getModel(), setup->groups().getGroup (2)->getMember (d)) << d;

    EXPECT_EQ (written (*setup), golden);
}

TEST (SetupFileFormat, BannerAndHeaderLinesAreThoseOfTheFile)
{
    const auto golden = bytesOf (goldenFile);
    const std::string dashes (50, '-');
    const std::string expectedStart =
        dashes + "\r\n \r\nORV generated file.\r\nDO NOT EDIT MANUALLY !\r\n \r\n" + dashes +
        "\r\n \r\nMagic: ORV4_v2\r\nORV_Version: 4.2.2\r\nAdapter_SW_Version: 2.7.5\r\n"
        "Setup_Name: Studio A\r\nRoomWidth: 3.5\r\nRoomLenght: 5.25\r\nRoomHeight: 2.7\r\n"
        "Created: Calibrated 3 Mar 2021\r\nModified: Calibrated 14 Oct 2022\r\n \r\n"
        "GridSize: 7\r\nORVTheme: DARK\r\nDevices: 2\r\nMicReferenceLevel: 70\r\n"
        "LEDOFF: 0\r\nVolume: -30.5\r\nVolume_Max_Limit: -6\r\nPowerMateKnopEnabled: 0\r\n"
        "LevelPanelEnabled: 1\r\nAutomaticPowerUp: 1\r\nAutomaticShutDown: 0\r\n"
        "ShowInfoType: 2\r\nStartupLevel: -20\r\nSystemSensitivity: 1.5\r\nZDTDelay: 30\r\n"
        "ZDTSensitivity: 2\r\nLEDDisable: 100\r\nInputMode: 3\r\nGroups: 2\r\n"
        "Active_Group: 2\r\nHeader_End: \r\n \r\nModel:Q201A\r\n";
    EXPECT_EQ (golden.substr (0, expectedStart.size()), expectedStart);
    EXPECT_EQ (golden.find ("\xEF\xBB\xBF"), std::string::npos);
}

TEST (SetupFileFormat, VariantsOfTheHeaderReadTheSame)
{
    const auto golden = bytesOf (goldenFile);
    const auto headerStart = golden.find ("Magic: ");
    const auto headerEnd = golden.find ("Header_End: ");
    const auto header = golden.substr (headerStart, headerEnd - headerStart);

    // The header lines in reverse order.
    juce::StringArray lines;
    lines.addTokens (juce::String (header), "\r\n", "");
    lines.removeEmptyStrings();
    juce::String reversed;
    for (int i = lines.size(); --i >= 0;)
        reversed << lines[i] << "\r\n";

    struct Variant
    {
        const char* name;
        std::string bytes;
    };

    const Variant variants[] = {
        {"another key order", golden.substr (0, headerStart) + reversed.toStdString() + golden.substr (headerEnd)},
        {"tab before a key", replaced (golden, "\r\nRoomWidth: ", "\r\n\t\tRoomWidth: ")},
        {"comma as decimal point", replaced (golden, "RoomWidth: 3.5", "RoomWidth: 3,5")},
        {"no banner", golden.substr (headerStart)},
        {"LF only", juce::String (golden).replace ("\r\n", "\n").toStdString()},
        {"CR only", juce::String (golden).replace ("\r\n", "\r").toStdString()},
        {"byte-order mark", "\xEF\xBB\xBF" + golden},
    };

    for (const auto& variant : variants)
    {
        bool complete = false;
        auto setup = readSetup (variant.bytes, &complete);
        EXPECT_TRUE (complete) << variant.name;
        EXPECT_EQ (written (*setup), golden) << variant.name;
    }
}

TEST (SetupFileFormat, EveryModelClassIsWrittenBackByteForByteWhateverItsLineEnds)
{
    // A device of every class of the catalogue and the TK subwoofer with its channels, in three
    // groups: every section kind (fields, blocks, coefficient lines, fixed lines) goes through the
    // writer, the reader and the writer again.
    auto setup = std::make_unique<SystemSetup>();
    setup->setVersion ("4.2.2");
    SetupBuilder::fill (*setup,
                        {"Q201A", "Q401A", "Q203A", "Q302A", "Q305A", "Q207A", "Q502A", "R601A", "Q901A", "Q901B"},
                        {"Stereo", "Movie", "Night"});
    SetupBuilder::addTkSubwoofer (*setup, 900001);
    SetupBuilder::addGroups (*setup, {"With TK"});
    const auto bytes = written (*setup);

    struct Variant
    {
        const char* name;
        std::string bytes;
    };

    const Variant variants[] = {
        {"as written", bytes},
        {"LF only", juce::String (bytes).replace ("\r\n", "\n").toStdString()},
        {"CR only", juce::String (bytes).replace ("\r\n", "\r").toStdString()},
        {"byte-order mark", "\xEF\xBB\xBF" + bytes},
        {"tabs and blanks before keys", juce::String (bytes)
                                            .replace ("\r\nNotch:", "\r\n\t Notch:")
                                            .replace ("\r\nCOEFF:", "\r\n\tCOEFF:")
                                            .toStdString()},
        {"blanks after colons", juce::String (bytes)
                                    .replace ("\r\nGain:", "\r\nGain: ")
                                    .replace ("\r\nLevel_Sensitivity:", "\r\nLevel_Sensitivity:\t")
                                    .toStdString()},
    };

    for (const auto& variant : variants)
    {
        bool complete = false;
        auto again = readSetup (variant.bytes, &complete);
        EXPECT_TRUE (complete) << variant.name;
        EXPECT_EQ (again->getNumDevices(), setup->getNumDevices()) << variant.name;
        EXPECT_EQ (again->getGroupCount(), 4) << variant.name;
        EXPECT_EQ (written (*again), bytes) << variant.name;
    }
}

//==============================================================================
TEST (SetupFileFormat, StampsAreSetFromTheClocksDay)
{
    SystemSetup setup;
    SetupBuilder::fill (setup, {"Q201A"}, {"Group"});

    const auto first = written (setup);
    EXPECT_EQ (setup.getSettings().created, "Calibrated 14 Oct 2022");
    EXPECT_EQ (setup.getSettings().modified, "Calibrated 14 Oct 2022");
    EXPECT_EQ (written (setup), first); // twice on one day: identical

    written (setup, juce::Time (2023, 0, 2, 9, 0, 0, 0, true));
    EXPECT_EQ (setup.getSettings().created, "Calibrated 14 Oct 2022");
    EXPECT_EQ (setup.getSettings().modified, "Calibrated 2 Jan 2023");
}

TEST (SetupFileFormat, EmptySetupWritesZeroCountsAndDoesNotReadAsComplete)
{
    SystemSetup setup;
    const auto bytes = written (setup);
    EXPECT_NE (bytes.find ("\r\nDevices: 0\r\n"), std::string::npos);
    EXPECT_NE (bytes.find ("\r\nGroups: 0\r\n"), std::string::npos);
    EXPECT_NE (bytes.find ("\r\nActive_Group: 0\r\n"), std::string::npos);

    bool complete = true;
    readSetup (bytes, &complete);
    EXPECT_FALSE (complete);

    EXPECT_FALSE (setup.writeToStream (nullptr, FixedClock (writingDay()), nullptr));
    EXPECT_FALSE (setup.readFromStream (nullptr));
}

TEST (SetupFileFormat, AStreamThatRefusesBytesMakesTheWriteFail)
{
    auto setup = goldenSetup();
    const auto bytes = written (*setup);

    // Wherever the disk fills up (banner, header, a device, a group), the write says so.
    for (const size_t capacity : {size_t (0), size_t (200), bytes.size() / 2, bytes.size() - 1})
    {
        TestStreams::FullDiskStream disk (capacity);
        EXPECT_FALSE (setup->writeToStream (&disk, FixedClock (writingDay()), nullptr)) << capacity;
    }

    TestStreams::FullDiskStream roomy (bytes.size());
    EXPECT_TRUE (setup->writeToStream (&roomy, FixedClock (writingDay()), nullptr));
    EXPECT_EQ (roomy.taken, bytes);
}

TEST (SetupFileFormat, MultiLineTextsStayOnTheirLine)
{
    SystemSetup setup;
    SetupBuilder::fill (setup, {"Q201A"}, {"Group"});
    setup.getSettings().setupName = "Studio\r\nGridSize: 9";
    bool complete = false;
    auto back = readSetup (written (setup), &complete);

    EXPECT_TRUE (complete);
    EXPECT_EQ (back->getSettings().setupName, "Studio  GridSize: 9");
    EXPECT_EQ (back->getGridSize(), 7);
}

/** Header edits of the golden file and what they read as. */
TEST (SetupFileFormat, HeaderValueRules)
{
    const auto golden = bytesOf (goldenFile);

    struct Case
    {
        const char* from;
        const char* to;
        bool complete;
        std::function<void (const SystemSetup&)> check;
    };

    const Case cases[] = {
        {"PowerMateKnopEnabled: 0", "PowerMateKnopEnabled:", true,
         [] (const SystemSetup& s) { EXPECT_TRUE (s.isPowerMateEnabled()); }},
        {"AutomaticPowerUp: 1", "AutomaticPowerUp: 0", true,
         [] (const SystemSetup& s) { EXPECT_FALSE (s.getAutomaticPowerUp()); }},
        {"RoomWidth: 3.5", "RoomWidth: 3.1", true,
         [] (const SystemSetup& s) { EXPECT_EQ (s.getSettings().roomWidth, static_cast<double> (3.1f)); }},
        {"RoomWidth: 3.5", "RoomWidth: nan", true,
         [] (const SystemSetup& s) { EXPECT_EQ (s.getSettings().roomWidth, 3.0); }},
        {"RoomWidth: 3.5", "RoomWidth: -inf", true,
         [] (const SystemSetup& s) { EXPECT_EQ (s.getSettings().roomWidth, 3.0); }},
        {"RoomWidth: 3.5", "RoomWidth: 1e39", true,
         [] (const SystemSetup& s) { EXPECT_EQ (s.getSettings().roomWidth, 3.0); }},
        {"RoomWidth: 3.5", "RoomWidth: 3.4028234663852886e38", true,
         [] (const SystemSetup& s) { EXPECT_EQ (s.getSettings().roomWidth, static_cast<double> (FLT_MAX)); }},
        {"RoomWidth: 3.5", "RoomWidth: +2,5", true,
         [] (const SystemSetup& s) { EXPECT_EQ (s.getSettings().roomWidth, 2.5); }},
        {"RoomWidth: 3.5", "RoomWidth: abc", true,
         [] (const SystemSetup& s) { EXPECT_EQ (s.getSettings().roomWidth, 0.0); }},
        {"Volume: -30.5", "Volume: 1e999", true, [] (const SystemSetup& s) { EXPECT_EQ (s.getVolume(), -90.0f); }},
        {"Volume: -30.5", "Volume: -4e38", true, [] (const SystemSetup& s) { EXPECT_EQ (s.getVolume(), -90.0f); }},
        {"Volume: -30.5", "Volume: loud", true, [] (const SystemSetup& s) { EXPECT_EQ (s.getVolume(), -90.0f); }},
        {"Volume_Max_Limit: -6", "Volume_Max_Limit: 12", true,
         [] (const SystemSetup& s) { EXPECT_EQ (s.getVolumeMaxLimit(), 0.0f); }},
        {"GridSize: 7", "GridSize: 9.8x", true, [] (const SystemSetup& s) { EXPECT_EQ (s.getGridSize(), 9); }},
        {"Magic: ORV4_v2", "Magic: ORVv3_7", true,
         [] (const SystemSetup& s) { EXPECT_EQ (s.getSettings().magic, "ORVv3_7"); }},
        {"Setup_Name: Studio A", "Setup_Name: a:b", true,
         [] (const SystemSetup& s) { EXPECT_EQ (s.getSettings().setupName, "a:b"); }},
        {"ORV_Version: 4.2.2", "ORV_Version: 3.0", true,
         [] (const SystemSetup& s) { EXPECT_EQ (s.getSettings().orvVersion, "4.2.2"); }},
        {"Active_Group: 2", "Active_Group: 3", true,
         [] (const SystemSetup& s) { EXPECT_EQ (s.getActiveGroupNumber(), 1); }},
        {"Active_Group: 2", "Active_Group: 0", false,
         [] (const SystemSetup& s) { EXPECT_EQ (s.getDevice (0)->getModel(), nullptr); }},
        {"Active_Group: 2", "Active_Group: -1", false, [] (const SystemSetup&) {}},
        {"Groups: 2", "Groups: 0", false, [] (const SystemSetup& s) { EXPECT_EQ (s.getGroupCount(), 0); }},
        // The second group's section would be lost without a word: the counts disagree.
        {"Groups: 2", "Groups: 1", false,
         [] (const SystemSetup& s)
         {
             EXPECT_EQ (s.getGroupCount(), 1);
             EXPECT_EQ (s.getReadDamage().size(), 1);
         }},
        {"Devices: 2", "Devices: 0", false, [] (const SystemSetup& s) { EXPECT_EQ (s.getNumDevices(), 0); }},
        {"Devices: 2\r\n", "", false, [] (const SystemSetup& s) { EXPECT_EQ (s.getNumDevices(), 0); }},
    };

    for (const auto& c : cases)
    {
        bool complete = !c.complete;
        auto setup = readSetup (replaced (golden, c.from, c.to), &complete);
        EXPECT_EQ (complete, c.complete) << c.to;
        c.check (*setup);
    }
}

/** Damage that the reader meets and what it leaves in the setup it read into. */
TEST (SetupFileFormat, DamagedFilesReadAsIncomplete)
{
    const auto golden = bytesOf (goldenFile);
    const auto secondDevice = golden.find ("Model:Q401A");
    const auto firstGroup = golden.find ("Group_Name:");
    const auto lastGroupEnd = golden.rfind ("Group_End:");

    struct Case
    {
        const char* name;
        std::string bytes;
        bool complete;
        int devices, groups;
    };

    const Case cases[] = {
        {"end before Header_End", golden.substr (0, golden.find ("Groups: ")), false, 0, 0},
        // The counts decide how the sections are read, and the sections the file holds are
        // counted by their first lines: a count that disagrees with them fails the read.
        {"Devices above the sections present", replaced (golden, "Devices: 2", "Devices: 3"), false, 3, 2},
        {"device without Data_End at the end", golden.substr (0, secondDevice + 40), false, 1, 0},
        {"group without Group_End", golden.substr (0, lastGroupEnd), false, 2, 1},
        // The device rounds end with the stream; every model section on the way counts as a device.
        {"huge counts",
         replaced (replaced (golden, "Devices: 2", "Devices: 2000000000"), "Groups: 2", "Groups: 2000000000"), false, 6,
         0},
        {"long line in the header",
         replaced (golden, "GridSize: 7", "Note: " + std::string (1 << 21, 'x') + "\r\nGridSize: 7"), true, 2, 2},
        {"binary noise", std::string ("\x00\xff\x13\x80:\r\x01\x02", 8) + std::string (3000, '\xfe'), false, 0, 0},
        {"empty", std::string(), false, 0, 0},
        {"only the groups", golden.substr (firstGroup), false, 0, 0},
    };

    for (const auto& c : cases)
    {
        bool complete = !c.complete;
        auto setup = readSetup (c.bytes, &complete);
        EXPECT_EQ (complete, c.complete) << c.name;
        EXPECT_EQ (setup->getNumDevices(), c.devices) << c.name;
        EXPECT_EQ (setup->getGroupCount(), c.groups) << c.name;
    }
}

/** The file with every 97th byte made a NUL (a damaged disk block, a broken copy). */
std::string withNulEvery97Bytes (std::string bytes)
{
    for (size_t i = 96; i < bytes.size(); i += 97)
        bytes[i] = '\0';

    return bytes;
}

/** A file whose sections no longer agree with the header's counts loses devices or groups when
    it is read by the counts: it does not read, and the read says why. */
TEST (SetupFileFormat, CountsThatDisagreeWithTheSectionsFailTheRead)
{
    const auto golden = bytesOf (goldenFile);
    const auto nineteen = bytesOf (juce::File (ORV_TEST_DATA_DIR).getChildFile ("setup/all-models-placed.tyr"));

    struct Case
    {
        const char* name;
        std::string bytes;
        const char* said;
    };

    const Case cases[] = {
        // "1e999" reads as 1: the other 18 sections would be skipped as lines of the first group.
        {"Devices: 1e999", replaced (nineteen, "Devices: 19", "Devices: 1e999"),
         "The header counts 1 devices; the file holds 19 device sections."},
        {"Devices: 1", replaced (golden, "Devices: 2", "Devices: 1"),
         "The header counts 1 devices; the file holds 2 device sections."},
        {"Groups: 1", replaced (golden, "Groups: 2", "Groups: 1"),
         "The header counts 1 groups; the file holds 2 group sections."},
        // Each lost end line merges two sections into one device, each lost first line loses one.
        {"a NUL every 97 bytes", withNulEvery97Bytes (nineteen), "device sections"},
        // The first device takes the second's lines, the second the first group's name.
        {"a device section without its end line", replaced (golden, "Data_End: \r\n", ""),
         "a section lost its first or last line"},
        {"a device's first line damaged", replaced (golden, "Model:Q401A", "Mod#l:Q401A"),
         "The header counts 2 devices; the file holds 1 device sections."},
        {"a group's first line damaged", replaced (golden, "Group_Name:Movie", "Group_Nam:Movie"),
         "The header counts 2 groups; the file holds 1 group sections."},
        {"a device section after the groups",
         golden +
             golden.substr (golden.find ("Model:Q201A"), golden.find ("Model:Q401A") - golden.find ("Model:Q201A")),
         "The header counts 2 devices; the file holds 3 device sections."},
    };

    for (const auto& c : cases)
    {
        bool complete = true;
        auto setup = readSetup (c.bytes, &complete);
        EXPECT_FALSE (complete) << c.name;
        EXPECT_TRUE (setup->getReadDamage().joinIntoString ("\n").contains (c.said))
            << c.name << ": " << setup->getReadDamage().joinIntoString ("\n");
    }

    // The file as written reads without a word.
    bool complete = false;
    EXPECT_TRUE (readSetup (nineteen, &complete)->getReadDamage().isEmpty());
    EXPECT_TRUE (complete);
}

/** A level the file's decimal rule would read as 0 dB, the loudest level, is taken as missing:
    the setup keeps its default, and the read says so. */
TEST (SetupFileFormat, LevelsThatDoNotReadAreTakenAsMissing)
{
    const auto golden = bytesOf (goldenFile);

    struct Case
    {
        const char* from;
        const char* to;
        std::function<float (const SystemSetup&)> level;
        float expected;
        bool noted;
    };

    const auto volume = [] (const SystemSetup& s) { return s.getVolume(); };
    const auto limit = [] (const SystemSetup& s) { return s.getVolumeMaxLimit(); };
    const auto preset1 = [] (const SystemSetup& s) { return s.groups().getGroup (2)->getVolumePreset (1); };
    const auto preset2 = [] (const SystemSetup& s) { return s.groups().getGroup (2)->getVolumePreset (2); };
    const auto movieOnly = [] (const std::string& text, const char* from, const char* to)
    {
        const auto movie = text.find ("Group_Name:Movie");
        return text.substr (0, movie) + replaced (text.substr (movie), from, to);
    };

    const Case cases[] = {
        {"Volume: -30.5", "Volume:", volume, -90.0f, true},
        {"Volume: -30.5", "Volume: abc", volume, -90.0f, true},
        {"Volume: -30.5", "Volume: 0x7fffffff", volume, -90.0f, true},
        {"Volume: -30.5", "Volume: 1e20", volume, -90.0f, true},
        {"Volume: -30.5", "Volume: 0.5", volume, -90.0f, true},
        {"Volume: -30.5", "Volume: nan", volume, -90.0f, true},
        {"Volume: -30.5", "Volume: -12 dB", volume, -90.0f, true},
        // Numbers that are levels: "-0" is 0 dB as the writer writes it, a comma is a point.
        {"Volume: -30.5", "Volume: -0", volume, 0.0f, false},
        {"Volume: -30.5", "Volume: -20,5 ", volume, -20.5f, false},
        {"Volume: -30.5", "Volume: -1e3", volume, -1000.0f, false},
        {"Volume_Max_Limit: -6", "Volume_Max_Limit: abc", limit, 0.0f, true},
        {"Volume_Max_Limit: -6", "Volume_Max_Limit: -80", limit, -60.0f, false},
    };

    for (const auto& c : cases)
    {
        bool complete = false;
        auto setup = readSetup (replaced (golden, c.from, c.to), &complete);
        EXPECT_TRUE (complete) << c.to;
        EXPECT_EQ (c.level (*setup), c.expected) << c.to;
        EXPECT_EQ (setup->getReadDamage().size(), c.noted ? 1 : 0) << c.to;
        EXPECT_EQ (setup->hasStoredLevel(), !(c.noted && juce::String (c.from).startsWith ("Volume:"))) << c.to;
    }

    // A group's preset levels: the group's defaults, -40 and -50 dB, with the group named.
    for (const auto* to : {"VolumePreset1:abc", "VolumePreset1:", "VolumePreset1:1e20"})
    {
        bool complete = false;
        auto setup = readSetup (movieOnly (golden, "VolumePreset1:-40", to), &complete);
        EXPECT_TRUE (complete) << to;
        EXPECT_EQ (preset1 (*setup), -40.0f) << to;
        ASSERT_EQ (setup->getReadDamage().size(), 1) << to;
        EXPECT_TRUE (setup->getReadDamage()[0].contains ("\"Movie\"")) << setup->getReadDamage()[0];
        EXPECT_TRUE (setup->getReadDamage()[0].contains ("\"VolumePreset1\"")) << setup->getReadDamage()[0];
    }

    bool complete = false;
    auto setup = readSetup (movieOnly (golden, "VolumePreset2:-50", "VolumePreset2:-7,5"), &complete);
    EXPECT_EQ (preset2 (*setup), -7.5f);
    EXPECT_TRUE (setup->getReadDamage().isEmpty());

    // A file without "Volume" holds no stored level either; one written reads back as it was.
    EXPECT_FALSE (readSetup (replaced (golden, "Volume: -30.5\r\n", ""))->hasStoredLevel());
    EXPECT_TRUE (readSetup (golden)->hasStoredLevel());
}

/** Repeated sections of one device (a file of 1,900 copies took minutes to bind) are one device. */
TEST (SetupFileFormat, RepeatedSectionsOfOneDeviceAreOneDevice)
{
    const auto golden = bytesOf (goldenFile);
    const auto first = golden.find ("Model:Q201A");
    const auto firstSection = golden.substr (first, golden.find ("Model:Q401A") - first);
    std::string repeats;

    for (int i = 0; i < 1899; ++i)
        repeats += firstSection;

    const auto bytes = replaced (golden, "Devices: 2", "Devices: 1901").insert (first, repeats);
    bool complete = false;
    auto setup = readSetup (bytes, &complete);

    ASSERT_TRUE (complete);
    ASSERT_EQ (setup->getNumDevices(), 2);
    EXPECT_EQ (setup->getDevice (0)->getSerialNumber(), 1001);
    EXPECT_EQ (setup->getDevice (1)->getSerialNumber(), 1002);
    EXPECT_EQ (setup->getDevice (0)->getModel(), setup->groups().getGroup (2)->getMember (0));
    EXPECT_EQ (setup->getReadDamage(),
               juce::StringArray ("The device 1001 is in the file 1900 times: it is read as one device."));
    EXPECT_EQ (written (*setup).find ("Devices: 2\r\n") != std::string::npos, true);
}

TEST (SetupFileFormat, ReadingLogsTheCounts)
{
    LogCapture logs;
    readSetup (bytesOf (goldenFile));
    EXPECT_EQ (logs.count ("\tReading ORVSetup."), 1);
    EXPECT_EQ (logs.count ("\tCreating device objects:2"), 1);
    EXPECT_EQ (logs.count ("\tCreating group objects:2"), 1);
}
} // namespace
