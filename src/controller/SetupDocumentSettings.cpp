// What the menu bar changes of the open setup, through the controller thread (it reads the values
// from the snapshot).

#include "controller/SetupDocument.h"

// The wrapper captures `this`, so the document must still exist when the change runs.
void SetupDocument::changeSettings (const juce::String& name, std::function<void (SystemSetup&)> change,
                                    std::function<void()> done)
{
    context.changeSetup (
        name,
        [this, change = std::move (change)]
        {
            // The setup is looked up inside the change, so with none open at that point `change`
            // is skipped; `done` is passed on separately and does not learn of it.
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
    changeSettings ("LEDs", [ledOff] (SystemSetup& s) { s.states().setLedState (ledOff); });
}

void SetupDocument::setLevelLimit (float dB, std::function<void (float stored)> done)
{
    // Shared by the change, which writes it, and the completion, which reads it: a local held by
    // reference could be gone by then. If no setup is open the change writes nothing, and a
    // completion that runs gets the initial 0.0.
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
    // `which` goes to the setup as given; no range is checked here.
    changeSettings (
        "preset level", [which, dB] (SystemSetup& s) { s.setPresetLevel (which, dB); }, std::move (done));
}
