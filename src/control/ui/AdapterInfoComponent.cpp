#include "control/ui/AdapterInfoComponent.h"

namespace
{
constexpr int margin = 8;
constexpr int rowHeight = 24;
constexpr int buttonWidth = 90;
constexpr float titleFontHeight = 16.0f;
constexpr float textFontHeight = 14.0f;
constexpr int updateAvailable = 1;
} // namespace

AdapterInfoComponent::AdapterInfoComponent (LatestSnapshot latestSnapshot, juce::Component* ownerComponent,
                                            FirmwareUpdateProgressWindow::Job update)
    : latest (std::move (latestSnapshot)), adapterUpdate (std::move (update)), owner (ownerComponent),
      updateButton (TRANS ("Update"))
{
    title.setText (TRANS ("ORV Adapter"), juce::dontSendNotification);
    title.setFont (juce::Font (titleFontHeight, juce::Font::bold));

    for (auto* label : {&title, &status, &firmware, &microphone, &potentiometer})
    {
        if (label != &title)
            label->setFont (juce::Font (textFontHeight));

        addAndMakeVisible (label);
    }

    updateButton.setTooltip (TRANS ("Update the adapter firmware."));
    updateButton.addListener (this);
    addAndMakeVisible (updateButton);
    setSize (panelWidth, panelHeight);
    refresh();
    startTimer (refreshMs);
}

AdapterInfoComponent::~AdapterInfoComponent()
{
    stopTimer();
    updateButton.removeListener (this);
}

void AdapterInfoComponent::refresh()
{
    const auto snapshot = latest != nullptr ? latest() : nullptr;

    if (snapshot == nullptr || !snapshot->adapter.present)
    {
        status.setText (TRANS ("No adapter"), juce::dontSendNotification);
        firmware.setText ({}, juce::dontSendNotification);
        microphone.setText ({}, juce::dontSendNotification);
        potentiometer.setText ({}, juce::dontSendNotification);
        updateButton.setEnabled (false);
        return;
    }

    const auto& adapter = snapshot->adapter;
    status.setText (TRANS ("Status") + ": " + (adapter.online ? TRANS ("Online") : TRANS ("Offline")),
                    juce::dontSendNotification);

    juce::String firmwareLine = TRANS ("Firmware") + ": " + adapter.softwareVersionText;

    if (adapter.firmwareStatus == updateAvailable)
        firmwareLine << " (" << TRANS ("update available") << ")";
    else if (adapter.firmwareStatus == 0)
        firmwareLine << " (" << TRANS ("up to date") << ")";

    firmware.setText (firmwareLine, juce::dontSendNotification);
    updateButton.setEnabled (adapter.online && adapter.firmwareStatus == updateAvailable && !adapter.firmwareBusy);

    microphone.setText (TRANS ("Microphone") + ": " +
                            (snapshot->microphone.present ? adapter.microphoneSerial : TRANS ("not connected")),
                        juce::dontSendNotification);
    potentiometer.setText (TRANS ("Level potentiometer") + ": " +
                               (adapter.potentiometerConnected ? TRANS ("connected") : TRANS ("not connected")),
                           juce::dontSendNotification);
}

void AdapterInfoComponent::buttonClicked (juce::Button*)
{
    if (adapterUpdate == nullptr || !updateButton.isEnabled())
        return;

    FirmwareUpdateProgressWindow::launch (adapterUpdate);
}

void AdapterInfoComponent::paint (juce::Graphics& g)
{
    g.fillAll (findColour (juce::ResizableWindow::backgroundColourId));
}

void AdapterInfoComponent::resized()
{
    auto area = getLocalBounds().reduced (margin);
    title.setBounds (area.removeFromTop (rowHeight));
    auto statusRow = area.removeFromTop (rowHeight);
    status.setBounds (statusRow);
    auto firmwareRow = area.removeFromTop (rowHeight);
    updateButton.setBounds (firmwareRow.removeFromRight (buttonWidth).reduced (0, 1));
    firmware.setBounds (firmwareRow);
    microphone.setBounds (area.removeFromTop (rowHeight));
    potentiometer.setBounds (area.removeFromTop (rowHeight));
}
