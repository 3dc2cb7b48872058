/*
 * Checks the status that a scenario gives its devices, from the JSON entry to what the program's
 * device record reads over the simulated bus. Entries are loaded through the ScenarioDevices
 * fixture, and the records are fetched by bus address. Outdated devices go through a whole update:
 * the offer, the transfer, the restart, finding the device again and a second look at its status.
 * The remaining tests cover refused status values, the version texts given to outdated devices,
 * and the scenario file that fills the bus.
 */
#include "firmware/FirmwareImageTables.h"
#include "sim/SimFirmwareImages.h"
#include "support/ScenarioDevices.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

namespace
{
class ScenarioStatus : public ScenarioDevices
{
};

TEST_F (ScenarioStatus, DevicesReportWhatTheScenarioSays)
{
    // The load helper takes the bare device entries, separated by commas, without the enclosing
    // list. A level may be written as a number or as text, as the last entry does.
    load (R"({"model": "Q201A", "uniqueId": 1, "address": 2, "clip": true, "protection": true, "levelDb": -20},
             {"model": "Q207B", "uniqueId": 2, "address": 3, "statusWord": 2},
             {"model": "Q401A", "uniqueId": 3, "address": 4, "firmwareUpdate": true},
             {"model": "Q201A", "uniqueId": 4, "address": 5, "offline": true},
             {"model": "Q201A", "uniqueId": 5, "address": 6, "levelDb": "-45"})");

    // The argument is the bus address, not the position in the list: the first entry sits at
    // address 2.
    auto& reporting = record (2);
    EXPECT_TRUE (reporting.isClipped());
    EXPECT_TRUE (reporting.isProtectionOn());
    EXPECT_EQ (reporting.getIoLevelDb(), -20);

    EXPECT_EQ (record (3).getStatusWord(), 2);

    juce::String text;
    // The status is 1 when an update is offered, 0 when the device already runs the image's build
    // and -1 when there is nothing to offer. The wording comes back in text, which the next call
    // reuses, so it is compared before that call.
    EXPECT_EQ (record (4).getFirmwareStatus (text), 1) << "outdated firmware: an update is offered";
    EXPECT_EQ (text, "Update available.");
    EXPECT_EQ (reporting.getFirmwareStatus (text), -1) << "the catalogue's versions name no image: nothing offered";

    EXPECT_FALSE (record (5).isOnline());
    EXPECT_EQ (record (6).getIoLevelDb(), -45);
}

TEST_F (ScenarioStatus, AnOutdatedDeviceIsUpdatedAndRestartsWithTheNewVersion)
{
    // The unique id 7 differs from the address 2 on purpose of the lookups below: the id survives
    // the restart, the address need not.
    load (R"({"model": "Q201A", "uniqueId": 7, "address": 2, "firmwareUpdate": true})");
    auto& outdated = record (2);
    juce::String text;
    ASSERT_EQ (outdated.getFirmwareStatus (text), 1);

    EXPECT_TRUE (outdated.startFirmwareUpdate (nullptr)) << "every acknowledgement came";
    auto* device = network->findDevice (7);
    ASSERT_NE (device, nullptr);
    EXPECT_EQ (device->getFirmwareReceiver()->getFlashCount(), 1);

    // The device restarted without its address; the update found it again, running the new build.
    const int address = engine->findAddress (7);
    ASSERT_GT (address, 0);
    EXPECT_EQ (device->getAddress(), address);
    // The record still holds the address from before the update, so it gets the one just found and
    // identifies the device anew before the status is asked for again.
    outdated.setAddress (address);
    ASSERT_TRUE (outdated.identify());
    EXPECT_EQ (outdated.getFirmwareStatus (text), 0) << "runs the image's build now";
    EXPECT_EQ (text, "Up-to-date.");
}

TEST_F (ScenarioStatus, EveryModelWithAnImageIsOfferedItsUpdateAndTakesIt)
{
    // Every device model of both image tables (the adapter aside), outdated by the scenario.
    juce::StringArray modelsWithImages;

    // The model is the part of the row's text before the first space, so a text starting with
    // "Q305A 3" yields Q305A. Several rows may name the same model, which is still added once.
    for (const auto& row : FirmwareImageTables::gen1Rows())
        modelsWithImages.addIfNotAlreadyThere (juce::String (row.text).upToFirstOccurrenceOf (" ", false, false));

    // A row of this table lists several models, and each of them other than the adapter's gets a
    // device of its own.
    for (const auto& row : FirmwareImageTables::gen2Rows())
        for (const auto* model : row.models)
            if (juce::String (model) != sim::SimAdapter::firmwareModel)
                modelsWithImages.addIfNotAlreadyThere (model);

    juce::StringArray entries;

    // Position 0 becomes unique id 1 at address 2, position 1 becomes id 2 at address 3. The loop
    // below relies on the same offsets to find each record and its device.
    for (int i = 0; i < modelsWithImages.size(); ++i)
        entries.add ("{\"model\": \"" + modelsWithImages[i] + "\", \"uniqueId\": " + juce::String (i + 1) +
                     ", \"address\": " + juce::String (i + 2) + ", \"firmwareUpdate\": true}");

    load (entries.joinIntoString (","));
    TempFolder storedSettings;

    for (int i = 0; i < modelsWithImages.size(); ++i)
    {
        // Names the model in any failure message, since all models share the checks of this loop.
        SCOPED_TRACE (modelsWithImages[i]);
        auto& outdated = record (i + 2);
        juce::String text;
        ASSERT_EQ (outdated.getFirmwareStatus (text), 1) << "an update is offered";
        EXPECT_TRUE (outdated.startFirmwareUpdate (nullptr, storedSettings.get()))
            << "the program's updater of its generation updates it";

        // The search goes by unique id, which is the position plus one, and it has to succeed
        // before the status of the restarted device means anything.
        ASSERT_TRUE (findAgain (outdated, static_cast<uint32_t> (i + 1))) << "back on the bus after its restart";
        EXPECT_EQ (outdated.getFirmwareStatus (text), 0) << "runs the image now";
    }
}

TEST_F (ScenarioStatus, BadStatusEntriesAreRefusedWithTheirDevice)
{
    // The other fields match entries that load elsewhere, so the refusal comes from the status
    // value: a level that is too high, a level that is no number, a negative status word and one
    // written as hexadecimal text.
    const char* bad[] = {R"({"model": "Q201A", "uniqueId": 1, "levelDb": 300})",
                         R"({"model": "Q201A", "uniqueId": 1, "levelDb": "loud"})",
                         R"({"model": "Q201A", "uniqueId": 1, "statusWord": -1})",
                         R"({"model": "Q201A", "uniqueId": 1, "statusWord": "0x100"})"};

    for (const auto* entry : bad)
    {
        // Each entry is the sole device of its scenario, and the message counts devices from one,
        // hence "device 1: ".
        const auto result = scenario.loadFromJson (juce::String ("{\"devices\": [") + entry + "]}", catalogue());
        EXPECT_TRUE (result.failed()) << entry;
        EXPECT_TRUE (result.getErrorMessage().startsWith ("device 1: ")) << result.getErrorMessage();
    }
}

TEST (SimFirmwareImages, AnOutdatedDeviceRunsTheBuildBeforeItsImage)
{
    // The MCU and HW parts are replaced, 1.4.0 by 1.12.2.5046 and hw0_1_x by 0.2.0, while type,
    // model and DSP stay as they were. A model without an image gets its text back unchanged, and
    // so does an empty text.
    EXPECT_EQ (sim::SimFirmwareImages::outdatedVersionsText ("TYPE-2;MODEL-Q201A;MCU-1.4.0;HW-hw0_1_x;DSP-2.7.0"),
               "TYPE-2;MODEL-Q201A;MCU-1.12.2.5046;HW-0.2.0;DSP-2.7.0");
    EXPECT_EQ (sim::SimFirmwareImages::outdatedVersionsText ("TYPE-2;MODEL-Q209A;MCU-1.4.0;HW-hw0_1_x;DSP-2.7.0"),
               "TYPE-2;MODEL-Q209A;MCU-1.4.0;HW-hw0_1_x;DSP-2.7.0")
        << "no image for the model";
    EXPECT_EQ (sim::SimFirmwareImages::outdatedVersionsText (""), "");
    // In the node info form the model and type stay and the three fields after them are replaced:
    // 0003 0105 0212 becomes 0010 0200 0200.
    EXPECT_EQ (sim::SimFirmwareImages::outdatedNodeInfoText ("Q305A 3 0003 0105 0212"), "Q305A 3 0010 0200 0200");
    EXPECT_EQ (sim::SimFirmwareImages::outdatedNodeInfoText ("Q502A 1 0003 0105 0212"), "Q502A 1 0003 0105 0212")
        << "no image for the model";
}
} // namespace

namespace
{
TEST (Scenario, TheFullNetworkHoldsADeviceAtEveryAddress)
{
    sim::Scenario scenario;
    const auto loaded =
        scenario.loadFromFile (sim::Scenario::findDataDirectory().getChildFile ("scenarios/full-network.json"));
    ASSERT_TRUE (loaded.wasOk()) << loaded.getErrorMessage();
    ASSERT_EQ (scenario.getDevices().size(), 123u);

    int clipping = 0, offline = 0, outdated = 0;

    for (size_t i = 0; i < scenario.getDevices().size(); ++i)
    {
        const auto& device = scenario.getDevices()[i];
        // The addresses run without a gap in list order, from 2 for the first device to 124 for
        // the last of the 123.
        EXPECT_EQ (device.entry.address, 2 + static_cast<int> (i));
        clipping += device.clipped ? 1 : 0;
        offline += device.offline ? 1 : 0;
        outdated += device.firmwareUpdate ? 1 : 0;
    }

    // The exact numbers are free to change with the scenario file, as long as at least one device
    // of each kind remains.
    EXPECT_GT (clipping, 0);
    EXPECT_GT (offline, 0);
    EXPECT_GT (outdated, 0);
}
} // namespace
