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
// First generation

/** A first-generation updater whose table has one row and whose image store is scripted. */
class Gen1WithRow final : public FirmwareUpdaterGen1
{
public:
    bool findImageName (const juce::String&, juce::String& imageName) override
    {
        if (row.isEmpty())
            return false;

        imageName = row;
        return true;
    }

    bool hasImage (const juce::String&) const override { return embedded; }

    juce::String row;
    bool embedded = false;
};

struct Gen1Case
{
    const char* name;
    const char* row; // the image the table names; empty: no row
    bool embedded;
    const char* versionText;
    int status;
    const char* text;
};

void PrintTo (const Gen1Case& c, std::ostream* os)
{
    *os << c.name;
}

class Gen1Status : public ::testing::TestWithParam<Gen1Case>
{
};

TEST_P (Gen1Status, MapsTheLookupToAStatusByte)
{
    const auto& c = GetParam();
    Gen1WithRow updater;
    updater.row = c.row;
    updater.embedded = c.embedded;
    juce::String text;

    EXPECT_EQ (updater.getFirmwareStatus (c.versionText, text), c.status);
    EXPECT_EQ (text, c.text);
}

INSTANTIATE_TEST_SUITE_P (Cases, Gen1Status,
                          ::testing::Values (Gen1Case{"runsTheImage", "_Q207A_3_0013_0300_0300_bin", false,
                                                      "Q207A 3 0013 0300 0300", 0, "Up-to-date"},
                                             Gen1Case{"olderMicroVersion", "_Q207A_3_0013_0300_0300_bin", true,
                                                      "Q207A 3 0013 0299 0300", 1, "Update available."},
                                             Gen1Case{"imageNotEmbedded", "_Q207A_3_0013_0300_0300_bin", false,
                                                      "Q207A 3 0013 0299 0300", 0xFF, "Up-to-date"},
                                             Gen1Case{"lowerCaseNeverCountsAsRunning", "_Q207A_3_0013_0300_0300_bin",
                                                      true, "q207a 3 0013 0300 0300", 1, "Update available."},
                                             Gen1Case{"emptyTextWithARow", "_Q302A_2_0008_0300_0300_bin", false, "", 0,
                                                      "Up-to-date"},
                                             Gen1Case{"noRow", "", true, "Q207A 3 0013 0300 0300", 0xFF, "Up-to-date"},
                                             Gen1Case{"emptyTextWithoutRow", "", true, "", 0, "Up-to-date"}),
                          [] (const auto& info) { return std::string (info.param.name); });

TEST (FirmwareUpdaterGen1, WithoutEmbeddedImagesNothingIsOfferedOrPrepared)
{
    LogCapture logs;
    FirmwareUpdaterGen1 updater;
    RecordingWindow window;
    juce::String text, name ("Not available");

    EXPECT_EQ (updater.getStatusText(), "");
    EXPECT_EQ (updater.getFirmwareStatus ("Q207A 3 0013 0300 0300", text), FirmwareStatus::noImage);
    EXPECT_EQ (text, "Up-to-date");
    EXPECT_FALSE (updater.findImageName ("Q207A 3 0013 0300 0300", name));
    EXPECT_EQ (name, "Not available") << "the caller's preset stays";

    updater.requestAbort();
    EXPECT_FALSE (updater.prepare (FirmwareTarget::device (0x123456), name, nullptr, &window));
    EXPECT_FALSE (updater.isAbortRequested()) << "prepare clears the abort flag";
    EXPECT_EQ (logs.count ("Firmware image not found: Not available"), 1);

    EXPECT_FALSE (updater.runUpdate());
    EXPECT_EQ (window.messages.size(), 1);
}

TEST (FirmwareUpdaterGen1, StoredSettingsStartErasedAndTheBarcodeIsKept)
{
    FirmwareUpdaterGen1 updater;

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
    Gen2QuietLookup updater;
    juce::String text;

    EXPECT_EQ (updater.getFirmwareStatus ("Q201A 2 0.2.0 1.12.2.5047 5047", text), FirmwareStatus::upToDate);
    EXPECT_EQ (text, "Up-to-date.");
}

TEST (FirmwareUpdaterGen2, WithoutEmbeddedImagesNoUpdateIsOffered)
{
    LogCapture logs;
    FirmwareUpdaterGen2 updater;
    juce::String text, name ("Not available");

    EXPECT_EQ (updater.getFirmwareStatus ("ORV Adapter 1 0.0.0 1.2.3.4443 0", text), FirmwareStatus::noImage);
    EXPECT_EQ (text, "Up-to-date");
    EXPECT_FALSE (updater.findImageName ("ORV Adapter 1 0.0.0 1.2.3.4443 0", name));
    EXPECT_EQ (name, "Not available");

    EXPECT_FALSE (updater.prepare (FirmwareTarget::adapter(), name, nullptr, nullptr));
    EXPECT_EQ (logs.count ("Firmware image not found: Not available"), 1);
}

TEST (FirmwareUpdaterGen2, OnlyOneStarterMarksItRunning)
{
    FirmwareUpdaterGen2 updater;

    EXPECT_FALSE (updater.isRunning());
    EXPECT_TRUE (updater.markRunningIfIdle());
    EXPECT_TRUE (updater.isRunning());
    EXPECT_EQ (updater.getProgress(), 0.0);
    EXPECT_FALSE (updater.markRunningIfIdle());
}

TEST (FirmwareUpdaterGen2, PrepareIsRefusedWhileAnUpdateRuns)
{
    LogCapture logs;
    FirmwareUpdaterGen2 updater;
    ASSERT_TRUE (updater.markRunningIfIdle());

    EXPECT_FALSE (updater.prepare (FirmwareTarget::adapter(), "any", nullptr, nullptr));
    EXPECT_EQ (logs.count ("an update is running"), 1);
}

TEST (FirmwareUpdaterGen2, AnUpdateWithoutImageFailsAtItsFirstStepAndStopsRunning)
{
    LogCapture logs;
    FirmwareUpdaterGen2 updater;
    RecordingWindow window;
    updater.prepare (FirmwareTarget::adapter(), "ORVAdapter_sw1_2_3_4444_hw0_0_0_bin", nullptr, &window);
    ASSERT_TRUE (updater.markRunningIfIdle());

    updater.runUpdate();

    EXPECT_FALSE (updater.isRunning());
    EXPECT_TRUE (updater.hasFailed());
    EXPECT_EQ (window.messages, juce::StringArray ({"Initializing...", "Initializing failed!"}));
    EXPECT_EQ (window.progresses.front(), 0.1);
    EXPECT_EQ (updater.getMessage(), "Initializing failed!");
    EXPECT_EQ (logs.count ("Firmware update started: ORVAdapter_sw1_2_3_4444_hw0_0_0_bin"), 1);
    EXPECT_EQ (logs.count ("### Firmware update FAILED! ###"), 1);
}
} // namespace
