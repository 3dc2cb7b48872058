/*
 * Tests the eight-input AES/EBU interface model against a simulated device, comparing the bytes of
 * its requests with expected ones. The inputs' channel choices are packed into a sixteen-bit mask,
 * the LFE channel is split off into a second request, and both travel in the routing form with
 * opcode 0x44. Other tests cover the order in which all settings are sent, the setup text written
 * and read back, and copying. Since setting the LFE routing sends at once, tests clear the logs
 * after preparing the model and before the call they examine.
 */
#include "devices/models/AesEbuDevGen2.h"
#include "devices/models/AesEbuDev.h"
#include "network/KNetRequests.h"
#include "support/SimModelFixture.h"

#include <gtest/gtest.h>

namespace
{
using Bytes = std::vector<uint8_t>;

constexpr uint8_t addr = 9;

/** An eight-input interface on the simulated network: a Q901B at address 9. */
class AesEbuDevGen2Test : public SimModelFixture<AesEbuDevGen2>
{
protected:
    AesEbuDevGen2Test() : SimModelFixture ("Q901B", addr) {}

    // Builds the expected frame with the same request builder the device library offers; one
    // literal frame further down pins the actual byte layout.
    static Bytes routing8 (uint8_t selector, uint8_t type, int32_t mask)
    {
        return built ([=] (KNetTransaction& t) { KNetRequests::setAesRouting8 (t, addr, selector, type, mask); });
    }

    // Type 0 with an empty mask, where a routing has type 2. All twelve bytes are spelled out.
    static Bytes clearing (uint8_t selector) { return {addr, 0x44, selector, 0, 0, 0, 0, 0, 0, 0, 0, 0}; }
};

TEST_F (AesEbuDevGen2Test, StartsWithInput8BAsTheLfeChannel)
{
    AesEbuDevGen2 fresh;
    EXPECT_EQ (fresh.getClassName(), "AesEbuDevGen2");
    // The fresh model is separate from the fixture's, so nothing the fixture did can colour the
    // defaults.
    EXPECT_EQ (fresh.getInputSelect(), 3);
    EXPECT_FALSE (fresh.isGroupOn());
    // The last three start at -1, so the expected zeros can only come from the call.
    int lfe = 0, crossover = 0, plus10 = -1, redirect = -1, redirectChannel = -1;
    fresh.getLfeRouting (lfe, crossover, plus10, redirect, redirectChannel);
    // LFE channels count two per input, A before B, so 8 B is channel 7 * 2 + 2 = 16.
    EXPECT_EQ (std::make_tuple (lfe, crossover, plus10, redirect, redirectChannel), std::make_tuple (16, 120, 0, 0, 0));
}

// Input n owns bits 2(n-1) and 2(n-1)+1, A in the lower one, and LFE channel n is bit n-1. For 3,
// 1, 0, 2 on the first four inputs the low byte is 0x03 + 0x04 + 0x80 = 0x87, and 1, 2, 3, 1 on
// the others give 0x79 above it.
TEST_F (AesEbuDevGen2Test, TheSixteenBitMaskTravelsInTheRoutingForm)
{
    struct Case
    {
        int inputSelect, lfeChannel;
        int ch[8];
        // The first request has selector 0 and carries the selected channels without the LFE one;
        // the second has selector 1 and carries the LFE channel alone.
        Bytes first, second;
    };
    // In the fourth case input 5 selects bits 8 and 9 (0x0300); LFE channel 9 is bit 8, so 0x0200
    // stays in the first mask and 0x0100 moves to the second. Channel 17 lies beyond the mask and
    // counts as no LFE channel, and input select 4 clears both selectors whatever is selected.
    const Case cases[] = {
        {3, 16, {0, 0, 0, 0, 0, 0, 0, 2}, routing8 (0, 2, 0x0000), routing8 (1, 2, 0x8000)},
        {3, 16, {3, 0, 0, 0, 0, 0, 0, 3}, routing8 (0, 2, 0x4003), routing8 (1, 2, 0x8000)},
        {3, 0, {3, 1, 0, 2, 1, 2, 3, 1}, routing8 (0, 2, 0x7987), routing8 (1, 2, 0)},
        {3, 9, {0, 0, 0, 0, 3, 0, 0, 0}, routing8 (0, 2, 0x0200), routing8 (1, 2, 0x0100)},
        {3, 17, {0, 0, 0, 0, 0, 0, 0, 3}, routing8 (0, 2, 0xC000), routing8 (1, 2, 0)},
        {4, 16, {3, 3, 3, 3, 3, 3, 3, 3}, clearing (0), clearing (1)},
    };

    for (const auto& c : cases)
    {
        // Both are set before the logs are cleared, because the LFE routing is sent even though
        // nothing here asks for it.
        model.setInputSelect (c.inputSelect, false, false, false, false);
        model.setLfeRouting (c.lfeChannel, 120, false, false, 0, false);
        clearLogs();

        EXPECT_TRUE (model.setAesChannels8 (c.ch[0], c.ch[1], c.ch[2], c.ch[3], c.ch[4], c.ch[5], c.ch[6], c.ch[7],
                                            true, false));
        const auto requests = receivedAndTaken();
        ASSERT_EQ (requests.size(), 2u);
        EXPECT_EQ (requests[0], c.first) << "LFE " << c.lfeChannel;
        EXPECT_EQ (requests[1], c.second) << "LFE " << c.lfeChannel;
        EXPECT_EQ (requests[0].size(), 12u) << "length 15 with CRC and flag";

        // The stored values are kept as passed, also in the case where the device was sent a
        // clearing.
        for (int input = 1; input <= 8; ++input)
            EXPECT_EQ (model.getAesChannel (input), c.ch[input - 1]);
    }

    // The mask takes the last four bytes, most significant first.
    EXPECT_EQ (routing8 (1, 2, 0x8000), (Bytes{addr, 0x44, 0x01, 0x02, 0, 0, 0, 0, 0x00, 0x00, 0x80, 0x00}));
    // The last case was a clearing, so the device must have dropped the LFE mask of the earlier
    // ones.
    EXPECT_EQ (static_cast<int> (device.getValue ("aesRouting8 1", "mask")), 0);
}

TEST_F (AesEbuDevGen2Test, TheFourInputFormDoesNothingAndClearingUsesTheRoutingForm)
{
    // It returns false, stores nothing and sends nothing, even with the send flag set.
    EXPECT_FALSE (model.setAesChannels (3, 3, 3, 3, true, false));
    EXPECT_EQ (model.getAesChannel (1), 0);
    EXPECT_TRUE (device.getRequestLog().empty());

    EXPECT_TRUE (model.setInputSelect (0, false, false, true, false));
    EXPECT_EQ (receivedAndTaken(), (std::vector<Bytes>{clearing (0), clearing (1)}));
    EXPECT_EQ (device.getRequestNames(), (juce::StringArray{"setAesRouting8", "setAesRouting8"}));
}

TEST_F (AesEbuDevGen2Test, SendAllSettingsSendsTheEightStoredChannelsThenTheLfeRouting)
{
    model.setAesChannels8 (1, 0, 0, 0, 0, 0, 0, 2, false, false);
    model.setLfeRouting (16, 120, false, false, 0, false);
    clearLogs();

    EXPECT_TRUE (model.sendAllSettings());
    // The order matters here: routing for selector 0, then selector 1, then the two LFE requests.
    EXPECT_EQ (device.getRequestNames(),
               (juce::StringArray{"setAesRouting8", "setAesRouting8", "setLfeChannel", "setLfeCrossover120"}));
    const auto requests = receivedAndTaken();
    ASSERT_EQ (requests.size(), 4u);
    EXPECT_EQ (requests[0], routing8 (0, 2, 0x0001));
    EXPECT_EQ (requests[1], routing8 (1, 2, 0x8000));
    // The final byte 0x78 is 120, the crossover in hertz.
    EXPECT_EQ (requests[3], (Bytes{addr, 0x10, 0x03, 0x04, 0x00, 0x00, 0x78}));
}

TEST_F (AesEbuDevGen2Test, StoreFactoryResetAndPowerSavingAreThoseOfTheFourInputInterface)
{
    EXPECT_TRUE (model.storeSettings());
    EXPECT_TRUE (model.factoryReset());
    // False although the delay request does go out, as the log below shows.
    EXPECT_FALSE (model.setPowerSaving (15, 0));
    EXPECT_EQ (device.getRequestNames(), (juce::StringArray{"storeSettings", "factoryReset", "setPowerSavingDelay"}));
}

TEST_F (AesEbuDevGen2Test, TheSetupSectionHoldsEightChannelLinesAndReadsBack)
{
    model.setSerialNumber (31337);
    model.setGroupOn (true);
    model.setAesChannels8 (1, 2, 3, 0, 1, 2, 3, 2, false, false);
    model.setLfeRouting (15, 120, false, false, 0, false);

    const auto text = writtenSection (model);
    // The text is compared whole, so a change of key, order or line ending breaks this test just
    // as it would break saved setups.
    EXPECT_EQ (text, "Class:AesEbuDevGen2\r\n"
                     "----------------------------------------------\r\n"
                     "Serial:31337\r\n"
                     "Group_ON:1\r\n"
                     "Input:3\r\n"
                     "Input1_AES_EBUChannel:1\r\n"
                     "Input2_AES_EBUChannel:2\r\n"
                     "Input3_AES_EBUChannel:3\r\n"
                     "Input4_AES_EBUChannel:0\r\n"
                     "Input5_AES_EBUChannel:1\r\n"
                     "Input6_AES_EBUChannel:2\r\n"
                     "Input7_AES_EBUChannel:3\r\n"
                     "Input8_AES_EBUChannel:2\r\n"
                     "LFE_Channel:15\r\n"
                     "Data_End:\r\n"
                     " \r\n");

    AesEbuDevGen2 copy;
    EXPECT_TRUE (ModelTesting::readSection (copy, text));
    // Writing the copy again and comparing the text reveals any key that was written but not read.
    EXPECT_EQ (writtenSection (copy), text);
    EXPECT_EQ (copy.getAesChannel (8), 2);
    EXPECT_EQ (copy.getSerialNumber(), 31337);

    // The four-input interface reads the same section and keeps only its four inputs.
    AesEbuDev four;
    EXPECT_TRUE (ModelTesting::readSection (four, text));
    EXPECT_EQ (four.getAesChannel (3), 3);
    EXPECT_EQ (four.getInputChannel (5), 0);
    EXPECT_FALSE (juce::String (writtenSection (four)).contains ("Input5"));
}

TEST_F (AesEbuDevGen2Test, CopiesKeepTheEightChannels)
{
    model.setAesChannels8 (0, 0, 0, 0, 0, 0, 3, 1, false, false);
    model.setLfeRouting (13, 120, true, false, 0, false);
    AesEbuDevGen2 copy (model, false);
    EXPECT_EQ (copy.getClassName(), "AesEbuDevGen2");
    EXPECT_EQ (copy.getAesChannel (7), 3);
    int lfe = 0, crossover = 0, plus10 = -1, redirect = -1, redirectChannel = -1;
    copy.getLfeRouting (lfe, crossover, plus10, redirect, redirectChannel);
    // The LFE channel is copied, but the +10 flag set above comes out cleared.
    EXPECT_EQ (std::make_tuple (lfe, plus10), std::make_tuple (13, 0));
}
} // namespace
