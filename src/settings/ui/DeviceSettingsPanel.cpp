#include "settings/ui/DeviceSettingsPanel.h"

#include "layout/ui/HexTestComponent.h"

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
