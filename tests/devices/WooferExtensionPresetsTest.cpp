/*
 * Checks the coefficient tables of the woofer extension filters, a few rows bit for bit against
 * fixed numbers and each whole table by the mathematics its sections must obey. Small helpers
 * compare rows as bit patterns and turn a row into its frequency response, and a parameterised
 * fixture runs the same checks on modes 1 to 4 of both banks. In a table the peaking sections sit
 * in rows 2 to 5, the high-pass in 6 to 9, the low-pass in 10 to 13 and the all-passes from 14 on.
 * The last tests cover lookups with mode 0 and with modes and rows out of range.
 */
#include "devices/WooferExtensionPresets.h"

#include <gtest/gtest.h>

#include <array>
#include <climits>
#include <cmath>
#include <complex>
#include <cstring>
#include <vector>

namespace
{
namespace Presets = WooferExtensionPresets;
using Presets::Bank;
using Values = std::array<double, Presets::numValues>;

constexpr double sampleRate = 48000.0;   // the rate the sections are made for
// Each stored value may be off by half of this, so identities that add or double values are given
// twice this margin.
constexpr double storedRounding = 1e-10; // the rows carry ten decimals

bool sameBits (double a, double b)
{
    // Comparing bytes tells 0.0 from -0.0, which == would call equal; the unity rows depend on
    // that difference.
    return std::memcmp (&a, &b, sizeof (double)) == 0;
}

::testing::AssertionResult rowIs (const Presets::Row& row, const Values& expected)
{
    // The first differing value ends the comparison, and its index goes into the failure message
    // that EXPECT_TRUE prints.
    for (int i = 0; i < Presets::numValues; ++i)
        if (!sameBits (row[i], expected[static_cast<size_t> (i)]))
            return ::testing::AssertionFailure()
                   << "value " << i << " is " << row[i] << ", expected " << expected[static_cast<size_t> (i)];
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult isUnity (const Presets::Row& row)
{
    // b0 = 1 with all else zero passes the signal unchanged. The two feedback zeros must carry a
    // minus sign, because a feedback term is the negated coefficient and a negated 0.0 is -0.0.
    return rowIs (row, {1.0, 0.0, 0.0, -0.0, -0.0});
}

::testing::AssertionResult sameRow (const Presets::Row& a, const Presets::Row& b)
{
    return rowIs (a, {b[0], b[1], b[2], b[3], b[4]});
}

/** The section's response at `hz`; the feedback terms are stored negated. */
std::complex<double> response (const Presets::Row& row, double hz)
{
    // One sample of delay at this frequency, a point on the unit circle; its square below is the
    // delay of two samples.
    const auto z1 = std::polar (1.0, -2.0 * M_PI * hz / sampleRate);
    return (row[0] + row[1] * z1 + row[2] * z1 * z1) / (1.0 - row[3] * z1 - row[4] * z1 * z1);
}

double magnitude (const Presets::Table& table, std::vector<int> rows, double hz)
{
    // Sections in series multiply their gains, so an empty list gives 1.
    double product = 1.0;
    for (auto r : rows)
        product *= std::abs (response (table[r], hz));
    return product;
}

double decibels (double gain)
{
    return 20.0 * std::log10 (gain);
}

//==============================================================================
struct ReferenceRow
{
    Bank bank;
    int mode;
    int row;
    // In the order b0, b1, b2, -a1, -a2, the same as in a table row.
    Values values;
};

// Rows of the shipped tables that must be held exactly as they stand.
const ReferenceRow referenceRows[] = {
    {Bank::BW, 1, 2, {1.0008849202, -1.9997337348, 0.9988563858, 1.9997337348, -0.999741306}},
    {Bank::BW, 1, 6, {0.9970523761, -1.9941047523, 0.9970523761, 1.9940996564, -0.994109848}},
    {Bank::BW, 1, 10, {0.0001115735, 0.000223147, 0.0001115735, 1.9608998085, -0.9613461025}},
    {Bank::BW, 1, 14, {0.9945120785, -1.9937281108, 1.0, 1.9937281108, -0.9945120785}},
    {Bank::BW, 1, 16, {7.6551002167, -15.3448011177, 7.7022272015, 1.9922550603, -0.9938813821}},
    {Bank::FW, 1, 2, {1.0041633624, -1.9946854583, 0.9905619209, 1.9946854583, -0.9947252833}},
    {Bank::FW, 1, 6, {0.9942182894, -1.9884365789, 0.9942182894, 1.9884169499, -0.9884562076}},
    {Bank::FW, 1, 10, {0.0008949994, 0.0017899989, 0.0008949994, 1.8889258472, -0.8925058449}},
    {Bank::FW, 1, 14, {1.0479805246, -2.1820370895, 1.1359137675, 1.9209531146, -0.9225881001}},
};

TEST (WooferExtensionPresets, ReferenceRowsAreHeldExactly)
{
    for (const auto& ref : referenceRows)
    {
        SCOPED_TRACE (::testing::Message() << (ref.bank == Bank::BW ? "BW" : "FW") << ref.mode << " row " << ref.row);
        EXPECT_TRUE (rowIs (Presets::row (ref.bank, ref.mode, ref.row), ref.values));
    }
}

//==============================================================================
struct TableCase
{
    const char* name;
    Bank bank;
    int mode;
    double highPassHz;
    double lowPassHz;
    // The one all-pass that also carries the make-up gain below: row 16 in the BW tables, row 14
    // in the FW tables.
    int scaledAllPassRow;
    double scaledAllPassDb;
    // Rows that must be bit-exact unity. Peaking rows belong here too in the modes that leave them
    // flat.
    std::vector<int> unityRows;
};

std::ostream& operator<< (std::ostream& os, const TableCase& c)
{
    // Lets the test framework print a case by its name when a test fails.
    return os << c.name;
}

class PresetTable : public ::testing::TestWithParam<TableCase>
{
protected:
    const Presets::Table& table = Presets::table (GetParam().bank, GetParam().mode);
    bool isBw = GetParam().bank == Bank::BW;
};

// An eighth-order Linkwitz-Riley slope is a fourth-order Butterworth filter applied twice, so each
// half's two sections must return two rows later, bit for bit.
TEST_P (PresetTable, SecondCrossoverPairRepeatsTheFirst)
{
    for (auto [first, second] : {std::pair{6, 8}, {7, 9}, {10, 12}, {11, 13}})
        EXPECT_TRUE (sameRow (table[first], table[second])) << "rows " << first << " and " << second;
}

TEST_P (PresetTable, UnityRowsHaveNegativeZeroFeedback)
{
    for (auto r : GetParam().unityRows)
        EXPECT_TRUE (isUnity (table[r])) << "row " << r;
}

TEST_P (PresetTable, PeakingRowsShareTheirPolesWithTheirZeros)
{
    for (int r = 2; r <= 5; ++r)
    {
        const auto& s = table[r];
        // The feedback term is stored negated, so b1 = a1 reads as s[1] = -s[3]. A flat row passes
        // as well: its b1 is 0.0 and negating its -0.0 gives 0.0.
        EXPECT_TRUE (sameBits (s[1], -s[3])) << "row " << r << ": b1 = a1";
        // In FW1 row 2, 1.0041633624 + 0.9905619209 = 1.9947252833, which is 1 + 0.9947252833.
        EXPECT_NEAR (s[0] + s[2], 1.0 - s[4], 2 * storedRounding) << "row " << r << ": b0 + b2 = 1 + a2";
    }
}

TEST_P (PresetTable, CrossoverIsAnEighthOrderLinkwitzRiley)
{
    const auto& c = GetParam();
    for (int r = 6; r <= 13; ++r)
    {
        const auto& s = table[r];
        EXPECT_EQ (s[0], s[2]) << "row " << r;
        // High-pass rows have a double zero at 0 Hz (b1 = -2 b0), low-pass rows one at half the
        // sample rate (b1 = 2 b0). BW1 row 6 shows why a margin is needed: twice 0.9970523761 is
        // 1.9941047522, but the row holds 1.9941047523.
        EXPECT_NEAR (s[1], (r <= 9 ? -2.0 : 2.0) * s[0], 2 * storedRounding) << "row " << r;
    }

    // At its corner a second-order section answers with its Q; the four in a row with -6 dB.
    const double cornerTolerance = 2e-3; // the corners are known to a hundredth of a hertz
    // The two Q values of a fourth-order Butterworth filter multiply to 0.5412 * 1.3066 = 0.7071,
    // and the repeated pair squares that to 0.5, which is -6 dB.
    EXPECT_NEAR (std::abs (response (table[6], c.highPassHz)), 0.5412, cornerTolerance);
    EXPECT_NEAR (std::abs (response (table[7], c.highPassHz)), 1.3066, cornerTolerance);
    EXPECT_NEAR (std::abs (response (table[10], c.lowPassHz)), 0.5412, cornerTolerance);
    EXPECT_NEAR (std::abs (response (table[11], c.lowPassHz)), 1.3066, cornerTolerance);
    EXPECT_NEAR (magnitude (table, {6, 7, 8, 9}, c.highPassHz), 0.5, cornerTolerance);
    EXPECT_NEAR (magnitude (table, {10, 11, 12, 13}, c.lowPassHz), 0.5, cornerTolerance);

    // Far inside its pass band each filter must have a gain of 1, so the crossover adds no level
    // of its own.
    EXPECT_NEAR (magnitude (table, {6, 7, 8, 9}, 20000.0), 1.0, 1e-6);
    EXPECT_NEAR (magnitude (table, {10, 11, 12, 13}, 1.0), 1.0, 1e-6);
}

TEST_P (PresetTable, AllPassRowsHaveMirroredCoefficients)
{
    if (isBw)
    {
        // Only the BW tables have these two unscaled all-passes; in the FW tables row 15 is unity
        // and row 14 is the scaled one, checked below.
        for (int r : {14, 15})
        {
            const auto& s = table[r];
            EXPECT_TRUE (sameBits (s[0], -s[4])) << "row " << r << ": b0 = a2";
            EXPECT_TRUE (sameBits (s[1], -s[3])) << "row " << r << ": b1 = a1";
            EXPECT_EQ (s[2], 1.0) << "row " << r;
        }
    }

    const auto& c = GetParam();
    const auto& s = table[c.scaledAllPassRow];
    // Dividing by b2 takes the gain out and leaves the plain mirrored form: in BW1 row 16,
    // 7.6551002167 / 7.7022272015 = 0.99388, the stored a2.
    EXPECT_NEAR (s[0] / s[2], -s[4], 2 * storedRounding);
    EXPECT_NEAR (s[1] / s[2], -s[3], 2 * storedRounding);
    // b2 is the gain itself, for example 20 log10 (7.7022) = 17.73 dB in BW1.
    EXPECT_NEAR (decibels (s[2]), c.scaledAllPassDb, 0.005);
    // An all-pass has the same gain at every frequency, so three widely spaced points must all
    // show the scaling alone.
    for (double hz : {20.0, 300.0, 5000.0})
        EXPECT_NEAR (decibels (std::abs (response (s, hz))), c.scaledAllPassDb, 0.005) << hz << " Hz";
}

TEST_P (PresetTable, EverySectionIsStable)
{
    for (int r = 0; r < Presets::numRows; ++r)
    {
        // Poles inside the unit circle: |a2| < 1 and |a1| < 1 + a2 (stored negated).
        const auto& s = table[r];
        EXPECT_LT (std::abs (s[4]), 1.0) << "row " << r;
        EXPECT_LT (std::abs (s[3]), 1.0 - s[4]) << "row " << r;
    }
}

const std::vector<int> bwUnityRows{0, 1, 17, 18, 19};
// For BW modes 2 to 4, where the peaking rows 2 to 5 do nothing.
const std::vector<int> bwFlatPeakingUnityRows{0, 1, 2, 3, 4, 5, 17, 18, 19};
const std::vector<int> fwUnityRows{0, 1, 15, 16, 17, 18, 19};

// The lambda makes the case name part of the test name, so the names must be unique and hold only
// characters allowed in an identifier.
INSTANTIATE_TEST_SUITE_P (
    WooferExtensionPresets, PresetTable,
    ::testing::Values (TableCase{"BW1", Bank::BW, 1, 24.42, 162.97, 16, 17.73, bwUnityRows},
                       TableCase{"BW2", Bank::BW, 2, 25.10, 187.99, 16, 10.96, bwFlatPeakingUnityRows},
                       TableCase{"BW3", Bank::BW, 3, 26.31, 293.76, 16, 14.66, bwFlatPeakingUnityRows},
                       TableCase{"BW4", Bank::BW, 4, 21.79, 322.88, 16, 16.04, bwFlatPeakingUnityRows},
                       TableCase{"FW1", Bank::FW, 1, 48.00, 469.97, 14, 1.11, fwUnityRows},
                       TableCase{"FW2", Bank::FW, 2, 48.00, 469.97, 14, 1.11, fwUnityRows},
                       TableCase{"FW3", Bank::FW, 3, 48.00, 469.97, 14, 1.11, fwUnityRows},
                       TableCase{"FW4", Bank::FW, 4, 43.74, 460.01, 14, 2.09, {0, 1, 2, 3, 4, 5, 15, 16, 17, 18, 19}}),
    [] (const auto& paramInfo) { return std::string (paramInfo.param.name); });

//==============================================================================
TEST (WooferExtensionPresets, ModeOnePeakingRowsLiftAndCutAtTheirCentres)
{
    struct Peak
    {
        Bank bank;
        int row;
        // Centre frequency, where a peaking section reaches its full lift or cut.
        double hz;
        double db;
    };
    const Peak peaks[] = {
        {Bank::BW, 2, 21.02, 17.89},  {Bank::BW, 3, 87.52, -15.0},  {Bank::BW, 4, 133.82, -15.0},
        {Bank::BW, 5, 173.55, -15.0}, {Bank::FW, 2, 48.27, 8.23},   {Bank::FW, 3, 147.11, -3.2},
        {Bank::FW, 4, 224.53, -1.31}, {Bank::FW, 5, 295.82, -3.47},
    };
    for (const auto& p : peaks)
        EXPECT_NEAR (decibels (std::abs (response (Presets::row (p.bank, 1, p.row), p.hz))), p.db, 0.01)
            << (p.bank == Bank::BW ? "BW" : "FW") << " row " << p.row;
}

TEST (WooferExtensionPresets, FwTablesOfModesOneToThreeDifferOnlyInTheScaledAllPass)
{
    const auto& fw1 = Presets::table (Bank::FW, 1);
    for (int mode : {2, 3})
    {
        const auto& other = Presets::table (Bank::FW, mode);
        for (int r = 0; r < Presets::numRows; ++r)
        {
            // Row 14 differs in its coefficients even though the three modes share a gain of 1.11
            // dB within the tolerance used above.
            if (r == 14)
                EXPECT_FALSE (sameRow (fw1[r], other[r])) << "mode " << mode;
            else
                EXPECT_TRUE (sameRow (fw1[r], other[r])) << "mode " << mode << " row " << r;
        }
    }
    // Modes 2 and 3 each differ from mode 1 there; this makes sure they also differ from each
    // other.
    EXPECT_FALSE (sameRow (Presets::row (Bank::FW, 2, 14), Presets::row (Bank::FW, 3, 14)));
}

TEST (WooferExtensionPresets, ModeZeroIsUnityThroughout)
{
    EXPECT_TRUE (Presets::isUnityMode (0));
    for (auto bank : {Bank::BW, Bank::FW})
        for (int r = 0; r < Presets::numRows; ++r)
            EXPECT_TRUE (isUnity (Presets::row (bank, 0, r))) << "row " << r;
}

TEST (WooferExtensionPresets, ModesOutsideOneToFourPlayModeOne)
{
    for (auto bank : {Bank::BW, Bank::FW})
    {
        // Addresses are compared, so a fallback must hand out the mode 1 table itself and not an
        // equal one.
        const auto* modeOne = &Presets::table (bank, 1);
        for (int mode : {-1, 5, 7, -2, INT_MIN, INT_MAX})
        {
            // Only mode 0 may count as unity; an unknown mode still filters.
            EXPECT_FALSE (Presets::isUnityMode (mode)) << mode;
            EXPECT_EQ (&Presets::table (bank, mode), modeOne) << "mode " << mode;
        }
        for (int mode : {2, 3, 4})
            EXPECT_NE (&Presets::table (bank, mode), modeOne) << "mode " << mode;
    }
    EXPECT_NE (&Presets::table (Bank::BW, 1), &Presets::table (Bank::FW, 1));
}

TEST (WooferExtensionPresets, RowOutsideTheSetIsUnity)
{
    // The index just past the end and both integer extremes must be caught before the table is
    // indexed.
    for (int r : {-1, Presets::numRows, INT_MIN, INT_MAX})
        EXPECT_TRUE (isUnity (Presets::row (Bank::BW, 1, r))) << "row " << r;
    // A valid index must return the table's own element, not a copy.
    EXPECT_EQ (&Presets::row (Bank::FW, 4, 19), &Presets::table (Bank::FW, 4)[19]);
}
} // namespace
