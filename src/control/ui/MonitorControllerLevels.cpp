// The main view's master level controls: the slider, the typed level, the preset and reference
// buttons and the level restriction notice. Every path that applies a level ends in the
// controller's setVolume (limit, audio state, network, stored level, MIDI feedback).

#include "control/LevelTexts.h"
#include "control/TypedLevel.h"
#include "control/ui/MonitorControllerComponent.h"
#include "controller/ControllerInternals.h"

MonitorControllerComponent::GroupLevels MonitorControllerComponent::readGroupLevels() const
{
    GroupLevels levels;
    std::lock_guard<StateLock> state (ControllerInternals::stateLock (controller));
    auto* setup = ControllerInternals::setup (controller);

    if (setup == nullptr)
        return levels;

    levels.limit = LevelTexts::sanitiseLimit (setup->getVolumeMaxLimit());

    if (const auto* group = setup->getActiveGroup())
    {
        levels.preset1 = group->getVolumePreset (1);
        levels.preset2 = group->getVolumePreset (2);
        levels.splDisplay = group->isReferenceLevelActive();
        int signal = 0;
        group->getLoudness (signal, levels.reference.targetSpl, levels.reference.calibratedLevel);
    }

    return levels;
}

float MonitorControllerComponent::readLimit() const
{
    std::lock_guard<StateLock> state (ControllerInternals::stateLock (controller));
    auto* setup = ControllerInternals::setup (controller);
    return setup != nullptr ? LevelTexts::sanitiseLimit (setup->getVolumeMaxLimit()) : 0.0f;
}

void MonitorControllerComponent::applyLevel (float requested)
{
    controller.setVolume (LevelTexts::clampToLimit (requested, readLimit()), false);
}

void MonitorControllerComponent::sliderValueChanged (juce::Slider* slider)
{
    if (slider != &masterSlider)
        return;

    const auto value = static_cast<float> (masterSlider.getValue());
    const float limit = readLimit();

    if (LevelTexts::isRestricted (value, limit))
    {
        masterSlider.setValue (limit, juce::sendNotificationAsync);
        maxLevelLabel.setVisible (true);
    }
    else
    {
        maxLevelLabel.setVisible (false);
    }

    applySliderLevel();
}

void MonitorControllerComponent::applySliderLevel()
{
    applyLevel (static_cast<float> (masterSlider.getValue()));
    updateLevelText();
    updateReferenceText();
}

void MonitorControllerComponent::applyTypedLevel()
{
    const auto number = TypedLevel::parse (levelLabel.getText());

    if (!number.has_value())
    {
        updateLevelText(); // no number: the text from the slider again, nothing applied
        return;
    }

    const auto levels = readGroupLevels();
    const float typed = TypedLevel::toLevel (*number, referenceLevelButton.getToggleState(), levels.reference);
    const float level = LevelTexts::clampToLimit (typed, levels.limit);

    if (level == static_cast<float> (masterSlider.getValue()) || controller.isPotentiometerConnected())
    {
        updateLevelText();
        return;
    }

    // The slider shows what is applied: the typed level within the limit. Through its value object,
    // which moves it without notifying even while an earlier change of the value is still queued.
    levelValue = level;
    maxLevelLabel.setVisible (LevelTexts::isRestricted (level, levels.limit));
    applyLevel (level);
    updateLevelText();
}

void MonitorControllerComponent::updateLevelText()
{
    const auto levels = readGroupLevels();
    levelLabel.setText (
        LevelTexts::levelText (masterSlider.getValue(), referenceLevelButton.getToggleState(), levels.reference),
        juce::dontSendNotification);
}

void MonitorControllerComponent::updateReferenceText()
{
    const auto levels = readGroupLevels();
    const auto view = LevelTexts::referenceView (levels.splDisplay, levels.reference, levels.preset1, levels.preset2,
                                                 controller.getVolume());

    referenceLevelButton.setButtonText (view.referenceText);
    referenceLevelButton.setEnabled (view.referenceEnabled);
    referenceLevelButton.setToggleState (view.referenceOn, juce::dontSendNotification);
    linkBracket.setVisible (view.bracketShown);
    presetLevel1Button.setButtonText (view.preset1Text);
    presetLevel2Button.setButtonText (view.preset2Text);
    presetLevel1Button.setToggleState (view.preset1On, juce::dontSendNotification);
    presetLevel2Button.setToggleState (view.preset2On, juce::dontSendNotification);
}

void MonitorControllerComponent::refreshLevelControls()
{
    const float current = controller.getVolume();
    levelValue = current; // the slider follows without notifying: nothing is applied
    maxLevelLabel.setVisible (LevelTexts::isRestricted (current, readLimit()));
    muteAllButton.setToggleState (controller.getMute(), juce::dontSendNotification);
    updateReferenceText();
    updateLevelText();
}

void MonitorControllerComponent::updateSliderEnabled()
{
    masterSlider.setEnabled (!controller.isPotentiometerConnected());
}

void MonitorControllerComponent::presetClicked (int which)
{
    const auto levels = readGroupLevels();
    const auto target = LevelTexts::presetTarget (which == 1 ? levels.preset1 : levels.preset2, levels.limit);
    levelValue = target.level;
    maxLevelLabel.setVisible (target.restricted);
    applySliderLevel();
}

void MonitorControllerComponent::referenceClicked()
{
    {
        std::lock_guard<StateLock> state (ControllerInternals::stateLock (controller));

        if (auto* setup = ControllerInternals::setup (controller))
            setup->setReferenceLevelActive (referenceLevelButton.getToggleState());
    }

    refreshStateButtons();
}
