// The status a device's presence replies report, read reply after reply: clips and protection
// are counted once per report, the flags follow the latest reply, and a reply cut short leaves
// everything as it was.
#include "devices/record/DeviceStatus.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
// Stands at the front of the frames built below; the expected results rest on the records behind
// it, not on this value.
constexpr uint8_t address = 0x21;
constexpr uint8_t acknowledge = 0x06;

/** A reply frame: address, acknowledge, the records, then a CRC and a flag the reading skips. */
void makeReply (KNetBuffer& reply, const std::vector<uint8_t>& records)
{
    // Two bytes stand before the records and three after them. A record that still wants its value
    // at the end of the records would therefore meet the first 0x00 of the CRC, which the table
    // below uses for its cut reply.
    std::vector<uint8_t> frame{address, acknowledge};
    frame.insert (frame.end(), records.begin(), records.end());
    frame.insert (frame.end(), {0x00, 0x00, 0x7E});
    reply.clear();
    reply.append (frame.data(), static_cast<int> (frame.size()));
    reply.length = static_cast<int> (frame.size());
}

struct Step
{
    // Names the step in a failure message, since every step runs through the same five checks.
    const char* what;
    std::vector<uint8_t> records;
    DeviceStatus::Reading reading;
    bool clipped;
    int clipCount;
    bool protectionOn;
    int protectionCount;
};

TEST (DeviceStatusBookkeeping, CountsEachReportOfAClipAndOfProtection)
{
    const auto clipOn = DeviceStatus::recordClipOn, clipOff = DeviceStatus::recordClipOff,
               protection = DeviceStatus::recordProtectionOn;
    using R = DeviceStatus::Reading;

    // The steps build on each other, so their order matters. The clip flag outlives a reply
    // without records and falls with clipOff, while protection falls as soon as a reply lacks its
    // record. The cut reply holds a clip and a protection before the broken level: applied piece
    // by piece they would give 4 and 2, but the counts stay 3 and 1.
    const std::vector<Step> steps{
        {"a first clip", {clipOn}, R::taken, true, 1, false, 0},
        {"the clip reported again", {clipOn}, R::taken, true, 2, false, 0},
        {"the clip over", {clipOff}, R::taken, false, 2, false, 0},
        {"protection with a clip", {protection, clipOn}, R::taken, true, 3, true, 1},
        {"a reply without records", {}, R::taken, true, 3, false, 1},
        {"a level running into the CRC",
         {clipOn, protection, DeviceStatus::recordLevel42},
         R::cutShort,
         true,
         3,
         false,
         1},
        {"an unknown byte among the records", {0x10, clipOff, protection}, R::unknownBytes, false, 3, true, 2},
    };

    // One status object lives through the whole table, because the counts are sums over all
    // replies so far.
    DeviceStatus status;
    KNetBuffer reply;

    for (const auto& step : steps)
    {
        makeReply (reply, step.records);
        EXPECT_EQ (status.read (reply, true).reading, step.reading) << step.what;
        EXPECT_EQ (status.isClipped(), step.clipped) << step.what;
        EXPECT_EQ (status.getClipCount(), step.clipCount) << step.what;
        EXPECT_EQ (status.isProtectionOn(), step.protectionOn) << step.what;
        EXPECT_EQ (status.getProtectionCount(), step.protectionCount) << step.what;
    }
}

TEST (DeviceStatusBookkeeping, AClassWithoutRecordsCountsNothing)
{
    DeviceStatus status;
    KNetBuffer reply;
    // The same records count when the second argument of read is true; with false the reply is
    // still taken, but its records are passed over.
    makeReply (reply, {DeviceStatus::recordClipOn, DeviceStatus::recordProtectionOn});

    EXPECT_EQ (status.read (reply, false).reading, DeviceStatus::Reading::taken);
    EXPECT_EQ (status.getClipCount(), 0);
    EXPECT_EQ (status.getProtectionCount(), 0);
    EXPECT_FALSE (status.isClipped());
}
} // namespace
