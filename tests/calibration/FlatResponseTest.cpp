/*
 * Checks the fixed frequency axis, the zero-gain rows built on it, and the six-digit rounding that
 * its values follow.
 */
#include "calibration/FlatResponse.h"

#include <gtest/gtest.h>

TEST (FlatResponse, TheAxisHasItsFixedValuesRoundedHalfUp)
{
    const auto& axis = FlatResponse::frequencies();
    // Rows 468 and 516 are the ties: 8015.625 and 16031.25 go up to 8015.63 and 16031.3, where
    // rounding a half to the even digit would give 8015.62 and 16031.2.
    const std::pair<int, float> expected[] = {{0, 9.15527f},   {275, 485.649f}, {276, 500.977f}, {468, 8015.63f},
                                              {516, 16031.3f}, {542, 23335.9f}, {543, 23999.6f}};

    for (const auto& [row, hz] : expected)
        EXPECT_FLOAT_EQ (axis[static_cast<size_t> (row)], hz) << "row " << row;
}

TEST (FlatResponse, RowsRiseOverTheAxisWithZeroGains)
{
    const auto rows = FlatResponse::rows();
    ASSERT_EQ (rows.size(), static_cast<size_t> (FlatResponse::numRows));

    for (size_t i = 0; i < rows.size(); ++i)
    {
        EXPECT_EQ (rows[i], (ResponseRow{FlatResponse::frequencies()[i], 0.0f, 0.0f, 0.0f}));
        if (i > 0)
        {
            EXPECT_GT (rows[i].frequencyHz, rows[i - 1].frequencyHz) << i;
        }
    }
}

TEST (FlatResponse, SixDigitRoundingTakesHalvesAwayFromZero)
{
    EXPECT_DOUBLE_EQ (FlatResponse::roundToSixDigits (8015.625), 8015.63);
    EXPECT_DOUBLE_EQ (FlatResponse::roundToSixDigits (16031.25), 16031.3);
    // The half moves away from zero, so a negative value goes down; plain half-up rounding would
    // give -8015.62.
    EXPECT_DOUBLE_EQ (FlatResponse::roundToSixDigits (-8015.625), -8015.63);
    EXPECT_DOUBLE_EQ (FlatResponse::roundToSixDigits (9.1552734375), 9.15527);
    EXPECT_DOUBLE_EQ (FlatResponse::roundToSixDigits (0.0), 0.0);
}
