// The one reader of the setup file's numbers: the value, where it stopped and whether the text
// stands for something beyond single precision; and the level and header readers built on it.
#include "devices/sections/SetupNumber.h"
#include "devices/sections/SetupLevel.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <limits>
#include <optional>

namespace
{
using Point = SetupNumber::Point;

constexpr auto infinity = std::numeric_limits<double>::infinity();

struct DecimalCase
{
    const char* text;
    Point point;
    std::optional<double> value;
    size_t end;
    bool outOfRange;
};

void PrintTo (const DecimalCase& c, std::ostream* os)
{
    *os << '"' << c.text << '"' << (c.point == Point::pointOnly ? " (point only)" : "");
}

class ReadDecimal : public ::testing::TestWithParam<DecimalCase>
{
};

TEST_P (ReadDecimal, GivesValueEndAndRange)
{
    const auto& c = GetParam();
    const auto read = SetupNumber::readDecimal (c.text, c.point);

    EXPECT_EQ (read.value, c.value);
    EXPECT_EQ (read.end, c.end);
    EXPECT_EQ (read.outOfRange, c.outOfRange);

    if (c.value.has_value() && read.value.has_value())
    {
        EXPECT_EQ (std::signbit (*read.value), std::signbit (*c.value)) << "the sign of a zero";
    }
}

constexpr auto comma = Point::pointOrComma;

INSTANTIATE_TEST_SUITE_P (
    SetupNumber, ReadDecimal,
    ::testing::Values (
        // Plain numbers, with the white space and sign before them counted in the end.
        DecimalCase{"1.5", comma, 1.5, 3, false}, DecimalCase{"  -12.5e3x", comma, -12500.0, 9, false},
        DecimalCase{"+1", comma, 1.0, 2, false}, DecimalCase{".5", comma, 0.5, 2, false},
        DecimalCase{"\t7;8", comma, 7.0, 2, false},
        // The comma is a point under the file's rule, and ends the number under the other.
        DecimalCase{"1,5", comma, 1.5, 3, false}, DecimalCase{"-3,5", comma, -3.5, 4, false},
        DecimalCase{"1,5,0", comma, 1.5, 3, false}, DecimalCase{"1,5", Point::pointOnly, 1.0, 1, false},
        DecimalCase{",5", Point::pointOnly, std::nullopt, 0, false},
        // Trailing text is left where the number stops.
        DecimalCase{"12abc", comma, 12.0, 2, false}, DecimalCase{"0x7fffffff", comma, 0.0, 1, false},
        DecimalCase{"1e", comma, 1.0, 1, false}, DecimalCase{"1e+", comma, 1.0, 1, false},
        DecimalCase{"-12 dB", comma, -12.0, 3, false},
        // No number at all.
        DecimalCase{"", comma, std::nullopt, 0, false}, DecimalCase{"   ", comma, std::nullopt, 0, false},
        DecimalCase{"abc", comma, std::nullopt, 0, false}, DecimalCase{".", comma, std::nullopt, 0, false},
        DecimalCase{"+-1", comma, std::nullopt, 0, false}, DecimalCase{" - 1", comma, std::nullopt, 0, false},
        // Beyond single precision: out of range, the value as a double holds it.
        DecimalCase{"1e39", comma, 1e39, 4, true}, DecimalCase{"-1e39", comma, -1e39, 5, true},
        DecimalCase{"3.4028236e38", comma, 3.4028236e38, 12, true}, DecimalCase{"1e999", comma, infinity, 5, true},
        DecimalCase{"-1e999", comma, -infinity, 6, true},
        // The largest single-precision value, as written and as a double spells it, is in range.
        DecimalCase{"3.40282e+38", comma, 3.40282e38, 11, false},
        DecimalCase{"3.4028234663852886e38", comma, static_cast<double> (FLT_MAX), 21, false},
        // Too small even for a double: a zero of its sign, in range.
        DecimalCase{"1e-400", comma, 0.0, 6, false}, DecimalCase{"-1e-400", comma, -0.0, 7, false},
        // Infinity and NaN by name: no number, out of range, the name read.
        DecimalCase{"inf", comma, std::nullopt, 3, true}, DecimalCase{" -Infinity", comma, std::nullopt, 10, true},
        DecimalCase{"+INFO", comma, std::nullopt, 4, true}, DecimalCase{"nan", comma, std::nullopt, 3, true},
        DecimalCase{"-nan(1)", Point::pointOnly, std::nullopt, 4, true}));

struct LevelCase
{
    const char* text;
    std::optional<float> level;
};

TEST (SetupLevel, ReadsOnlyOneFiniteNumberAtOrBelowTheLoudest)
{
    const LevelCase cases[] = {{"-3.5", -3.5f},
                               {"-20,5 ", -20.5f},
                               {" \t-6\r", -6.0f},
                               {"-1e3", -1000.0f},
                               {"-0", 0.0f},
                               {"+0", 0.0f},
                               {"0", 0.0f},
                               {"", std::nullopt},
                               {"abc", std::nullopt},
                               {"-12 dB", std::nullopt},
                               {"0x7fffffff", std::nullopt},
                               {"-3,5,0", std::nullopt},
                               {"0.5", std::nullopt},
                               {"+1", std::nullopt},
                               {"1e20", std::nullopt},
                               {"-1e39", std::nullopt},
                               {"-1e999", std::nullopt},
                               {"-inf", std::nullopt},
                               {"nan", std::nullopt},
                               {"+-3", std::nullopt}};

    for (const auto& c : cases)
        EXPECT_EQ (SetupLevel::read (c.text), c.level) << '"' << c.text << '"';
}
} // namespace
