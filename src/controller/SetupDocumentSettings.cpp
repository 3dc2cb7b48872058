// What the menu bar reads and changes of the open setup, each under the state lock.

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

void SetupDocument::changeSettings (const std::function<void (SystemSetup&)>& change)
{
    std::lock_guard<StateLock> state (context.stateLock);

    if (context.setup != nullptr)
        change (*context.setup);
}

void SetupDocument::setAutomaticPowerUp (bool on)
{
    changeSettings ([on] (SystemSetup& s) { s.setAutomaticPowerUp (on); });
}

void SetupDocument::setAutomaticShutDown (bool on)
{
    changeSettings ([on] (SystemSetup& s) { s.setAutomaticShutDown (on); });
}

void SetupDocument::setKnobEnabled (bool on)
{
    changeSettings ([on] (SystemSetup& s) { s.setPowerMateEnabled (on); });
}

void SetupDocument::setLedState (int ledOff)
{
    changeSettings ([ledOff] (SystemSetup& s) { s.setLedState (ledOff); });
}

float SetupDocument::setLevelLimit (float dB)
{
    float stored = 0.0f;
    changeSettings (
        [dB, &stored] (SystemSetup& s)
        {
            s.setVolumeMaxLimit (dB);
            stored = s.getVolumeMaxLimit();
        });
    return stored;
}

void SetupDocument::setPresetLevel (int which, float dB)
{
    changeSettings ([which, dB] (SystemSetup& s) { s.setPresetLevel (which, dB); });
}
