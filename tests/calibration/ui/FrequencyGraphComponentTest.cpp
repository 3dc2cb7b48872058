/*
 * Feeds the graph with response rows or filter sections and checks what comes out as curve points,
 * legend names, pixels and pointer readout. Without a filter source the graph keeps the sum and
 * correction it is given; with one it works them out again on each refresh. The source lambdas
 * capture a local vector by reference, so a test changes the filters behind the graph and then
 * calls refresh() to have them read.
 */
#include "calibration/ui/FrequencyGraphComponent.h"
#include "calibration/GraphMapping.h"

#include <gtest/gtest.h>

#include <limits>

namespace
{
FilterSection section (const char* type, double frequency, double gain)
{
    FilterSection s;
    s.type = type;
    s.frequency = frequency;
    s.gain = gain;
    s.q = 1.0;
    // The coefficients follow from the fields above, so this comes after all of them are set.
    s.computeCoefficients();
    return s;
}

juce::Image paintOf (juce::Component& c)
{
    // At scale 1 a pixel of the image has the same coordinates as in the component. Some tests
    // call this only to take the paint code through awkward data.
    return c.createComponentSnapshot (c.getLocalBounds(), true, 1.0f);
}

// Compares red, green and blue one by one and leaves alpha out; the tolerance takes up the
// rounding of blended colours.
bool near (juce::Colour a, juce::Colour b, int tolerance)
{
    return std::abs (a.getRed() - b.getRed()) <= tolerance && std::abs (a.getGreen() - b.getGreen()) <= tolerance &&
           std::abs (a.getBlue() - b.getBlue()) <= tolerance;
}

juce::StringArray namesOf (const FrequencyGraphComponent& graph)
{
    juce::StringArray names;

    for (const auto* curve : graph.getDrawnCurves())
        names.add (curve->name);

    return names;
}
} // namespace

TEST (FrequencyGraphComponentTest, PaintsThePlotBackgroundAndAFlatCurveOnTheCentreLine)
{
    FrequencyGraphComponent graph;
    graph.setBounds (0, 0, 400, 200);
    graph.setShelfFilters ({});

    const auto image = paintOf (graph);
    // The 400 x 200 component gives up 48 px each way to the margins, so the 0 dB line falls on y
    // = 100, halfway down.
    const GraphMapping::Plot plot{352, 152};
    const int x = (int)GraphMapping::frequencyToX (plot, 1500.0f);

    EXPECT_EQ (image.getPixelAt (x, 81).getARGB(), FrequencyGraphComponent::plotBackgroundColour);

    // The curve at 80 % over the 0 dB grid line, which covers half of this pixel row.
    const auto grid = juce::Colour (FrequencyGraphComponent::gridColour)
                          .interpolatedWith (juce::Colour (FrequencyGraphComponent::plotBackgroundColour), 0.5f);
    const auto expected = grid.interpolatedWith (juce::Colour (FrequencyGraphComponent::filterSumColour), 0.8f);
    EXPECT_TRUE (near (image.getPixelAt (x, 100), expected, 4)) << image.getPixelAt (x, 100).toString();
}

TEST (FrequencyGraphComponentTest, ResponsesWithoutASourceAreDrawnAsGiven)
{
    FrequencyGraphComponent graph;
    // A row holds the frequency, the measurement, the filter sum and the corrected level, in that
    // order.
    graph.setResponses ({{100.0f, 1.0f, 2.0f, 3.0f}, {1000.0f, 4.0f, 5.0f, 9.0f}});

    EXPECT_EQ (namesOf (graph).joinIntoString (","), "Measurement,Filter Sum,Corrected");
    EXPECT_EQ (graph.getCurve ("Filter Sum").points[1].y, 5.0f);
    EXPECT_EQ (graph.getCurve ("Corrected").points[1].y, 9.0f);
    EXPECT_EQ (graph.getHeight(), 200);

    // An empty list empties all three; the legend still lists them.
    graph.setResponses ({});
    EXPECT_EQ (graph.getDrawnCurves().size(), 3u);
    EXPECT_TRUE (graph.getCurve ("Measurement").points.empty());
    graph.setBounds (0, 0, 400, 200);
    (void)paintOf (graph);
}

TEST (FrequencyGraphComponentTest, WithASourceTheSumAndCorrectionAreRecomputedAndWarnedOnce)
{
    std::vector<FilterSection> filters{section (FilterSection::notch, 1000.0, 6.0)};
    int warnings = 0;
    FrequencyGraphComponent graph ([&filters] { return filters; });
    graph.setWarning ([&warnings] { ++warnings; });
    EXPECT_EQ (graph.getHeight(), 300);

    // The 99s must not survive: at 1000 Hz the filter gives 6 dB, and -2 + 6 makes the corrected 4
    // dB.
    graph.setResponses ({{100.0f, 1.0f, 99.0f, 99.0f}, {1000.0f, -2.0f, 99.0f, 99.0f}});
    EXPECT_NEAR (graph.getCurve ("Filter Sum").points[1].y, 6.0f, 0.01f);
    EXPECT_NEAR (graph.getCurve ("Corrected").points[1].y, 4.0f, 0.01f);
    EXPECT_EQ (warnings, 0) << "exactly +6 dB";

    // Now 6 + 0.5 = 6.5 dB, over the limit that exactly 6 dB only reaches. The second refresh
    // warns again although nothing changed in between.
    filters.push_back (section (FilterSection::notch, 1000.0, 0.5));
    graph.refresh();
    EXPECT_EQ (warnings, 1);
    graph.refresh();
    EXPECT_EQ (warnings, 2);

    // No filters: the sum is 0 dB and the corrected curve the measurement.
    filters.clear();
    graph.refresh();
    EXPECT_EQ (graph.getCurve ("Filter Sum").points[0].y, 0.0f);
    EXPECT_EQ (graph.getCurve ("Corrected").points[0].y, 1.0f);
}

TEST (FrequencyGraphComponentTest, ShelfFiltersMakeTheOnlyCurveOverTheFixedAxis)
{
    FrequencyGraphComponent graph;
    graph.setShelfFilters (
        {section (FilterSection::lowShelf, 100.0, 0.0), section (FilterSection::highShelf, 8000.0, -14.0)});
    EXPECT_EQ (namesOf (graph).joinIntoString (","), "Filter Sum");
    const auto& points = graph.getCurve ("Filter Sum").points;
    // No responses were set, so the points come from the graph's own axis.
    ASSERT_EQ (points.size(), 544u);
    EXPECT_LT (points.back().y, -10.0f);
    // The low shelf has 0 dB gain and the high shelf has not set in this far down, so the sum is
    // still flat here.
    EXPECT_NEAR (points[100].y, 0.0f, 0.1f);
}

TEST (FrequencyGraphComponentTest, BadRowsDrawNothingNonFinite)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    std::vector<FilterSection> filters{section (FilterSection::notch, 0.0, -6.0),
                                       section (FilterSection::notch, 30000.0, 3.0)};
    FrequencyGraphComponent graph ([&filters] { return filters; });
    graph.setWarning ([] {});
    // In turn: no number as frequency, no number as level, one frequency twice and out of order,
    // and a negative frequency.
    ResponseRows rows{
        {nan, 0, 0, 0}, {1000.0f, nan, 0, 0}, {500.0f, 3.0f, 0, 0}, {500.0f, 3.0f, 0, 0}, {-1.0f, 0, 0, 0}};

    // The rows run from 10 Hz in steps of 0.2 Hz to about 20 kHz, far more points than the 900 px
    // have columns.
    for (int i = 0; i < 100000; ++i)
        rows.push_back ({10.0f + (float)i * 0.2f, 0.0f, 0.0f, 0.0f});

    graph.setResponses (rows);

    for (const auto& p : graph.getCurve ("Filter Sum").points)
        ASSERT_TRUE (std::isfinite (p.y));

    graph.setBounds (0, 0, 900, 300);
    (void)paintOf (graph);
}

TEST (FrequencyGraphComponentTest, PointerReadoutKeepsItsTextOutsideTheRange)
{
    FrequencyGraphComponent graph;
    graph.setBounds (0, 0, 400, 200);
    juce::Label* freq = nullptr;
    juce::Label* gain = nullptr;

    // The labels are found by component name, so renaming them in the graph fails the null checks
    // below.
    for (auto* child : graph.getChildren())
        if (auto* label = dynamic_cast<juce::Label*> (child))
        {
            if (label->getName() == "mouseFreqLabel")
                freq = label;
            if (label->getName() == "mouseGainLabel")
                gain = label;
        }

    ASSERT_NE (freq, nullptr);
    ASSERT_NE (gain, nullptr);
    EXPECT_EQ (freq->getText(), "0 Hz");

    // From the 0 dB line at y = 100 up to y = 62 is 38 px, and 152 px for 40 dB make 3.8 px per
    // dB: 10 dB.
    graph.showReadoutAt (232.0f, 62.0f);
    EXPECT_EQ (freq->getText(), "994 Hz");
    EXPECT_EQ (gain->getText(), "10.0 dB");

    graph.showReadoutAt (10.0f, 62.0f);  // left of 10 Hz
    graph.showReadoutAt (232.0f, 10.0f); // above +20 dB
    EXPECT_EQ (freq->getText(), "994 Hz");
    EXPECT_EQ (gain->getText(), "10.0 dB");

    // With 48 px of margins nothing is left of a plot in 40 x 40, and the readout must keep its
    // last text there too.
    graph.setBounds (0, 0, 40, 40);
    graph.showReadoutAt (20.0f, 20.0f);
    EXPECT_EQ (freq->getText(), "994 Hz");
}
