/*
 * Checks the text file that hands woofer extensions and their monitors to the optimiser, and the
 * way back, where a result file changes a device. Tests place devices on the grid, then config()
 * copies them, builds the job text and parses it again, and pairUids() reduces it to one line per
 * pair. Each call builds the text afresh from the fixture's fields, while the measured flags stay
 * from one call to the next. Devices and levels must therefore be in place before the first call.
 */
#include "calibration/WooferSystemExchange.h"
#include "devices/SpeakerGroup.h"
#include "devices/results/ResultJson.h"

#include "support/CalibrationDevices.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

namespace
{
class WooferSystemJob : public testing::Test
{
protected:
    WooferSystemJob() { group.setBassExtensionRange (2, 150, 250); }

    /** An online device placed on the grid, with a partner when given. */
    KNetDevice& placed (const juce::String& model, int64_t serial, int ring, int index,
                        const juce::String& partner = {})
    {
        auto& device = devices.add (model, serial);
        device.getPlacementLabel (ring, index, KNetDevice::defaultLayer, false);
        device.setName ("D" + juce::String (serial));
        device.setOnline (true);
        if (partner.isNotEmpty())
            device.getModel()->setPhaseCalibratedWith (partner);
        return device;
    }

    juce::var config()
    {
        const auto copies = WooferSystemExchange::copyDevices (devices.list());
        WooferSystemExchange::Job job{
            copies, WooferSystemExchange::BassExtension::of (group), microphone, levels, measured, folder.get()};
        const auto text = WooferSystemExchange::makeBassWeldConfig (job);
        juce::var root;
        EXPECT_TRUE (ResultJson::parse (text, root).wasOk()) << text;
        return root;
    }

    /** "WE_UID" of every pair, as text. */
    juce::StringArray pairUids()
    {
        // Only the first measurement is read: its "Pairs" is an array, while the second one's can
        // be plain text.
        juce::StringArray uids;
        const auto root = config();
        for (const auto& pair : *root["Measurement"][0]["Pairs"].getArray())
            uids.add (pair["WE_UID"].toString() + ">" + pair["Main_UID"].toString());
        return uids;
    }

    CalibrationDevices devices;
    SpeakerGroup group;
    juce::String microphone{"123456"};
    WooferSystemExchange::LevelsBySerial levels;
    WooferSystemExchange::FlagsBySerial measured;
    TempFolder folder;
};

TEST_F (WooferSystemJob, WithoutWooferExtensionsOnlyTheClosingEntryIsWritten)
{
    placed ("Q203A", 11, 1, 0);
    const auto root = config();

    EXPECT_EQ (static_cast<int> (root["FileVersion"]), 1);
    const auto& first = root["Measurement"][0];
    EXPECT_EQ (static_cast<int> (first["Microphone"]), 123456);
    EXPECT_EQ (static_cast<int> (first["Cal_mode"]), 2);
    EXPECT_EQ (static_cast<int> (first["BassExtensionXOMIN"]), 150);
    EXPECT_EQ (static_cast<int> (first["BassExtensionXOMAX"]), 250);
    EXPECT_EQ (static_cast<int> (first["BassExtensionXO"]), 250);
    EXPECT_EQ (pairUids(), juce::StringArray ("0>0"));
    // The second measurement holds the four-letter text "null" here, not a JSON null, so a check
    // for an empty value would miss it.
    EXPECT_TRUE (root["Measurement"][1]["Pairs"].isString());
    EXPECT_EQ (root["Measurement"][1]["Pairs"].toString(), "null");
}

TEST_F (WooferSystemJob, APairOffAMirroredCellIsWrittenTwiceWithItsSerialExact)
{
    placed ("Q203A", 11, 1, 0);
    placed ("R601A", 5000000001LL, 1, 1, "11"); // above 2^32
    levels["5000000001"] = -18;

    // With no second woofer extension placed, the one pair fills two entries ahead of the closing
    // one.
    EXPECT_EQ (pairUids(), juce::StringArray ({"5000000001>11", "5000000001>11", "0>0"}));
    const auto pair = config()["Measurement"][0]["Pairs"][0];
    // Cut to 32 bits this serial would read 705032705, so it is compared as a 64-bit number.
    EXPECT_EQ (static_cast<juce::int64> (pair["WE_UID"]), 5000000001LL);
    EXPECT_EQ (static_cast<int> (pair["Gain"]), -18);
    EXPECT_EQ (pair["WE_model"].toString(), "R601A");
    EXPECT_EQ (pair["Main_description"].toString(), "D11");
}

TEST_F (WooferSystemJob, MirroredWooferExtensionsAreWrittenOnceEachAndMarked)
{
    placed ("Q203A", 11, 1, 1);
    placed ("Q203A", 12, 1, 5);
    placed ("R601A", 21, 1, 2, "11");
    placed ("R601A", 22, 1, 4, "12"); // 6 x 1 - 2

    EXPECT_EQ (pairUids(), juce::StringArray ({"21>11", "22>12", "0>0"}));
    // The flag goes to the mirror, 22, and not to 21, whose cell is reached first.
    EXPECT_TRUE (measured["22"]);
    EXPECT_EQ (measured.size(), 1u);
    // The flag left by the first call must not drop 22 from the second text.
    EXPECT_EQ (pairUids(), juce::StringArray ({"21>11", "22>12", "0>0"})); // the same file again
}

TEST_F (WooferSystemJob, AWooferExtensionWithoutItsPartnerGivesOnlyItsMirrorsPair)
{
    placed ("Q203A", 12, 1, 5);
    // No device has serial 999, so 21 gets no pair; 22 is still written once, not twice as a lone
    // extension is.
    placed ("R601A", 21, 1, 2, "999");
    placed ("R601A", 22, 1, 4, "12");
    EXPECT_EQ (pairUids(), juce::StringArray ({"22>12", "0>0"}));
}

TEST_F (WooferSystemJob, AnOfflineWooferExtensionIsWrittenOnlyAsItsTwinsMirror)
{
    placed ("Q203A", 11, 1, 1);
    placed ("Q203A", 12, 1, 5);
    // placed() has just set it online, so it is switched off afterwards. 22 then comes first for
    // itself and 21 follows as its mirror, which turns the usual order round.
    placed ("R601A", 21, 1, 2, "11").setOnline (false);
    placed ("R601A", 22, 1, 4, "12");
    EXPECT_EQ (pairUids(), juce::StringArray ({"22>12", "21>11", "0>0"}));
}

TEST_F (WooferSystemJob, TheMicrophoneNumberIsTheSerialsLeadingDigits)
{
    microphone = "A12345";
    EXPECT_EQ (static_cast<int> (config()["Measurement"][0]["Microphone"]), 0);
    // Reading stops at the first character that is no digit: "0042XY" gives 42 and "A12345" gives
    // 0. This one is read from the second measurement, which carries the number too.
    microphone = "0042XY";
    EXPECT_EQ (static_cast<int> (config()["Measurement"][1]["Microphone"]), 42);
}

TEST_F (WooferSystemJob, TheJobIsWrittenWholeAndOneThatCannotBeWrittenIsReported)
{
    const auto copies = WooferSystemExchange::copyDevices (devices.list());
    const auto range = WooferSystemExchange::BassExtension::of (group);
    WooferSystemExchange::Job job{copies, range, microphone, levels, measured, folder.get()};
    ASSERT_TRUE (WooferSystemExchange::writeBassWeldConfig (job));
    // Building the text again from the same job must match the file, although both builds share
    // the measured flags.
    EXPECT_EQ (folder["lowopt_config.txt"].loadFileAsString(), WooferSystemExchange::makeBassWeldConfig (job));

    // The parent folder is missing as well, so the file has nowhere to go and the call must return
    // false.
    WooferSystemExchange::Job nowhere{copies, range,    microphone,
                                      levels, measured, folder["missing"].getChildFile ("folder")};
    EXPECT_FALSE (WooferSystemExchange::writeBassWeldConfig (nowhere));
}

TEST_F (WooferSystemJob, ResultsGoToTheWooferExtensionAndItsPartnerThenEverythingIsResent)
{
    placed ("Q203A", 11, 1, 1);
    auto& woofer = placed ("R601A", 21, 1, 2, "11");
    // Only the woofer extension's result lies in the folder; the return is 0 all the same and the
    // callback runs once.
    folder["21_WS.txt"].replaceWithText (R"({"XO_to_main": 180, "filtergroups": []})");

    int resent = 0;
    EXPECT_EQ (
        WooferSystemExchange::readBassWeldResults (devices.list(), group, folder.get(), nullptr, [&] { ++resent; }), 0);
    EXPECT_EQ (resent, 1);

    // Starting from -1 proves that the import wrote the mode, which is the 2 given to the group's
    // range.
    int mode = -1, crossover = -1;
    woofer.getModel()->getBassExtension (mode, crossover);
    EXPECT_EQ (mode, 2);
}
} // namespace
