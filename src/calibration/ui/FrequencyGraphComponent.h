#pragma once

#include "calibration/ResponseCurve.h"
#include "calibration/ResponseRow.h"
#include "devices/FilterSection.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

/** The logarithmic frequency-response graph: the measured response of a loudspeaker, the summed
    response of its correction filters ("Filter Sum") and the two added ("Corrected"), with grid,
    legend and a readout of the frequency and gain under the pointer.

    Made with a filter source (the acoustic editor: the device's current active filters), the graph
    recomputes the sum and the corrected curve itself and warns once the sum exceeds +6 dB; made
    without one it draws the values it is given. Message thread only. */
class FrequencyGraphComponent : public juce::Component
{
public:
    using FilterSource = std::function<std::vector<FilterSection>()>;
    using Warning = std::function<void()>;

    static constexpr juce::uint32 filterSumColour = 0xFF001E82;
    static constexpr juce::uint32 correctedColour = 0xFF145F1E;
    static constexpr juce::uint32 measurementColour = 0xFF820F00;
    static constexpr juce::uint32 plotBackgroundColour = 0xFF949E94;
    static constexpr juce::uint32 gridColour = 0xFFD7D7D7;
    static constexpr juce::uint32 legendTextColour = 0xFF3C3C3C;
    static constexpr juce::uint8 curveAlpha = 0xCC;

    /** Without a source (empty function) the graph sums nothing itself. */
    explicit FrequencyGraphComponent (FilterSource source = {});
    ~FrequencyGraphComponent() override;

    /** The rows (frequency, measured, filter sum, corrected) become the three curves, in the list
        as "Measurement", "Filter Sum", "Corrected"; then updateFilterSum and a repaint. */
    void setResponses (const ResponseRows& rows);

    /** The summed response of the filters over the fixed 544-point axis as "Filter Sum", the only
        curve of the list. */
    void setShelfFilters (const std::vector<FilterSection>& filters);

    /** With a source: the filter sum at every measured frequency and the corrected curve, from
        the source's filters (their coefficients computed once by the source); a sum above +6 dB
        raises the warning. Without a source nothing changes. */
    void updateFilterSum();

    /** updateFilterSum, then a repaint. */
    void refresh();

    /** What the +6 dB warning does; by default one non-modal box, refreshed rather than stacked. */
    void setWarning (Warning warningToUse) { warning = std::move (warningToUse); }

    /** The curves drawn, in legend order. */
    std::vector<const ResponseCurve*> getDrawnCurves() const;
    const ResponseCurve& getCurve (const juce::String& name) const;

    void paint (juce::Graphics& g) override;
    void resized() override;
    void mouseMove (const juce::MouseEvent& event) override;

    /** The readout for a pointer at (x, y) of the component; the same as a mouse move there. */
    void showReadoutAt (float x, float y);

    static constexpr const char* filterSumName = "Filter Sum";
    static constexpr const char* correctedName = "Corrected";
    static constexpr const char* measurementName = "Measurement";

private:
    void removeFromList (ResponseCurve& curve);
    void paintBackground (juce::Graphics& g, int plotWidth, int plotHeight);
    void paintGrid (juce::Graphics& g, int plotWidth, int plotHeight);
    void paintCurve (juce::Graphics& g, const ResponseCurve& curve, int number, int plotWidth, int plotHeight);
    static void showDefaultWarning();

    FilterSource filterSource;
    Warning warning;
    ResponseCurve filterSum, corrected, measurement;
    std::vector<ResponseCurve*> curveList;
    std::vector<float> measuredFrequencies;
    juce::String title, hzCaption, dbCaption;
    juce::Rectangle<int> legendArea;
    juce::Image gridImage; // background, axis and grid at the current size and colours
    juce::Colour gridBackground, gridLabels;
    juce::Label mouseFreqLabel{"mouseFreqLabel"}, mouseGainLabel{"mouseGainLabel"};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FrequencyGraphComponent)
};
