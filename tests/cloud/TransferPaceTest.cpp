/*
 * Tests the judgement of whether a transfer runs below a speed floor. Time is passed in as plain
 * numbers, so nothing waits. Each table row feeds its looks to a fresh TransferPace, and the last
 * test keeps one object to see that its verdict stays.
 */
#include "cloud/TransferPace.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
struct Look
{
    juce::int64 atMs;
    // A running total, not the bytes since the last look.
    juce::int64 movedBytes;
    bool bodyUnderWay;
};

/** The looks in order; the first look at which the pace said too slow, -1 when none did. */
int firstTooSlow (HttpSpeedFloor floor, const std::vector<Look>& looks)
{
    TransferPace pace (floor);

    for (size_t i = 0; i < looks.size(); ++i)
        if (pace.isTooSlow (looks[i].atMs, looks[i].movedBytes, looks[i].bodyUnderWay))
            return static_cast<int> (i);

    return -1;
}
} // namespace

// The floor of 1000 bytes a second over windows of 1 s, the times given by the test.
TEST (TransferPaceTest, ABodySlowerThanTheFloorOverAWholeWindowIsTooSlow)
{
    const HttpSpeedFloor floor{1000, 1000};

    // Each window counts its own bytes: after 64000 in the first second, none in the next is too
    // slow. A late look stretches the window: 3000 ms call for 3000 bytes, so 2500 fail. After the
    // pause, counting restarts at 60001, and 1100 - 20 = 1080 bytes in 1000 ms pass.
    const struct
    {
        const char* what;
        HttpSpeedFloor floor;
        std::vector<Look> looks;
        // An index into looks, not a time.
        int tooSlowAt;
    } cases[] = {
        {"keeps the floor", floor, {{0, 0, true}, {1000, 1000, true}, {2000, 2100, true}}, -1},
        {"below it over the first window", floor, {{0, 0, true}, {500, 400, true}, {1000, 999, true}}, 2},
        {"judged at the window's end, not before", floor, {{0, 0, true}, {999, 0, true}}, -1},
        {"slow in the second window", floor, {{0, 0, true}, {1000, 5000, true}, {2000, 5500, true}}, 2},
        {"a late look judges the longer window", floor, {{0, 0, true}, {3000, 2500, true}}, 1},
        {"a late look of a body that kept the pace", floor, {{0, 0, true}, {3000, 3000, true}}, -1},
        {"a pause without a body starts afresh",
         floor,
         {{0, 0, true}, {500, 10, false}, {60000, 10, false}, {60001, 20, true}, {61001, 1100, true}},
         -1},
        {"a burst then nothing", floor, {{0, 0, true}, {1000, 64000, true}, {2000, 64000, true}}, 2},
        {"no floor", {}, {{0, 0, true}, {100000, 1, true}}, -1},
        {"a rate without a window is no floor", {1000, 0}, {{0, 0, true}, {100000, 1, true}}, -1},
    };

    for (const auto& c : cases)
        EXPECT_EQ (firstTooSlow (c.floor, c.looks), c.tooSlowAt) << c.what;
}

TEST (TransferPaceTest, OnceTooSlowItStaysSo)
{
    TransferPace pace ({1000, 1000});
    ASSERT_FALSE (pace.isTooSlow (0, 0, true));
    ASSERT_TRUE (pace.isTooSlow (1000, 10, true));
    // Neither a sudden burst nor the end of the body takes the verdict back.
    EXPECT_TRUE (pace.isTooSlow (1001, 1000000, true));
    EXPECT_TRUE (pace.isTooSlow (5000, 1000000, false));
}
