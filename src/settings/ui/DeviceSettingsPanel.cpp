#include "settings/ui/DeviceSettingsPanel.h"

#include "layout/ui/HexTestComponent.h"
#include "ui/BoxLog.h"

DeviceSettingsPanel::DeviceSettingsPanel (MainController& controller, const juce::String& serial,
                                          HexTestComponent* owner)
    : target (controller, serial), cell (owner)
{
}

DeviceSettingsPanel::~DeviceSettingsPanel()
{
    nameEditor.onTextChange = nullptr;
}

void DeviceSettingsPanel::paint (juce::Graphics& g)
{
    g.fillAll (getLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId));
}

void DeviceSettingsPanel::comboBoxChanged (juce::ComboBox* box)
{
    if (box == &groupStatusBox)
        toggleGroupStatus();
    else if (box == &crossoverBox)
        applyCrossover();
    else
        otherBoxChanged (box);
}

void DeviceSettingsPanel::takeClicks()
{
    setEnabled (true);
    BoxLog::controlsChanged (*this); // they take clicks now
}
