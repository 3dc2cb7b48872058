#include "settings/ui/MonTKSettingsComponent.h"

#include "devices/DeviceModel.h"

#include <cmath>

namespace
{
constexpr int margin = 5;
constexpr float valueFontSize = 20.0f;
} // namespace

MonTKSettingsComponent::MonTKSettingsComponent (MainController& controller, const ControllerSnapshot::Device& device,
                                                HexTestComponent* gridCell)
    : DeviceSettingsFrame (controller, device, gridCell, height, false)
{
    hideInputRows();

    const auto place = [this] (juce::Label& l, const juce::String& text, juce::Rectangle<int> bounds)
    {
        l.setText (text, juce::dontSendNotification);
        l.setBounds (bounds);
        addAndMakeVisible (l);
    };
    place (outputSentence, TRANS ("This monitor reproduces audio feed from TK subwoofer output: "),
           {margin, firstFreeRow + 2, getWidth() - 2 * margin, 36});
    place (outputLabel, {}, {margin, firstFreeRow + 38, 60, 28});
    place (channelSentence, TRANS ("AES/EBU Digital channel selected with a switch from the monitor:"),
           {margin, firstFreeRow + 70, getWidth() - 2 * margin, 36});
    place (channelLabel, {}, {margin, firstFreeRow + 106, 60, 28});

    for (auto* l : {&outputLabel, &channelLabel})
        l->setFont (juce::Font (valueFontSize));

    for (auto* l : {&outputSentence, &channelSentence})
    {
        l->setJustificationType (juce::Justification::topLeft);
        l->setMinimumHorizontalScale (1.0f); // wrapped onto the second line, never squeezed onto one
    }

    outputLabel.setTooltip (TRANS ("TK subwoofer's output from the audio cable coming to this monitor."));
    channelLabel.setTooltip (TRANS ("Channel to be selected for this speaker to be reproduced."));

    // The output is copied by the controller's owner and shown when the copy arrives.
    target.readModel<int> (
        [] (DeviceModel& model, KNetDevice&, SystemSetup&) { return model.getTkOutput(); },
        [dialog = juce::Component::SafePointer<MonTKSettingsComponent> (this)] (const std::optional<int>& output)
        {
            if (dialog != nullptr)
                dialog->showOutput (output.value_or (0));
        });
}

void MonTKSettingsComponent::showOutput (int output)
{
    outputLabel.setText (juce::String (pairOfOutput (output)), juce::dontSendNotification);
    channelLabel.setText (letterOfOutput (output), juce::dontSendNotification);
}

int MonTKSettingsComponent::pairOfOutput (int output)
{
    return static_cast<int> (std::trunc (output * 0.5 + 0.5));
}

juce::String MonTKSettingsComponent::letterOfOutput (int output)
{
    return output % 2 != 0 ? "A" : "B";
}
