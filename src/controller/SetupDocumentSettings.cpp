// What the menu bar reads of the open setup under the state lock, and changes through the
// controller thread.

#include "controller/SetupDocument.h"

MenuSetupValues SetupDocument::getMenuValues()
{
    MenuSetupValues values;
    std::lock_guard<StateLock> state (context.stateLock);
    const auto* setup = context.getSetup();

    if (setup == nullptr)
        return values;

    values.groups = setup->getGroupCount();
    values.automaticPowerUp = setup->getAutomaticPowerUp();
    values.automaticShutDown = setup->getAutomaticShutDown();
    values.knobEnabled = setup->isPowerMateEnabled();
    setup->getLedOff (values.ledOff);

    if (const auto* group = setup->getActiveGroup())
    {
        int signal = 0, target = 0;
        group->getLoudness (signal, target, values.referenceLevelDb);
    }

    return values;
}

void SetupDocument::changeSettings (const juce::String& name, std::function<void (SystemSetup&)> change,
                                    std::function<void()> done)
{
    context.changeSetup (
        name,
        [this, change = std::move (change)]
        {
            if (context.setup != nullptr)
                change (*context.setup);
        },
        std::move (done));
}

void SetupDocument::setAutomaticPowerUp (bool on)
{
    changeSettings ("automatic wake-up", [on] (SystemSetup& s) { s.setAutomaticPowerUp (on); });
}

void SetupDocument::setAutomaticShutDown (bool on)
{
    changeSettings ("automatic shutdown", [on] (SystemSetup& s) { s.setAutomaticShutDown (on); });
}

void SetupDocument::setKnobEnabled (bool on)
{
    changeSettings ("knob", [on] (SystemSetup& s) { s.setPowerMateEnabled (on); });
}

void SetupDocument::setLedState (int ledOff)
{
    changeSettings ("LEDs", [ledOff] (SystemSetup& s) { s.setLedState (ledOff); });
}

void SetupDocument::setLevelLimit (float dB, std::function<void (float stored)> done)
{
    auto stored = std::make_shared<float> (0.0f);
    changeSettings (
        "level limit",
        [dB, stored] (SystemSetup& s)
        {
            s.setVolumeMaxLimit (dB);
            *stored = s.getVolumeMaxLimit();
        },
        done == nullptr ? std::function<void()>() : [stored, done] { done (*stored); });
}

void SetupDocument::setPresetLevel (int which, float dB, std::function<void()> done)
{
    changeSettings (
        "preset level", [which, dB] (SystemSetup& s) { s.setPresetLevel (which, dB); }, std::move (done));
}
