/*
 * Builds requests into a KNetTransaction and compares them byte by byte, then frames some of them,
 * and finally parses notch replies. The two request tables share one fixture, so a row in either
 * is built once after a stray reply byte and once into a request buffer full of junk; a builder
 * therefore has to reset both before it writes. The bad-input rows fix what NaN, infinities,
 * negative and oversized arguments turn into. Separate tests cover the size limits, where a flash
 * block is refused but a stored text is cut, and the reply parser, which leaves its outputs alone
 * when it refuses.
 */
#include "network/KNetRequests.h"
#include "network/KNetEncoding.h"
#include "network/KNetFrame.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace
{
using Bytes = std::vector<uint8_t>;
using Build = std::function<void (KNetTransaction&)>;
using namespace KNetRequests;

constexpr float nan = std::numeric_limits<float>::quiet_NaN();
constexpr float inf = std::numeric_limits<float>::infinity();

// Reads up to the position, which ends at the last payload byte. The length is three more, for the
// CRC and the closing byte that framing fills in, so it would add bytes the rows do not list.
Bytes built (const KNetTransaction& t)
{
    return Bytes (t.request.getData(), t.request.getData() + t.request.position);
}

/** Frames the built request into the transaction's send buffer, as the engine does. */
Bytes framed (KNetTransaction& t)
{
    // frameInto has to start the frame buffer afresh, since a test calls this twice on one
    // transaction and expects equal frames.
    EXPECT_TRUE (KNetFrame::frameInto (t.request, t.frame));
    return Bytes (t.frame.getData(), t.frame.getData() + t.frame.length);
}

// One builder call and the request bytes it must leave. The name doubles as the test name, so it
// has to be unique within its table and hold only letters, digits and underscores.
struct RequestRow
{
    const char* name;
    // Gets the transaction by reference, so a row can also set up local coefficients or check the
    // builder's own return value, for which the table has no column.
    Build build;
    Bytes expected; ///< address to last payload byte
};

void PrintTo (const RequestRow& row, std::ostream* os)
{
    *os << row.name;
}

// Instantiated twice below, over requestRows and badInputRows, so each row runs through both
// TEST_P bodies.
class Builders : public ::testing::TestWithParam<RequestRow>
{
};

TEST_P (Builders, WritesTheRequestAndItsLength)
{
    const auto& row = GetParam();
    KNetTransaction t;
    t.reply.putByte (0x42); // a builder starts from a cleared transaction
    row.build (t);

    EXPECT_EQ (built (t), row.expected);
    // The builder must have closed the request itself, so that the length counts the three places
    // framing needs: the five-byte master level request has length 8.
    EXPECT_EQ (t.request.length, static_cast<int> (row.expected.size()) + 3);
    EXPECT_FALSE (t.request.hasOverflowed());
    // The byte put there before the call must be gone, or an old reply could be taken for the
    // answer to the new request.
    EXPECT_EQ (t.reply.position, 0);
}

// Two builds of the same request with a non-zero default: a dirty buffer must not show through.
TEST_P (Builders, BuildsTheSameBytesIntoAReusedTransaction)
{
    const auto& row = GetParam();
    KNetTransaction t;
    // Fills the request to its capacity. A builder that did not reset the position would have its
    // bytes dropped, and one that skipped a default would let 0xEE show.
    for (int i = 0; i < KNetBuffer::defaultCapacity; ++i)
        t.request.putByte (0xEE);
    row.build (t);
    EXPECT_EQ (built (t), row.expected);
}

// Gen2 signal rows send the level as a plain number: -22 (FF FF EA) with no source on, otherwise
// 22 (00 00 16) unless a noise level is given; 6 gives 00 00 06, and 300 keeps its low byte, 0x2C.
// The other signal rows send Q23 gains: 04 8A A7 is gainQ23 (-29), 0A 2A DA is gainQ23 (-22) and
// 00 00 06 is gainQ23 (-122). In the AES pair rows the high nibble runs 4, 3, 2, 1 for pairs 1 to
// 4, and the rest is the aesPairCode: pair 2 with type 2 is 31 02.
const RequestRow requestRows[] = {
    // Signal states.
    {"signalGen2AllZero",
     [] (auto& frame) { setSignalStateGen2 (frame, 0x20, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0); },
     {0x20, 0x05, 0x04, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0xEA, 0x00, 0x01, 0x90, 0x00, 0x02, 0xDA}},
    {"signalGen2PinkNoise6",
     [] (auto& frame) { setSignalStateGen2 (frame, 0x20, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 6, 0); },
     {0x20, 0x05, 0x04, 0x80, 0x00, 0x00, 0x00, 0x00, 0x06, 0x00, 0x01, 0x90, 0x00, 0x02, 0xDA}},
    {"signalGen2NoiseDefaultLevel",
     [] (auto& frame) { setSignalStateGen2 (frame, 0x20, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0); },
     {0x20, 0x05, 0x04, 0x80, 0x00, 0x00, 0x00, 0x00, 0x16, 0x00, 0x01, 0x90, 0x00, 0x02, 0xDA}},
    {"signalGen2NoiseNegativeLevel",
     [] (auto& frame) { setSignalStateGen2 (frame, 0x20, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, -2, 0); },
     {0x20, 0x05, 0x04, 0x80, 0x00, 0x00, 0xFF, 0xFF, 0xFE, 0x00, 0x01, 0x90, 0x00, 0x02, 0xDA}},
    {"signalGen2NoiseLevelModulo256",
     [] (auto& frame) { setSignalStateGen2 (frame, 0x20, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 300, 0); },
     {0x20, 0x05, 0x04, 0x80, 0x00, 0x00, 0x00, 0x00, 0x2C, 0x00, 0x01, 0x90, 0x00, 0x02, 0xDA}},
    {"signalGen2SubwooferPairPart",
     [] (auto& frame) { setSignalStateGen2 (frame, 0x07, 0, 0, 0, 1, 0, 0, 0, 1, 1, 0, 0, 0, 85); },
     {0x07, 0x05, 0x08, 0x8C, 0x00, 0x00, 0x00, 0x00, 0x16, 0x00, 0x00, 0x55, 0x00, 0x02, 0xDA}},
    {"signalGen2PhaseBothFlags",
     [] (auto& frame) { setSignalStateGen2 (frame, 0x07, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1, 1, 0, 100); },
     {0x07, 0x05, 0x08, 0xA0, 0x00, 0x03, 0x00, 0x00, 0x16, 0x00, 0x00, 0x64, 0x00, 0x02, 0xDA}},
    {"signalGen2PhaseSecondFlagOnly",
     [] (auto& frame) { setSignalStateGen2 (frame, 0xFF, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 1, 0, 100); },
     {0xFF, 0x05, 0x08, 0xA0, 0x00, 0x02, 0x00, 0x00, 0x16, 0x00, 0x00, 0x64, 0x00, 0x02, 0xDA}},
    {"signalGen2MeasurementMuteWoofer",
     [] (auto& frame) { setSignalStateGen2 (frame, 0x09, 0, 0, 0, 0, 1, 0, 1, 0, 0, 0, 0, 0, 0); },
     {0x09, 0x05, 0x05, 0x90, 0x00, 0x00, 0x00, 0x00, 0x16, 0x00, 0x01, 0x90, 0x00, 0x02, 0xDA}},
    {"signalGen2IdleMuteAll",
     [] (auto& frame) { setSignalStateGen2 (frame, 0x09, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0); },
     {0x09, 0x05, 0x04, 0x1C, 0x00, 0x00, 0xFF, 0xFF, 0xEA, 0x00, 0x01, 0x90, 0x00, 0x02, 0xDA}},

    {"signalGen1SineMutesCD",
     [] (auto& frame) { setSignalStateGen1 (frame, 0x0A, 0, 0, 0, 1, 0, 0, 0, 1, 1, 0, 85); },
     {0x0A, 0x05, 0x00, 0x80, 0x00, 0x63, 0x04, 0x8A, 0xA7, 0x00, 0x5B, 0x25}},
    {"signalGen1SineUnmuted",
     [] (auto& frame) { setSignalStateGen1 (frame, 0x0A, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 40); },
     {0x0A, 0x05, 0x00, 0x80, 0x00, 0x03, 0x04, 0x8A, 0xA7, 0x00, 0x2A, 0xE4}},
    {"signalGen1Idle",
     [] (auto& frame) { setSignalStateGen1 (frame, 0x0A, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0); },
     {0x0A, 0x05, 0x06, 0x80, 0x00, 0x00}},
    {"signalGen1IdleMuteD",
     [] (auto& frame) { setSignalStateGen1 (frame, 0x0A, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0); },
     {0x0A, 0x05, 0x06, 0x80, 0x00, 0x23}},
    {"signalGen1IdleMuteA",
     [] (auto& frame) { setSignalStateGen1 (frame, 0x0A, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0); },
     {0x0A, 0x05, 0x06, 0x80, 0x00, 0x03}},
    {"signalGen1Noise",
     [] (auto& frame) { setSignalStateGen1 (frame, 0x0A, 1, 0, 0, 1, 1, 0, 0, 0, 0, 0, 85); },
     {0x0A, 0x05, 0x04, 0x80, 0x00, 0x03}},
    {"signalGen1MeasurementMuteB",
     [] (auto& frame) { setSignalStateGen1 (frame, 0x0A, 0, 0, 0, 1, 1, 0, 1, 0, 0, 0, 85); },
     {0x0A, 0x05, 0x05, 0x80, 0x00, 0x83}},

    {"signalSubGen1PairRouting",
     [] (auto& frame) { setSignalStateSubGen1 (frame, 0x0B, 0, 0, 0, 1, 0, 0, 0, 1, 1, 46, 85); },
     {0x0B, 0x05, 0x00, 0x40, 0x00, 0xFF, 0x04, 0x8A, 0xA7, 0x00, 0x5B, 0x25}},
    {"signalSubGen1NoiseQuiet",
     [] (auto& frame) { setSignalStateSubGen1 (frame, 0x0B, 1, 0, 0, 0, 0, 0, 0, 0, 0, -3, 85); },
     {0x0B, 0x05, 0x00, 0x40, 0x00, 0x03, 0x00, 0x00, 0x06, 0x00, 0x5B, 0x25}},
    {"signalSubGen1PinkCapsLevel",
     [] (auto& frame) { setSignalStateSubGen1 (frame, 0x0B, 0, 1, 0, 0, 0, 0, 0, 0, 0, 3, 0); },
     {0x0B, 0x05, 0x01, 0x40, 0x00, 0xFF, 0x7F, 0xFF, 0xFF}},
    {"signalSubGen1Measurement",
     [] (auto& frame) { setSignalStateSubGen1 (frame, 0x0B, 0, 0, 0, 0, 1, 0, 0, 0, 0, -10, 0); },
     {0x0B, 0x05, 0x05, 0x40, 0x00, 0xFF, 0x28, 0x7A, 0x26}},
    {"signalSubGen1IdleRoutingA",
     [] (auto& frame) { setSignalStateSubGen1 (frame, 0x0B, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 40); },
     {0x0B, 0x05, 0x00, 0x40, 0x00, 0x83, 0x04, 0x8A, 0xA7, 0x00, 0x2A, 0xE4}},
    {"signalSubGen1RoutingAWithC",
     [] (auto& frame) { setSignalStateSubGen1 (frame, 0x0B, 0, 0, 0, 0, 0, 1, 0, 1, 0, 0, 40); },
     {0x0B, 0x05, 0x00, 0x40, 0x00, 0x00, 0x04, 0x8A, 0xA7, 0x00, 0x2A, 0xE4}},

    {"signalTkNoise",
     [] (auto& frame) { setSignalStateTk (frame, 0x0C, 4, 1, 0, 0, 1, 0, 0, 0, 0, 0, -6, 85); },
     {0x0C, 0x05, 0x02, 0x40, 0x00, 0x04, 0x40, 0x26, 0xE6}},
    {"signalTkSine",
     [] (auto& frame) { setSignalStateTk (frame, 0x0C, 0x80, 0, 1, 0, 1, 0, 0, 0, 0, 0, 0, 40); },
     {0x0C, 0x05, 0x00, 0x40, 0x00, 0x80, 0x0A, 0x2A, 0xDA, 0x00, 0x2A, 0xE4}},
    {"signalTkSineQuiet",
     [] (auto& frame) { setSignalStateTk (frame, 0x0C, 1, 0, 0, 0, 1, 1, 0, 0, 0, 0, -1, 100); },
     {0x0C, 0x05, 0x00, 0x40, 0x00, 0x01, 0x00, 0x00, 0x06, 0x00, 0x6B, 0x3B}},
    {"signalTkMeasurement",
     [] (auto& frame) { setSignalStateTk (frame, 0x0C, 2, 0, 0, 0, 0, 1, 0, 0, 0, 0, -20, 0); },
     {0x0C, 0x05, 0x05, 0x40, 0x00, 0x02, 0x0C, 0xCC, 0xCC}},
    {"signalTkIdleOutputsOff",
     [] (auto& frame) { setSignalStateTk (frame, 0x0C, 8, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 85); },
     {0x0C, 0x05, 0x00, 0x40, 0x00, 0x00, 0x0A, 0x2A, 0xDA, 0x00, 0x5B, 0x25}},

    // Other opcodes.
    {"prepareFlashWrite",
     [] (auto& frame) { prepareFlashWrite (frame, 5, 1, 2, 3, 0x104); },
     {0x05, 0x07, 0x01, 0x02, 0x03, 0x04}},
    {"aesPair1Type1", [] (auto& frame) { setAesChannelPair1 (frame, 5, 1); }, {0x05, 0x0D, 0x41, 0x01}},
    {"aesPair2Type2", [] (auto& frame) { setAesChannelPair2 (frame, 5, 2); }, {0x05, 0x0D, 0x31, 0x02}},
    {"aesPair3Type4", [] (auto& frame) { setAesChannelPair3 (frame, 5, 4); }, {0x05, 0x0D, 0x20, 0x01}},
    {"aesPair4Type3", [] (auto& frame) { setAesChannelPair4 (frame, 5, 3); }, {0x05, 0x0D, 0x11, 0x03}},
    {"aesPair1UnknownType", [] (auto& frame) { setAesChannelPair1 (frame, 5, 9); }, {0x05, 0x0D, 0x41, 0x00}},
    {"lfeChannelPlus10", [] (auto& frame) { setLfeChannel (frame, 5, 0x35, true, false); }, {0x05, 0x11, 0x02, 0x05}},
    {"lfeChannelRedirect", [] (auto& frame) { setLfeChannel (frame, 5, 0x35, false, true); }, {0x05, 0x11, 0x01, 0x30}},
    {"lfeChannelPlain", [] (auto& frame) { setLfeChannel (frame, 5, 0x35, false, false); }, {0x05, 0x11, 0x00, 0x05}},
    {"eraseFlashSector",
     [] (auto& frame) { eraseFlashSector (frame, 5, 0x0A, 0x0B, 0x0C); },
     {0x05, 0x15, 0x30, 0x0A, 0x0B, 0x0C}},
    {"writeFlashBlock",
     [] (auto& t)
     {
         // 0x7E and 0x7D stay as they are in the built request, because stuffing is left to
         // framing. Stuffing here as well would escape them twice.
         const uint8_t data[] = {0x7E, 0x00, 0x7D};
         EXPECT_TRUE (writeFlashBlock (t, 5, 1, 2, 3, data, 3));
     },
     {0x05, 0x15, 0x06, 0x01, 0x02, 0x03, 0x7E, 0x00, 0x7D}},
    {"writeStoredTextEmpty",
     [] (auto& t) { EXPECT_TRUE (writeStoredText (t, 5, "", 0)); },
     {0x05, 0x15, 0x19, 0x00, 0x00}},
    {"writeStoredText",
     [] (auto& t) { EXPECT_TRUE (writeStoredText (t, 5, "Hi", 2)); },
     {0x05, 0x15, 0x19, 0x00, 0x48, 0x69, 0x00}},
    {"passThroughOff", [] (auto& frame) { setPassThroughOff (frame, 5); }, {0x05, 0x16, 0x00}},
    {"requestInit", [] (auto& frame) { requestInit (frame, 5); }, {0x05, 0x17, 0x01}},
    {"requestStatusGen1", [] (auto& frame) { requestStatusGen1 (frame, 5); }, {0x05, 0x17, 0x04}},
    {"subInputMask", [] (auto& frame) { setSubInputMask (frame, 5, 1, 2, 3, 0); }, {0x05, 0x18, 0x40, 0x00, 0x39}},
    {"subInputMaskKeepsTwoBits",
     [] (auto& frame) { setSubInputMask (frame, 5, 5, -1, 0, 3); },
     {0x05, 0x18, 0x40, 0x00, 0xCD}},
    {"requestNameText", [] (auto& frame) { requestNameText (frame, 5); }, {0x05, 0x19, 0x01}},
    {"bassManagementBypassTkBroadcast",
     [] (auto& frame) { setBassManagementBypassTk (frame, 0xFF, true); },
     {0xFF, 0x2D, 0x01}},
    {"masterLevelFullScale", [] (auto& frame) { setMasterLevel (frame, 0x7FFFFF); }, {0xFF, 0x1F, 0x7F, 0xFF, 0xFF}},
    {"masterLevelMinus120", [] (auto& frame) { setMasterLevel (frame, 0x000008); }, {0xFF, 0x1F, 0x00, 0x00, 0x08}},
    {"powerStandbyFirst",
     [] (auto& frame) { setPowerState (frame, 0xFF, KNetProtocol::PowerState::standbyFirst); },
     {0xFF, 0x3A, 0x03, 0x02}},
    {"powerWakeFirst",
     [] (auto& frame) { setPowerState (frame, 0xFF, KNetProtocol::PowerState::wakeFirst); },
     {0xFF, 0x3A, 0x03, 0x7F}},
    {"powerSavingDelay255",
     [] (auto& frame) { setPowerSavingDelay (frame, 5, 255); },
     {0x05, 0x3A, 0x01, 0x00, 0x00, 0x01, 0xFF}},
    {"powerSavingDelay600",
     [] (auto& frame) { setPowerSavingDelay (frame, 5, 600); },
     {0x05, 0x3A, 0x01, 0x00, 0x00, 0x02, 0x58}},
    {"powerSavingThresholdMinus68",
     [] (auto& frame) { setPowerSavingThreshold (frame, 5, -68); },
     {0x05, 0x3A, 0x02, 0xFF, 0xFF, 0xFF, 0xBC}},
    {"powerSavingThresholdMinus75",
     [] (auto& frame) { setPowerSavingThreshold (frame, 5, -75); },
     {0x05, 0x3A, 0x02, 0xFF, 0xFF, 0xFF, 0xB5}},
    {"crossover85", [] (auto& frame) { setCrossover (frame, 5, 85); }, {0x05, 0x3B, 0x00, 0x55}},
    {"crossoverGen1", [] (auto& frame) { setCrossoverGen1 (frame, 5, 120); }, {0x05, 0x3B, 0x00, 0x78}},
    {"subwooferCrossover0", [] (auto& frame) { setSubwooferCrossover (frame, 5, 0); }, {0x05, 0x3B, 0x00, 0x00}},
    {"analogHighPass", [] (auto& frame) { setAnalogHighPass (frame, 5, true); }, {0x05, 0x3C, 0x00, 0x01}},
    {"bassManagementBypass",
     [] (auto& frame) { setBassManagementBypass (frame, 0xFF, true); },
     {0xFF, 0x3D, 0x00, 0x01}},
    {"lfePlus10DbOn", [] (auto& frame) { setLfePlus10Db (frame, 5, true); }, {0x05, 0x3E, 0x00, 0x0A}},
    {"lfePlus10DbOff", [] (auto& frame) { setLfePlus10Db (frame, 5, false); }, {0x05, 0x3E, 0x00, 0x00}},
    {"aesRouting8Type2",
     [] (auto& frame) { setAesRouting8 (frame, 5, 0, 2, 0x1234); },
     {0x05, 0x44, 0x00, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x12, 0x34}},
    {"aesRouting8Type4",
     [] (auto& frame) { setAesRouting8 (frame, 5, 1, 4, 0x01020304); },
     {0x05, 0x44, 0x01, 0x04, 0x00, 0x00, 0x00, 0x00, 0x01, 0x02, 0x03, 0x04}},
    {"aesRouting8Type1SendsZeros",
     [] (auto& frame) { setAesRouting8 (frame, 5, 1, 1, 0x1234); },
     {0x05, 0x44, 0x01, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}},
    {"aesRouting8Type5SendsZeros",
     [] (auto& frame) { setAesRouting8 (frame, 5, 0, 5, 0x1234); },
     {0x05, 0x44, 0x00, 0x05, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}},
    {"bassExtensionXo", [] (auto& frame) { setBassExtensionXo (frame, 5, 150); }, {0x05, 0x4B, 0x00, 0x00, 0x00, 0x96}},

    // DSP parameters.
    {"levelPlus3IsCapped",
     [] (auto& frame) { setLevelGain (frame, 5, 3.0f); },
     {0x05, 0x10, 0x01, 0x00, 0x7F, 0xFF, 0xFF}},
    {"levelMinus6", [] (auto& frame) { setLevelGain (frame, 5, -6.0f); }, {0x05, 0x10, 0x01, 0x00, 0x40, 0x26, 0xE6}},
    {"levelMinus20", [] (auto& frame) { setLevelGain (frame, 5, -20.0f); }, {0x05, 0x10, 0x01, 0x00, 0x0C, 0xCC, 0xCC}},
    {"levelMinus40", [] (auto& frame) { setLevelGain (frame, 5, -40.0f); }, {0x05, 0x10, 0x01, 0x00, 0x01, 0x47, 0xAE}},
    {"levelMinus120",
     [] (auto& frame) { setLevelGain (frame, 5, -120.0f); },
     {0x05, 0x10, 0x01, 0x00, 0x00, 0x00, 0x08}},
    {"optionalGainGen2Capped",
     [] (auto& frame) { setOptionalGainGen2 (frame, 5, 18.5f); },
     {0x05, 0x10, 0x01, 0x09, 0x00, 0x00, 0xB4}},
    {"optionalGainGen2Negative",
     [] (auto& frame) { setOptionalGainGen2 (frame, 5, -1.0f); },
     {0x05, 0x10, 0x01, 0x09, 0x00, 0x00, 0x00}},
    {"optionalGainGen2Truncates",
     [] (auto& frame) { setOptionalGainGen2 (frame, 5, 6.05f); },
     {0x05, 0x10, 0x01, 0x09, 0x00, 0x00, 0x3C}},
    {"optionalGainGen1Seven",
     [] (auto& frame) { setOptionalGainGen1 (frame, 5, 7.0f); },
     {0x05, 0x10, 0x01, 0xFF, 0x00, 0x00, 0x00}},
    {"optionalGainGen1Twelve",
     [] (auto& frame) { setOptionalGainGen1 (frame, 5, 12.0f); },
     {0x05, 0x10, 0x01, 0xFF, 0x00, 0x00, 0x02}},
    {"delay1ms", [] (auto& frame) { setDelaySamples (frame, 5, 1.0f); }, {0x05, 0x10, 0x02, 0x00, 0x00, 0x00, 0x30}},
    {"delay2_5ms", [] (auto& frame) { setDelaySamples (frame, 5, 2.5f); }, {0x05, 0x10, 0x02, 0x00, 0x00, 0x00, 0x78}},
    {"delay10ms", [] (auto& frame) { setDelaySamples (frame, 5, 10.0f); }, {0x05, 0x10, 0x02, 0x00, 0x00, 0x01, 0xE0}},
    {"delay200ms",
     [] (auto& frame) { setDelaySamples (frame, 5, 200.0f); },
     {0x05, 0x10, 0x02, 0x00, 0x00, 0x25, 0x80}},
    {"initGen1Dsp", [] (auto& frame) { initGen1Dsp (frame, 5); }, {0x05, 0x10, 0x02, 0x81, 0x00, 0x00, 0x03}},
    {"powerSavingGen1",
     [] (auto& frame) { setPowerSavingGen1 (frame, 5, 300, 48); },
     {0x05, 0x10, 0x02, 0x85, 0x30, 0x00, 0x2C}},
    {"subCrossoverGen1",
     [] (auto& frame) { setSubCrossoverGen1 (frame, 5, 85); },
     {0x05, 0x10, 0x03, 0x00, 0x00, 0x00, 0x55}},
    {"lfeCrossover120",
     [] (auto& frame) { setLfeCrossover120 (frame, 5); },
     {0x05, 0x10, 0x03, 0x04, 0x00, 0x00, 0x78}},
    {"notchSubGen1QuarterRate",
     [] (auto& frame) { setNotchSubGen1 (frame, 5, 1, 12000.0f, 0.0f, 1.0f, 48000); },
     {0x05, 0x10, 0x05, 0x01, 0x00, 0x00, 0x00, 0x00, 0xBB, 0x80, 0x3F, 0xFF, 0xFF, 0x00, 0x00, 0x00}},
    {"notchSubGen1Cut",
     [] (auto& frame) { setNotchSubGen1 (frame, 5, 2, 100.0f, -6.0f, 2.0f, 48000); },
     {0x05, 0x10, 0x05, 0x02, 0x80, 0x02, 0xD0, 0x00, 0xBB, 0x80, 0x20, 0x13, 0x73, 0x7F, 0x2A, 0x3A}},
    {"notchGen1At1k",
     [] (auto& frame) { setNotchGen1 (frame, 5, 1, 1000.0f, -3.0f, 1.0f, 48000); },
     {0x05, 0x10, 0x07, 0x01, 0x81, 0x18, 0x57, 0x00, 0xBB, 0x80, 0x2D,
      0x4E, 0xFB, 0x70, 0x40, 0xC2, 0x10, 0xB5, 0x14, 0x3D, 0x82, 0x1D}},
    {"notchGen1Narrow",
     [] (auto& frame) { setNotchGen1 (frame, 5, 4, 40.0f, -10.0f, 4.5f, 48000); },
     {0x05, 0x10, 0x07, 0x04, 0x80, 0x00, 0x74, 0x00, 0xBB, 0x80, 0x14,
      0x3D, 0x13, 0x7F, 0xD9, 0xE4, 0x00, 0xAB, 0x91, 0x06, 0x2B, 0xCF}},
    {"rollOffMinus24",
     [] (auto& frame) { setRollOffGen1 (frame, 5, -24); },
     {0x05, 0x10, 0x08, 0x00, 0x00, 0x00, 0x0C}},
    {"rollOffMinus7", [] (auto& frame) { setRollOffGen1 (frame, 5, -7); }, {0x05, 0x10, 0x08, 0x00, 0x00, 0x00, 0x03}},
    {"readLatencyGen1", [] (auto& frame) { readLatencyGen1 (frame, 5); }, {0x05, 0x10, 0x82, 0x84}},
    {"readPowerSavingGen1", [] (auto& frame) { readPowerSavingGen1 (frame, 5); }, {0x05, 0x10, 0x82, 0x85}},
    {"readNotchSubGen1", [] (auto& frame) { readNotchSubGen1 (frame, 5, 3); }, {0x05, 0x10, 0x85, 0x03}},
    {"biquadMonitorBank",
     [] (auto& t)
     {
         // Each coefficient goes out as a 32-bit float, low byte first and in array order: 1.0203f
         // is 0x3F829931 and appears as 31 99 82 3F.
         const float c[5] = {1.0203f, -1.9704f, 0.9538f, 1.9704f, -0.9741f};
         // With true as the last argument a zero byte follows the 20 coefficient bytes, 25 bytes
         // in all; with false, as in the next row, there is none and the request has 24.
         setBiquadGen2 (t, 6, DspSub::biquad, 4, c, true);
     },
     {0x06, 0x10, 0x0E, 0x04, 0x31, 0x99, 0x82, 0x3F, 0x11, 0x36, 0xFC, 0xBF, 0x3D,
      0x2C, 0x74, 0x3F, 0x11, 0x36, 0xFC, 0x3F, 0x9E, 0x5E, 0x79, 0xBF, 0x00}},
    {"biquadWooferExtensionBank",
     [] (auto& t)
     {
         // 1.0f is 0x3F800000, so 80 3F are the only non-zero coefficient bytes.
         const float c[5] = {1.0f, 0.0f, 0.0f, 0.0f, 0.0f};
         setBiquadGen2 (t, 6, DspSub::biquadBankBw, 19, c, false);
     },
     {0x06, 0x10, 0x11, 0x13, 0x00, 0x00, 0x80, 0x3F, 0x00, 0x00, 0x00, 0x00,
      0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}},
};

// ValuesIn copies the rows. The prefix tells this run from the KNetRequestsBadInput one, which
// uses the same fixture and tests.
INSTANTIATE_TEST_SUITE_P (KNetRequests, Builders, ::testing::ValuesIn (requestRows),
                          [] (const auto& paramInfo) { return std::string (paramInfo.param.name); });

//==============================================================================
// Bad input: every field stays defined and in range.
const RequestRow badInputRows[] = {
    {"levelNaNIsTheDefault0dB",
     [] (auto& frame) { setLevelGain (frame, 5, nan); },
     {0x05, 0x10, 0x01, 0x00, 0x7F, 0xFF, 0xFF}},
    {"levelMinusInfinityIsSilence",
     [] (auto& frame) { setLevelGain (frame, 5, -inf); },
     {0x05, 0x10, 0x01, 0x00, 0x00, 0x00, 0x00}},
    {"levelHugeIsCapped",
     [] (auto& frame) { setLevelGain (frame, 5, 1e30f); },
     {0x05, 0x10, 0x01, 0x00, 0x7F, 0xFF, 0xFF}},
    {"delayNaN", [] (auto& frame) { setDelaySamples (frame, 5, nan); }, {0x05, 0x10, 0x02, 0x00, 0x00, 0x00, 0x00}},
    {"delayNegative",
     [] (auto& frame) { setDelaySamples (frame, 5, -5.0f); },
     {0x05, 0x10, 0x02, 0x00, 0x00, 0x00, 0x00}},
    {"delayHuge", [] (auto& frame) { setDelaySamples (frame, 5, 1e30f); }, {0x05, 0x10, 0x02, 0x00, 0xFF, 0xFF, 0xFF}},
    {"delayInfinity",
     [] (auto& frame) { setDelaySamples (frame, 5, inf); },
     {0x05, 0x10, 0x02, 0x00, 0xFF, 0xFF, 0xFF}},
    {"optionalGainGen2NaN",
     [] (auto& frame) { setOptionalGainGen2 (frame, 5, nan); },
     {0x05, 0x10, 0x01, 0x09, 0x00, 0x00, 0x00}},
    {"optionalGainGen2Infinity",
     [] (auto& frame) { setOptionalGainGen2 (frame, 5, inf); },
     {0x05, 0x10, 0x01, 0x09, 0x00, 0x00, 0xB4}},
    {"optionalGainGen1NaN",
     [] (auto& frame) { setOptionalGainGen1 (frame, 5, nan); },
     {0x05, 0x10, 0x01, 0xFF, 0x00, 0x00, 0x00}},
    {"crossoverAboveAByte", [] (auto& frame) { setCrossover (frame, 5, 1000); }, {0x05, 0x3B, 0x00, 0xFF}},
    {"crossoverNegative", [] (auto& frame) { setCrossover (frame, 5, -5); }, {0x05, 0x3B, 0x00, 0x00}},
    {"crossoverIntMax", [] (auto& frame) { setCrossover (frame, 5, INT_MAX); }, {0x05, 0x3B, 0x00, 0xFF}},
    {"bassExtensionXoNegative",
     [] (auto& frame) { setBassExtensionXo (frame, 5, -1); },
     {0x05, 0x4B, 0x00, 0x00, 0x00, 0x00}},
    {"bassExtensionXoIntMax",
     [] (auto& frame) { setBassExtensionXo (frame, 5, INT_MAX); },
     {0x05, 0x4B, 0x00, 0xFF, 0xFF, 0xFF}},
    {"subCrossoverGen1IntMin",
     [] (auto& frame) { setSubCrossoverGen1 (frame, 5, INT_MIN); },
     {0x05, 0x10, 0x03, 0x00, 0x00, 0x00, 0x00}},
    {"rollOffPositiveIsNone",
     [] (auto& frame) { setRollOffGen1 (frame, 5, 10); },
     {0x05, 0x10, 0x08, 0x00, 0x00, 0x00, 0x00}},
    {"rollOffIntMinIsSteepest",
     [] (auto& frame) { setRollOffGen1 (frame, 5, INT_MIN); },
     {0x05, 0x10, 0x08, 0x00, 0x00, 0x00, 0xFF}},
    {"powerSavingIntMax",
     [] (auto& frame) { setPowerSavingDelay (frame, 5, INT_MAX); },
     {0x05, 0x3A, 0x01, 0x80, 0x80, 0x80, 0xFF}},
    {"powerSavingIntMin",
     [] (auto& frame) { setPowerSavingThreshold (frame, 5, INT_MIN); },
     {0x05, 0x3A, 0x02, 0x7F, 0x7F, 0x7F, 0x00}},
    {"aesRoutingNegativeIsTwosComplement",
     [] (auto& frame) { setAesRouting8 (frame, 5, 0, 3, -1); },
     {0x05, 0x44, 0x00, 0x03, 0x00, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF}},
    {"addressKeepsItsLowByte", [] (auto& frame) { requestInit (frame, 0x1FF); }, {0xFF, 0x17, 0x01}},
    {"signalGen2NegativeSine",
     [] (auto& frame) { setSignalStateGen2 (frame, 5, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, -1); },
     {0x05, 0x05, 0x08, 0x80, 0x00, 0x00, 0x00, 0x00, 0x16, 0x00, 0x00, 0x00, 0x00, 0x02, 0xDA}},
    {"signalGen2HugeSine",
     [] (auto& frame) { setSignalStateGen2 (frame, 5, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, INT_MAX); },
     {0x05, 0x05, 0x08, 0x80, 0x00, 0x00, 0x00, 0x00, 0x16, 0xFF, 0xFF, 0xFF, 0x00, 0x02, 0xDA}},
    {"signalGen2LowestNoiseValue",
     [] (auto& frame) { setSignalStateGen2 (frame, 5, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, INT_MIN, 0); },
     {0x05, 0x05, 0x04, 0x80, 0x00, 0x00, 0x80, 0x00, 0x00, 0x00, 0x01, 0x90, 0x00, 0x02, 0xDA}},
    {"signalGen2ExtraFlagIsAByte",
     [] (auto& frame) { setSignalStateGen2 (frame, 5, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x100, 0, 0, 0); },
     {0x05, 0x05, 0x04, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0xEA, 0x00, 0x01, 0x90, 0x00, 0x02, 0xDA}},
    {"signalSubGen1NegativeSine",
     [] (auto& frame) { setSignalStateSubGen1 (frame, 5, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, -100); },
     {0x05, 0x05, 0x00, 0x40, 0x00, 0xFF, 0x04, 0x8A, 0xA7, 0x00, 0x00, 0x00}},
    {"signalSubGen1HugeSineIsNyquist",
     [] (auto& frame) { setSignalStateSubGen1 (frame, 5, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, INT_MAX); },
     {0x05, 0x05, 0x00, 0x40, 0x00, 0xFF, 0x04, 0x8A, 0xA7, 0x64, 0x87, 0xED}},
    {"signalSubGen1NaNLevel",
     [] (auto& frame) { setSignalStateSubGen1 (frame, 5, 0, 1, 0, 0, 0, 0, 0, 0, 0, nan, 0); },
     {0x05, 0x05, 0x01, 0x40, 0x00, 0xFF, 0x7F, 0xFF, 0xFF}},
    {"signalGen1HugeSine",
     [] (auto& frame) { setSignalStateGen1 (frame, 5, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 1000000000); },
     {0x05, 0x05, 0x00, 0x80, 0x00, 0x03, 0x04, 0x8A, 0xA7, 0x64, 0x87, 0xEC}},
    {"signalTkMinusInfinityLevel",
     [] (auto& frame) { setSignalStateTk (frame, 5, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, -inf, 0); },
     {0x05, 0x05, 0x02, 0x40, 0x00, 0x01, 0x00, 0x00, 0x00}},
    {"notchSubGen1FrequencyAboveHalfRate",
     [] (auto& frame) { setNotchSubGen1 (frame, 5, 1, 1e9f, 0.0f, 1.0f, 48000); },
     {0x05, 0x10, 0x05, 0x01, 0x7F, 0xFF, 0xFF, 0x00, 0xBB, 0x80, 0x3F, 0xFF, 0xFF, 0x80, 0x00, 0x13}},
    {"notchSubGen1InfiniteGains",
     [] (auto& frame) { setNotchSubGen1 (frame, 5, 1, 12000.0f, inf, 1.0f, 48000); },
     {0x05, 0x10, 0x05, 0x01, 0x00, 0x00, 0x00, 0x00, 0xBB, 0x80, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x00}},
    {"notchSubGen1HugeRate",
     [] (auto& frame) { setNotchSubGen1 (frame, 5, 1, 0.0f, -inf, inf, INT_MAX); },
     {0x05, 0x10, 0x05, 0x01, 0x80, 0x00, 0x02, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0x7F, 0xFF, 0xFF}},
    {"biquadNaNIsUnity",
     [] (auto& t)
     {
         // One NaN replaces the entire set: the finite 0.5 and 0.1 values are dropped too, and 1,
         // 0, 0, 0, 0 is sent. Keeping them would leave a filter that is neither the requested one
         // nor unity.
         const float c[5] = {nan, 0.5f, 0.5f, 0.1f, 0.1f};
         setBiquadGen2 (t, 6, DspSub::biquadBankFw, 2, c, false);
     },
     {0x06, 0x10, 0x12, 0x02, 0x00, 0x00, 0x80, 0x3F, 0x00, 0x00, 0x00, 0x00,
      0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}},
    {"biquadInfinityIsUnity",
     [] (auto& t)
     {
         // Here the bad value comes last, so the builder has to look at all five coefficients
         // before it settles on the first ones it sends. The zero byte after the set stays.
         const float c[5] = {1.0f, 0.5f, 0.5f, 0.1f, -inf};
         setBiquadGen2 (t, 6, DspSub::biquad, 4, c, true);
     },
     {0x06, 0x10, 0x0E, 0x04, 0x00, 0x00, 0x80, 0x3F, 0x00, 0x00, 0x00, 0x00, 0x00,
      0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}},
    {"writeStoredTextNull",
     [] (auto& t) { EXPECT_TRUE (writeStoredText (t, 5, nullptr, 12)); },
     {0x05, 0x15, 0x19, 0x00, 0x00}},
};

// Clamps follow the width of the field: a crossover of 1000 becomes FF in its single byte, while a
// bass extension of INT_MAX becomes FF FF FF. The powerSavingIntMax row fits INT_MAX divided by
// 0xFF, 0xFF00 and 0xFF0000, which gives 0x808080, 0x8080 and 0x80, so each upper byte is 80.
INSTANTIATE_TEST_SUITE_P (KNetRequestsBadInput, Builders, ::testing::ValuesIn (badInputRows),
                          [] (const auto& paramInfo) { return std::string (paramInfo.param.name); });

//==============================================================================
// Framed bytes, as the engine sends them.
struct FramedRow
{
    const char* name;
    Build build;
    // The complete frame with stuffing, CRC and closing 0x7E, unlike RequestRow::expected, which
    // stops at the last payload byte.
    Bytes frame;
};

void PrintTo (const FramedRow& row, std::ostream* os)
{
    *os << row.name;
}

class FramedBuilders : public ::testing::TestWithParam<FramedRow>
{
};

TEST_P (FramedBuilders, FrameAsSentAndTheBuiltRequestStaysAsItWas)
{
    const auto& row = GetParam();
    KNetTransaction t;
    row.build (t);
    // Taken before framing, so that the last check can tell whether framing wrote its CRC or
    // stuffing into the request.
    const auto before = built (t);

    EXPECT_EQ (framed (t), row.frame);
    // The second frame would differ if the first call had changed the request or had left the
    // frame buffer where it ended.
    EXPECT_EQ (framed (t), row.frame) << "framing twice sends the same frame";
    EXPECT_EQ (built (t), before);
}

// Stuffing follows the values, not the field: a crossover of 125 is 0x7D and goes out as 7D 5D,
// and 126 is 0x7E and goes out as 7D 5E, so both frames have eight bytes instead of seven. In the
// last row the payload needs no stuffing, but the first CRC byte is 0x7D.
INSTANTIATE_TEST_SUITE_P (
    KNetRequests, FramedBuilders,
    ::testing::Values (FramedRow{"crossover125StuffsItsByte",
                                 [] (auto& frame) { setCrossover (frame, 5, 125); },
                                 {0x05, 0x3B, 0x00, 0x7D, 0x5D, 0xD9, 0xD4, 0x7E}},
                       FramedRow{"crossover126StuffsItsByte",
                                 [] (auto& frame) { setCrossover (frame, 5, 126); },
                                 {0x05, 0x3B, 0x00, 0x7D, 0x5E, 0xE9, 0xB7, 0x7E}},
                       FramedRow{"level0dB",
                                 [] (auto& frame) { setLevelGain (frame, 0x12, 0.0f); },
                                 {0x12, 0x10, 0x01, 0x00, 0x7F, 0xFF, 0xFF, 0xF1, 0x84, 0x7E}},
                       FramedRow{"signalGen2Idle",
                                 [] (auto& frame)
                                 { setSignalStateGen2 (frame, 0x20, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0); },
                                 {0x20, 0x05, 0x04, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0xEA, 0x00, 0x01, 0x90, 0x00, 0x02,
                                  0xDA, 0x72, 0xC6, 0x7E}},
                       FramedRow{"delay2_5ms",
                                 [] (auto& frame) { setDelaySamples (frame, 3, 2.5f); },
                                 {0x03, 0x10, 0x02, 0x00, 0x00, 0x00, 0x78, 0x86, 0xE5, 0x7E}},
                       FramedRow{"biquadMonitorBank",
                                 [] (auto& frame)
                                 {
                                     // Same coefficients as the row of this name in requestRows;
                                     // its 25 bytes become 28 with the CRC and the closing byte.
                                     const float c[5] = {1.0203f, -1.9704f, 0.9538f, 1.9704f, -0.9741f};
                                     setBiquadGen2 (frame, 6, DspSub::biquad, 4, c, true);
                                 },
                                 {0x06, 0x10, 0x0E, 0x04, 0x31, 0x99, 0x82, 0x3F, 0x11, 0x36, 0xFC, 0xBF, 0x3D, 0x2C,
                                  0x74, 0x3F, 0x11, 0x36, 0xFC, 0x3F, 0x9E, 0x5E, 0x79, 0xBF, 0x00, 0x8F, 0x11, 0x7E}},
                       FramedRow{"biquadUnityStuffsTheCrc",
                                 [] (auto& frame)
                                 {
                                     // The 24 request bytes grow to 28: three for the CRC and the
                                     // end, and one because the CRC's 0x7D is sent as 7D 5D.
                                     const float c[5] = {1.0f, 0.0f, 0.0f, 0.0f, 0.0f};
                                     setBiquadGen2 (frame, 6, DspSub::biquadBankBw, 19, c, false);
                                 },
                                 {0x06, 0x10, 0x11, 0x13, 0x00, 0x00, 0x80, 0x3F, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
                                  0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x7D, 0x5D, 0x49, 0x7E}}),
    [] (const auto& paramInfo) { return std::string (paramInfo.param.name); });

//==============================================================================
// Bad input the table cannot show.

TEST (KNetRequests, AWideNotchGivesFiniteTermsInRange)
{
    // Q so low that w0 / 2Q passes pi / 2: r and u stay on the unit circle.
    KNetTransaction t;
    // w0 is 2 * pi * 20000 / 48000 = 2.618, and divided by 2 * 0.01 that is about 131, far beyond
    // pi / 2 = 1.57. A bare tangent could take any size and sign there, but the terms have to come
    // out as they do for a very large t.
    setNotchGen1 (t, 5, 1, 20000.0f, -3.0f, 0.01f, 48000);
    const auto& r = t.request;
    // Reads a three-byte field back as a number. Offsets count from the address byte, and they
    // hold only before framing, since stuffing would shift them.
    const auto field = [&r] (int offset)
    {
        return KNetEncoding::decodeQ23Field (
            KNetEncoding::fromField24 (r.at (offset), r.at (offset + 1), r.at (offset + 2)));
    };

    // Four bytes come first, then three-byte fields: c at 4, the rate at 7, the half-gain at 10, r
    // at 13, s at 16 and u at 19.
    const double rValue = field (13);
    const double uValue = field (19);
    // r is (1 - t) / (1 + t), so it approaches -1 as t grows: t = 199 gives -198 / 200 = -0.99.
    EXPECT_LE (rValue, -0.99);
    EXPECT_GE (uValue, 0.0);
    // As r * r + u * u is 1, this asks more than the bound on r: u below 0.01 needs r under about
    // -0.99995.
    EXPECT_LT (uValue, 0.01);
}

TEST (KNetRequests, NotchWithNaNAndNoRateIsTheDefaultNotch)
{
    KNetTransaction bad, defaults;
    // Each unusable argument falls back to its own default: 1000 Hz, 0 dB, 1 and 48000, as the
    // next call spells out.
    setNotchGen1 (bad, 5, 1, nan, nan, nan, 0);
    setNotchGen1 (defaults, 5, 1, 1000.0f, 0.0f, 1.0f, 48000);
    EXPECT_EQ (built (bad), built (defaults));

    // Only q and the rate are unusable here, so only they fall back; 40 Hz and -3 dB have to come
    // through. The transactions are reused, which works because each builder clears what the last
    // one left.
    setNotchSubGen1 (bad, 5, 1, 40.0f, -3.0f, -2.0f, -48000);
    setNotchSubGen1 (defaults, 5, 1, 40.0f, -3.0f, 1.0f, 48000);
    EXPECT_EQ (built (bad), built (defaults));
}

TEST (KNetRequests, AFlashBlockThatDoesNotFitIsRefused)
{
    // Each byte is 0x7E, the case in which stuffing doubles the block. The vector is at least as
    // long as each count passed below, so a refusal comes from the count and not from a short
    // source.
    std::vector<uint8_t> data (KNetBuffer::defaultCapacity + 100, 0x7E);
    KNetTransaction t;

    EXPECT_TRUE (writeFlashBlock (t, 5, 1, 2, 3, data.data(), maxFlashBlockBytes));
    // The largest block fills the buffer to the last place: six bytes before the data, the data,
    // and three for the CRC and the end, so maxFlashBlockBytes is defaultCapacity - 9.
    EXPECT_EQ (t.request.length, KNetBuffer::defaultCapacity);
    EXPECT_FALSE (t.request.hasOverflowed());
    // Stuffing adds one byte for each data byte to a request that already fills defaultCapacity,
    // so the frame buffer has to be larger than the request buffer.
    EXPECT_GE (framed (t).size(), static_cast<size_t> (KNetBuffer::defaultCapacity + maxFlashBlockBytes))
        << "every stuffed byte fits the send buffer";

    // One byte too many, far too many, and a negative count, which would pass a plain signed
    // comparison with the upper limit and so needs a check of its own.
    for (int n : {maxFlashBlockBytes + 1, static_cast<int> (data.size()), -1})
    {
        EXPECT_FALSE (writeFlashBlock (t, 5, 1, 2, 3, data.data(), n)) << n;
        // The request of the successful call above must not remain, or a caller that ignores the
        // false result could send the old block again. A zero length makes appendCrc refuse as
        // well.
        EXPECT_EQ (t.request.length, 0) << "an empty request is never framed";
        EXPECT_FALSE (t.request.hasOverflowed());
        EXPECT_FALSE (KNetFrame::appendCrc (t.request));
    }

    // The count fits here, so the null pointer alone has to cause the refusal, before it is read.
    EXPECT_FALSE (writeFlashBlock (t, 5, 1, 2, 3, nullptr, 3));
    EXPECT_EQ (t.request.length, 0);
}

TEST (KNetRequests, AStoredTextThatDoesNotFitIsCut)
{
    const std::string text (1000, 'x');
    KNetTransaction t;

    // Four bytes go before the text, a zero after it and three for the CRC and the end, so
    // maxStoredTextBytes is defaultCapacity - 8.
    EXPECT_TRUE (writeStoredText (t, 5, text.data(), maxStoredTextBytes));
    EXPECT_EQ (t.request.length, KNetBuffer::defaultCapacity);

    // Unlike a flash block, a text that is too long is still written, cut to the limit. The false
    // result only reports the cut; the request is complete and can be framed.
    EXPECT_FALSE (writeStoredText (t, 5, text.data(), static_cast<int> (text.size())));
    EXPECT_EQ (t.request.length, KNetBuffer::defaultCapacity);
    EXPECT_FALSE (t.request.hasOverflowed());
    EXPECT_EQ (t.request.at (4 + maxStoredTextBytes - 1), 'x');
    EXPECT_EQ (t.request.at (4 + maxStoredTextBytes), 0x00) << "the text is still closed by its zero";

    // A negative length counts as an empty text and is no failure: four bytes, the closing zero
    // and three places for framing make 8.
    EXPECT_TRUE (writeStoredText (t, 5, text.data(), -4));
    EXPECT_EQ (t.request.length, 8);
}

//==============================================================================
// Reading a notch reply.

class NotchReply : public ::testing::Test
{
protected:
    // Replaces the reply as if these bytes had just arrived. The length is set last, from the
    // position, to mark how much was received; a test that puts more bytes afterwards has to set
    // it again.
    void reply (std::initializer_list<uint8_t> bytes)
    {
        t.reply.clear();
        for (auto b : bytes)
            t.reply.putByte (b);
        t.reply.length = t.reply.position;
    }

    KNetTransaction t;
    // -1 marks an output as untouched, which the refusal test relies on. GoogleTest makes a new
    // fixture for each test, so results do not carry over from one to the next.
    float frequency = -1.0f, gain = -1.0f;
    int rate = -1;
};

TEST_F (NotchReply, ReadsFrequencyGainAndRate)
{
    // c = 0 at a quarter of 48 kHz, half-gain of 0 dB.
    reply ({0x05, 0x09, 0x00, 0x00, 0x00, 0x00, 0xBB, 0x80, 0x3F, 0xFF, 0xFF, 0x12, 0x34, 0x7E});
    // A reply has two bytes before its fields where the request has four, so c is at 2, the rate
    // at 5 and the half-gain at 8.
    ASSERT_TRUE (parseNotchReplySubGen1 (t, frequency, gain, rate));
    EXPECT_EQ (rate, 48000);
    // c is -cos (w0), so c = 0 means w0 = pi / 2, a quarter of the rate: 48000 / 4.
    EXPECT_NEAR (frequency, 12000.0f, 0.01f);
    // 0x3FFFFF is one step under one half; doubled it gives about 0.9999998, which is -2e-6 dB.
    EXPECT_NEAR (gain, 0.0f, 1e-4f);
}

TEST_F (NotchReply, RoundTripsWhatSetNotchSends)
{
    KNetTransaction request;
    setNotchSubGen1 (request, 5, 1, 100.0f, -6.0f, 2.0f, 48000);
    reply ({0x05, 0x09});
    // Request bytes 4 to 12 land at 2 to 10 in the reply, where the parser looks for them.
    for (int i = 4; i < 13; ++i) // c, rate and half-gain as the request carries them
        t.reply.putByte (request.request.at (i));
    t.reply.putByte (0x00);
    t.reply.putByte (0x00);
    t.reply.putByte (0x7E);
    // The call to reply set the length to 2; without this line the parser would be given only the
    // two header bytes and refuse.
    t.reply.length = t.reply.position;

    ASSERT_TRUE (parseNotchReplySubGen1 (t, frequency, gain, rate));
    EXPECT_EQ (rate, 48000);
    // At low frequencies the cosine is flat, so a small step in c is a large one in frequency: at
    // 100 Hz one field step of 1.2e-7 moves the result by about 0.07 Hz, against about 0.001 Hz at
    // 12000 Hz. Hence a wider tolerance than in the test above.
    EXPECT_NEAR (frequency, 100.0f, 0.5f);
    EXPECT_NEAR (gain, -6.0f, 1e-3f);
}

TEST_F (NotchReply, RefusesUnacknowledgedOrShortRepliesAndLeavesTheOutputs)
{
    // Long enough and with usable fields; only the second byte, 0x08 where an accepted reply has
    // 0x09, makes it fail.
    reply ({0x05, 0x08, 0x00, 0x00, 0x00, 0x00, 0xBB, 0x80, 0x3F, 0xFF, 0xFF, 0x12, 0x34, 0x7E});
    EXPECT_FALSE (parseNotchReplySubGen1 (t, frequency, gain, rate));
    // Acknowledged, but its eight bytes end before the half-gain.
    reply ({0x05, 0x09, 0x00, 0x00, 0x00, 0x00, 0xBB, 0x7E});
    EXPECT_FALSE (parseNotchReplySubGen1 (t, frequency, gain, rate));
    reply ({});
    EXPECT_FALSE (parseNotchReplySubGen1 (t, frequency, gain, rate));

    EXPECT_EQ (frequency, -1.0f);
    EXPECT_EQ (gain, -1.0f);
    EXPECT_EQ (rate, -1);
}

TEST_F (NotchReply, ExtremeFieldsGiveFiniteValues)
{
    // The second and third sets have a half-gain of 0, whose logarithm is minus infinity, so the
    // parser has to limit the gain. The second also has a rate of 0 and c at -1, the third c just
    // under 1, the two ends of the range in which a cosine can be inverted.
    for (const auto& bytes : {Bytes{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF},
                              Bytes{0x80, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00},
                              Bytes{0x7F, 0xFF, 0xFF, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00}})
    {
        reply ({0x05, 0x09});
        t.reply.append (bytes.data(), static_cast<int> (bytes.size()));
        t.reply.putByte (0x00);
        t.reply.putByte (0x00);
        t.reply.putByte (0x7E);
        t.reply.length = t.reply.position;

        // Extreme field values alone are no reason to refuse: the reply is acknowledged and long
        // enough, so it has to be parsed.
        ASSERT_TRUE (parseNotchReplySubGen1 (t, frequency, gain, rate));
        EXPECT_TRUE (std::isfinite (frequency));
        EXPECT_TRUE (std::isfinite (gain));
        EXPECT_GE (rate, 0);
    }
}
} // namespace
