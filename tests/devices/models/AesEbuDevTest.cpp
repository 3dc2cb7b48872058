/*
 * Tests the four-input AES/EBU interface model on a simulated network by calling it and comparing
 * the frames that arrive, the device's resulting state and the values the model returns. The
 * routing tests follow the stored channel choices into an eight-bit mask that goes out as two
 * requests, one for the selected channels and one for the LFE channel. Others cover storing and
 * resetting, failed and offline use, the setup text and copying. Calls that set the LFE routing
 * send at once, so the logs are cleared after the preparation and before the step under test.
 */
#include "devices/models/AesEbuDev.h"
#include "common/TestStreams.h"
#include "network/KNetRequests.h"
#include "support/SimModelFixture.h"

#include <gtest/gtest.h>

namespace
{
using Bytes = std::vector<uint8_t>;

constexpr uint8_t addr = 5;

/** A four-input interface on the simulated network: a Q901A at address 5. */
class AesEbuDevTest : public SimModelFixture<AesEbuDev>
{
protected:
    AesEbuDevTest() : SimModelFixture ("Q901A", addr) {}

    // Frames are expected without their tail, which is how the received ones are handed back as
    // well.
    static Bytes lfeChannelRequest (int channel, bool plus10, bool redirect)
    {
        return built ([=] (KNetTransaction& t) { KNetRequests::setLfeChannel (t, addr, channel, plus10, redirect); });
    }

    // The last byte, 0x78, is 120 Hz. The frame takes no argument because the crossover is fixed.
    static Bytes lfeCrossoverRequest() { return {addr, 0x10, 0x03, 0x04, 0x00, 0x00, 0x78}; }

    // Type 2 sets a routing; the clearing below has type 0 and an empty mask.
    static Bytes routing (uint8_t selector, uint8_t mask) { return {addr, 0x40, selector, 0x02, 0x00, mask}; }
    static Bytes clearing (uint8_t selector) { return {addr, 0x40, selector, 0x00, 0x00, 0x00}; }
};

//==============================================================================
TEST_F (AesEbuDevTest, StartsAsAnInterfaceOutsideItsGroupWithTheRoutingActive)
{
    AesEbuDev fresh;
    EXPECT_EQ (fresh.getClassName(), "AesEbuDev");
    EXPECT_EQ (fresh.getInputSelect(), 3);
    EXPECT_FALSE (fresh.isGroupOn()) << "the group factory puts it in";

    // Starting at -1 shows that the call writes the 0 itself.
    int hz = -1;
    EXPECT_EQ (fresh.getCrossover (hz), 0);
    EXPECT_EQ (hz, 0);

    int lfe = -1, crossover = -1, plus10 = -1, redirect = -1, redirectChannel = -1;
    fresh.getLfeRouting (lfe, crossover, plus10, redirect, redirectChannel);
    EXPECT_EQ (std::make_tuple (lfe, crossover, plus10, redirect, redirectChannel), std::make_tuple (8, 120, 0, 0, 0))
        << "input 4 B is the LFE channel";

    // Valid inputs are 1 to 4. The loop runs past both ends, because an unknown input must read as
    // 0 and not reach beyond the stored channels.
    for (int input = 0; input <= 9; ++input)
        EXPECT_EQ (fresh.getAesChannel (input), 0);
}

//==============================================================================
struct RoutingCase
{
    const char* label;
    int inputSelect;
    int lfeChannel;
    // One value per input: 0 for none, 1 for A, 2 for B, 3 for both.
    int ch[4];
    Bytes first, second;
};

// The fixture is already a test class, so only the parameter interface is added; TestWithParam
// would bring in a second test base.
class AesEbuDevRouting : public AesEbuDevTest, public ::testing::WithParamInterface<RoutingCase>
{
};

// Found by the test framework through the namespace of RoutingCase, so a failing case is shown by
// its label and not as raw bytes.
void PrintTo (const RoutingCase& c, std::ostream* os)
{
    *os << c.label;
}

// The choices are packed two bits per input, A lower: 3, 1, 0, 2 becomes 0x03 + 0x04 + 0x80 =
// 0x87. LFE channel 3, input 2 A, is bit 2 (0x04); it is taken out of the first mask, leaving
// 0x83, and sent alone in the second.
TEST_P (AesEbuDevRouting, SendsTheSelectedChannelsAndTheLfeChannelApart)
{
    const auto& c = GetParam();
    model.setInputSelect (c.inputSelect, false, false, false, false);
    model.setLfeRouting (c.lfeChannel, 120, false, false, 0, false);
    clearLogs();

    EXPECT_TRUE (model.setAesChannels (c.ch[0], c.ch[1], c.ch[2], c.ch[3], true, false));
    EXPECT_EQ (receivedAndTaken(), (std::vector<Bytes>{c.first, c.second}));

    // The device's own log confirms the order: the LFE request must be the last one.
    const auto* last = device.findLastRequest ("setInputRouting");
    ASSERT_NE (last, nullptr);
    EXPECT_EQ (static_cast<int> (last->fields["selector"]), 1) << "selector 0 first, then selector 1";

    // The channels are stored exactly as passed, also when the mask ignores them: the case with 7
    // and -1 reads those values back.
    for (int input = 1; input <= 4; ++input)
        EXPECT_EQ (model.getAesChannel (input), c.ch[input - 1]);
}

// The LFE mask is filled only if the LFE channel is among the selected ones: with 3, 1, 0, 1 input
// 4 selects A, so LFE channel 8 (4 B) leaves the first mask at 0x47 and the second empty. Input
// selects 0, 1 and 4 send clearings instead. The labels contain spaces, so they serve only as
// printed values and the tests are numbered.
INSTANTIATE_TEST_SUITE_P (
    Masks, AesEbuDevRouting,
    ::testing::Values (
        RoutingCase{"LFE on input 2 A among the selected",
                    3,
                    3,
                    {3, 1, 0, 2},
                    {addr, 0x40, 0, 2, 0, 0x83},
                    {addr, 0x40, 1, 2, 0, 0x04}},
        RoutingCase{"no LFE channel", 3, 0, {3, 1, 0, 2}, {addr, 0x40, 0, 2, 0, 0x87}, {addr, 0x40, 1, 2, 0, 0x00}},
        RoutingCase{
            "LFE channel not selected", 3, 8, {3, 1, 0, 1}, {addr, 0x40, 0, 2, 0, 0x47}, {addr, 0x40, 1, 2, 0, 0x00}},
        RoutingCase{"LFE on input 4 B", 3, 8, {0, 0, 0, 3}, {addr, 0x40, 0, 2, 0, 0x40}, {addr, 0x40, 1, 2, 0, 0x80}},
        RoutingCase{
            "everything selected, LFE 1", 3, 1, {3, 3, 3, 3}, {addr, 0x40, 0, 2, 0, 0xFE}, {addr, 0x40, 1, 2, 0, 0x01}},
        RoutingCase{"analog input clears", 4, 3, {3, 1, 0, 2}, {addr, 0x40, 0, 0, 0, 0}, {addr, 0x40, 1, 0, 0, 0}},
        RoutingCase{"no input clears", 0, 0, {1, 1, 1, 1}, {addr, 0x40, 0, 0, 0, 0}, {addr, 0x40, 1, 0, 0, 0}},
        RoutingCase{"digital A alone clears", 1, 0, {1, 0, 0, 0}, {addr, 0x40, 0, 0, 0, 0}, {addr, 0x40, 1, 0, 0, 0}},
        RoutingCase{"a channel value outside 0..3 routes nothing for its input",
                    3,
                    0,
                    {7, -1, 2, 0},
                    {addr, 0x40, 0, 2, 0, 0x20},
                    {addr, 0x40, 1, 2, 0, 0x00}},
        RoutingCase{"an LFE channel outside 1..8 is none",
                    3,
                    40,
                    {3, 0, 0, 3},
                    {addr, 0x40, 0, 2, 0, 0xC3},
                    {addr, 0x40, 1, 2, 0, 0x00}}));

TEST_F (AesEbuDevTest, TheMaskIsAlwaysBuiltFromTheStoredChannels)
{
    model.setLfeRouting (0, 120, false, false, 0, false);
    // Stores without sending. The mask these values give is 0x01 + 0x08 + 0x30 = 0x39.
    model.setAesChannels (1, 2, 3, 0, false, false);
    EXPECT_TRUE (device.getRequestLog().size() == 2u) << "only the LFE routing; send was clear";
    clearLogs();

    // The noStore flag leaves the stored channels alone, and the request is built from those, so
    // the four 3s passed here would give 0xFF but must have no effect at all.
    model.setAesChannels (3, 3, 3, 3, true, true);
    EXPECT_EQ (receivedAndTaken(), (std::vector<Bytes>{routing (0, 0x39), routing (1, 0x00)}));
    EXPECT_EQ (model.getAesChannel (1), 1) << "noStore kept the channels";
    EXPECT_EQ (static_cast<int> (device.getValue ("inputRouting 0", "c")), 0x39);
}

// Storing depends only on noStore and clearing only on send, the mask and the modes, so the two
// can happen apart.
TEST_F (AesEbuDevTest, SetInputSelectStoresAndClearsOnlyForTheAnalogInputOrNone)
{
    struct Case
    {
        int mask;
        bool modeA, modeB, send, noStore;
        int stored;
        // Whether the two clearing requests go out, which is also the expected return value.
        bool clears;
    };
    // Mask 0 clears only while mode A is off, whereas mask 4 clears even with mode B on. The last
    // case clears without storing: the select stays at 3. Masks 1 and 5 are stored and send
    // nothing.
    const Case cases[] = {
        {3, false, false, true, false, 3, false}, {4, false, false, true, false, 4, true},
        {0, false, false, true, false, 0, true},  {0, true, false, true, false, 0, false},
        {4, false, true, true, false, 4, true},   {4, false, false, false, false, 4, false},
        {5, false, false, true, false, 5, false}, {1, false, false, true, false, 1, false},
        {4, false, false, true, true, 3, true},
    };

    for (const auto& c : cases)
    {
        // Every case starts from select 3, so a value left by the case before cannot pass for a
        // stored one.
        model.setInputSelect (3, false, false, false, false);
        clearLogs();

        EXPECT_EQ (model.setInputSelect (c.mask, c.modeA, c.modeB, c.send, c.noStore), c.clears) << "mask " << c.mask;
        EXPECT_EQ (model.getInputSelect(), c.stored) << "mask " << c.mask;
        const auto expected = c.clears ? std::vector<Bytes>{clearing (0), clearing (1)} : std::vector<Bytes>{};
        EXPECT_EQ (receivedAndTaken(), expected) << "mask " << c.mask;
    }
}

TEST_F (AesEbuDevTest, LfeRoutingIsStoredEvenWithNoStoreAndSentWithTheFixedCrossover)
{
    // The final true is noStore. It holds back neither the storing nor the sending of the LFE
    // routing.
    EXPECT_TRUE (model.setLfeRouting (5, 80, true, false, 9, true));

    int lfe = 0, crossover = 0, plus10 = 0, redirect = 0, redirectChannel = 0;
    model.getLfeRouting (lfe, crossover, plus10, redirect, redirectChannel);
    EXPECT_EQ (std::make_tuple (lfe, crossover, plus10, redirect, redirectChannel), std::make_tuple (5, 120, 1, 0, 9))
        << "the crossover passed is not used";
    EXPECT_EQ (receivedAndTaken(), (std::vector<Bytes>{lfeChannelRequest (5, true, false), lfeCrossoverRequest()}));
    // Asking for the received frames a second time gives the same list, so reading them does not
    // empty it. The literal bytes pin the layout that the request builder alone could not prove.
    EXPECT_EQ (receivedAndTaken()[0], (Bytes{addr, 0x11, 0x02, 0x05}));
    EXPECT_EQ (static_cast<int> (device.getValue ("lfeChannel", "channel")), 5);
    EXPECT_EQ (static_cast<int> (device.getValue ("lfeCrossover", "hz")), 120);
}

TEST_F (AesEbuDevTest, SendAllSettingsSendsTheRoutingThenTheLfeRouting)
{
    model.setAesChannels (3, 1, 0, 2, false, false);
    model.setLfeRouting (3, 120, false, true, 0x20, false);
    // Without this the LFE requests already sent by the line above would come before the expected
    // four.
    clearLogs();

    EXPECT_TRUE (model.sendAllSettings());
    // The stored LFE channel 3 already shapes the routing: selector 0 leaves out its bit and
    // selector 1 carries it.
    EXPECT_EQ (receivedAndTaken(), (std::vector<Bytes>{routing (0, 0x83), routing (1, 0x04),
                                                       lfeChannelRequest (3, false, true), lfeCrossoverRequest()}));
    EXPECT_EQ (device.getRequestNames(),
               (juce::StringArray{"setInputRouting", "setInputRouting", "setLfeChannel", "setLfeCrossover120"}));
}

TEST_F (AesEbuDevTest, StoreAndFactoryResetAreTrueOnlyWhenAcknowledged)
{
    // Sends two routing requests, which is why the store command is entry 2 of the log below.
    model.setAesChannels (1, 0, 0, 0, true, false);
    EXPECT_TRUE (model.storeSettings());
    // The stored value is the copy made by the store command, kept apart from the live value; the
    // factory reset below puts the live one back to 0.
    EXPECT_EQ (static_cast<int> (device.getStoredValue ("inputRouting 0", "c")), 0x01);
    EXPECT_TRUE (model.storeSettingsWithLevelOffset (0, -6.0f));
    EXPECT_TRUE (model.factoryReset());
    EXPECT_EQ (static_cast<int> (device.getValue ("inputRouting 0", "c")), 0) << "the defaults are back";

    const auto log = device.getRequestLog();
    ASSERT_EQ (log.size(), 5u);
    EXPECT_EQ (log[2].bytes(), (Bytes{addr, 0x15, 0x33, 0x00}));
    EXPECT_EQ (log[3].bytes(), (Bytes{addr, 0x15, 0x33, 0x00})) << "no level is sent with the offset";
    EXPECT_EQ (log[4].bytes(), (Bytes{addr, 0x15, 0x34, 0xFF}));

    // From here on the device refuses every request, so the same calls that succeeded above must
    // now report failure.
    device.failRequests ("*", sim::RequestFault::notAcknowledged, sim::SimNode::always);
    EXPECT_FALSE (model.storeSettings());
    EXPECT_FALSE (model.storeSettingsWithLevelOffset (0, 0.0f));
    EXPECT_FALSE (model.factoryReset());
    EXPECT_FALSE (model.setTestSignal (true, false, 0, false, false, false, false, false, false, 0, 0));
}

TEST_F (AesEbuDevTest, PowerSavingSendsTheDelayAloneAndIsNeverReportedAsSet)
{
    // The delay is sent but the second argument is not, and the call returns false whatever the
    // device answers.
    EXPECT_FALSE (model.setPowerSaving (30, 2)) << "even though the node acknowledges";
    const auto log = device.getRequestLog();
    ASSERT_EQ (log.size(), 1u);
    EXPECT_EQ (log[0].name, "setPowerSavingDelay");
    EXPECT_TRUE (log[0].acknowledged);
    EXPECT_EQ (static_cast<int> (log[0].fields["value"]), 30);

    int delay = -1, sensitivity = -1;
    // The getter also returns false and leaves the output as it was, so a caller must not use the
    // value without checking the result.
    EXPECT_FALSE (model.getPowerSaving (delay, sensitivity));
    EXPECT_EQ (delay, -1);
}

TEST_F (AesEbuDevTest, TheTestSignalIsTheSecondGenerationSignalState)
{
    EXPECT_TRUE (model.setTestSignal (false, false, 0, false, true, false, false, false, false, 3, 0));
    KNetTransaction t;
    // The second-generation request has two more arguments than the model's call, a 0 and a false
    // before the final pair; the model fills them in itself.
    KNetRequests::setSignalStateGen2 (t, addr, false, false, 0, false, true, false, false, false, false, 0, false, 3,
                                      0);
    // The reference transaction still has its tail, which must come off before it can be compared
    // with the received bytes.
    EXPECT_EQ (receivedAndTaken(), (std::vector<Bytes>{withoutTail (t)}));
    EXPECT_EQ (device.getSignalMode(), 5);
}

// These operations exist because all models share one interface. Here they leave the model
// unchanged and send nothing, and what each returns is fixed below, since callers rely on it.
TEST_F (AesEbuDevTest, TheOperationsOfAcousticModelsSendNothing)
{
    // Returns true although the delay is dropped, unlike the level, crossover and filter setters,
    // which return false.
    EXPECT_TRUE (model.setDelay (20.0, false));
    EXPECT_DOUBLE_EQ (model.getDelay(), 0.0);
    EXPECT_FALSE (model.setLevel (-10.0, false));
    model.setCalibrationLevel (-3.0);
    EXPECT_DOUBLE_EQ (model.getLevel(), 0.0);
    EXPECT_DOUBLE_EQ (model.getCalibrationLevel(), 0.0);
    EXPECT_FALSE (model.setCrossover (80, false));
    int hz = -1;
    EXPECT_EQ (model.getCrossover (hz), 0);

    // Values no default would have, so an output that was overwritten would show.
    float f = 100.0f, g = -3.0f, q = 2.0f;
    EXPECT_FALSE (model.setNotch (0, f, g, q, false));
    EXPECT_FALSE (model.setLowShelf (0, f, g, false));
    model.getNotch (0, f, g, q);
    EXPECT_EQ (std::make_tuple (f, g, q), std::make_tuple (100.0f, -3.0f, 2.0f)) << "outputs untouched";

    int degrees = 7;
    model.getPhase (degrees);
    EXPECT_EQ (degrees, 0);
    // The answer is the text 0, not an empty string, and setting another name does not change it.
    EXPECT_EQ (model.getPhaseCalibratedWith(), "0");
    model.setPhaseCalibratedWith ("123");
    EXPECT_EQ (model.getPhaseCalibratedWith(), "0");

    double latency = 0.25;
    // Succeeds without touching the output, so a caller's starting value passes through.
    EXPECT_TRUE (model.getLatency (latency));
    EXPECT_DOUBLE_EQ (latency, 0.25);

    DeviceModel::StatusBytes status{};
    double levelDb = 0.0;
    EXPECT_FALSE (model.readStatus (status, levelDb));
    EXPECT_FALSE (model.isStoredSwitchOn());
    EXPECT_FALSE (model.prepareForMeasurement (-20.0f, 0, true, true));
    EXPECT_FALSE (model.setReferenceNoise (true));
    EXPECT_FALSE (model.initializeNode());
    EXPECT_FALSE (model.setLedDisabled (true));
    EXPECT_FALSE (model.setStartupLevel (-6.0));
    // Counterpart of the eight-input model, where the four-input call is the one that does
    // nothing.
    EXPECT_FALSE (model.setAesChannels8 (1, 1, 1, 1, 1, 1, 1, 1, true, false));
    EXPECT_EQ (model.getAesChannel (1), 0) << "the eight-input form stores nothing here";
    model.setFlat (true);
    EXPECT_FALSE (model.isFlat());

    auto empty = TestStreams::streamOf ("[Level_dB] -3\n");
    EXPECT_FALSE (model.importCalibrationText (empty));
    EXPECT_FALSE (model.importRoomFitResult (juce::var()));
    EXPECT_TRUE (model.getActiveFilters().empty());

    // One check at the end covers all the calls above, so none of them may be allowed to send.
    EXPECT_TRUE (device.getRequestLog().empty());
}

TEST_F (AesEbuDevTest, AnOfflineInterfaceStoresButSendsNothing)
{
    // Address 0 takes the model off the network.
    model.setAddress (0);

    // False means that nothing was sent, not that nothing was stored: the channel reads back on
    // the next line.
    EXPECT_FALSE (model.setAesChannels (3, 0, 0, 1, true, false));
    EXPECT_EQ (model.getAesChannel (4), 1);
    EXPECT_FALSE (model.setLfeRouting (2, 120, false, false, 0, false));
    EXPECT_FALSE (model.setInputSelect (4, false, false, true, false));
    EXPECT_EQ (model.getInputSelect(), 4);
    EXPECT_FALSE (model.sendAllSettings());
    EXPECT_FALSE (model.storeSettings());
    EXPECT_FALSE (model.storeSettingsWithLevelOffset (0, 0.0f));
    EXPECT_FALSE (model.factoryReset());
    EXPECT_FALSE (model.setTestSignal (true, false, 0, false, false, false, false, false, false, 0, 0));
    EXPECT_FALSE (model.setPowerSaving (10, 0));
    EXPECT_FALSE (model.isStoredSwitchOn());

    // Looks at the frames of the whole network, so a request sent to a wrong address would be
    // noticed too.
    EXPECT_TRUE (network->getReceivedFrames().empty());
}

TEST_F (AesEbuDevTest, AModelWhoseAddressHoldsAnotherDeviceGoesOffline)
{
    // The address still answers, but with the identity of a different device. The model must then
    // count itself offline and send the device nothing, or it would change settings on the wrong
    // unit.
    engine.setNodeId (addr, 0x123456);
    EXPECT_FALSE (model.isStoredSwitchOn());
    EXPECT_FALSE (model.isOnline());
    EXPECT_TRUE (device.getRequestLog().empty());
}

//==============================================================================
TEST_F (AesEbuDevTest, TheSetupSectionListsItsNineLines)
{
    model.setSerialNumber (4660);
    model.setGroupOn (true);
    model.setAesChannels (3, 1, 0, 2, false, false);
    model.setLfeRouting (3, 120, false, false, 0, false);
    // Has no effect on this model, so the expected text contains no level line.
    model.setLevel (-5.0, false);

    // Compared as a whole, because keys, their order and the line endings form the saved format.
    EXPECT_EQ (writtenSection (model), "Class:AesEbuDev\r\n"
                                       "----------------------------------------------\r\n"
                                       "Serial:4660\r\n"
                                       "Group_ON:1\r\n"
                                       "Input:3\r\n"
                                       "Input1_AES_EBUChannel:3\r\n"
                                       "Input2_AES_EBUChannel:1\r\n"
                                       "Input3_AES_EBUChannel:0\r\n"
                                       "Input4_AES_EBUChannel:2\r\n"
                                       "LFE_Channel:3\r\n"
                                       "Data_End:\r\n"
                                       " \r\n");
}

TEST_F (AesEbuDevTest, TheSetupSectionReadsBackIntoAFreshModel)
{
    model.setSerialNumber (99887766);
    model.setGroupOn (true);
    // Every value differs from its default, so a line the reader skipped would show in the copy.
    model.setInputSelect (4, false, false, false, false);
    model.setAesChannels (2, 3, 1, 0, false, false);
    model.setLfeRouting (6, 120, false, false, 0, false);
    const auto text = writtenSection (model);

    AesEbuDev copy;
    EXPECT_TRUE (ModelTesting::readSection (copy, text));
    // Writing the copy again catches any written key that the reader does not take in.
    EXPECT_EQ (writtenSection (copy), text);
    EXPECT_EQ (copy.getSerialNumber(), 99887766);
    EXPECT_TRUE (copy.isGroupOn());
    EXPECT_EQ (copy.getInputSelect(), 4);
    EXPECT_EQ (copy.getAesChannel (2), 3);
    int lfe = 0, crossover = 0, plus10 = 0, redirect = 0, redirectChannel = 0;
    copy.getLfeRouting (lfe, crossover, plus10, redirect, redirectChannel);
    EXPECT_EQ (lfe, 6);
}

TEST_F (AesEbuDevTest, TheReaderTakesItsKeysInAnyOrderAndSkipsTheRest)
{
    // The class line names the eight-input model and is accepted all the same. The text also mixes
    // in unknown keys, a leading tab, a space after a colon and a line without a colon, none of
    // which may stop the reading.
    EXPECT_TRUE (ModelTesting::readSection (model,
                                            "Class:AesEbuDevGen2\r\n----------------------------------------------\r\n"
                                            "LFE_Channel:2\r\nInput8_AES_EBUChannel:3\r\nInput5_AES_EBUChannel:1\r\n"
                                            "Level_Sensitivity:-4\r\n\tInput4_AES_EBUChannel: 2\r\nGroup_ON:no\r\n"
                                            "Serial:12.9\r\nno colon here\r\nData_End:\r\n \r\nClass:Next\r\n"));
    EXPECT_EQ (model.getAesChannel (4), 2);
    EXPECT_EQ (model.getAesChannel (5), 0) << "inputs 5 to 8 are not this interface's";
    EXPECT_EQ (model.getInputChannel (8), 0);
    EXPECT_TRUE (model.isGroupOn()) << "any value but 0 is on";
    // The text says 12.9; the fraction is dropped, not rounded.
    EXPECT_EQ (model.getSerialNumber(), 12);
    EXPECT_DOUBLE_EQ (model.getLevel(), 0.0);

    AesEbuDev cut;
    // Only a section closed by Data_End counts as read. A false result does not mean an unchanged
    // model, because values are applied as their lines are read.
    EXPECT_FALSE (ModelTesting::readSection (cut, "Serial:5\r\nInput:1\r\nInput1_AES_EBUChannel:")) << "no Data_End";
    EXPECT_EQ (cut.getInputSelect(), 1) << "what was read stays";

    AesEbuDev binary;
    // The length is given because the text begins with a zero byte, which would otherwise end the
    // string at once.
    const std::string garbage ("\x00\xFF\x13:\x80\r\n\x01\x02", 9);
    EXPECT_FALSE (ModelTesting::readSection (binary, garbage));
    // Nothing in the noise matches a key, so the input select keeps its default.
    EXPECT_EQ (binary.getInputSelect(), 3);
}

TEST_F (AesEbuDevTest, CopiesTakeTheRoutingButNotTheLfeFlags)
{
    model.setGroupOn (true);
    model.setInputSelect (4, false, false, false, false);
    model.setAesChannels (1, 2, 3, 1, false, false);
    // Both flags and the redirect channel are set, so the zeros expected in the copy show that
    // they were left behind.
    model.setLfeRouting (2, 120, true, true, 0x30, false);

    // This model has no calibration, so the flag must make no difference to what is copied.
    for (const bool withCalibration : {true, false})
    {
        AesEbuDev copy (model, withCalibration);
        EXPECT_EQ (copy.getClassName(), "AesEbuDev");
        // A copy starts offline at address 0, so it cannot send to the device of the original.
        EXPECT_EQ (copy.getAddress(), 0);
        EXPECT_TRUE (copy.isGroupOn());
        EXPECT_EQ (copy.getInputSelect(), 4);
        EXPECT_EQ (copy.getAesChannel (3), 3);
        EXPECT_EQ (copy.getSerialNumber(), model.getSerialNumber());

        int lfe = 0, crossover = 0, plus10 = 0, redirect = 0, redirectChannel = 0;
        copy.getLfeRouting (lfe, crossover, plus10, redirect, redirectChannel);
        EXPECT_EQ (std::make_tuple (lfe, crossover, plus10, redirect, redirectChannel),
                   std::make_tuple (2, 120, 0, 0, 0));
    }
}
} // namespace
