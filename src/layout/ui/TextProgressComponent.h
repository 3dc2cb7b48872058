#pragma once

#include "controller/ControllerSnapshot.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>
#include <memory>

/** The strip at the top of each wizard page that names the five phases of setting up a group
    (Layout, Group, RoomFit, SyncTune, BassWeld) and marks the page's own in bold; the phases the
    active group cannot use (phase alignment without bass management, the woofer-system
    calibration without a placed woofer extension) are set in italics. Fonts are only ever set,
    never reset. Message thread only. */
class TextProgressComponent : public juce::Component
{
public:
    /** What the italic rules read: the page's latest snapshot. */
    using Source = std::function<std::shared_ptr<const ControllerSnapshot>()>;

    static constexpr int width = 450, height = 50;
    static constexpr int numSteps = 5;

    TextProgressComponent (int step, Source source);

    /** Marks the step (1 to 5 bold with its title; any other number leaves them), then the
        italics of the phases the group cannot use. */
    void setStep (int step);

    int getStep() const { return currentStep; }
    juce::Label& getTitleLabel() { return titleLabel; }
    juce::Label& getStepLabel (int step) { return stepLabels[static_cast<size_t> (step - 1)]; }

    /** The title of a step, untranslated ("" outside 1 to 5). */
    static juce::String titleOf (int step);

    /** True when a placed woofer extension plays in the active group. */
    static bool hasWooferExtension (const ControllerSnapshot& snapshot);

    void lookAndFeelChanged() override;
    void paint (juce::Graphics& g) override;
    void resized() override;

private:
    /** The steps' widths in a strip of the given width: columns of one width as long as each text
        fits its column, else each step as wide as its text needs with the room left shared. */
    std::array<int, numSteps> stepWidths (int available) const;

    int currentStep = 0;
    Source source;
    juce::Label titleLabel;
    std::array<juce::Label, numSteps> stepLabels;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TextProgressComponent)
};
