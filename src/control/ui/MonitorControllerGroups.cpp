// The main view's group preset buttons and their summaries.

#include "control/MainViewLayout.h"
#include "control/ui/MonitorControllerComponent.h"
#include "controller/MainController.h"
#include "layout/GroupPresetInfo.h"
#include "layout/ui/GridColours.h"
#include "ui/KorvanLookAndFeel.h"
#include "ui/Utils.h"

void MonitorControllerComponent::updateGroupButtons()
{
    snapshots.refresh();
    const auto now = snapshots.get(); // kept: a refresh may replace the latest
    const int shownCount = juce::jmin (static_cast<int> (now->groups.size()), MainViewLayout::groupButtonCount);
    const auto onColour = GridColours::find (*this, KorvanLookAndFeel::activeColourId);

    for (int i = 0; i < MainViewLayout::groupButtonCount; ++i)
    {
        const bool isShown = i < shownCount;
        const auto index = static_cast<size_t> (i);

        if (index >= groupButtons.size())
        {
            auto button = std::make_unique<juce::TextButton> ("new button");
            button->setRadioGroupId (groupRadioId);
            button->setClickingTogglesState (true);
            button->setColour (juce::TextButton::buttonOnColourId, onColour);
            button->addListener (this);
            addAndMakeVisible (*button);
            groupButtons.push_back (std::move (button));
        }

        // The names too: a setup read after the view was made brings its own groups.
        auto& button = *groupButtons[index];
        button.setButtonText (isShown ? now->groups[index].name : TRANS ("Group preset ") + juce::String (i + 1));
        button.setEnabled (isShown);
        // One button per radio group can be lit: the button of the active group's number.
        button.setToggleState (isShown && i + 1 == now->activeGroupNumber, juce::dontSendNotification);
        button.setVisible (isShown);

        if (isShown)
            button.setTooltip (getGroupPresetInfoText (i));
    }
}

juce::String MonitorControllerComponent::getGroupPresetInfoText (int index) const
{
    const auto now = snapshots.get(); // kept: a refresh may replace the latest
    return GroupPresetInfo::text (GroupPresetInfo::summarise (now->findGroup (index + 1), now->devices));
}

void MonitorControllerComponent::updateGroupPresetTooltip()
{
    snapshots.refresh();
    const int number = snapshot().activeGroupNumber;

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

    // Closed before the group changes: an acoustic editor with unconfirmed changes asks, and a
    // "Yes" still finds its device's model in the group it was opened in.
    Utils::DeleteAllWindows();
    controller.activateGroup (index + 1, false);
    snapshots.refresh();

    if (hexLayout != nullptr)
        hexLayout->setDevices (snapshot().devices, true);

    refreshStateButtons();
    Utils::DeleteAllWindows();
    updateCalibrationText();
}
