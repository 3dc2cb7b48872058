// Reading a setup binds each device to its model in the active group, matched by serial text.

#include "setup/SystemSetup.h"
#include "support/LargeSetupText.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
std::unique_ptr<SystemSetup> readSetup (const std::string& text, bool& complete)
{
    auto setup = std::make_unique<SystemSetup>();
    juce::MemoryInputStream in (text.data(), text.size(), false);
    complete = setup->readFromStream (&in);
    return setup;
}

/** A setup of devices and one group's models with the serials given, in order. */
std::string setupText (const std::vector<int>& deviceSerials, const std::vector<int>& modelSerials)
{
    std::string text = "Magic: ORV4_v2\r\nDevices: " + std::to_string (deviceSerials.size()) +
                       "\r\nGroups: 1\r\nActive_Group: 1\r\nHeader_End: \r\n \r\n";

    for (const int serial : deviceSerials)
        text += "Model:Q201A\r\n----\r\nSerial:" + std::to_string (serial) + "\r\nData_End: \r\n \r\n";

    text += "Group_Name:G\r\n----\r\nGroup_Nodes:" + std::to_string (modelSerials.size()) + "\r\n \r\n";

    for (const int serial : modelSerials)
        text += "Class:TwowayGen2\r\n----\r\nSerial:" + std::to_string (serial) + "\r\nData_End:\r\n \r\n";

    return text + "Group_End:\r\n \r\n";
}
} // namespace

TEST (SetupBinding, EachModelTakesTheFirstDeviceOfItsSerialThatHasNoModelYet)
{
    LogCapture logs;
    bool complete = false;
    // Serial 7 twice among the devices (one device: the repeat is dropped, and said) and three
    // times among the models; 9 has no device, 8 no model.
    auto setup = readSetup (setupText ({7, 8, 7}, {9, 7, 7, 7}), complete);
    ASSERT_TRUE (complete);
    auto* group = setup->getActiveGroup();
    ASSERT_NE (group, nullptr);
    ASSERT_EQ (group->getNumMembers(), 4);
    ASSERT_EQ (setup->getNumDevices(), 2);
    EXPECT_EQ (setup->getReadDamage().size(), 1);

    EXPECT_EQ (setup->getDevice (0)->getModel(), group->getMember (1));
    EXPECT_EQ (setup->getDevice (1)->getModel(), nullptr);
}

TEST (SetupBinding, TwentyThousandDevicesAndModelsThatMatchNoneAreReadWithoutComparingEveryPair)
{
    // Comparing every model with every device took minutes at this size (four hundred million
    // serial texts built and compared); through a lookup by serial the read costs what the
    // sections cost. The time is measured by the benchmark; here a regression runs into the
    // test's time-out.
    constexpr int count = 20000;
    LogCapture logs;
    bool complete = false;
    auto setup = readSetup (LargeSetupText::mismatched (count, count), complete);

    ASSERT_TRUE (complete);
    ASSERT_EQ (setup->getNumDevices(), count);
    ASSERT_EQ (setup->getActiveGroup()->getNumMembers(), count);

    for (int d = 0; d < count; ++d)
        ASSERT_EQ (setup->getDevice (d)->getModel(), nullptr) << "device " << d;
}
