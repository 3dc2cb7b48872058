#pragma once

#include "calibration/FilterRowTable.h"
#include "devices/FilterSection.h"
#include "ui/TypedNumberSlider.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** One filter row: a label and three sliders (frequency, gain, Q) for one filter section.

    The device variant (in an acoustic editor) is labelled and limited by the device's class and
    the filter's position; a move goes to the editor above it, which stores it in the model (and
    the woofer extension's partner) and recomputes its graph. Its first low shelf and first high
    shelf follow the group's tonal-balance preset: while one is set they are locked and say so.
    The group variant (in the presets dialog) edits one of the group's two shelves; a move goes to
    the dialog, which applies both shelves to the group and switches to "Manual". A row above
    neither ignores its sliders. Message thread only. */
class FilterControlComponent : public juce::Component, public juce::Slider::Listener
{
public:
    static constexpr int deviceRowWidth = 350, groupRowWidth = 650, rowHeight = 25;
    /** The least width of the name column left of the sliders. */
    static constexpr int leastNameWidth = 100;

    /** Device variant. */
    FilterControlComponent (const juce::String& className, const FilterSection& filter);

    /** Group variant. */
    explicit FilterControlComponent (const FilterSection& groupShelf);

    ~FilterControlComponent() override;

    void sliderValueChanged (juce::Slider* slider) override;
    void paint (juce::Graphics& g) override;
    void resized() override;

    const FilterSection& getFilter() const { return filter; }
    juce::String getLabelText() const { return label.getText(); }
    juce::Slider& getFrequencySlider() { return frequency; }
    juce::Slider& getGainSlider() { return gain; }
    juce::Slider& getQSlider() { return q; }

    /** The width of the name column: at least its least, as wide as the name needs on one line. */
    int nameWidthNeeded() const;

    /** The name column's width (never below its least): the sliders move right with it. */
    void setNameWidth (int width);
    int getNameWidth() const { return nameWidth; }

    /** Whether the row shows the preset lock now (its sliders disabled). */
    bool isLocked() const { return locked; }

    static constexpr const char* lockText = "Filter is controlled by TNC.";

private:
    void build (const FilterRowTable::RowTraits& traits, bool tooltips);
    void followEditor();
    void followDialog();

    const bool deviceVariant;
    juce::String className;
    FilterSection filter;
    bool locked = false;
    int nameWidth = leastNameWidth;
    juce::Label label;
    TypedNumberSlider frequency, gain, q;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FilterControlComponent)
};
