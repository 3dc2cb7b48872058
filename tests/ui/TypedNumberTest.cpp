/*
 * Checks the rule by which typed text is read as a number, as a table of texts with the value each
 * must give or none. A number has to stand at the start, after optional blanks and a sign, and
 * whatever follows it is ignored.
 */
#include "ui/TypedNumber.h"

#include <gtest/gtest.h>

#include <optional>
#include <utility>
#include <vector>

TEST (TypedNumberTest, OnlyTextStartingWithANumberIsANumberAndACommaIsADecimalPoint)
{
    // An expected nullopt means the text is refused, which differs from the valid value 0. A sign
    // may be followed by blanks ("- 12" is -12) but not by a second sign, and a point or comma
    // needs a digit beside it: ",5" is 0.5, "," alone is nothing. An exponent works with either
    // decimal mark, so "2,5e2" is 250. The upper limit lies between 1e38 and 1e39, far below what
    // a double can hold, though a float ends in that range too, near 3.4e38.
    const std::vector<std::pair<juce::String, std::optional<double>>> cases{{"20", 20.0},
                                                                            {"-20", -20.0},
                                                                            {"  -20.5 dB", -20.5},
                                                                            {"+3", 3.0},
                                                                            {"- 12", -12.0},
                                                                            {"0", 0.0},
                                                                            {".5", 0.5},
                                                                            {"80.0 dBSPL", 80.0},
                                                                            {"1e1", 10.0},
                                                                            {"", std::nullopt},
                                                                            {"   ", std::nullopt},
                                                                            {"abc", std::nullopt},
                                                                            {"dB 20", std::nullopt},
                                                                            {"nan", std::nullopt},
                                                                            {"inf", std::nullopt},
                                                                            {"-inf", std::nullopt},
                                                                            {"1e999", std::nullopt},
                                                                            {"1e39", std::nullopt},
                                                                            {".", std::nullopt},
                                                                            {"-", std::nullopt},
                                                                            {"--5", std::nullopt},
                                                                            {"4,5", 4.5},
                                                                            {"-4,5 dB", -4.5},
                                                                            {",5", 0.5},
                                                                            {"- ,25", -0.25},
                                                                            {"1000,5 Hz", 1000.5},
                                                                            {"2,5e2", 250.0},
                                                                            {",", std::nullopt},
                                                                            {"m 4,5", std::nullopt},
                                                                            {"\t7", 7.0},
                                                                            {"1e38", 1e38},
                                                                            {"1.", 1.0}};

    for (const auto& [text, expected] : cases)
    {
        const auto parsed = TypedNumber::parse (text);
        // Stops at the first mismatch, because reading the value of an empty optional below would
        // be undefined. The quotes in the message make empty and blank texts visible.
        ASSERT_EQ (parsed.has_value(), expected.has_value()) << "\"" << text << "\"";

        if (expected.has_value())
        {
            // Equal to within a few units in the last place, so values such as -20.5 are compared
            // without demanding identical bits.
            EXPECT_DOUBLE_EQ (*parsed, *expected) << "\"" << text << "\"";
        }
    }
}
