/*
 * Feeds small JSON texts to RoomFit2Result::read and checks the crossover, the ratings and the
 * filter placements that come back. The helpers nest: a filter object goes into a group, the group
 * into a file text, and that text through a stream into the reader. The tests share no state, so
 * they can run in any order. One table-driven test pins how group name and index choose a set and
 * an entry; the others cover number conversion, malformed input, replacement and ordering.
 */
#include "devices/results/RoomFit2Result.h"

#include "common/TestStreams.h"
#include "devices/results/ResultJson.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <optional>
#include <string>

namespace
{
using Set = RoomFit2Result::Set;

RoomFit2Result readFile (const std::string& text)
{
    auto stream = TestStreams::streamOf (text);
    return RoomFit2Result::read (stream);
}

/** A file with one group holding the given filters text (an array or one object). */
std::string fileWithGroup (const std::string& name, const std::string& filters)
{
    // Both parts are pasted in as they are, without escaping, so the name must hold no quote or
    // backslash and the filters must already be JSON.
    return R"({"filtergroups": [{"name": ")" + name + R"(", "filters": )" + filters + "}]}";
}

std::string filter (const std::string& index, const std::string& coeffs = "[1, 0, 0, 0, 0]")
{
    return R"({"fx": 100, "db": -3, "q": 2, "ndx": )" + index + R"(, "coeffs": )" + coeffs + "}";
}

const char* setName (Set set)
{
    switch (set)
    {
    case Set::bw:
        return "BW";
    case Set::fw:
        return "FW";
    case Set::room:
        break;
    }
    return "ROOM";
}

//==============================================================================
TEST (RoomFit2Result, CrossoverAndRatings)
{
    // {"XO_to_main": 62.7, "RateFlatness": 81.5}: crossover 62, flatness 81.5, correlation 0.
    const auto result = readFile (R"({"targetuid": "1234", "cal_mode": 2, "XO_to_main": 62.7, "RateFlatness": 81.5})");

    ASSERT_TRUE (result.isReadable);
    EXPECT_EQ (result.crossoverHz, 62);
    EXPECT_EQ (result.flatnessRating, 81.5f);
    EXPECT_EQ (result.correlationRating, 0.0f);
    EXPECT_FALSE (result.hasFilterGroups);
    EXPECT_TRUE (result.placements.empty());
}

TEST (RoomFit2Result, CrossoverIsTruncatedSafely)
{
    // Fractions are cut toward zero, so -62.7 gives -62 and not -63, and a quoted number may use a
    // comma as its decimal mark. Numbers outside int stop at its limits, because converting such a
    // double straight to int is undefined behaviour. Null, arrays and objects count as 0.
    const std::pair<const char*, int> cases[] = {{"62.7", 62},       {"-62.7", -62},      {"\"80,9\"", 80},
                                                 {"1e999", INT_MAX}, {"-1e999", INT_MIN}, {"30000000000", INT_MAX},
                                                 {"null", 0},        {"[62]", 0},         {"{}", 0}};

    for (const auto& [json, expected] : cases)
        EXPECT_EQ (readFile (std::string (R"({"XO_to_main": )") + json + "}").crossoverHz, expected) << json;
}

TEST (RoomFit2Result, TextThatIsNotJsonIsNotRead)
{
    // The length is given because the first byte is a NUL, at which a string built from the bare
    // literal would end, leaving it empty.
    const std::string binary ("\x00\xff{\x01[\x80", 6);
    // The last two are well-formed JSON that must be refused all the same: 100000 nested arrays,
    // and an object behind 50 MiB of blanks. The cut-off object already holds a complete crossover
    // of 62, which must not leak into the result.
    const std::string cases[] = {"",
                                 "  \r\n",
                                 "[Level_dB] -2",
                                 R"({"XO_to_main": 62, "RateFlatness": 8)",
                                 binary,
                                 std::string (100000, '[') + std::string (100000, ']'),
                                 std::string (50 * 1024 * 1024, ' ') + R"({"XO_to_main": 62})"};

    for (const auto& text : cases)
    {
        const auto result = readFile (text);
        EXPECT_FALSE (result.isReadable) << text.substr (0, 40);
        EXPECT_EQ (result.crossoverHz, 0);
        EXPECT_FALSE (result.hasFilterGroups);
    }
}

TEST (RoomFit2Result, RootThatIsNotAnObjectReadsAsMissingMembers)
{
    const auto result = readFile (R"([{"XO_to_main": 62}])");

    EXPECT_TRUE (result.isReadable);
    EXPECT_EQ (result.crossoverHz, 0);
    EXPECT_FALSE (result.hasFilterGroups);
}

//==============================================================================
struct PlacementCase
{
    const char* name;
    std::string groupName;
    // Kept as text to reach values an int cannot hold: 4294967300 is 2^32 + 4 and -4294967292 is
    // -2^32 + 4, so both would turn into the valid index 4 if cut to 32 bits.
    std::string index; // JSON text of "ndx"
    std::optional<Set> set;
    int entry;
};

class RoomFit2Placement : public ::testing::TestWithParam<PlacementCase>
{
};

TEST_P (RoomFit2Placement, ByGroupNameAndIndex)
{
    const auto& c = GetParam();
    const auto result = readFile (fileWithGroup (c.groupName, "[" + filter (c.index) + "]"));

    ASSERT_TRUE (result.isReadable);
    // Holds for dropped filters too: the flag tells that the group array was there, not that
    // anything in it was usable.
    EXPECT_TRUE (result.hasFilterGroups);

    if (!c.set.has_value())
    {
        EXPECT_TRUE (result.placements.empty());
        return;
    }

    ASSERT_EQ (result.placements.size(), 1u);
    EXPECT_STREQ (setName (result.placements[0].set), setName (*c.set));
    EXPECT_EQ (result.placements[0].section.entry, c.entry);
}

// For bs_trim and md_trim the entry is the index itself, 0 to 19. The two room groups start at 4:
// room_trim takes 4 to 21 as entries 0 to 17, lowallpass_trim 4 to 25 as entries 0 to 21. The
// fraction is cut before the range is checked, so 4.9 becomes 4 and entry 0, 3.9 becomes 3 and is
// dropped, and -0.5 becomes 0 and is kept for bs_trim. Case in the group name is ignored, but a
// trailing blank makes it an unknown name.
INSTANTIATE_TEST_SUITE_P (
    Table, RoomFit2Placement,
    ::testing::Values (PlacementCase{"BwFirst", "bs_trim", "0", Set::bw, 0},
                       PlacementCase{"BwLast", "bs_trim", "19", Set::bw, 19},
                       PlacementCase{"BwBeyond", "bs_trim", "20", std::nullopt, 0},
                       PlacementCase{"BwNegative", "bs_trim", "-1", std::nullopt, 0},
                       PlacementCase{"BwMissingIndexIsZero", "bs_trim", "null", Set::bw, 0},
                       PlacementCase{"BwIndexAsText", "bs_trim", "\"7\"", Set::bw, 7},
                       PlacementCase{"FwMiddle", "md_trim", "5", Set::fw, 5},
                       PlacementCase{"FwBeyond", "md_trim", "20", std::nullopt, 0},
                       PlacementCase{"RoomInCapitals", "ROOM_TRIM", "4", Set::room, 0},
                       PlacementCase{"RoomBelow", "room_trim", "3", std::nullopt, 0},
                       PlacementCase{"RoomLast", "room_trim", "21", Set::room, 17},
                       PlacementCase{"RoomBeyond", "room_trim", "22", std::nullopt, 0},
                       PlacementCase{"AllpassFirst", "LowAllPass_Trim", "4", Set::room, 0},
                       PlacementCase{"AllpassLast", "lowallpass_trim", "25", Set::room, 21},
                       PlacementCase{"AllpassBeyond", "lowallpass_trim", "26", std::nullopt, 0},
                       PlacementCase{"FractionTruncated", "room_trim", "4.9", Set::room, 0},
                       PlacementCase{"FractionBelowTruncated", "room_trim", "3.9", std::nullopt, 0},
                       PlacementCase{"SmallNegativeTruncatedToZero", "bs_trim", "-0.5", Set::bw, 0},
                       PlacementCase{"HugeIndex", "bs_trim", "1e999", std::nullopt, 0},
                       PlacementCase{"HugeNegativeIndex", "room_trim", "-4294967292", std::nullopt, 0},
                       PlacementCase{"WrappingIndex", "room_trim", "4294967300", std::nullopt, 0},
                       PlacementCase{"UnknownGroup", "hf_trim", "4", std::nullopt, 0},
                       PlacementCase{"NameWithBlank", "bs_trim ", "4", std::nullopt, 0}),
    [] (const auto& paramInfo) { return std::string (paramInfo.param.name); });

//==============================================================================
TEST (RoomFit2Result, SectionCarriesTheFilter)
{
    const auto result = readFile (fileWithGroup (
        "room_trim", R"([{"fx": 63.5, "db": -4.5, "q": 3.25, "ndx": 6, "coeffs": [0.99, -1.98, 0.98, 1.97, -0.96]}])"));

    ASSERT_EQ (result.placements.size(), 1u);
    const auto& section = result.placements[0].section;

    EXPECT_EQ (section.entry, 2);
    // The JSON names no sample rate; the reader supplies this one.
    EXPECT_EQ (section.sampleRate, 48000);
    EXPECT_EQ (section.frequency, 63.5f);
    EXPECT_EQ (section.gain, -4.5f);
    EXPECT_EQ (section.q, 3.25f);
    // The five numbers keep the file's order and signs; the last two are not negated on the way
    // in.
    EXPECT_EQ (section.getCoefficients(), (CoeffSection::Coefficients{0.99f, -1.98f, 0.98f, 1.97f, -0.96f}));
}

TEST (RoomFit2Result, NegativeZeroCoefficientsKeepTheirSign)
{
    const auto result = readFile (fileWithGroup ("bs_trim", filter ("0", "[1, 0, 0, -0.0, -0.0]")));

    ASSERT_EQ (result.placements.size(), 1u);
    // A plain comparison would pass for either sign, because -0.0 equals 0.0.
    EXPECT_TRUE (std::signbit (result.placements[0].section.negatedA[0]));
    EXPECT_TRUE (std::signbit (result.placements[0].section.negatedA[1]));
}

TEST (RoomFit2Result, FilterWithoutFiveFiniteCoefficientsIsSkipped)
{
    // Wrong counts, values that are no array, and a fifth element of the wrong type. Unlike an
    // index, a coefficient given as text is not converted. 1e39 is finite as a double but beyond
    // the largest float, about 3.4e38, so the check has to hold for the narrowed value.
    const char* badCoefficients[] = {"[1, 0, 0, 0]",
                                     "[1, 0, 0, 0, 0, 0]",
                                     "[]",
                                     "5",
                                     "null",
                                     "\"1, 0, 0, 0, 0\"",
                                     R"({"b0": 1})",
                                     "[1, 0, 0, 0, null]",
                                     "[1, 0, 0, 0, \"0\"]",
                                     "[1, 0, 0, 0, true]",
                                     "[1, 0, 0, 0, [0]]",
                                     "[1, 0, 0, 0, 1e39]",
                                     "[1, 0, 0, 0, 1e999]",
                                     "[1, 0, 0, 0, -1e999]"};

    for (const auto* coeffs : badCoefficients)
    {
        // The good filter at 4 shares the array with the bad one at 3, so a single placement at
        // entry 4 shows that only the bad one was dropped.
        const auto result =
            readFile (fileWithGroup ("md_trim", "[" + filter ("3", coeffs) + ", " + filter ("4") + "]"));
        ASSERT_EQ (result.placements.size(), 1u) << coeffs;
        EXPECT_EQ (result.placements[0].section.entry, 4) << "the rest of the file is still read";
    }

    const auto missing = readFile (fileWithGroup ("md_trim", R"([{"fx": 100, "ndx": 3}])"));
    EXPECT_TRUE (missing.placements.empty());
}

TEST (RoomFit2Result, SingleFilterObjectFillsOneEntry)
{
    const auto result = readFile (fileWithGroup ("bs_trim", filter ("12")));

    ASSERT_EQ (result.placements.size(), 1u);
    EXPECT_EQ (result.placements[0].section.entry, 12);
}

TEST (RoomFit2Result, LaterFilterForAnEntryWins)
{
    // All four filters aim at room entry 1, as 5 - 4 = 1 in both groups; the frequency tells which
    // one stayed. 2 replaces 1 within a group, 3 replaces 2 from another group, and the filter
    // with 4 has only four coefficients.
    const auto result = readFile (R"({"filtergroups": [
        {"name": "room_trim", "filters": [{"fx": 1, "ndx": 5, "coeffs": [1, 0, 0, 0, 0]},
                                          {"fx": 2, "ndx": 5, "coeffs": [1, 0, 0, 0, 0]}]},
        {"name": "lowallpass_trim", "filters": {"fx": 3, "ndx": 5, "coeffs": [1, 0, 0, 0, 0]}},
        {"name": "room_trim", "filters": {"fx": 4, "ndx": 5, "coeffs": [1, 0, 0, 0]}}]})");

    ASSERT_EQ (result.placements.size(), 1u);
    EXPECT_EQ (result.placements[0].section.frequency, 3.0f) << "a skipped filter replaces nothing";
}

TEST (RoomFit2Result, PlacementsAreOrderedBySetAndEntry)
{
    // Groups and filters are listed backwards so that file order cannot pass for sorted order.
    // Room indexes 9 and 4 give entries 5 and 0, and entry 2 comes before 19 because entries
    // compare as numbers.
    const auto result = readFile (R"({"filtergroups": [
        {"name": "room_trim", "filters": [{"ndx": 9, "coeffs": [1, 0, 0, 0, 0]}, {"ndx": 4, "coeffs": [1, 0, 0, 0, 0]}]},
        {"name": "md_trim", "filters": {"ndx": 0, "coeffs": [1, 0, 0, 0, 0]}},
        {"name": "bs_trim", "filters": [{"ndx": 19, "coeffs": [1, 0, 0, 0, 0]}, {"ndx": 2, "coeffs": [1, 0, 0, 0, 0]}]}]})");

    std::string order;
    for (const auto& placement : result.placements)
        order += std::string (setName (placement.set)) + std::to_string (placement.section.entry) + " ";

    EXPECT_EQ (order, "BW2 BW19 FW0 ROOM0 ROOM5 ");
}

TEST (RoomFit2Result, PartsOfTheWrongShapeAreSkipped)
{
    // An object in place of the group array counts as no groups at all, while the crossover beside
    // it is still read.
    const auto notArray = readFile (R"({"XO_to_main": 70, "filtergroups": {"name": "bs_trim"}})");
    EXPECT_TRUE (notArray.isReadable);
    EXPECT_EQ (notArray.crossoverHz, 70);
    EXPECT_FALSE (notArray.hasFilterGroups);

    const auto mixed = readFile (R"({"filtergroups": [5, null, "bs_trim", {"name": 5, "filters": []},
        {"name": "bs_trim"}, {"name": "bs_trim", "filters": [7, "x", null, [1, 0, 0, 0, 0]]},
        {"name": "bs_trim", "filters": [{"ndx": 1, "coeffs": [1, 0, 0, 0, 0]}]}]})");
    EXPECT_TRUE (mixed.hasFilterGroups);
    ASSERT_EQ (mixed.placements.size(), 1u);
    EXPECT_EQ (mixed.placements[0].section.entry, 1);
}

TEST (RoomFit2Result, FullFileFillsEverySet)
{
    std::string bw, fw, room, allpass;
    for (int i = 0; i <= 19; ++i)
    {
        bw += (i > 0 ? ", " : "") + filter (std::to_string (i));
        fw += (i > 0 ? ", " : "") + filter (std::to_string (i));
    }
    for (int i = 4; i <= 21; ++i)
        room += (i > 4 ? ", " : "") + filter (std::to_string (i));
    for (int i = 4; i <= 25; ++i)
        allpass += (i > 4 ? ", " : "") + filter (std::to_string (i), "[0.5, 0, 0, 0, 0]");

    const auto result =
        readFile (R"({"XO_to_main": 85, "RateFlatness": 91.5, "RateCorrelated": 77.25, "filtergroups": [)"
                  R"({"name": "bs_trim", "filters": [)" +
                  bw + R"(]}, {"name": "md_trim", "filters": [)" + fw + R"(]}, {"name": "room_trim", "filters": [)" +
                  room + R"(]}, {"name": "lowallpass_trim", "filters": [)" + allpass + "]}]}");

    EXPECT_EQ (result.crossoverHz, 85);
    EXPECT_EQ (result.correlationRating, 77.25f);
    // The room set ends with 22 placements and not 18 + 22 = 40, since both groups fill the same
    // entries and the later filter replaces the earlier.
    ASSERT_EQ (result.placements.size(), 20u + 20u + 22u);

    const auto& lastRoom = result.placements.back();
    EXPECT_STREQ (setName (lastRoom.set), "ROOM");
    EXPECT_EQ (lastRoom.section.entry, 21);
    EXPECT_EQ (lastRoom.section.b[0], 0.5f) << "the all-pass group came last";
}
} // namespace
