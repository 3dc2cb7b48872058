/*
 * Checks how the two firmware updaters turn a device's key, a line of space-separated fields, into
 * a status, a message and an image name. The answer depends on the fixed tables and on the image
 * set given to the updater at construction. The later tests cover the state around an update:
 * stored settings, the running mark and the refusals of prepare. No update is carried out here,
 * since each prepare call is refused.
 */
#include "firmware/FirmwareImageTables.h"
#include "firmware/FirmwareUpdaterGen1.h"
#include "firmware/FirmwareUpdaterGen2.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

namespace
{
/** Records what an update shows. */
struct RecordingWindow final : FirmwareProgressSink
{
    void showProgress (double progress) override { progresses.push_back (progress); }
    void showStatus (const juce::String& message) override { messages.add (message); }

    std::vector<double> progresses;
    juce::StringArray messages;
};

//==============================================================================
// Status tables

/** A store holding every image both tables name (the bytes do not matter here). */
std::shared_ptr<FirmwareImageSet> everyImage()
{
    auto set = std::make_shared<FirmwareImageSet>();

    // Both lists go into one set, so either updater can use it. A name left out would turn its
    // keys to -1, as the test without images shows.
    for (const auto& name : FirmwareImageTables::allGen1ImageNames())
        set->add (name, juce::MemoryBlock (4, true));

    for (const auto& name : FirmwareImageTables::allGen2ImageNames())
        set->add (name, juce::MemoryBlock (4, true));

    return set;
}

struct StatusCase
{
    int generation;
    const char* key;
    int status;
    const char* text;
    const char* image; // the image the lookup names ("" none)
};

TEST (FirmwareStatus, TheTablesGiveTheStatusOfEveryKey)
{
    const auto images = everyImage();
    FirmwareUpdaterGen1 gen1 (images);
    FirmwareUpdaterGen2 gen2 (images);

    // A status of 1 offers an update, 0 means the device runs the named image, and -1 offers
    // nothing. In the first generation even higher numbers can be offered the image: Q302A with
    // 0301 0309 gets 0300 0300. The second generation compares builds: against 5047, 5046 gives 1
    // and 5048 gives -1, though the image is still named. Its text for 0 ends in a full stop, its
    // text for -1 does not.
    const StatusCase cases[] = {
        {1, "Q207A 3 0013 0300 0300", 0, "Up-to-date", "_Q207A_3_0013_0300_0300_bin"},
        {1, "Q207A 3 0013 0299 0300", 1, "Update available.", "_Q207A_3_0013_0300_0300_bin"},
        {1, "Q207A 3 0013 0300 0301", 1, "Update available.", "_Q207A_3_0013_0300_0300_bin"},
        {1, "Q305A 3 0010 0300 0302", 0, "Up-to-date", "_Q305A_3_0010_0300_0302_bin"},
        {1, "Q305A 3 0010 0300 0303", -1, "Up-to-date", ""},
        {1, "q207a 3 0013 0300 0300", 1, "Update available.", "_Q207A_3_0013_0300_0300_bin"},
        {1, "Q207A 3 0013 0300", -1, "Up-to-date", ""},
        {1, "Q207A 3 0013 0300 0300 0300", -1, "Up-to-date", ""},
        {1, "Q207A  3 0013 0300 0300", -1, "Up-to-date", ""},
        {1, " \t Q302A 2 0008 0301 0309", 1, "Update available.", "_Q302A_2_0008_0300_0300_bin"},
        {1, "Q303A 2 0008 0300 030", -1, "Up-to-date", ""},
        {1, "Q607CF 3 0010 0300 0301", 0, "Up-to-date", "_Q607CF_3_0010_0300_0301_bin"},
        {1, "", -1, "Up-to-date", ""},
        {1, "    ", -1, "Up-to-date", ""},
        {1, "Q999A 3 0013 0300 0300", -1, "Up-to-date", ""},
        {2, "Q201A 2 0.2.0 1.12.2.5047 5047", 0, "Up-to-date.", "_Q201A_sw1_12_2_5047_hw0_2_0_bin"},
        {2, "Q201A 2 0.2.0 1.12.2.5046 5046", 1, "Update available.", "_Q201A_sw1_12_2_5047_hw0_2_0_bin"},
        {2, "Q201A 2 0.2.0 1.12.2.5048 5048", -1, "Up-to-date", "_Q201A_sw1_12_2_5047_hw0_2_0_bin"},
        {2, "Q201A 2 0.1.0 1.12.2.5047 5047", -1, "Up-to-date", ""},
        {2, "Q204A 2 0000 1.12.1.5027 5027", 0, "Up-to-date.", "_Q204A_sw1_12_1_5027_hw0_0_0_bin"},
        {2, "Q204A 2 0.0 1.12.1.5027 5027", -1, "Up-to-date", ""},
        {2, "Q403A 1 0.1.0 1.12.2.5047 5047", 0, "Up-to-date.", "_Q403A_sw1_12_2_5047_hw0_1_0_bin"},
        {2, "Q403A 1 0.2.0 1.12.2.5047 5047", -1, "Up-to-date", ""},
        {2, "Q701R 2 0.0.0 1.12.1.5027 5027", 0, "Up-to-date.", "_Q701_sw1_12_1_5027_hw0_0_0_bin"},
        {2, "Q901B 9 0.1.0 1.2.0.4437 4437", -1, "Up-to-date", ""},
        {2, "Q201A 2 0.2.0 1.12.2.5046", -1, "Up-to-date", ""},
        {2, "Q201A 2 \"0.2.0\" 1.12.2.5046 \"5046\"", 1, "Update available.", "_Q201A_sw1_12_2_5047_hw0_2_0_bin"},
        {2, "Q201A 2 0.2.0 1.12.2.x x", 1, "Update available.", "_Q201A_sw1_12_2_5047_hw0_2_0_bin"},
        {2, "ORV Adapter 1 0.0.0 1.2.3.4444 0", 0, "Up-to-date.", "ORVAdapter_sw1_2_3_4444_hw0_0_0_bin"},
        {2, "ORV Adapter 1 0.0.0 1.2.3.4443 0", 1, "Update available.", "ORVAdapter_sw1_2_3_4444_hw0_0_0_bin"},
        {2, "ORV Adapter 1 0.0.0 1.2.3 0", 1, "Update available.", "ORVAdapter_sw1_2_3_4444_hw0_0_0_bin"},
        {2, "ORV Adapter 1 0.1.0 1.2.3.4444 0", -1, "Up-to-date", ""},
        {2, "", -1, "Up-to-date", ""},
    };

    for (const auto& c : cases)
    {
        // New strings for each case, so that a name left by the case before cannot show up where
        // an empty one is expected.
        juce::String text, image;
        const int status =
            c.generation == 1 ? gen1.getFirmwareStatus (c.key, text) : gen2.getFirmwareStatus (c.key, text);
        EXPECT_EQ (status, c.status) << c.key;
        EXPECT_EQ (text, c.text) << c.key;

        // The name is checked apart from the status because -1 does not settle it: build 5048
        // gives -1 with a name, hardware 0.1.0 gives -1 without one.
        if (c.generation == 1)
            gen1.findImageName (c.key, image);
        else
            gen2.findImageName (c.key, image);

        EXPECT_EQ (image, c.image) << c.key;
    }
}

TEST (FirmwareStatus, AVeryLongKeyIsReadWithoutHarm)
{
    FirmwareUpdaterGen1 gen1 (everyImage());
    FirmwareUpdaterGen2 gen2 (everyImage());
    // 13 characters repeated 5000 times make 65,000. The first three fields are ones the
    // first-generation lookup knows, so this also shows that a good beginning is not enough for a
    // match.
    const auto longKey = juce::String::repeatedString ("Q207A 3 0013 ", 5000);
    juce::String text;

    EXPECT_EQ (gen1.getFirmwareStatus (longKey, text), -1);
    EXPECT_EQ (gen2.getFirmwareStatus (longKey, text), -1);
}

TEST (FirmwareStatus, WithoutImagesNothingIsOfferedAndNothingPrepared)
{
    LogCapture logs;
    FirmwareUpdaterGen1 gen1 (FirmwareImages::none());
    FirmwareUpdaterGen2 gen2 (FirmwareImages::none());
    juce::String text, name ("Not available");

    // With the images present this key gives 1, as in the table above.
    EXPECT_EQ (gen1.getFirmwareStatus ("Q207A 3 0013 0299 0300", text), -1);
    EXPECT_EQ (gen1.getFirmwareStatus ("Q207A 3 0013 0300 0300", text), -1)
        << "a key that names the image it runs: no redo without the image";
    EXPECT_EQ (text, "Up-to-date");
    EXPECT_EQ (gen2.getFirmwareStatus ("ORV Adapter 1 0.0.0 1.2.3.4443 0", text), -1);
    EXPECT_FALSE (gen2.findImageName ("ORV Adapter 1 0.0.0 1.2.3.4443 0", name));
    EXPECT_FALSE (gen1.prepare (FirmwareTarget::device (0x123456), "Not available", nullptr, nullptr));
    EXPECT_FALSE (gen2.prepare (FirmwareTarget::adapter(), "Not available", nullptr, nullptr));
    EXPECT_EQ (logs.count ("Firmware image not found: Not available"), 2);
}

TEST (FirmwareStatus, TheTablesNameTwentyOneImagesEach)
{
    EXPECT_EQ (FirmwareImageTables::allGen1ImageNames().size(), 21);
    EXPECT_EQ (FirmwareImageTables::allGen2ImageNames().size(), 21);
}

TEST (FirmwareUpdaterGen1, StoredSettingsStartErasedAndTheBarcodeIsKept)
{
    FirmwareUpdaterGen1 updater;

    // This loop would pass on an empty container, hence the size check after it. ASSERT stops at
    // the first wrong byte instead of reporting up to 2048.
    for (const auto byte : updater.getStoredSettings())
        ASSERT_EQ (byte, 0xFF);

    EXPECT_EQ (updater.getStoredSettings().size(), 2048u);

    updater.setBarcodeText ("123-4567");
    EXPECT_EQ (updater.getBarcodeText(), "123-4567");
}

//==============================================================================
// Second generation

/** A second-generation updater whose lookup leaves the status text alone. */
class Gen2QuietLookup final : public FirmwareUpdaterGen2
{
public:
    bool findImageName (const juce::String&, juce::String&) override { return false; }
};

TEST (FirmwareUpdaterGen2, EachStatusRequestStartsFromUpToDate)
{
    // The lookup finds nothing and writes nothing, so the result is what getFirmwareStatus starts
    // from: status upToDate and the text with its full stop.
    Gen2QuietLookup updater;
    juce::String text;

    EXPECT_EQ (updater.getFirmwareStatus ("Q201A 2 0.2.0 1.12.2.5047 5047", text), FirmwareStatus::upToDate);
    EXPECT_EQ (text, "Up-to-date.");
}

TEST (FirmwareUpdaterGen2, OnlyOneStarterMarksItRunning)
{
    FirmwareUpdaterGen2 updater;

    EXPECT_FALSE (updater.isRunning());
    // The call both tests and sets the mark: the first caller gets true, and a second one gets
    // false while the mark stands.
    EXPECT_TRUE (updater.markRunningIfIdle());
    EXPECT_TRUE (updater.isRunning());
    EXPECT_EQ (updater.getProgress(), 0.0);
    EXPECT_FALSE (updater.markRunningIfIdle());
}

TEST (FirmwareUpdaterGen2, PrepareIsRefusedWhileAnUpdateRuns)
{
    LogCapture logs;
    FirmwareUpdaterGen2 updater;
    // Setting the mark is enough to act as a running update, with no device needed.
    ASSERT_TRUE (updater.markRunningIfIdle());

    EXPECT_FALSE (updater.prepare (FirmwareTarget::adapter(), "any", nullptr, nullptr));
    // prepare also returns false for a missing image, so the log entry is what shows the reason
    // for this refusal.
    EXPECT_EQ (logs.count ("an update is running"), 1);
}

} // namespace
