/*
 * Holds three response curves and paints those in curveList, whose order sets both the drawing
 * order and the legend. Loading responses fills the curves point by point from the same rows, so
 * equal indices mean equal frequencies, and then calls updateFilterSum. With a filter source that
 * step replaces the sum and the corrected curve and may raise the warning; without one the loaded
 * values stay. Painting lays the curves over a cached grid image, while pointer moves change just
 * the two readout labels.
 */
#include "calibration/ui/FrequencyGraphComponent.h"

#include "app/ui/BoxLog.h"

#include "calibration/FlatResponse.h"
#include "calibration/GraphMapping.h"

namespace
{
constexpr int sizeWithSource = 300, sizeWithout = 200, defaultWidth = 400;
constexpr float axisOpacity = 0.8f;
constexpr float curveStroke = 2.0f;
constexpr float frameStroke = 2.0f;
constexpr float gridFontHeight = 16.0f, titleFontHeight = 20.0f;
constexpr int labelLeft = 28, freqLabelTop = 28, gainLabelTop = 45, labelWidth = 60, labelHeight = 16;
constexpr int legendInset = 20;
constexpr int legendSquare = 10, legendLineHeight = 16;

juce::Colour labelTextColour (const juce::Component& c)
{
    return c.getLookAndFeel().findColour (juce::Label::textColourId);
}

void setUpLabel (juce::Label& label, const juce::String& text)
{
    label.setText (text, juce::dontSendNotification);
    label.setJustificationType (juce::Justification::topLeft);
    label.setEditable (false, false, false);
    label.setColour (juce::Label::textColourId, juce::Colour (FrequencyGraphComponent::legendTextColour));
}

/** The one open +6 dB warning, if any. */
juce::Component::SafePointer<juce::AlertWindow>& openWarning()
{
    // Shared by the graphs of the whole process. The SafePointer turns null when the box is
    // deleted, so it needs no clearing by hand.
    static juce::Component::SafePointer<juce::AlertWindow> window;
    return window;
}
} // namespace

FrequencyGraphComponent::FrequencyGraphComponent (FilterSource source) : filterSource (std::move (source))
{
    // The curve carries the translated name for the legend; getCurve compares with the
    // untranslated constants, so lookups work in any language.
    filterSum.name = TRANS (filterSumName);
    filterSum.colour = filterSumColour;
    corrected.name = TRANS (correctedName);
    corrected.colour = correctedColour;
    measurement.name = TRANS (measurementName);
    measurement.colour = measurementColour;
    title = TRANS ("Frequency responses");
    hzCaption = TRANS ("Hz   ");
    dbCaption = TRANS (" dB");
    warning = [] { showDefaultWarning(); };

    setUpLabel (mouseFreqLabel, TRANS ("0 Hz"));
    setUpLabel (mouseGainLabel, TRANS ("0 dB"));
    addAndMakeVisible (mouseFreqLabel);
    addAndMakeVisible (mouseGainLabel);
    // A std::function tests false when empty, so this picks 300 with a filter source and 200
    // without.
    setSize (defaultWidth, filterSource ? sizeWithSource : sizeWithout);
}

FrequencyGraphComponent::~FrequencyGraphComponent() = default;

void FrequencyGraphComponent::removeFromList (ResponseCurve& curve)
{
    // Drops the pointer only; the curve itself is a member and lives on. A curve that is not
    // listed changes nothing.
    curveList.erase (std::remove (curveList.begin(), curveList.end(), &curve), curveList.end());
}

void FrequencyGraphComponent::setResponses (const ResponseRows& rows)
{
    // Taking the curves out and emptying them first lets a second call replace the data; otherwise
    // points would pile up and the legend would list a curve twice.
    for (auto* curve : {&filterSum, &measurement, &corrected})
    {
        removeFromList (*curve);
        curve->clear();
    }

    measuredFrequencies.clear();

    for (const auto& row : rows)
    {
        filterSum.append (row.frequencyHz, row.filterSumDb);
        measurement.append (row.frequencyHz, row.measuredDb);
        corrected.append (row.frequencyHz, row.correctedDb);
        measuredFrequencies.push_back (row.frequencyHz);
    }

    // The pushes fix the legend order, and a later curve is painted over an earlier one.
    curveList.push_back (&measurement);
    curveList.push_back (&filterSum);
    curveList.push_back (&corrected);
    setSize (defaultWidth, sizeWithout);
    // Must follow the loop: it reads the measured frequencies and the measurement's points that
    // were just filled in.
    updateFilterSum();
    repaint();
}

void FrequencyGraphComponent::setShelfFilters (const std::vector<FilterSection>& filters)
{
    removeFromList (filterSum);
    removeFromList (corrected);
    filterSum.clear();
    corrected.clear();

    const auto& axis = FlatResponse::frequencies();
    // sumFilters is given the frequencies as a vector of float, so the axis is copied into one;
    // sums[i] then belongs to frequencies[i].
    const std::vector<float> frequencies (axis.begin(), axis.end());
    const auto sums = GraphMapping::sumFilters (filters, frequencies);

    for (size_t i = 0; i < frequencies.size(); ++i)
        filterSum.append (frequencies[i], sums[i]);

    curveList.push_back (&filterSum);
    updateFilterSum();
    repaint();
}

void FrequencyGraphComponent::updateFilterSum()
{
    if (!filterSource)
        return;

    filterSum.clear();
    corrected.clear();

    // The source is asked anew on each call, so the sum follows the filters as they are now. No
    // measured frequencies give empty curves.
    const auto sums = GraphMapping::sumFilters (filterSource(), measuredFrequencies);

    for (size_t i = 0; i < measuredFrequencies.size(); ++i)
    {
        filterSum.append (measuredFrequencies[i], sums[i]);
        // Decibels add: a sum of -3 dB on a measured +5 dB gives +2 dB. The measurement needs a
        // point for each measured frequency, which setResponses ensures by adding both in one
        // loop.
        corrected.append (measuredFrequencies[i], sums[i] + measurement.points[i].y);
    }

    // setWarning may have stored an empty function, and calling one would throw, hence the second
    // test.
    if (GraphMapping::exceedsPositiveGainLimit (sums) && warning)
        warning();
}

void FrequencyGraphComponent::refresh()
{
    updateFilterSum();
    repaint();
}

std::vector<const ResponseCurve*> FrequencyGraphComponent::getDrawnCurves() const
{
    // Returns a new list, but its pointers refer to the graph's members and are valid only as long
    // as the graph.
    return {curveList.begin(), curveList.end()};
}

const ResponseCurve& FrequencyGraphComponent::getCurve (const juce::String& name) const
{
    if (name == filterSumName)
        return filterSum;

    // A name that matches neither constant answers the measurement, so an unknown name is not
    // reported.
    return name == correctedName ? corrected : measurement;
}

void FrequencyGraphComponent::showDefaultWarning()
{
    const auto titleText = TRANS ("Positive gain warning");
    const auto message = TRANS ("Total sum of correction with positive gain exceeds +6db. Reduce filter gains.");

    // A drag can exceed the limit at every step; raising the open box keeps the steps from
    // stacking new ones. Passing false leaves the keyboard focus where it is.
    if (auto* open = openWarning().getComponent())
    {
        open->toFront (false);
        return;
    }

    auto* box = new juce::AlertWindow (titleText, message, juce::MessageBoxIconType::WarningIcon);
    box->addButton (TRANS ("OK"), 1);
    openWarning() = box;
    // The last argument makes the box delete itself when dismissed, so nobody here owns it; the
    // pointer in openWarning then reads null and the next warning makes a new box.
    box->enterModalState (true, nullptr, true);
    BoxLog::watch (*box, titleText, [] (int) { return TRANS ("OK"); });
}

//==============================================================================
void FrequencyGraphComponent::resized()
{
    // paintCurve places the legend by this area. At 400 by 200 it is 360 by 160 from (20, 20),
    // with its right edge at 380.
    legendArea = {legendInset, legendInset, getWidth() - 2 * legendInset, getHeight() - 2 * legendInset};
    mouseFreqLabel.setBounds (labelLeft, freqLabelTop, labelWidth, labelHeight);
    mouseGainLabel.setBounds (labelLeft, gainLabelTop, labelWidth, labelHeight);
}

void FrequencyGraphComponent::mouseMove (const juce::MouseEvent& event)
{
    showReadoutAt (event.position.x, event.position.y);
}

void FrequencyGraphComponent::showReadoutAt (float x, float y)
{
    const auto readout = GraphMapping::readoutAt (GraphMapping::Plot::forComponent (getWidth(), getHeight()), x, y);

    // Where the mapping gives no valid reading, the labels keep the last one.
    if (!readout.valid)
        return;

    // Whole hertz and one decimal of gain: 1234.6 and 2.34 read "1235 Hz" and "2.3 dB".
    mouseFreqLabel.setText (juce::String (juce::roundToInt (readout.frequencyHz)) + " Hz", juce::dontSendNotification);
    mouseGainLabel.setText (juce::String (readout.gainDb, 1) + " dB", juce::dontSendNotification);
}

void FrequencyGraphComponent::paint (juce::Graphics& g)
{
    const auto plot = GraphMapping::Plot::forComponent (getWidth(), getHeight());
    const int m = GraphMapping::margin;

    // The background, the axis and the grid change only with the size and the colours: drawn once
    // into an image, so that a drag step paints the curves and the frame over it.
    const auto background = getLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId);
    const auto labels = labelTextColour (*this);

    // The size and both colours form the cache's key. Anything else that paintBackground comes to
    // depend on must be added here, or the old image stays in use.
    if (!gridImage.isValid() || gridImage.getWidth() != getWidth() || gridImage.getHeight() != getHeight() ||
        gridBackground != background || gridLabels != labels)
    {
        // Cleared first because an image cannot have a zero side: an empty component is left with
        // a null image, which draws nothing and is tried again at the next paint.
        gridImage = {};

        if (getWidth() > 0 && getHeight() > 0)
        {
            gridImage = juce::Image (juce::Image::ARGB, getWidth(), getHeight(), true);
            juce::Graphics cache (gridImage);
            paintBackground (cache, plot.width, plot.height);
        }

        gridBackground = background;
        gridLabels = labels;
    }

    g.drawImageAt (gridImage, 0, 0);

    // Counts from 1, since the legend position is a multiple of this number below the area's top.
    int number = 1;

    for (const auto* curve : curveList)
        paintCurve (g, *curve, number++, plot.width, plot.height);

    // Drawn after the curves, so the frame covers their ends at the plot's edge.
    g.setColour (juce::Colours::black);
    g.drawRect (juce::Rectangle<float> ((float)m, (float)m, (float)plot.width, (float)plot.height), frameStroke);

    g.setColour (labelTextColour (*this));
    g.setFont (titleFontHeight);
    g.drawText (title, getLocalBounds().removeFromTop (m), juce::Justification::centredTop, false);
    g.setFont (gridFontHeight);
    g.drawText (hzCaption, getLocalBounds().removeFromBottom (m), juce::Justification::bottomRight, false);
    g.drawText (dbCaption, getLocalBounds().removeFromTop (m), juce::Justification::topLeft, false);
}

void FrequencyGraphComponent::paintBackground (juce::Graphics& g, int plotWidth, int plotHeight)
{
    const int m = GraphMapping::margin;
    g.fillAll (getLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId));
    g.setColour (juce::Colour (plotBackgroundColour));
    g.fillRect (m, m, plotWidth, plotHeight);
    g.setFont (gridFontHeight);
    g.setColour (juce::Colours::black.withAlpha (axisOpacity));
    g.drawLine ((float)m, (float)(getHeight() - m), (float)(getWidth() - m), (float)(getHeight() - m), 1.0f);
    paintGrid (g, plotWidth, plotHeight);
}

void FrequencyGraphComponent::paintGrid (juce::Graphics& g, int plotWidth, int plotHeight)
{
    const GraphMapping::Plot plot{plotWidth, plotHeight};
    const int m = GraphMapping::margin;
    const auto bottom = (float)(m + plotHeight);
    const float dashes[] = {2.0f, 2.0f};

    for (auto f : GraphMapping::gridFrequencies())
    {
        // The cast to int drops the fraction, so a line at 123.7 is drawn at 123 and its label
        // starts at the same whole pixel.
        const auto x = (float)(int)GraphMapping::frequencyToX (plot, f);
        const auto label = GraphMapping::gridLabel (f);
        g.setColour (juce::Colour (gridColour));

        // A frequency without a label gets a dashed line, 2 pixels on and 2 off, and no text.
        if (label.isEmpty())
        {
            g.drawDashedLine (juce::Line<float> (x, bottom, x, (float)m), dashes, 2);
            continue;
        }

        g.drawLine (x, bottom, x, (float)m);
        g.setColour (labelTextColour (*this));
        g.drawSingleLineText (label, (int)x, (int)bottom + 20);
    }

    for (int gain : {-10, 0, 10})
    {
        const auto y = (float)(int)GraphMapping::gainToY (plot, (float)gain);
        g.setColour (juce::Colour (gridColour));
        g.drawLine ((float)m, y, (float)(getWidth() - m), y);
        g.setColour (labelTextColour (*this));
        // Right justification makes 19 the x where the text ends, so "-10" and "0" line up on
        // their last digit.
        g.drawSingleLineText (juce::String (gain), 19, (int)y, juce::Justification::right);
    }
}

void FrequencyGraphComponent::paintCurve (juce::Graphics& g, const ResponseCurve& curve, int number, int plotWidth,
                                          int plotHeight)
{
    const auto colour = juce::Colour (curve.colour).withAlpha (curveAlpha);
    const auto points = GraphMapping::pathPoints ({plotWidth, plotHeight}, curve.points);

    // A curve without points draws no path, as front() needs at least one, but it still gets its
    // legend entry below.
    if (!points.empty())
    {
        juce::Path path;
        // Reserves three numbers per point, a marker with x and y, plus three spare: 100 points
        // reserve 303, which spares reallocation while the path grows.
        path.preallocateSpace ((int)points.size() * 3 + 3);
        path.startNewSubPath (points.front().x, points.front().y);

        for (size_t i = 1; i < points.size(); ++i)
            path.lineTo (points[i].x, points[i].y);

        g.setColour (colour);
        g.strokePath (path,
                      juce::PathStrokeType (curveStroke, juce::PathStrokeType::curved, juce::PathStrokeType::butt));
    }

    g.setColour (colour);
    // With the area's top at 20 and its right edge at 380, curve 1 has its square at (360, 31) and
    // its text ending at 355 on baseline 41; curve 2 sits 16 lower.
    g.fillRect (legendArea.getRight() - 20, legendArea.getY() - 5 + legendLineHeight * number, legendSquare,
                legendSquare);
    g.setColour (juce::Colour (legendTextColour));
    g.drawSingleLineText (curve.name, legendArea.getRight() - 25, legendArea.getY() + legendLineHeight * number + 5,
                          juce::Justification::right);
}
