#include "settings/TestSignalRules.h"

namespace TestSignalRules
{
std::array<MuteToggle, 3> muteTogglesFor (const juce::String& className)
{
    std::array<MuteToggle, 3> toggles{MuteToggle{"Woofer", "Mute woofer driver.", false, true},
                                      MuteToggle{"Middle", "Mute mid frequency driver.", false, true},
                                      MuteToggle{"Tweeter", "Mute tweeter driver.", false, true}};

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
        toggles[0] = {"Rear Woofer", "Mute rear woofer driver.", true, true};
        toggles[1] = {"Front Woofer", "Mute front woofer driver.", true, true};
        toggles[2].visible = false;
    }

    return toggles;
}
} // namespace TestSignalRules
