// What the menu bar reads and changes of the open setup, each under the state lock.

#include "controller/MainController.h"

// Reads all values under one lock, so they belong to the same setup. Without a setup the caller
// gets the defaults of MenuSetupValues.
MainController::MenuSetupValues MainController::getMenuSetupValues()
{
    MenuSetupValues values;
    std::lock_guard<StateLock> state (stateLock);

    if (setup == nullptr)
        return values;

    values.groups = setup->getGroupCount();
    values.automaticPowerUp = setup->getAutomaticPowerUp();
    values.automaticShutDown = setup->getAutomaticShutDown();
    values.knobEnabled = setup->isPowerMateEnabled();
    setup->getLedOff (values.ledOff);

    // Without an active group the reference level keeps its default; signal and target are only
    // needed to make the call.
    if (const auto* group = setup->getActiveGroup())
    {
        int signal = 0, target = 0;
        group->getLoudness (signal, target, values.referenceLevelDb);
    }

    return values;
}

namespace
{
/** Runs the change on the open setup under the state lock; nothing without a setup. */
template <typename Change> void changeSetup (StateLock& lock, const std::unique_ptr<SystemSetup>& setup, Change change)
{
    // The setup comes in as a reference to the owning pointer, so it is tested only once the lock
    // is held; a pointer taken earlier could belong to a setup replaced meanwhile.
    std::lock_guard<StateLock> state (lock);

    if (setup != nullptr)
        change (*setup);
}
} // namespace

void MainController::setAutomaticPowerUp (bool on)
{
    changeSetup (stateLock, setup, [on] (SystemSetup& s) { s.setAutomaticPowerUp (on); });
}

void MainController::setAutomaticShutDown (bool on)
{
    changeSetup (stateLock, setup, [on] (SystemSetup& s) { s.setAutomaticShutDown (on); });
}

void MainController::setKnobEnabled (bool on)
{
    changeSetup (stateLock, setup, [on] (SystemSetup& s) { s.setPowerMateEnabled (on); });
}

void MainController::setLedState (int ledOff)
{
    changeSetup (stateLock, setup, [ledOff] (SystemSetup& s) { s.setLedState (ledOff); });
}

// Returns the limit read back from the setup, so the menu can show what was stored even if it
// differs from dB; 0 without a setup.
float MainController::setLevelLimit (float dB)
{
    float stored = 0.0f;
    changeSetup (stateLock, setup,
                 [dB, &stored] (SystemSetup& s)
                 {
                     s.setVolumeMaxLimit (dB);
                     stored = s.getVolumeMaxLimit();
                 });
    return stored;
}

void MainController::setPresetLevel (int which, float dB)
{
    changeSetup (stateLock, setup, [which, dB] (SystemSetup& s) { s.setPresetLevel (which, dB); });
}
