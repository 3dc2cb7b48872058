/*
 * Checks the frame codec in both directions against worked byte sequences: CRC and byte stuffing
 * on the way out, unstuffing on the way in. frameOf is the reference path; it builds a request,
 * then runs appendCrc and escape in place, in that order, since the CRC bytes may need stuffing as
 * well. A seeded random test holds the one-pass encoder to that path. Buffers carry a position and
 * a length that can differ, and several tests depend on which of them a call changes.
 */
#include "network/KNetFrame.h"
#include "network/KNetTransaction.h"

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

#include <vector>

namespace
{
using Bytes = std::vector<uint8_t>;

// built needs at least two bytes: address and opcode go through startRequest, the rest through
// putByte. The checks use EXPECT because ASSERT cannot be used in a function that returns a value.
Bytes frameOf (const Bytes& built)
{
    KNetTransaction t;
    t.startRequest (built[0], built[1]);
    for (size_t i = 2; i < built.size(); ++i)
        t.putByte (built[i]);
    // Sets the length three above the position, room for two CRC bytes and the closing 0x7E; a
    // two-byte request gets length 5.
    t.finishRequest();

    EXPECT_TRUE (KNetFrame::appendCrc (t.request));
    EXPECT_TRUE (KNetFrame::escape (t.request));
    return Bytes (t.request.getData(), t.request.getData() + t.request.length);
}

Bytes unescaped (const Bytes& received)
{
    KNetBuffer buffer;
    buffer.append (received.data(), static_cast<int> (received.size()));
    buffer.length = static_cast<int> (received.size());
    KNetFrame::unescape (buffer);
    return Bytes (buffer.getData(), buffer.getData() + buffer.length);
}

struct WorkedFrame
{
    const char* name;
    Bytes built;
    Bytes sent;
};

class WorkedFrames : public ::testing::TestWithParam<WorkedFrame>
{
};

TEST_P (WorkedFrames, FramesAsSentAndUnstuffsBack)
{
    const auto& c = GetParam();
    const auto sent = frameOf (c.built);
    EXPECT_EQ (sent, c.sent);

    auto back = unescaped (sent);
    // The size check comes first because std::equal would read past the end of a shorter result.
    ASSERT_EQ (back.size(), c.built.size() + 3);
    EXPECT_TRUE (std::equal (c.built.begin(), c.built.end(), back.begin()));
}

// A stuffed byte goes out as 0x7D followed by the byte XOR 0x20. The ping to 0x10 has a CRC byte
// of 0x7D, sent as 7D 5D, so its frame has six bytes instead of five. 0x7F is not stuffed.
INSTANTIATE_TEST_SUITE_P (
    KNetFrame, WorkedFrames,
    ::testing::Values (WorkedFrame{"adapterPing", {0x01, 0x08}, {0x01, 0x08, 0x4D, 0xC6, 0x7E}},
                       WorkedFrame{"pingOf16StuffsCrcHigh", {0x10, 0x08}, {0x10, 0x08, 0x7D, 0x5D, 0x84, 0x7E}},
                       WorkedFrame{"discoveryQuery", {0xFF, 0xFE}, {0xFF, 0xFE, 0xF2, 0xD1, 0x7E}},
                       WorkedFrame{"resetBroadcast", {0xFF, 0x03}, {0xFF, 0x03, 0xCC, 0x63, 0x7E}},
                       WorkedFrame{"masterLevel0dB",
                                   {0xFF, 0x1F, 0x7F, 0xFF, 0xFF},
                                   {0xFF, 0x1F, 0x7F, 0xFF, 0xFF, 0x83, 0x2F, 0x7E}}),
    [] (const auto& paramInfo) { return std::string (paramInfo.param.name); });

TEST (KNetFrame, StuffsPayloadButNeverAddressOrOpcode)
{
    // 0x7E as address would be unusual, but the codec must leave bytes 0 and 1 alone.
    const auto sent = frameOf ({0x7E, 0x7D, 0x7E, 0x7D, 0x01});
    ASSERT_GE (sent.size(), 2u);
    EXPECT_EQ (sent[0], 0x7E);
    EXPECT_EQ (sent[1], 0x7D);
    EXPECT_EQ (sent[2], 0x7D);
    EXPECT_EQ (sent[3], 0x5E);
    EXPECT_EQ (sent[4], 0x7D);
    EXPECT_EQ (sent[5], 0x5D);
    EXPECT_EQ (sent[6], 0x01);
    EXPECT_EQ (sent.back(), 0x7E);
}

TEST (KNetFrame, UnescapeRestoresEscapedBytesAndShortensTheReply)
{
    // 7D 5D becomes 7D and 7D 5E becomes 7E, so nine bytes shrink to seven.
    EXPECT_EQ (unescaped ({0x01, 0x09, 0x7D, 0x5D, 0x7D, 0x5E, 0x12, 0x34, 0x7E}),
               (Bytes{0x01, 0x09, 0x7D, 0x7E, 0x12, 0x34, 0x7E}));
    // A restored 0x7D is not examined again.
    EXPECT_EQ (unescaped ({0x01, 0x09, 0x7D, 0x5D, 0x5D, 0x7E}), (Bytes{0x01, 0x09, 0x7D, 0x5D, 0x7E}));
    // A lone escape at the end is dropped.
    EXPECT_EQ (unescaped ({0x01, 0x09, 0x7D}), (Bytes{0x01, 0x09}));
}

TEST (KNetFrame, UnescapeLeavesThePositionAtTheBytesReceived)
{
    const Bytes received{0x01, 0x09, 0x7D, 0x5D, 0x12, 0x7E};
    KNetBuffer reply;
    reply.append (received.data(), static_cast<int> (received.size()));
    reply.length = reply.position;

    KNetFrame::unescape (reply);
    EXPECT_EQ (reply.length, 5);
    // Only the length follows the dropped escape byte, from 6 to 5; the position still tells how
    // many bytes arrived.
    EXPECT_EQ (reply.position, 6);
    EXPECT_EQ (reply.at (5), 0) << "bytes from the length on are zero";
}

TEST (KNetFrame, RefusesAFrameThatWouldOverflowItsBuffer)
{
    KNetBuffer buffer;
    buffer.position = 0;
    for (int i = 0; i < buffer.capacity; ++i)
        buffer.putByte (0x7E);
    buffer.length = buffer.capacity;

    // Passes on a full buffer because the CRC goes into the last three places within the length.
    // escape then needs more room than the capacity and has to refuse, leaving the length as it
    // was.
    EXPECT_TRUE (KNetFrame::appendCrc (buffer));
    EXPECT_FALSE (KNetFrame::escape (buffer));
    EXPECT_EQ (buffer.length, buffer.capacity);
}

TEST (KNetBuffer, PutBeyondCapacityIsDroppedAndRemembered)
{
    KNetBuffer buffer (4);
    for (int i = 0; i < 6; ++i)
        buffer.putByte (static_cast<uint8_t> (i + 1));

    EXPECT_TRUE (buffer.hasOverflowed());
    // The fifth and sixth bytes were dropped: index 3 keeps the fourth, and reading index 4, past
    // the end, gives 0.
    EXPECT_EQ (buffer.at (3), 4);
    EXPECT_EQ (buffer.at (4), 0);
    buffer.clear();
    EXPECT_FALSE (buffer.hasOverflowed());
}
} // namespace

namespace
{
TEST (KNetFrame, FrameIntoFramesACopyAndRefusesWhatIsNoFrame)
{
    KNetTransaction t;
    t.startRequest (0x10, 0x08);
    t.finishRequest();

    ASSERT_TRUE (KNetFrame::frameInto (t.request, t.frame));
    EXPECT_EQ (Bytes (t.frame.getData(), t.frame.getData() + t.frame.length),
               (Bytes{0x10, 0x08, 0x7D, 0x5D, 0x84, 0x7E}));
    EXPECT_EQ (t.request.length, 5) << "the built request is left as it was";
    EXPECT_EQ (t.request.at (2), 0x00);

    t.clear();
    EXPECT_FALSE (KNetFrame::frameInto (t.request, t.frame)) << "an empty request";
    // The frame written above must not survive a refusal, or it could go out again.
    EXPECT_EQ (t.frame.length, 0);
}
} // namespace

namespace
{
/** The one-pass encoder gives the bytes of CRC-then-stuff, whatever the payload holds. */
TEST (KNetFrame, TheOnePassEncoderMatchesCrcThenStuffing)
{
    // The fixed seed repeats the same rounds on each run.
    juce::Random random (11);

    for (int round = 0; round < 200; ++round)
    {
        KNetTransaction t;
        t.startRequest (static_cast<uint8_t> (random.nextInt (256)), static_cast<uint8_t> (random.nextInt (256)));
        // Up to 120 payload bytes, so that the reference (stuffing in place) fits its 256 bytes too.
        const int payload = random.nextInt (121);

        // About half the bytes are 0x7E, so stuffing is dense. At worst 120 payload bytes take
        // 240, and with two header bytes, four for a stuffed CRC and the closing byte the frame
        // has 247.
        for (int i = 0; i < payload; ++i)
            t.putByte (random.nextBool() ? uint8_t{0x7E} : static_cast<uint8_t> (random.nextInt (256)));

        t.finishRequest();
        // Copied up to the position, not the length, since frameOf adds the three closing places
        // itself.
        Bytes built (t.request.getData(), t.request.getData() + t.request.position);

        ASSERT_TRUE (t.frameRequest());
        EXPECT_EQ (Bytes (t.frame.getData(), t.frame.getData() + t.frame.length), frameOf (built)) << round;
    }
}
} // namespace
