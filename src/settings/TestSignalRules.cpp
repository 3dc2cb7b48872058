/*
 * Chooses the three driver-mute toggles for a model class from its traits, and copies the window's
 * signal state into the model's. Toggles and mutes are matched by position, first to third driver,
 * so their order must stay the same in both.
 */
#include "settings/TestSignalRules.h"

#include "devices/ModelFactory.h"

namespace TestSignalRules
{
std::array<MuteToggle, 3> muteTogglesFor (const juce::String& className)
{
    // Every toggle starts visible but disabled, and the branches below change only what a class
    // needs.
    std::array<MuteToggle, 3> toggles{
        MuteToggle{NEEDS_TRANS ("Woofer"), NEEDS_TRANS ("Mute woofer driver."), false, true},
        MuteToggle{NEEDS_TRANS ("Middle"), NEEDS_TRANS ("Mute mid frequency driver."), false, true},
        MuteToggle{NEEDS_TRANS ("Tweeter"), NEEDS_TRANS ("Mute tweeter driver."), false, true}};

    const auto& traits = ModelFactory::traitsOfClassIgnoringCase (className);

    // Tested before the driver counts, so a woofer extension gets its own texts whatever its count
    // says.
    if (traits.isWooferExtension())
    {
        toggles[0] = {NEEDS_TRANS ("Rear Woofer"), NEEDS_TRANS ("Mute rear woofer driver."), true, true};
        toggles[1] = {NEEDS_TRANS ("Front Woofer"), NEEDS_TRANS ("Mute front woofer driver."), true, true};
        toggles[2].visible = false;
    }
    else if (traits.mutableDrivers == 2)
    {
        // With two drivers the first and third toggles work; the middle one stays visible but
        // disabled.
        toggles[0].enabled = toggles[2].enabled = true;
    }
    else if (traits.mutableDrivers == 3)
    {
        toggles[0].enabled = toggles[1].enabled = toggles[2].enabled = true;
    }
    else if (traits.mutableDrivers == 1)
    {
        toggles[0].enabled = true;
    }

    return toggles;
}

ModelValues::SignalState SignalState::toModelState() const
{
    ModelValues::SignalState state;
    state.pinkNoise = pink;
    state.sineTone = sine;
    // The fields go by position: for a woofer extension, muteMiddle carries the "Front Woofer"
    // toggle.
    state.muteWoofer = mutes[0];
    state.muteMiddle = mutes[1];
    state.muteTweeter = mutes[2];
    state.sineHz = frequencyHz;
    return state;
}
} // namespace TestSignalRules
