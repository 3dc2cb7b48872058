#include "devices/FilterSection.h"

#include <algorithm>
#include <cmath>

namespace
{
// 2π rounded to single precision: the designs of the device models use this value.
constexpr double twoPiSingle = 6.2831854820251465;

// π rounded to single precision, as the magnitude formula takes it.
constexpr float piSingle = 3.1415927f;

// At and above half the sample rate the cookbook forms degenerate (poles and zeros on the unit
// circle, a 0/0 magnitude). A section asked for such a frequency is designed just below it; every
// frequency below half the rate is designed as asked.
constexpr double halfRateRatio = 0.5;
constexpr double maxFrequencyRatio = 0.499;

// Floor of the squared terms of the magnitude formula (-300 dB): a response zero reads as a
// deep but finite cut instead of log10 (0).
constexpr double minSquaredTerm = 1.0e-30;

struct Coefficients
{
    double b0, b1, b2, a0, a1, a2;

    bool isFinite() const
    {
        return std::isfinite (b0) && std::isfinite (b1) && std::isfinite (b2) && std::isfinite (a0) &&
               std::isfinite (a1) && std::isfinite (a2);
    }
};

/** The values every cookbook form starts from. */
struct DesignValues
{
    double A, c, s, alpha;
};

Coefficients designNotch (const DesignValues& v)
{
    // The divisor is rounded to single precision, so a0 comes out close to, not exactly, 1.
    const double d = static_cast<float> (1.0 + v.alpha / v.A);
    return {(1.0 + v.alpha * v.A) / d, -2.0 * v.c / d, (1.0 - v.alpha * v.A) / d,
            (1.0 + v.alpha / v.A) / d, -2.0 * v.c / d, (1.0 - v.alpha / v.A) / d};
}

Coefficients designLowShelf (const DesignValues& v)
{
    const double A = v.A, c = v.c;
    const double beta = 2.0 * std::sqrt (A) * v.alpha;
    const double D = (A + 1.0) + (A - 1.0) * c + beta;
    return {A * ((A + 1.0) - (A - 1.0) * c + beta) / D, 2.0 * A * ((A - 1.0) - (A + 1.0) * c) / D,
            A * ((A + 1.0) - (A - 1.0) * c - beta) / D, 1.0,
            -2.0 * ((A - 1.0) + (A + 1.0) * c) / D,     ((A + 1.0) + (A - 1.0) * c - beta) / D};
}

Coefficients designHighShelf (const DesignValues& v)
{
    const double A = v.A, c = v.c;
    const double beta = 2.0 * std::sqrt (A) * v.alpha;
    const double D = (A + 1.0) - (A - 1.0) * c + beta;
    return {A * ((A + 1.0) + (A - 1.0) * c + beta) / D, -2.0 * A * ((A - 1.0) + (A + 1.0) * c) / D,
            A * ((A + 1.0) + (A - 1.0) * c - beta) / D, 1.0,
            2.0 * ((A - 1.0) - (A + 1.0) * c) / D,      ((A + 1.0) - (A - 1.0) * c - beta) / D};
}

Coefficients designLowPass (const DesignValues& v)
{
    const double D = 1.0 + v.alpha;
    return {(1.0 - v.c) / 2.0 / D, (1.0 - v.c) / D, (1.0 - v.c) / 2.0 / D, 1.0, -2.0 * v.c / D, (1.0 - v.alpha) / D};
}

Coefficients designHighPass (const DesignValues& v)
{
    const double D = 1.0 + v.alpha;
    return {(1.0 + v.c) / 2.0 / D, -(1.0 + v.c) / D, (1.0 + v.c) / 2.0 / D, 1.0, -2.0 * v.c / D, (1.0 - v.alpha) / D};
}

using Designer = Coefficients (*) (const DesignValues&);

Designer findDesigner (const juce::String& type)
{
    struct Entry
    {
        const char* type;
        Designer design;
    };
    static constexpr Entry designers[] = {{FilterSection::notch, designNotch},
                                          {FilterSection::lowShelf, designLowShelf},
                                          {FilterSection::highShelf, designHighShelf},
                                          {FilterSection::lowPass, designLowPass},
                                          {FilterSection::highPass, designHighPass}};

    for (const auto& entry : designers)
        if (type == entry.type)
            return entry.design;

    return nullptr;
}

/** (b0 + b1 + b2)² - 4φ(4·b0·b2 + b0·b1 + b2·b1) + 16·b0·b2·φ², the squared magnitude of one
    side of the section, scaled, with φ = sin²(w / 2). */
double squaredTerm (double x0, double x1, double x2, double phi)
{
    const double sum = x0 + x1 + x2;
    return sum * sum - 4.0 * phi * (4.0 * x0 * x2 + x0 * x1 + x2 * x1) + 16.0 * x0 * x2 * phi * phi;
}
} // namespace

void FilterSection::setIdentity()
{
    b0 = 1.0;
    b1 = b2 = a0 = a1 = a2 = 0.0;
}

const juce::String& FilterSection::defaultKind()
{
    static const juce::String text{"DEVICE"};
    return text;
}

const juce::String& FilterSection::defaultType()
{
    static const juce::String text{notch};
    return text;
}

void FilterSection::computeCoefficients()
{
    // "COEFF" sections carry coefficients given directly (imported results); their gain field
    // means nothing to them, so they are never redesigned, not even to the identity.
    if (type == coefficients)
        return;

    if (gain == 0.0)
    {
        setIdentity();
        return;
    }

    const auto design = findDesigner (type);

    if (design == nullptr)
        return;

    // Values no filter can be designed from (a gain, frequency, Q or sample rate that is not
    // finite, a Q or sample rate of 0 or below, a negative frequency) give the identity: the
    // section is then off, and never fills a list with NaN or infinite coefficients.
    const bool designable = std::isfinite (gain) && std::isfinite (frequency) && frequency >= 0.0 &&
                            std::isfinite (q) && q > 0.0 && std::isfinite (sampleRate) && sampleRate > 0.0;
    if (!designable)
    {
        setIdentity();
        return;
    }

    const double designFrequency = frequency >= halfRateRatio * sampleRate ? maxFrequencyRatio * sampleRate : frequency;
    const double w0 = designFrequency * twoPiSingle / sampleRate;
    const double s = std::sin (w0);
    const DesignValues values{std::sqrt (std::pow (10.0, gain / 20.0)), std::cos (w0), s, s / (2.0 * q)};

    // A gain beyond about ±6000 dB has no finite linear factor, and a tiny Q no finite α: such a
    // section is off as well (for every type, so that the rule does not depend on the form).
    const bool isFactorUsable = values.A > 0.0 && std::isfinite (values.A) && std::isfinite (values.alpha);
    const auto result = isFactorUsable ? design (values) : Coefficients{};

    if (!isFactorUsable || !result.isFinite())
    {
        setIdentity();
        return;
    }

    b0 = result.b0;
    b1 = result.b1;
    b2 = result.b2;
    a0 = result.a0;
    a1 = result.a1;
    a2 = result.a2;
}

float FilterSection::getMagnitudeDb (float frequencyHz) const
{
    // A section without a usable sample rate, or a frequency that is not finite, reads as 0 dB.
    if (!(std::isfinite (sampleRate) && sampleRate > 0.0 && std::isfinite (frequencyHz)))
        return 0.0f;

    if (a0 + a1 + a2 == 0.0)
        return 0.0f;

    const double x = static_cast<double> (frequencyHz * piSingle) / sampleRate;
    const double sinX = std::sin (x);
    const double phi = sinX * sinX;
    const double numerator = squaredTerm (b0, b1, b2, phi);
    const double denominator = squaredTerm (a0, a1, a2, phi);

    // Coefficients that are not finite (set from outside) read as 0 dB.
    if (!(std::isfinite (numerator) && std::isfinite (denominator)))
        return 0.0f;

    const double db = 10.0 * std::log10 (std::max (numerator, minSquaredTerm)) -
                      10.0 * std::log10 (std::max (denominator, minSquaredTerm));
    return static_cast<float> (db);
}
