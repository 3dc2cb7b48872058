#include "layout/ui/TextProgressComponent.h"

namespace
{
struct StepText
{
    const char* label;
    const char* title;
};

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

    setSize (width, height);
    currentStep = step;
    setStep (step);
}

void TextProgressComponent::resized()
{
    // The title takes the whole width it is given (a long translation needs more than the steps);
    // the steps stay together in the middle.
    titleLabel.setBounds (0, 6, getWidth(), 24);
    const int stepsX = juce::jmax (0, (getWidth() - numSteps * stepLabelWidth) / 2);

    for (int i = 0; i < numSteps; ++i)
        stepLabels[static_cast<size_t> (i)].setBounds (stepsX + i * stepLabelWidth, stepLabelY, stepLabelWidth,
                                                       stepLabelHeight);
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
