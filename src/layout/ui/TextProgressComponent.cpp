/*
 * Shows the wizard's phases side by side under a title and lays them out so that translated texts
 * keep their room. The constructor fills the labels, its setSize() call leads to resized(), which
 * takes the columns from stepWidths(), and setStep() then sets the title and the fonts. The
 * italics follow the snapshot the source hands out at that moment, so they are as current as the
 * last setStep() call.
 */
#include "layout/ui/TextProgressComponent.h"

#include "ui/TextRoom.h"

namespace
{
struct StepText
{
    const char* label;
    const char* title;
};

// Step n is entry n - 1, and the step labels are filled in the same order, so the table needs
// numSteps entries. The texts are translation keys: TRANS is applied where they are shown.
constexpr StepText steps[] = {{"Layout", "Define TYR System Layout"},
                              {"Group", "Define TYR Group"},
                              {"RoomFit", "RoomFit - Acoustic Calibration of the Group"},
                              {"SyncTune", "SyncTune - Phase Calibration of the Group"},
                              {"BassWeld", "BassWeld - Woofer System Calibration of the Group"}};

constexpr int stepLabelWidth = 90, stepLabelY = 28, stepLabelHeight = 20;
constexpr float stepFontHeight = 15.0f, currentStepFontHeight = 16.0f, titleFontHeight = 18.0f;
constexpr int syncTuneStep = 4, bassWeldStep = 5;
} // namespace

TextProgressComponent::TextProgressComponent (int step, Source snapshotSource) : source (std::move (snapshotSource))
{
    titleLabel.setText (TRANS ("Roomfit - Acoustic Calibration of the Group"), juce::dontSendNotification);
    titleLabel.setFont (juce::Font (titleFontHeight, juce::Font::bold));
    titleLabel.setJustificationType (juce::Justification::centredTop);
    titleLabel.setEditable (false, false, false);
    titleLabel.setBounds (0, 6, 448, 24);
    addAndMakeVisible (titleLabel);

    for (int i = 0; i < numSteps; ++i)
    {
        auto& label = stepLabels[static_cast<size_t> (i)];
        label.setText (TRANS (steps[i].label), juce::dontSendNotification);
        label.setFont (juce::Font (stepFontHeight, juce::Font::plain));
        label.setJustificationType (juce::Justification::centredBottom);
        label.setEditable (false, false, false);
        label.setBounds (i * stepLabelWidth, stepLabelY, stepLabelWidth, stepLabelHeight);
        addAndMakeVisible (label);
    }

    // Sizing comes after the labels have their texts, because it runs resized(), which measures
    // those texts.
    setSize (width, height);
    currentStep = step;
    setStep (step);
}

void TextProgressComponent::resized()
{
    // The title takes the whole width it is given (a long translation needs more than the steps);
    // the steps stay together in the middle.
    titleLabel.setBounds (0, 6, getWidth(), 24);
    const auto widths = stepWidths (getWidth());
    int x = 0;

    for (const int stepWidth : widths)
        x += stepWidth;

    // In a strip of 600 with five columns of 90 the steps start at 75. Steps wider than the strip
    // start at 0 and run over its right edge.
    x = juce::jmax (0, (getWidth() - x) / 2);

    for (int i = 0; i < numSteps; ++i)
    {
        const int stepWidth = widths[static_cast<size_t> (i)];
        stepLabels[static_cast<size_t> (i)].setBounds (x, stepLabelY, stepWidth, stepLabelHeight);
        x += stepWidth;
    }
}

std::array<int, TextProgressComponent::numSteps> TextProgressComponent::stepWidths (int available) const
{
    // Each step's text on one line at the widest font it takes (the current step's, bold).
    std::array<int, numSteps> needs{};
    int widest = stepLabelWidth, total = 0;

    for (size_t i = 0; i < needs.size(); ++i)
    {
        juce::Label measured;
        measured.setBorderSize (stepLabels[i].getBorderSize());
        measured.setFont (juce::Font (currentStepFontHeight, juce::Font::bold));
        measured.setText (stepLabels[i].getText(), juce::dontSendNotification);
        needs[i] = TextRoom::labelWidth (measured);
        widest = juce::jmax (widest, needs[i]);
        total += needs[i];
    }

    // Columns of one width while they fit; else each step as wide as its text, the room left shared.
    std::array<int, numSteps> widths{};

    // With 450 available and needs of 100, 60, 60, 80 and 90, equal columns would take 500. The
    // needs add up to 390, so the 60 left give each step 12 more. When the texts need more than
    // there is, nothing is added.
    for (size_t i = 0; i < widths.size(); ++i)
        widths[i] = numSteps * widest <= available ? widest : needs[i] + juce::jmax (0, (available - total) / numSteps);

    return widths;
}

juce::String TextProgressComponent::titleOf (int step)
{
    return step >= 1 && step <= numSteps ? juce::String (steps[step - 1].title) : juce::String();
}

bool TextProgressComponent::hasWooferExtension (const ControllerSnapshot& snapshot)
{
    for (const auto& device : snapshot.devices)
        if (device.kind == ModelTraits::Kind::wooferExtension && device.ring >= 0 && device.inGroup)
            return true;

    return false;
}

void TextProgressComponent::setStep (int step)
{
    if (step >= 1 && step <= numSteps)
    {
        titleLabel.setText (TRANS (titleOf (step)), juce::dontSendNotification);
        getStepLabel (step).setFont (juce::Font (currentStepFontHeight, juce::Font::bold));
    }

    // No source or no snapshot counts as having neither feature, so both steps turn italic. This
    // comes after the bold font, so step 4 without bass management ends up italic even when it is
    // the marked one.
    const auto snapshot = source != nullptr ? source() : nullptr;
    const bool bassManagement = snapshot != nullptr && snapshot->bassManagementActive;
    const bool wooferExtension = snapshot != nullptr && hasWooferExtension (*snapshot);

    if (!bassManagement)
        getStepLabel (syncTuneStep).setFont (juce::Font (stepFontHeight, juce::Font::italic));

    if (!wooferExtension)
        getStepLabel (bassWeldStep).setFont (juce::Font (stepFontHeight, juce::Font::italic));
}

void TextProgressComponent::lookAndFeelChanged()
{
    setStep (currentStep);
    repaint();
}

void TextProgressComponent::paint (juce::Graphics& g)
{
    g.fillAll (getLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId));
}
