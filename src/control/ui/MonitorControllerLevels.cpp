// The main view's master level controls: the slider, the typed level, the preset and reference
// buttons and the level restriction notice. Every path that applies a level ends in the
// controller's setVolume, the one owner of the level limit (it keeps the level within -130 dB and
// the limit, sets the audio state, the network and the stored level, and sends the MIDI
// feedback); the view reads back what was applied and shows the notice.

#include "control/LevelTexts.h"
#include "control/TypedLevel.h"
#include "control/ui/MonitorControllerComponent.h"
#include "controller/MainController.h"
#include "ui/TypedNumber.h"

MonitorControllerComponent::GroupLevels MonitorControllerComponent::readGroupLevels() const
{
    GroupLevels levels;
    const auto now = snapshots.get(); // kept: a refresh may replace the latest
    levels.limit = now->levelLimit;

    if (const auto* group = now->activeGroup())
    {
        levels.preset1 = group->preset1;
        levels.preset2 = group->preset2;
        levels.splDisplay = group->referenceActive;
        levels.reference.targetSpl = group->loudnessTarget;
        levels.reference.calibratedLevel = group->loudnessCalibrated;
    }

    return levels;
}

void MonitorControllerComponent::sliderValueChanged (juce::Slider* slider)
{
    if (slider != &masterSlider)
        return;

    const auto value = static_cast<float> (masterSlider.getValue());
    const float limit = snapshot().levelLimit;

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
    controller.setVolume (static_cast<float> (masterSlider.getValue()), false);
    snapshots.refresh();

    // The slider shows what was applied. Through its value object, which moves it without
    // notifying even while an earlier change of the value is still queued.
    if (const float applied = snapshot().audio.level; applied != static_cast<float> (masterSlider.getValue()))
        levelValue = applied;

    updateLevelText();
    updateReferenceText();
}

void MonitorControllerComponent::applyTypedLevel()
{
    const auto number = TypedNumber::parse (levelLabel.getText());

    if (!number.has_value())
    {
        updateLevelText(); // no number: the text from the slider again, nothing applied
        return;
    }

    snapshots.refresh();
    const auto levels = readGroupLevels();
    const float typed = TypedLevel::toLevel (*number, referenceLevelButton.getToggleState(), levels.reference);

    if (typed == static_cast<float> (masterSlider.getValue()) || snapshot().adapter.potentiometerConnected)
    {
        updateLevelText();
        return;
    }

    // The slider shows what was applied; the preset buttons' toggle states are not renewed here.
    controller.setVolume (typed, false);
    snapshots.refresh();
    const float applied = snapshot().audio.level;
    levelValue = applied;
    maxLevelLabel.setVisible (LevelTexts::isRestricted (applied, levels.limit));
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
                                                 snapshot().audio.level);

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
    snapshots.refresh();
    const float current = snapshot().audio.level;
    levelValue = current; // the slider follows without notifying: nothing is applied
    maxLevelLabel.setVisible (LevelTexts::isRestricted (current, snapshot().levelLimit));
    muteAllButton.setToggleState (snapshot().audio.mute, juce::dontSendNotification);
    updateReferenceText();
    updateLevelText();
}

void MonitorControllerComponent::updateSliderEnabled()
{
    masterSlider.setEnabled (!snapshot().adapter.potentiometerConnected);
}

void MonitorControllerComponent::presetClicked (int which)
{
    // The slider asks for the preset; the controller keeps it within the limit, and the notice
    // tells that the preset lies above it.
    snapshots.refresh();
    const auto levels = readGroupLevels();
    const float preset = which == 1 ? levels.preset1 : levels.preset2;
    maxLevelLabel.setVisible (LevelTexts::presetTarget (preset, levels.limit).restricted);
    levelValue = preset;
    applySliderLevel();
}

void MonitorControllerComponent::referenceClicked()
{
    controller.setReferenceLevelActive (referenceLevelButton.getToggleState(),
                                        whileShown ([this] { refreshStateButtons(); }));
}
