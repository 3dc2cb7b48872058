/*
 * Sets up a decibel slider and turns wheel movement into fixed steps, whatever the size of the
 * movement.
 */
#include "control/ui/MasterSlider.h"

namespace
{
constexpr int textBoxWidth = 100;
} // namespace

MasterSlider::MasterSlider() : juce::Slider ("new slider")
{
    setRange (minimumDb, maximumDb, stepDb);
    setSliderStyle (juce::Slider::LinearVertical);
    setTextBoxStyle (juce::Slider::NoTextBox, false, textBoxWidth, 0);
}

double MasterSlider::wheelStep (float deltaY, bool ctrlDown)
{
    if (deltaY == 0.0f)
        return 0.0;

    // Only the sign of deltaY counts: -0.2 gives -0.5 dB, or -2 dB with Ctrl.
    const double step = deltaY > 0.0f ? stepDb : -stepDb;
    return ctrlDown ? step * ctrlStepFactor : step;
}

void MasterSlider::mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails& wheel)
{
    const double delta = wheelStep (wheel.deltaY, juce::ModifierKeys::currentModifiers.isCtrlDown());

    if (!isEnabled() || delta == 0.0)
        return;

    // setValue() limits the sum to the range, so a notch up at 0 dB changes nothing.
    setValue (getValue() + delta, juce::sendNotificationSync);
}
