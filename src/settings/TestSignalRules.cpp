#include "settings/TestSignalRules.h"

namespace TestSignalRules
{
std::array<MuteToggle, 3> muteTogglesFor (const juce::String& className)
{
    std::array<MuteToggle, 3> toggles{
        MuteToggle{NEEDS_TRANS ("Woofer"), NEEDS_TRANS ("Mute woofer driver."), false, true},
        MuteToggle{NEEDS_TRANS ("Middle"), NEEDS_TRANS ("Mute mid frequency driver."), false, true},
        MuteToggle{NEEDS_TRANS ("Tweeter"), NEEDS_TRANS ("Mute tweeter driver."), false, true}};

    const auto is = [&className] (std::initializer_list<const char*> names)
    {
        for (const auto* name : names)
            if (className.equalsIgnoreCase (name))
                return true;

        return false;
    };

    if (is ({"TwowayGen1", "TwowayGen2"}))
    {
        toggles[0].enabled = toggles[2].enabled = true;
    }
    else if (is ({"ThreewayGen1", "ThreewayGen1_1", "ThreewayGen2"}))
    {
        toggles[0].enabled = toggles[1].enabled = toggles[2].enabled = true;
    }
    else if (is ({"SubwooferGen1", "SubwooferGen2", "TKSubwooferGen1"}))
    {
        toggles[0].enabled = true;
    }
    else if (is ({"WooferExtensionGen2"}))
    {
        toggles[0] = {NEEDS_TRANS ("Rear Woofer"), NEEDS_TRANS ("Mute rear woofer driver."), true, true};
        toggles[1] = {NEEDS_TRANS ("Front Woofer"), NEEDS_TRANS ("Mute front woofer driver."), true, true};
        toggles[2].visible = false;
    }

    return toggles;
}
} // namespace TestSignalRules
