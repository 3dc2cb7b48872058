#include "firmware/FirmwareRestartWatch.h"
#include "firmware/FirmwareUpdaterGen1.h"

#include "sim/SimFirmwareImages.h"
#include "sim/SimGen1Device.h"
#include "support/SimFixture.h"
#include "support/TemporaryFolder.h"

#include <gtest/gtest.h>

namespace
{
/** The window's side of the update: the progress values and texts, and a stop request once a
    text was shown. */
struct RecordingSink final : FirmwareProgressSink
{
    void showProgress (double progress) override { progressValues.push_back (progress); }
    void showStatus (const juce::String& message) override
    {
        statusTexts.add (message);
        stopping = stopping || (stopAt.isNotEmpty() && message == stopAt);
    }
    void showFailure (const juce::String& reason, const juce::File& copy) override
    {
        failures.add (reason);
        storedSettingsCopy = copy;
    }
    bool shouldStop() const override { return stopping; }

    std::vector<double> progressValues;
    juce::StringArray statusTexts, failures;
    juce::File storedSettingsCopy;
    juce::String stopAt;
    bool stopping = false;
};

constexpr const char* ownImage = "_Q302A_2_0008_0300_0300_bin";
constexpr const char* otherModelsImage = "_Q207A_3_0013_0300_0300_bin";
} // namespace

/** A first-generation monitor with older firmware at address 2, its updater and a folder for
    the stored settings. */
class Gen1Update : public SimFixture
{
protected:
    static constexpr uint32_t uid = 0xA00302;

    Gen1Update() : updater (images())
    {
        sim::SimDeviceIdentity identity;
        identity.model = "Q302A";
        identity.type = "2";
        identity.generation = 1;
        identity.personality = "gen1";
        identity.notches = 4;
        identity.nodeInfoText = "Q302A 2 0008 0200 0200";
        device = &network->addDevice (std::make_unique<sim::SimGen1Device> (uid, identity, 2));
        engine.setNodeId (2, uid);
        folder.getFile().createDirectory();
        originalSettings = device->getFlash()->getStoredSettings();
    }

    static std::shared_ptr<FirmwareImageSet> images()
    {
        static const auto made = sim::SimFirmwareImages::makeAll (1000);
        return made;
    }

    bool run (const juce::String& image = ownImage)
    {
        EXPECT_TRUE (updater.prepare (FirmwareTarget::device (uid), image, &engine, &sink));
        updater.setStoredSettingsFolder (folder.getFile());
        EXPECT_TRUE (updater.setBarcodeText ("BC-0815"));
        network->clearReceivedFrames();
        sleeper.reset();
        return updater.runUpdate();
    }

    /** The requests the node took of the update (flash, barcode, start and boot), in order. */
    std::vector<Bytes> updateRequests() const
    {
        std::vector<Bytes> list;

        for (const auto& frame : network->getReceivedFrames())
        {
            const auto& r = frame.request;

            if (r.size() >= 2 && r[0] != 0xFF && (r[1] == 0x15 || r[1] == 0x07 || r[1] == 0x32 || r[1] == 0x1A))
                list.push_back (r);
        }

        return list;
    }

    int broadcastsOf (uint8_t opcode) const
    {
        int n = 0;

        for (const auto& frame : network->getReceivedFrames())
            if (frame.request.size() >= 2 && frame.request[0] == 0xFF && frame.request[1] == opcode)
                ++n;

        return n;
    }

    juce::File settingsFile() const { return folder.getFile().getChildFile (juce::String (uid) + ".bin"); }
    juce::File markFile() const { return folder.getFile().getChildFile (juce::String (uid) + ".unfinished"); }

    /** The first 1024 bytes of the stored-settings copy (the node's flash area). */
    sim::Bytes keptSettings() const
    {
        juce::MemoryBlock saved;
        settingsFile().loadFileAsData (saved);
        const auto* bytes = static_cast<const uint8_t*> (saved.getData());
        return saved.getSize() < 1024 ? sim::Bytes() : sim::Bytes (bytes, bytes + 1024);
    }

    TemporaryFolder folder;
    FirmwareUpdaterGen1 updater;
    RecordingSink sink;
    sim::SimDevice* device = nullptr;
    sim::Bytes originalSettings;
};

// The whole update on the simulated monitor: 777 requests to it, the refresh broadcasts between
// the steps, the DSP steps at the address it came back with, its settings saved to "<serial>.bin"
// and written back byte for byte, and the versions of the image once booted.
TEST_F (Gen1Update, TheMonitorTakesBothProgramsKeepsItsSettingsAndBootsWithTheNewVersions)
{
    engine.nextFreeAddress(); // the address rotation has moved on: the node comes back elsewhere
    ASSERT_TRUE (run()) << updater.getStatusText();

    const auto requests = updateRequests();
    ASSERT_EQ (requests.size(), 777u);
    EXPECT_EQ (requests.front(), (Bytes{0x02, 0x15, 0x30, 0x00, 0x3C, 0x00})) << "the handler sector first";
    const uint8_t newAddress = requests.back()[0];
    EXPECT_NE (newAddress, 0x02) << "the restarted node got a new address";
    EXPECT_EQ (device->getAddress(), newAddress);
    EXPECT_EQ (requests.back(), (Bytes{newAddress, 0x1A})) << "booted last";
    EXPECT_EQ (broadcastsOf (0x04), 15) << "the refresh broadcasts between the steps";
    EXPECT_GE (broadcastsOf (0x1F), 1) << "the master level again after discovery";
    EXPECT_EQ (sleeper.getPauses(), (std::vector<int>{300, 300})) << "after the restart and before the DSP";

    EXPECT_EQ (sink.progressValues, (std::vector<double>{0.1, 0.1, 0.2, 0.25, 0.35, 0.45, 0.5, 0.6, 0.6, 0.65, 0.75,
                                                         0.8, 0.85, 0.9, 0.95, 1.0}));
    EXPECT_EQ (sink.statusTexts[0], "Initializing...");
    ASSERT_GE (sink.statusTexts.size(), 2);
    EXPECT_EQ (sink.statusTexts[sink.statusTexts.size() - 2], "Booting monitor...");
    EXPECT_EQ (sink.statusTexts[sink.statusTexts.size() - 1], "Waiting for the node to restart...");
    EXPECT_EQ (updater.getStatusText(), "The node runs the new firmware.") << "seen again with the image's versions";
    EXPECT_FALSE (markFile().exists()) << "the settings are back: nothing left unfinished";

    juce::MemoryBlock saved;
    ASSERT_TRUE (settingsFile().loadFileAsData (saved));
    ASSERT_EQ (saved.getSize(), 2048u);
    const auto* bytes = static_cast<const uint8_t*> (saved.getData());
    EXPECT_TRUE (std::equal (originalSettings.begin(), originalSettings.end(), bytes));
    EXPECT_TRUE (std::all_of (bytes + 1024, bytes + 2048, [] (uint8_t b) { return b == 0xFF; }));

    EXPECT_EQ (device->getFlash()->getStoredSettings(), originalSettings) << "restored byte for byte";
    EXPECT_EQ (device->getNodeInfoText(), "Q302A 2 0008 0300 0300");
    EXPECT_EQ (device->getFlash()->getBootCount(), 1);
}

// Settings that do not start with 0x55 are saved to the file but neither erased nor written back.
TEST_F (Gen1Update, SettingsWithoutTheMarkAreNotWrittenBack)
{
    auto settings = originalSettings;
    settings[0] = 0x00;
    device->getFlash()->setStoredSettings (settings);

    ASSERT_TRUE (run());
    EXPECT_EQ (updateRequests().size(), 777u - 2 - 32);
    EXPECT_EQ (sink.progressValues.back(), 1.0);
    EXPECT_EQ (settingsFile().getSize(), 2048);
}

// A node that does not come back ends the wait after its bound: here it refuses an image made
// for another model and keeps running its old program.
TEST_F (Gen1Update, ASilentNodeEndsTheBoundedWait)
{
    EXPECT_FALSE (run (otherModelsImage));
    EXPECT_EQ (updater.getStatusText(), "Node did not come back!");
    EXPECT_EQ (sleeper.getPauses().size(), 1u + FirmwareUpdaterGen1::waitPasses);
    EXPECT_EQ (device->getFlash()->getWriteCount(), 11 + 1 + 308) << "no DSP program written";
    EXPECT_EQ (device->getNodeInfoText(), "Q302A 2 0008 0200 0200");
}

// A stop asked for once the node's flash is being written (here: the program area has just been
// erased) is not heeded: the node gets both programs and its settings and boots; a node left
// halfway would have no working firmware. Before the first request a stop ends the update with
// nothing sent.
TEST_F (Gen1Update, AStopIsHeededOnlyBeforeTheFlashIsTouched)
{
    sink.stopAt = "Erasing flash (uC)...";
    ASSERT_TRUE (run()) << updater.getStatusText();
    EXPECT_TRUE (sink.shouldStop());
    EXPECT_EQ (updateRequests().size(), 777u);
    EXPECT_EQ (device->getNodeInfoText(), "Q302A 2 0008 0300 0300");
    EXPECT_EQ (device->getFlash()->getBootCount(), 1);

    sink.stopping = true; // asked for before the next update's first request
    EXPECT_FALSE (run());
    EXPECT_EQ (updater.getStatusText(), "Update stopped.");
    EXPECT_TRUE (updateRequests().empty());
}

// A read-back difference in the third handler block: blocks 4 to 11 are still written and read
// back, then nothing more is sent.
TEST_F (Gen1Update, AHandlerReadBackDifferenceEndsTheUpdateAfterTheHandler)
{
    device->getFlash()->corruptReadAt (0x3C00 + 2 * 50);
    EXPECT_FALSE (run());
    EXPECT_EQ (updateRequests().size(), 2u + 22u);
    EXPECT_EQ (updater.getStatusText(), "Firmware handler verify failed!");
}

// Nothing is sent to a node without address, and no erase of the program area comes before its
// settings are in the file.
TEST_F (Gen1Update, NothingIsErasedBeforeTheSettingsAreSafe)
{
    engine.clearNodeId (2);
    EXPECT_FALSE (run());
    EXPECT_TRUE (updateRequests().empty());
    EXPECT_EQ (updater.getStatusText(), "Node not found!");

    engine.setNodeId (2, uid);
    EXPECT_TRUE (updater.prepare (FirmwareTarget::device (uid), ownImage, &engine, &sink));
    const juce::File blocked = folder.getFile().getChildFile ("a-file");
    ASSERT_TRUE (blocked.replaceWithText ("not a folder"));
    updater.setStoredSettingsFolder (blocked.getChildFile ("System"));
    network->clearReceivedFrames();

    EXPECT_FALSE (updater.runUpdate());
    EXPECT_EQ (updater.getStatusText(), "Stored settings could not be saved!");
    EXPECT_EQ (updateRequests().size(), 2u + 22u + 32u) << "handler and settings read, no erase of the program";
}

// A barcode text that would not fit its request is refused; one that fits is taken.
TEST_F (Gen1Update, TheBarcodeTextMustFitItsRequest)
{
    EXPECT_TRUE (updater.setBarcodeText (juce::String::repeatedString ("B", FirmwareUpdaterGen1::maxBarcodeBytes)));
    EXPECT_FALSE (
        updater.setBarcodeText (juce::String::repeatedString ("B", FirmwareUpdaterGen1::maxBarcodeBytes + 1)));
    EXPECT_EQ (updater.getBarcodeText().length(), FirmwareUpdaterGen1::maxBarcodeBytes);
}

// A barcode text the node does not take: its settings still go back and it is booted, then the
// update is reported as failed.
TEST_F (Gen1Update, ARefusedBarcodeTextStillRestoresAndBoots)
{
    device->failRequests ("writeStoredText", sim::RequestFault::notAcknowledged);

    EXPECT_FALSE (run());
    EXPECT_EQ (updater.getStatusText(), "The barcode text was not taken!");
    EXPECT_EQ (device->getFlash()->getStoredSettings(), originalSettings);
    EXPECT_EQ (device->getFlash()->getBootCount(), 1);
}

// A read whose reply is not acknowledged or carries fewer bytes than asked ends the step: the
// update stops at the first read (after the handler erase) and no stale byte is used.
TEST_F (Gen1Update, AShortOrUnacknowledgedReadEndsTheStep)
{
    struct Case
    {
        size_t bytes;
        uint8_t ack;
        bool passes;
    };

    for (const auto& c : {Case{0, 0x09, false}, Case{1, 0x00, false}, Case{1, 0x06, false}, Case{1, 0x09, true}})
    {
        device->clearRequestFaults();
        device->scriptReply ("prepareFlashWrite", sim::Bytes (c.bytes, 0xAB), c.ack);
        device->failRequests ("writeFlashBlock", sim::RequestFault::notAcknowledged); // ends the run after it

        EXPECT_FALSE (run());
        EXPECT_EQ (updateRequests().size(), c.passes ? 3u : 2u) << c.bytes << " bytes, ack " << int (c.ack);
    }
}

// A node that boots the program it ran before (the new one did not take) fails the update with
// that reason; its settings went back all the same.
TEST_F (Gen1Update, ANodeThatBootsItsOldProgramFailsTheUpdate)
{
    device->getFlash()->bootPreviousProgram (true);

    EXPECT_FALSE (run());
    EXPECT_EQ (updater.getStatusText(), "The node came back without the new firmware!");
    EXPECT_EQ (device->getNodeInfoText(), "Q302A 2 0008 0200 0200");
    EXPECT_EQ (device->getFlash()->getBootCount(), 1);
    EXPECT_EQ (device->getFlash()->getStoredSettings(), originalSettings);
    EXPECT_EQ (sleeper.getPauses().size(), 2u + FirmwareRestartWatch::maxPasses) << "asked again until the bound";
}

/** An update that fails, then is run again: what fails first and whether that came after the erase
    of the program area (which holds the node's stored settings). */
struct RerunCase
{
    const char* name;
    std::function<void (sim::SimDevice&)> fault;
    const char* image;
    bool pastTheErase;
};

void PrintTo (const RerunCase& c, std::ostream* os)
{
    *os << c.name;
}

class Gen1Rerun : public Gen1Update, public ::testing::WithParamInterface<RerunCase>
{
};

// The first run keeps the node's settings in "<serial>.bin". When it failed past the erase, the
// rerun restores the settings from that copy and never overwrites it with what the failed node's
// flash holds now; when it failed before, the node still holds its settings, and the rerun takes
// them from the node (here changed in between).
TEST_P (Gen1Rerun, TheRerunOfAFailedUpdateRestoresTheSettingsFromTheRightPlace)
{
    const auto& c = GetParam();
    c.fault (*device);
    EXPECT_FALSE (run (c.image));
    EXPECT_EQ (keptSettings(), originalSettings) << "the first run kept them";
    EXPECT_EQ (markFile().exists(), c.pastTheErase);

    // The window hears the reason once, beside the step it showed, and the file that keeps the
    // settings while the node holds them no more.
    EXPECT_EQ (sink.failures.size(), 1);
    EXPECT_FALSE (sink.statusTexts.contains (sink.failures[0])) << "the reason is no step";
    EXPECT_EQ (sink.storedSettingsCopy, c.pastTheErase ? settingsFile() : juce::File());
    sink = {};

    device->clearRequestFaults();
    device->getFlash()->corruptReadAt (0);
    engine.setNodeId (device->getAddress(), uid); // the node at the address it kept
    auto expected = originalSettings;

    if (!c.pastTheErase)
    {
        expected[5] ^= 0xFF; // stored anew by the user before the rerun
        device->getFlash()->setStoredSettings (expected);
    }

    ASSERT_TRUE (run()) << updater.getStatusText();
    EXPECT_EQ (device->getFlash()->getStoredSettings(), expected) << "restored";
    EXPECT_EQ (keptSettings(), expected) << "the copy holds the settings, never the failed node's flash";
    EXPECT_FALSE (markFile().exists());
    EXPECT_EQ (device->getNodeInfoText(), "Q302A 2 0008 0300 0300");
}

/** The node takes the first `taken` writes (the eleven handler blocks, then the start byte, then
    the program's blocks) and refuses the next one. */
std::function<void (sim::SimDevice&)> refuseWriteAfter (int taken)
{
    return [taken] (sim::SimDevice& d)
    {
        d.scriptReply ("writeFlashBlock", {}, sim::SimNode::acknowledged, taken);
        d.failRequests ("writeFlashBlock", sim::RequestFault::notAcknowledged);
    };
}

const RerunCase rerunCases[] = {
    {"StartByteRefusedBeforeTheErase", refuseWriteAfter (11), ownImage, false},
    {"ProgramWriteRefusedAfterTheErase", refuseWriteAfter (12), ownImage, true},
    {"NodeNotBackAfterTheErase", [] (sim::SimDevice&) {}, otherModelsImage, true},
};

INSTANTIATE_TEST_SUITE_P (FirstFailure, Gen1Rerun, ::testing::ValuesIn (rerunCases),
                          [] (const ::testing::TestParamInfo<RerunCase>& paramInfo) { return paramInfo.param.name; });
