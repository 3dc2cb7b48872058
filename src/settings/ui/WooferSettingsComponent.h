#pragma once

#include "settings/ui/DeviceSettingsFrame.h"

/** The settings dialog of a woofer extension, 300 x 240: the frame's rows without the crossover,
    and the "Woofer System" partner: "None" or one of the group's large three-way monitors. A choice
    releases every in-group device naming the woofer extension and pairs the chosen monitor both
    ways; "None" only releases. The choice shown on opening (when the copy of the group's candidates
    arrives) is applied once more. */
class WooferSettingsComponent final : public DeviceSettingsFrame
{
public:
    static constexpr int height = 240;
    static constexpr int noneId = 1;

    WooferSettingsComponent (MainController& controller, const ControllerSnapshot::Device& device,
                             HexTestComponent* cell);

    void comboBoxChanged (juce::ComboBox* box) override;

    juce::ComboBox& getPartnerBox() { return partnerBox; }

private:
    /** The group's candidates as the box lists them, and the item of the last one naming the
        woofer extension (0, "None", without one). */
    struct Partners
    {
        juce::StringArray items;
        int chosen = 0;
    };

    static Partners copyPartners (DeviceModel& own, SystemSetup& setup);
    void readPartners();
    void showPartners (const Partners& partners);
    void partnerChosen();

    juce::Label systemLabel, alignLabel;
    juce::ComboBox partnerBox;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (WooferSettingsComponent)
};
