/*
 * Checks how a filter section turns type, frequency, gain, Q and sample rate into six biquad
 * coefficients, and how it reads a magnitude in dB back from them. cookbook() supplies
 * double-precision reference coefficients, Biquad evaluates them, and makeSection() produces the
 * section to compare. The remaining tests pin the edges: when a section collapses to the identity,
 * which types keep hand-set coefficients, what unusable input yields, and how frequencies near
 * half the rate are treated. Settings reach the coefficients only through computeCoefficients(),
 * so fields have to be set before it runs.
 */
#include "devices/FilterSection.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <limits>
#include <vector>

namespace
{
constexpr double pi = 3.14159265358979323846;
constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();

/** The cookbook forms straight from the formulas, in double precision, not normalised. */
struct Biquad
{
    double b0, b1, b2, a0, a1, a2;

    // Evaluates the transfer function at z^-1 = e^(-jw); keeping a0 in the denominator makes
    // normalising unnecessary. A response zero would give minus infinity here, so comparisons have
    // to stay away from one.
    double magnitudeDb (double frequency, double sampleRate) const
    {
        const auto z1 = std::polar (1.0, -2.0 * pi * frequency / sampleRate);
        const auto z2 = z1 * z1;
        return 20.0 * std::log10 (std::abs ((b0 + b1 * z1 + b2 * z2) / (a0 + a1 * z1 + a2 * z2)));
    }
};

// Gain shapes only NOTCH and the two shelves; the pass filters ignore it. An unknown type falls
// through to the high-pass, and q must not be zero because alpha divides by it.
Biquad cookbook (const juce::String& type, double f0, double gainDb, double q, double fs)
{
    // A is the square root of the linear gain, since the formulas reach A squared: 6 dB gives A =
    // 1.4125 and A² = 1.995, which is 6 dB again.
    const double A = std::pow (10.0, gainDb / 40.0);
    const double w0 = 2.0 * pi * f0 / fs;
    const double c = std::cos (w0), alpha = std::sin (w0) / (2.0 * q);
    const double beta = 2.0 * std::sqrt (A) * alpha;

    // Despite its name this is a bell that boosts or cuts. At f0 the response reduces to alpha * A
    // over alpha / A, which is A².
    if (type == "NOTCH")
        return {1 + alpha * A, -2 * c, 1 - alpha * A, 1 + alpha / A, -2 * c, 1 - alpha / A};
    // At 0 Hz the coefficient sums are 4A²(1 - c) over 4(1 - c), the full gain A²; at half the
    // rate both sides are equal, giving 0 dB. The high shelf mirrors this.
    if (type == "LOWSHELF")
        return {A * ((A + 1) - (A - 1) * c + beta), 2 * A * ((A - 1) - (A + 1) * c), A * ((A + 1) - (A - 1) * c - beta),
                (A + 1) + (A - 1) * c + beta,       -2 * ((A - 1) + (A + 1) * c),    (A + 1) + (A - 1) * c - beta};
    if (type == "HISHELF")
        return {A * ((A + 1) + (A - 1) * c + beta), -2 * A * ((A - 1) + (A + 1) * c),
                A * ((A + 1) + (A - 1) * c - beta), (A + 1) - (A - 1) * c + beta,
                2 * ((A - 1) - (A + 1) * c),        (A + 1) - (A - 1) * c - beta};
    if (type == "LOWPASS")
        return {(1 - c) / 2, 1 - c, (1 - c) / 2, 1 + alpha, -2 * c, 1 - alpha};
    return {(1 + c) / 2, -(1 + c), (1 + c) / 2, 1 + alpha, -2 * c, 1 - alpha}; // HIPASS
}

FilterSection makeSection (const char* type, double frequency, double gain, double q, double sampleRate)
{
    FilterSection section;
    section.type = type;
    section.frequency = frequency;
    section.gain = gain;
    section.q = q;
    section.sampleRate = sampleRate;
    section.computeCoefficients();
    return section;
}

bool hasFiniteCoefficients (const FilterSection& s)
{
    for (auto v : {s.b0, s.b1, s.b2, s.a0, s.a1, s.a2})
        if (!std::isfinite (v))
            return false;
    return true;
}

// The identity is stored with a0 = 0, so it cannot be normalised or evaluated by plain division;
// getMagnitudeDb() has to read it as 0 dB. The values are assigned, not calculated, hence the
// exact comparisons.
void expectIdentity (const FilterSection& s)
{
    EXPECT_EQ (s.b0, 1.0);
    EXPECT_EQ (s.b1, 0.0);
    EXPECT_EQ (s.b2, 0.0);
    EXPECT_EQ (s.a0, 0.0);
    EXPECT_EQ (s.a1, 0.0);
    EXPECT_EQ (s.a2, 0.0);
}

//==============================================================================
struct Design
{
    const char* type;
    double frequency, gain, q, sampleRate;
};

class CookbookDesigns : public ::testing::TestWithParam<Design>
{
};

TEST_P (CookbookDesigns, MatchTheTextbookCoefficientsAndResponse)
{
    const auto& d = GetParam();
    const auto section = makeSection (d.type, d.frequency, d.gain, d.q, d.sampleRate);
    const auto reference = cookbook (d.type, d.frequency, d.gain, d.q, d.sampleRate);

    // Normalised by a0, the stored coefficients are the textbook ones.
    ASSERT_NE (section.a0, 0.0);
    // Dividing by a0 cancels the section's own divisor, but its w0 uses 2π in single precision,
    // about 2.8e-8 off in relative terms, so exact equality cannot be asked for.
    constexpr double tolerance = 1.0e-6;
    EXPECT_NEAR (section.b0 / section.a0, reference.b0 / reference.a0, tolerance);
    EXPECT_NEAR (section.b1 / section.a0, reference.b1 / reference.a0, tolerance);
    EXPECT_NEAR (section.b2 / section.a0, reference.b2 / reference.a0, tolerance);
    EXPECT_NEAR (section.a1 / section.a0, reference.a1 / reference.a0, tolerance);
    EXPECT_NEAR (section.a2 / section.a0, reference.a2 / reference.a0, tolerance);

    // For the designs at 12000 Hz, 10000 Hz lies above half the rate. The reference then reads the
    // same as at the mirrored 2000 Hz, so the section must not clamp the frequency it is asked
    // about.
    for (double f : {20.0, 63.0, 250.0, 1000.0, 3150.0, 10000.0, 0.45 * d.sampleRate})
        EXPECT_NEAR (section.getMagnitudeDb (static_cast<float> (f)), reference.magnitudeDb (f, d.sampleRate), 0.01)
            << "at " << f << " Hz";
}

// The pass filters carry a gain of 1 or -1 because a gain of 0 would turn them into the identity
// and trip the a0 assertion.
INSTANTIATE_TEST_SUITE_P (
    FilterSection, CookbookDesigns,
    ::testing::Values (Design{"NOTCH", 1000, 6, 1, 48000}, Design{"NOTCH", 80, -12, 10, 12000},
                       Design{"NOTCH", 5000, -3.5, 0.7, 96000}, Design{"LOWSHELF", 200, -6, 0.5, 48000},
                       Design{"LOWSHELF", 100, 4, 0.5, 96000}, Design{"HISHELF", 3000, -2, 0.5, 48000},
                       Design{"HISHELF", 8000, 3, 0.7071, 96000}, Design{"LOWPASS", 120, 1, 0.7071, 12000},
                       Design{"LOWPASS", 2000, -1, 2, 48000}, Design{"HIPASS", 60, 1, 0.7071, 48000},
                       Design{"HIPASS", 400, 1, 0.5, 96000}));

TEST (FilterSection, NotchRoundsItsDivisorToSinglePrecision)
{
    // a0 is (1 + α/A) / d with d rounded to single precision: close to 1, not always exactly 1.
    const auto s = makeSection ("NOTCH", 1234, -7, 3.3, 48000);
    const double A = std::sqrt (std::pow (10.0, -7 / 20.0));
    const double w0 = 1234 * 6.2831854820251465 / 48000;
    const double alpha = std::sin (w0) / (2 * 3.3);
    const double d = static_cast<float> (1 + alpha / A);
    EXPECT_DOUBLE_EQ (s.a0, (1 + alpha / A) / d);
    EXPECT_DOUBLE_EQ (s.b0, (1 + alpha * A) / d);
    EXPECT_DOUBLE_EQ (s.a1, -2 * std::cos (w0) / d);
    // Rounding to float is off by at most 2^-24, about 6e-8 in relative terms, which this
    // tolerance just covers.
    EXPECT_NEAR (s.a0, 1.0, 1.0e-7);
}

//==============================================================================
TEST (FilterSection, FreshSectionComputesToTheIdentityAndReadsZeroDb)
{
    FilterSection s;
    EXPECT_EQ (s.index, 1);
    EXPECT_EQ (s.kind, "DEVICE");
    EXPECT_EQ (s.type, "NOTCH");
    EXPECT_EQ (s.frequency, 10.0);
    EXPECT_EQ (s.q, 1.0);
    EXPECT_EQ (s.sampleRate, 96000.0);
    EXPECT_EQ (s.flag, 1);

    s.computeCoefficients();
    expectIdentity (s);
    EXPECT_EQ (s.getMagnitudeDb (1000.0f), 0.0f);
}

// The bell is exactly flat at 0 Hz and at half the rate, where numerator and denominator have the
// same sum; 10 Hz and 23000 Hz are only close to those points, hence the tolerances.
TEST (FilterSection, NotchPeaksAtItsCentreAndIsFlatFarAway)
{
    const auto s = makeSection ("NOTCH", 1000, 6, 1, 48000);
    EXPECT_NEAR (s.getMagnitudeDb (1000.0f), 6.0f, 0.01f);
    EXPECT_NEAR (s.getMagnitudeDb (10.0f), 0.0f, 0.05f);
    EXPECT_NEAR (s.getMagnitudeDb (23000.0f), 0.0f, 0.2f);
}

TEST (FilterSection, LowPassIsIdentityAtZeroGainAndThreeDbDownAtItsCorner)
{
    // For the pass filters the gain acts as a switch: zero means no filter at all, whatever the
    // frequency and Q.
    expectIdentity (makeSection ("LOWPASS", 1000, 0, 0.7071, 48000));
    expectIdentity (makeSection ("HIPASS", 1000, 0, 0.7071, 48000));

    // At its corner this form has a magnitude equal to Q, and 20 log10(0.7071) is -3.01 dB.
    const auto s = makeSection ("LOWPASS", 1000, 1, 0.7071, 48000);
    EXPECT_NEAR (s.getMagnitudeDb (1000.0f), -3.01f, 0.02f);
    EXPECT_NEAR (s.getMagnitudeDb (20.0f), 0.0f, 0.01f);
    EXPECT_LT (s.getMagnitudeDb (10000.0f), -25.0f);
}

TEST (FilterSection, NotchAtZeroHertzIsFlat)
{
    // The base filter list of a device model holds such a section: numerator and denominator
    // come out equal.
    const auto s = makeSection ("NOTCH", 0, -10, 10, 48000);
    EXPECT_EQ (s.b0, s.a0);
    EXPECT_EQ (s.b1, s.a1);
    EXPECT_EQ (s.b2, s.a2);

    // With w0 = 0 alpha vanishes and both polynomials are 1, -2, 1. At 0 Hz each sums to zero, so
    // plain division would give NaN instead of 0 dB.
    for (float f : {0.0f, 100.0f, 1000.0f, 24000.0f})
        EXPECT_NEAR (s.getMagnitudeDb (f), 0.0f, 1.0e-6f) << f;
}

TEST (FilterSection, OtherTypesKeepTheirCoefficientsUnlessTheGainIsZero)
{
    FilterSection s;
    s.type = "LPS";
    s.gain = -4;
    s.b0 = 0.5, s.b1 = 0.25, s.b2 = 0.125, s.a0 = 1, s.a1 = -0.5, s.a2 = 0.2;
    // Computing on a copy leaves s with its hand-set coefficients for the zero-gain half below.
    auto kept = s;
    kept.computeCoefficients();
    EXPECT_EQ (kept.b0, 0.5);
    EXPECT_EQ (kept.b2, 0.125);
    EXPECT_EQ (kept.a1, -0.5);
    EXPECT_EQ (kept.a2, 0.2);

    s.gain = 0;
    s.computeCoefficients();
    expectIdentity (s);
}

TEST (FilterSection, CoefficientSectionsAreNeverRedesigned)
{
    // Zero gain is included because it resets other types to the identity, but must not touch a
    // COEFF section.
    for (double gain : {0.0, -3.0})
    {
        FilterSection s;
        s.type = "COEFF";
        s.gain = gain;
        s.b0 = 0.9, s.b1 = -1.7, s.b2 = 0.8, s.a0 = 1, s.a1 = -1.75, s.a2 = 0.77;
        s.computeCoefficients();
        EXPECT_EQ (s.b0, 0.9) << gain;
        EXPECT_EQ (s.b1, -1.7) << gain;
        EXPECT_EQ (s.a2, 0.77) << gain;
    }
}

//==============================================================================
// Values no filter can be designed from: every designed type must give finite coefficients
// and a finite magnitude everywhere.
struct BadInput
{
    // Becomes part of the test's name, so it has to be unique and made of letters, digits or
    // underscores.
    const char* name;
    double frequency, gain, q, sampleRate;
    // False marks odd input that still yields a design; then only finiteness is checked.
    bool givesIdentity;
};

class BadDesignInputs : public ::testing::TestWithParam<BadInput>
{
};

TEST_P (BadDesignInputs, GiveFiniteCoefficientsAndMagnitudes)
{
    const auto& c = GetParam();

    for (const char* type : {"NOTCH", "LOWSHELF", "HISHELF", "LOWPASS", "HIPASS"})
    {
        SCOPED_TRACE (type);
        const auto s = makeSection (type, c.frequency, c.gain, c.q, c.sampleRate);
        EXPECT_TRUE (hasFiniteCoefficients (s));

        if (c.givesIdentity)
            expectIdentity (s);

        // Where a design remains, 0 Hz and 24000 Hz meet the zeros of the high-pass and the
        // low-pass, where a bare logarithm would run towards minus infinity.
        for (float f : {0.0f, 20.0f, 1000.0f, 24000.0f, 48000.0f, 1.0e30f, -50.0f,
                        std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN()})
            EXPECT_TRUE (std::isfinite (s.getMagnitudeDb (f))) << "at " << f;
    }
}

// qTiny is nonzero, but alpha = 0.1305 / 2e-310 overflows; qHuge merely makes alpha vanish and
// stays designable. A gain of 1e6 overflows A and -1e6 underflows it to zero, so alpha / A fails.
// The pass filters must give the identity for these gains too, although their formulas do not use
// A.
INSTANTIATE_TEST_SUITE_P (
    FilterSection, BadDesignInputs,
    ::testing::Values (
        BadInput{"qZero", 1000, 6, 0, 48000, true}, BadInput{"qNegative", 1000, 6, -1, 48000, true},
        BadInput{"qNaN", 1000, 6, nan, 48000, true}, BadInput{"qTiny", 1000, 6, 1.0e-310, 48000, true},
        BadInput{"qHuge", 1000, 6, 1.0e300, 48000, false}, BadInput{"rateZero", 1000, 6, 1, 0, true},
        BadInput{"rateNegative", 1000, 6, 1, -48000, true}, BadInput{"rateInfinite", 1000, 6, 1, inf, true},
        BadInput{"frequencyNaN", nan, 6, 1, 48000, true}, BadInput{"frequencyInfinite", inf, 6, 1, 48000, true},
        BadInput{"frequencyNegative", -100, 6, 1, 48000, true},
        BadInput{"frequencyAtHalfRate", 24000, 6, 1, 48000, false},
        BadInput{"frequencyAboveRate", 96000, -6, 1, 48000, false}, BadInput{"gainNaN", 1000, nan, 1, 48000, true},
        BadInput{"gainInfinite", 1000, inf, 1, 48000, true}, BadInput{"gainHuge", 1000, 1.0e6, 1, 48000, true},
        BadInput{"gainHugeCut", 1000, -1.0e6, 1, 48000, true}),
    [] (const auto& paramInfo) { return std::string (paramInfo.param.name); });

TEST (FilterSection, FrequencyAtOrAboveHalfTheRateIsDesignedJustBelowIt)
{
    // The substitute frequency is 0.499 of the rate, here 23952 Hz. The comparisons below are
    // exact, so the section has to arrive at the very same w0.
    const auto below = makeSection ("HIPASS", 0.499 * 48000, 1, 0.7071, 48000);

    for (double f : {24000.0, 30000.0, 1.0e9})
    {
        const auto s = makeSection ("HIPASS", f, 1, 0.7071, 48000);
        EXPECT_EQ (s.b0, below.b0) << f;
        EXPECT_EQ (s.a1, below.a1) << f;
        EXPECT_EQ (s.frequency, f) << "the asked frequency stays";
    }

    // Such a high-pass lets nothing through below it, but still reads finite.
    EXPECT_LT (below.getMagnitudeDb (1000.0f), -60.0f);
}

TEST (FilterSection, FrequencyJustBelowHalfTheRateIsDesignedAsAsked)
{
    // Only a frequency at or above half the rate is moved; 23990 Hz at 48 kHz keeps its own w0.
    constexpr double f = 23990.0, q = 0.7071, rate = 48000.0;
    const auto s = makeSection ("HIPASS", f, 1, q, rate);
    const double w0 = f * 6.2831854820251465 / rate;
    // Unlike the divisor of NOTCH, d stays in double precision here.
    const double c = std::cos (w0), d = 1.0 + std::sin (w0) / (2.0 * q);
    EXPECT_DOUBLE_EQ (s.b1, -(1.0 + c) / d);
    EXPECT_DOUBLE_EQ (s.a1, -2.0 * c / d);
    // 23990 Hz lies above the 23952 Hz substitute, so a plain clamp to 0.499 of the rate would
    // make these two equal.
    EXPECT_NE (s.a1, makeSection ("HIPASS", 0.499 * rate, 1, q, rate).a1);
}

TEST (FilterSection, MagnitudeOfAResponseZeroIsADeepFiniteCut)
{
    // A low-pass has its zeros at half the sample rate.
    const auto s = makeSection ("LOWPASS", 1000, 1, 0.7071, 48000);
    // The numerator cancels here, (1 - c)/2 - (1 - c) + (1 - c)/2 = 0, so the reading needs a
    // finite floor; the test fixes only that it lies below -100 dB.
    const float db = s.getMagnitudeDb (24000.0f);
    EXPECT_TRUE (std::isfinite (db));
    EXPECT_LT (db, -100.0f);
}

TEST (FilterSection, MagnitudeWithoutUsableRateOrCoefficientsReadsZeroDb)
{
    auto s = makeSection ("NOTCH", 1000, 6, 1, 48000);
    s.sampleRate = 0;
    EXPECT_EQ (s.getMagnitudeDb (1000.0f), 0.0f);
    s.sampleRate = nan;
    EXPECT_EQ (s.getMagnitudeDb (1000.0f), 0.0f);

    // a0 is set to a nonzero value, so the 0 dB reading has to come from the non-finite b0, and
    // afterwards a1, not from a zero a0.
    FilterSection broken;
    broken.b0 = inf;
    broken.a0 = 1;
    EXPECT_EQ (broken.getMagnitudeDb (1000.0f), 0.0f);
    broken.b0 = 1;
    broken.a1 = nan;
    EXPECT_EQ (broken.getMagnitudeDb (1000.0f), 0.0f);
}
} // namespace
