// The main view's group preset buttons and their summaries.

#include "app/ui/KorvanLookAndFeel.h"
#include "app/ui/Utils.h"
#include "control/GroupPresetInfo.h"
#include "control/MainViewLayout.h"
#include "control/ui/MonitorControllerComponent.h"
#include "controller/ControllerInternals.h"
#include "layout/ui/GridColours.h"

void MonitorControllerComponent::updateGroupButtons()
{
    struct Shown
    {
        juce::String name, summary;
    };

    std::vector<Shown> shown;
    int activeNumber = 0;
    {
        std::lock_guard<StateLock> state (ControllerInternals::stateLock (controller));

        if (auto* setup = ControllerInternals::setup (controller))
        {
            std::vector<KNetDevice*> devices;

            for (int i = 0; i < setup->getNumDevices(); ++i)
                devices.push_back (setup->getDevice (i));

            activeNumber = setup->getActiveGroupNumber();
            const int count = juce::jmin (setup->getGroupCount(), MainViewLayout::groupButtonCount);

            for (int number = 1; number <= count; ++number)
            {
                auto* group = setup->getGroup (number);
                shown.push_back (
                    {group->getName(), GroupPresetInfo::text (GroupPresetInfo::summarise (group, devices))});
            }
        }
    }

    const auto onColour = GridColours::find (*this, KorvanLookAndFeel::activeColourId);

    for (int i = 0; i < MainViewLayout::groupButtonCount; ++i)
    {
        const bool isShown = i < static_cast<int> (shown.size());
        const auto index = static_cast<size_t> (i);

        if (index >= groupButtons.size())
        {
            auto button = std::make_unique<juce::TextButton> ("new button");
            button->setRadioGroupId (groupRadioId);
            button->setClickingTogglesState (true);
            button->setColour (juce::TextButton::buttonOnColourId, onColour);
            button->addListener (this);
            button->setButtonText (isShown ? shown[index].name : "Group preset " + juce::String (i + 1));
            button->setEnabled (isShown);
            addAndMakeVisible (*button);
            groupButtons.push_back (std::move (button));
        }

        auto& button = *groupButtons[index];
        // One button per radio group can be lit: the button of the active group's number.
        button.setToggleState (isShown && i + 1 == activeNumber, juce::dontSendNotification);
        button.setVisible (isShown);

        if (isShown)
            button.setTooltip (shown[index].summary);
    }
}

juce::String MonitorControllerComponent::getGroupPresetInfoText (int index)
{
    std::lock_guard<StateLock> state (ControllerInternals::stateLock (controller));
    auto* setup = ControllerInternals::setup (controller);

    if (setup == nullptr)
        return GroupPresetInfo::text ({});

    std::vector<KNetDevice*> devices;

    for (int i = 0; i < setup->getNumDevices(); ++i)
        devices.push_back (setup->getDevice (i));

    return GroupPresetInfo::text (GroupPresetInfo::summarise (setup->getGroup (index + 1), devices));
}

void MonitorControllerComponent::updateGroupPresetTooltip()
{
    const int number = controller.getActiveGroupNumber();

    if (number >= 1 && number <= static_cast<int> (groupButtons.size()))
        groupButtons[static_cast<size_t> (number - 1)]->setTooltip (getGroupPresetInfoText (number - 1));

    updateCalibrationText();
}

int MonitorControllerComponent::groupButtonIndex (juce::Button* button) const
{
    for (size_t i = 0; i < groupButtons.size(); ++i)
        if (groupButtons[i].get() == button)
            return static_cast<int> (i);

    return -1;
}

void MonitorControllerComponent::groupButtonClicked (int index)
{
    if (!groupButtons[static_cast<size_t> (index)]->getToggleState())
        return; // the button the click turned off

    controller.activateGroup (index + 1, false);

    if (hexLayout != nullptr)
        hexLayout->setDevices (deviceList, true);

    refreshStateButtons();
    Utils::DeleteAllWindows();
    updateCalibrationText();
}
