/*
 * Builds a subwoofer settings dialog on top of SubwooferSettingsBase and keeps it in step with the
 * device model. Reading goes one way: refreshFromDevice gathers the values into a Shown through
 * readAndShow, and show puts them into the controls without notifications, so a refresh does not
 * come back as a user's change. Writing goes the other way: the listener callbacks collect the
 * state of the controls concerned and hand it to target.changeModel. Events of combo boxes not
 * handled here go on to the base class.
 */
#include "settings/ui/SubGen1SettingsComponent.h"

#include "devices/DeviceModel.h"
#include "devices/record/KNetDevice.h"
#include "setup/SystemSetup.h"

#include <array>

namespace
{
// The LFE crossover has no control here; this fixed value goes out with each LFE change.
constexpr int margin = 5, rightColumn = 155, lfeCrossoverHz = 120;
// LFE channels count from one in the order of channelTexts, so 4A is 7 and 4B is 8; 0 stands for
// no LFE.
constexpr int lfeIn4A = 7, lfeIn4B = 8;
// The order matters: index / 2 gives the pair and index % 2 the side, A before B, wherever the
// buttons are laid out, shown or sent.
const char* const channelTexts[] = {"1A", "1B", "2A", "2B", "3A", "3B", "4A", "4B"};
} // namespace

SubGen1SettingsComponent::SubGen1SettingsComponent (MainController& controller,
                                                    const ControllerSnapshot::Device& device,
                                                    HexTestComponent* gridCell)
    : SubwooferSettingsBase (controller, device, gridCell, height, TRANS ("<- Global Setting"))
{
    addLine (lines[0], {margin, 96, width - 2 * margin, 1});
    addLabel (channelsHeading, TRANS ("AES/EBU Digital Channels "), {margin, 100, width - 2 * margin, 18});

    // One row per pair, A left and B right: i = 5 is "3B", at x = 5 + 55 = 60 and y = 120 + 2 * 22
    // = 164.
    for (int i = 0; i < 2 * pairs; ++i)
        addToggle (channelButtons[i], channelTexts[i], {margin + (i % 2) * 55, 120 + (i / 2) * 22, 50, 22},
                   TRANS ("Select channel to be reproduced."));

    addLabel (lfeChannelLabel, TRANS ("LFE Channel"), {rightColumn, 142, 140, 20});
    addLfeBox (lfeBox, {TRANS ("No LFE"), TRANS ("LFE in 4A"), TRANS ("LFE in 4B")}, {rightColumn, 164, 140, 24},
               TRANS ("Select a channel where the LFE signal is carried. The channel must also be selected to be "
                      "reproduced above."));
    addLine (lines[1], {margin, 212, width - 2 * margin, 1});

    addLabel (lfeGainLabel, TRANS ("LFE Gain"), {margin, 216, 140, 22});
    addPlus10Toggle (plus10Button, {rightColumn, 216, 80, 22});
    addLine (lines[2], {margin, 242, width - 2 * margin, 1});

    placeBassManagement (246);
    addToggle (passThroughButton, TRANS ("Pass Through Mode"), {margin, 362, width - 2 * margin, 24},
               TRANS ("Check if audio need to be passed through the outputs without HP filtering at bass management "
                      "crossover frequency. "));

    // Comes after the boxes are filled, because show selects the LFE entry by its id.
    refreshFromDevice();
}

/** Everything the dialog shows, copied at once by the controller's owner. */
struct SubGen1SettingsComponent::Shown
{
    SharedValues shared;
    // One value per pair, used as two bits: 1 for the A channel, 2 for B, so 3 means both and 0
    // neither.
    std::array<int, pairs> pairValues{};
    int lfe = 0, plus10 = 0;
    bool passThrough = false;
    std::vector<Monitor> monitors;
};

void SubGen1SettingsComponent::refreshFromDevice()
{
    // The reading lambda captures nothing and returns plain values; the controls are touched in
    // show alone.
    readAndShow<SubGen1SettingsComponent, Shown> (
        *this,
        [] (DeviceModel& model, KNetDevice& device, SystemSetup& setup)
        {
            Shown v;
            v.shared = copyShared (model, device, setup);

            // The model numbers the pairs from one, the array from zero.
            for (int p = 0; p < pairs; ++p)
                v.pairValues[static_cast<size_t> (p)] = model.getAesChannel (p + 1);

            // These three only receive outputs of getLfeRouting that the dialog does not show.
            int lfeCrossover = 0, redirect = 0, redirectChannel = 0;
            model.getLfeRouting (v.lfe, lfeCrossover, v.plus10, redirect, redirectChannel);
            model.getPassThrough (v.passThrough);
            v.monitors = listMonitors (setup, ":");
            return v;
        },
        &SubGen1SettingsComponent::show);
}

void SubGen1SettingsComponent::show (const Shown& v)
{
    const auto& shared = v.shared;
    showSharedRows (shared);

    for (int i = 0; i < 2 * pairs; ++i)
    {
        // A value of 2 in the second pair leaves i = 2 off (2 & 1 is 0) and turns i = 3 on, so
        // only 2B is lit.
        channelButtons[i].setToggleState ((v.pairValues[static_cast<size_t> (i / 2)] & (i % 2 == 0 ? 1 : 2)) != 0,
                                          juce::dontSendNotification);
        channelButtons[i].setEnabled (shared.digitalGroup);
    }

    channelsHeading.setEnabled (shared.digitalGroup);
    // Item ids start at one; a channel other than 7 or 8 shows as "No LFE".
    lfeBox.setSelectedId (v.lfe == lfeIn4A ? 2 : (v.lfe == lfeIn4B ? 3 : 1), juce::dontSendNotification);
    plus10Button.setToggleState (v.plus10 != 0, juce::dontSendNotification);
    showCrossover (shared.crossover, shared.globalCrossover);
    passThroughButton.setToggleState (v.passThrough, juce::dontSendNotification);

    // The list is rebuilt on each refresh, since the monitors in the setup may have changed. Ids
    // start at one because JUCE keeps 0 for "nothing selected".
    auto& box = getPhaseAlignBox();
    box.clear (juce::dontSendNotification);

    for (size_t i = 0; i < v.monitors.size(); ++i)
        box.addItem (v.monitors[i].itemText, static_cast<int> (i) + 1);

    box.resized(); // its font fits the new items
}

void SubGen1SettingsComponent::comboBoxChanged (juce::ComboBox* box)
{
    if (box == &lfeBox)
        sendLfeChannel();
    else
        SubwooferSettingsBase::comboBoxChanged (box);
}

void SubGen1SettingsComponent::buttonClicked (juce::Button* button)
{
    if (button == &plus10Button)
    {
        // The +10 state travels in the same setLfeRouting call as the channel, so either control
        // sends both.
        sendLfeChannel();
    }
    else if (button == &passThroughButton)
    {
        const bool on = passThroughButton.getToggleState();
        target.changeModel ([on] (DeviceModel& model, KNetDevice&, SystemSetup&) { model.setPassThrough (on, false); });
    }
    else
    {
        for (auto& b : channelButtons)
            if (button == &b)
                sendChannels();
    }
}

void SubGen1SettingsComponent::sendChannels()
{
    // Rebuilds all four pairs from the buttons, whichever was clicked: 1A, 1B and 3B on give {3,
    // 0, 2, 0}.
    std::array<int, pairs> v{};

    for (int i = 0; i < 2 * pairs; ++i)
        if (channelButtons[i].getToggleState())
            v[static_cast<size_t> (i / 2)] += i % 2 == 0 ? 1 : 2;

    target.changeModel ([v] (DeviceModel& model, KNetDevice&, SystemSetup&)
                        { model.setAesChannels (v[0], v[1], v[2], v[3], false, false); });
}

void SubGen1SettingsComponent::sendLfeChannel()
{
    const int index = lfeBox.getSelectedItemIndex();
    // The reverse of the choice in show, by index from zero: 1 gives 7, 2 gives 8, and the first
    // entry or no selection (-1) gives 0.
    const int channel = index == 1 ? lfeIn4A : (index == 2 ? lfeIn4B : 0);
    const bool plus10 = plus10Button.getToggleState();
    target.changeModel ([=] (DeviceModel& model, KNetDevice&, SystemSetup&)
                        { model.setLfeRouting (channel, lfeCrossoverHz, plus10, false, 0, false); });
}
