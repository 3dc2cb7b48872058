#include "sim/SimFirmwareImages.h"
#include "firmware/FirmwareImageTables.h"
#include "firmware/FirmwareUpdaterGen1.h"
#include "firmware/FirmwareUpdaterGen2.h"

#include <gtest/gtest.h>

namespace
{
TEST (SimFirmwareImages, EveryTableNameHasAnImageThatCarriesItsTag)
{
    const auto images = sim::SimFirmwareImages::makeAll (500);
    FirmwareUpdaterGen1 gen1 (images);

    // First generation: the loader reads the scrambled HEX image back into an image with the tag.
    for (const auto& name : FirmwareImageTables::allGen1ImageNames())
    {
        ASSERT_TRUE (gen1.prepare (FirmwareTarget::device (1), name, nullptr, nullptr)) << name;
        const auto tag = sim::SimFirmwareImages::readTag (gen1.getImage().data(), gen1.getImage().size());
        ASSERT_TRUE (tag.has_value()) << name;
        EXPECT_TRUE (name.startsWith ("_" + tag->models[0] + "_")) << name;
    }

    // Second generation: the tag names the row's models, hardware and the image's version.
    const auto* adapter = images->find ("ORVAdapter_sw1_2_3_4444_hw0_0_0_bin");
    ASSERT_NE (adapter, nullptr);
    const auto tag = sim::SimFirmwareImages::readTag (adapter->getData(), adapter->getSize());
    ASSERT_TRUE (tag.has_value());
    EXPECT_TRUE (tag->fits ("ORV Adapter"));
    EXPECT_EQ (tag->hardware, "hw0_0_x");
    EXPECT_EQ (tag->version, "1.2.3.4444");
    EXPECT_EQ (tag->build(), 4444);

    const auto* shared = images->find ("_Q701_sw1_12_1_5027_hw0_0_0_bin");
    ASSERT_NE (shared, nullptr);
    EXPECT_TRUE (sim::SimFirmwareImages::readTag (shared->getData(), shared->getSize())->fits ("Q701R"));

    // The same name gives the same bytes every time.
    EXPECT_EQ (*images->find ("_Q201A_sw1_12_2_5047_hw0_2_0_bin"),
               sim::SimFirmwareImages::makeGen2Image ("_Q201A_sw1_12_2_5047_hw0_2_0_bin", 500));
    EXPECT_FALSE (sim::SimFirmwareImages::readTag ("KFW|x", 5).has_value());
}

TEST (SimFirmwareImages, AnOutdatedDeviceIsOfferedItsImage)
{
    FirmwareUpdaterGen2 gen2 (sim::SimFirmwareImages::makeAll (10));
    juce::String text;
    // The key the device record makes of "TYPE-2;MODEL-Q201A;MCU-1.12.2.5046;HW-0.2.0;DSP-2.7.0".
    EXPECT_EQ (gen2.getFirmwareStatus ("Q201A 2 0.2.0 1.12.2.5046 5046", text), 1);
}
} // namespace
