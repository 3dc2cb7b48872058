#include "settings/ui/DeviceControlComponent.h"

#include "controller/MainController.h"
#include "controller/SnapshotPublisher.h"
#include "devices/record/KNetDevice.h"
#include "layout/ui/GridColours.h"
#include "layout/ui/HexTestComponent.h"
#include "ui/KorvanLookAndFeel.h"

namespace
{
constexpr int margin = 5;
constexpr int separatorHeight = 2, separatorWidth = 240;
constexpr int captionWidth = 145;      // the captions are the longer texts
constexpr int serialValueWidth = 125;  // a serial number is a long value with a short caption
constexpr int crossoverRowHeight = 36; // two lines: the caption is the longest one
constexpr int soloMuteWidth = 32, soloMuteHeight = 24, soloMuteGap = 4;
constexpr int updateButtonWidth = 110, updateButtonHeight = 24;
constexpr float titleFont = 15.0f, textFont = 12.0f;
constexpr int firmwareUpToDate = 0, firmwareUpdateAvailable = 1;

/** A value as it is shown: "nothing known" in the language in use, a number as it is. */
juce::String shown (const juce::String& value)
{
    return value == DeviceInfo::notAvailable ? TRANS (DeviceInfo::notAvailable) : value;
}
} // namespace

DeviceControlComponent::DeviceControlComponent (Services servicesToUse, const ControllerSnapshot::Device& device,
                                                HexTestComponent* owner)
    : services (std::move (servicesToUse)), serial (device.serial), target (*services.controller, device.serial),
      cell (owner)
{
    build();
    setSize (width, height);

    // A copy of the device, made by the controller's owner, fills the rows when it arrives: a
    // device that went meanwhile keeps the "N/A" rows, shown until then (the update button off).
    fillConstructionRows();
    readConstructionRows();

    auto read = services.readStoredSwitch ? services.readStoredSwitch
                                          : StoredSwitchReader::fromController (*services.controller);
    storedSwitch = std::make_unique<StoredSwitchReader> (
        std::move (read),
        [safe = juce::Component::SafePointer<DeviceControlComponent> (this)] (const juce::String&,
                                                                              StoredSwitchReader::State state)
        {
            if (safe != nullptr)
                safe->storedValue->setText (StoredSwitchReader::text (state), juce::dontSendNotification);
        });

    startTimer (tickMs);
}

DeviceControlComponent::~DeviceControlComponent()
{
    stopTimer();
    storedSwitch.reset(); // waits for a read under way
}

juce::Label& DeviceControlComponent::addLabel (const juce::String& text, juce::Rectangle<int> bounds, bool caption,
                                               juce::Justification justification)
{
    auto label = std::make_unique<juce::Label> (juce::String(), text);
    label->setFont (juce::Font (textFont, caption ? juce::Font::bold : juce::Font::plain));
    label->setJustificationType (justification);
    label->setBounds (bounds);
    addAndMakeVisible (*label);
    labels.push_back (std::move (label));
    return *labels.back();
}

juce::Label& DeviceControlComponent::addSeparator (int y, bool light)
{
    auto& line = addLabel ({}, {margin, y, separatorWidth, separatorHeight}, false);
    line.setColour (juce::Label::backgroundColourId, light ? juce::Colours::lightgrey : juce::Colour (0xff505050));
    line.setOpaque (true);
    return line;
}

juce::Label& DeviceControlComponent::addRow (const juce::String& caption, const juce::String& initial, int& y,
                                             int rowValueWidth, int captionHeight)
{
    const int valueX = width - margin - rowValueWidth;
    addLabel (TRANS (caption), {margin, y, valueX - margin, captionHeight}, true);
    // The value is one line, beside the middle of a caption that may take two.
    auto& value = addLabel (initial.isEmpty() ? juce::String() : TRANS (initial),
                            {valueX, y + (captionHeight - rowHeight) / 2, rowValueWidth, rowHeight}, false,
                            juce::Justification::centredRight);
    y += captionHeight;
    return value;
}

void DeviceControlComponent::build()
{
    int y = margin;
    titleLabel = &addLabel ({}, {margin, y, width - 2 * margin, 24}, true);
    titleLabel->setFont (juce::Font (titleFont, juce::Font::bold));
    y += 26;
    addSeparator (y, true);
    y += 4;

    const auto separator = [this, &y]
    {
        y += 1;
        addSeparator (y, false);
        y += separatorHeight + 2;
    };

    modelValue = &addRow ("Model:", {}, y);
    separator();
    serialValue = &addRow ("Serial:", {}, y, serialValueWidth);
    separator();
    idValue = &addRow ("ID:", {}, y);
    separator();
    statusValue = &addRow ("Status:", "Normal", y);
    separator();

    addLabel (TRANS ("Solo / Mute:"), {margin, y + 3, captionWidth, rowHeight}, true);
    soloButton.setBounds (width - margin - 2 * soloMuteWidth - soloMuteGap, y, soloMuteWidth, soloMuteHeight);
    muteButton.setBounds (width - margin - soloMuteWidth, y, soloMuteWidth, soloMuteHeight);

    for (auto* b : {&soloButton, &muteButton})
    {
        b->setClickingTogglesState (true);
        b->addListener (this);
        addAndMakeVisible (*b);
    }

    soloButton.setColour (juce::TextButton::buttonOnColourId,
                          GridColours::find (*this, KorvanLookAndFeel::activeColourId));
    muteButton.setColour (juce::TextButton::buttonOnColourId,
                          GridColours::find (*this, KorvanLookAndFeel::alertColourId));
    y += 26;
    separator();

    storedValue = &addRow ("Stored Switch:", "On", y);
    separator();

    addLabel (TRANS ("I/O Level (dBFS):"), {margin, y, captionWidth, rowHeight}, true);
    inputLevel =
        &addLabel (TRANS ("-20"), {width - margin - 95, y, 40, rowHeight}, false, juce::Justification::centredRight);
    addLabel ("/", {width - margin - 57, y, 14, rowHeight}, false, juce::Justification::centred)
        .setBorderSize (juce::BorderSize<int> (1, 0, 1, 0)); // one character: the label's width is its own
    outputLevel =
        &addLabel (TRANS ("-10"), {width - margin - 45, y, 45, rowHeight}, false, juce::Justification::centredRight);
    y += rowHeight;
    separator();

    temperatureValue = &addRow ("Temp. (deg C):", "50", y);
    separator();

    crossoverValue = &addRow (DeviceInfo::bassManagementCaption, {}, y, valueWidth, crossoverRowHeight);
    crossoverCaption = labels[labels.size() - 2].get();
    crossoverCaption->setMinimumHorizontalScale (1.0f); // wrapped onto the second line, never squeezed onto one
    modeValue = &addRow ("Mode:", "N/A", y);
    separator();

    flatnessValue = &addRow ("Flatness (%):", {}, y);
    correlationValue = &addRow ("Correlated (%):", {}, y);
    separator();

    addLabel (TRANS ("Input(s) in Use:"), {margin, y, captionWidth, rowHeight}, true);
    inputsValue =
        &addLabel ({}, {width - margin - valueWidth, y, valueWidth, 56}, false, juce::Justification::topRight);
    y += 56;
    separator();

    addLabel (TRANS ("Firmware Version:"), {margin, y, width - 2 * margin, rowHeight}, true); // a line of its own
    y += rowHeight;
    firmwareValue =
        &addLabel ({}, {margin, y, width - 2 * margin, rowHeight}, false, juce::Justification::centredRight);

    updateButton.setBounds (width - margin - updateButtonWidth, height - margin - updateButtonHeight, updateButtonWidth,
                            updateButtonHeight);
    updateButton.addListener (this);
    addAndMakeVisible (updateButton);
}

void DeviceControlComponent::readConstructionRows()
{
    target.read<DeviceInfo> (
        [] (KNetDevice& d, SystemSetup& setup) { return DeviceInfo::read (d, setup); },
        [safe = juce::Component::SafePointer<DeviceControlComponent> (this)] (const std::optional<DeviceInfo>& copy)
        {
            if (safe != nullptr)
                safe->showCopy (copy.value_or (DeviceInfo()));
        });
}

void DeviceControlComponent::showCopy (const DeviceInfo& copy)
{
    info = copy;
    fillConstructionRows();

    // The device's bass-management filter goes out once, as the copy says it is needed, sent by
    // the controller's owner; the rows are copied again after it. The device's own state decides,
    // not the crossover row: a woofer system's row shows the woofer-system crossover.
    if (!info.hasModel || info.bassManagementFilterSent || bassManagementFilterAsked)
        return;

    bassManagementFilterAsked = true;
    target.change ([] (KNetDevice& d, SystemSetup&) { d.ensureBassManagementFilter(); },
                   [safe = juce::Component::SafePointer<DeviceControlComponent> (this)]
                   {
                       if (safe != nullptr)
                           safe->readConstructionRows();
                   });
}

void DeviceControlComponent::fillConstructionRows()
{
    // The inputs in use, the crossover, the layout state and the Stored switch are shown in the
    // words the device and its record give them, the same in every language.
    for (auto* asTheDeviceNamesIt : {inputsValue, crossoverValue, statusValue, storedValue})
        asTheDeviceNamesIt->getProperties().set ("keptAsItIs", true);

    titleLabel->setText (info.name, juce::dontSendNotification);
    modelValue->setText (info.modelText, juce::dontSendNotification);
    serialValue->setText (info.barcode, juce::dontSendNotification);
    idValue->setText (info.idText, juce::dontSendNotification);
    inputsValue->setText (info.inputsText, juce::dontSendNotification);
    crossoverCaption->setText (TRANS (info.crossoverCaption), juce::dontSendNotification);
    crossoverValue->setText (info.crossoverText, juce::dontSendNotification);
    modeValue->setText (TRANS (info.modeText), juce::dontSendNotification);
    flatnessValue->setText (shown (info.flatnessText), juce::dontSendNotification);
    correlationValue->setText (shown (info.correlationText), juce::dontSendNotification);
    soloButton.setToggleState (info.soloed, juce::dontSendNotification);
    muteButton.setToggleState (info.muted, juce::dontSendNotification);
    firmwareValue->setText (info.versionText, juce::dontSendNotification);

    const bool offered = info.firmwareStatus == firmwareUpToDate || info.firmwareStatus == firmwareUpdateAvailable;
    updateButton.setButtonText (info.firmwareStatus == firmwareUpToDate ? TRANS ("Up-to-date") : TRANS ("update"));
    updateButton.setEnabled (offered);
}

void DeviceControlComponent::timerCallback()
{
    showLiveValues();

    // One read at a time: while one is under way the tick asks nothing.
    storedSwitch->request ({serial});
}

void DeviceControlComponent::showLiveValues()
{
    if (services.snapshots == nullptr)
        return;

    const auto now = services.snapshots->get(); // kept while it is read
    const auto* device = now->findDevice (serial);

    if (device == nullptr)
        return;

    const auto live = DeviceLiveValues::read (*device);
    inputLevel->setText (shown (DeviceLiveValues::valueText (live.inputLevelDb)), juce::dontSendNotification);
    outputLevel->setText (shown (DeviceLiveValues::valueText (live.outputLevelDb)), juce::dontSendNotification);
    temperatureValue->setText (shown (DeviceLiveValues::valueText (live.temperature)), juce::dontSendNotification);

    switch (live.status())
    {
    case DeviceLiveValues::Status::clipped:
        statusValue->setText (TRANS ("Clipped!"), juce::dontSendNotification);
        break;
    case DeviceLiveValues::Status::protection:
        statusValue->setText (TRANS ("Protection On!"), juce::dontSendNotification);
        break;
    case DeviceLiveValues::Status::state:
        statusValue->setText (live.layoutState, juce::dontSendNotification);
        break;
    }
}

void DeviceControlComponent::buttonClicked (juce::Button* button)
{
    auto& controller = *services.controller;

    if (button == &soloButton || button == &muteButton)
    {
        // The click has flipped the button already; both off clears the whole group's states.
        if (!soloButton.getToggleState() && !muteButton.getToggleState())
            return controller.clearSoloMute();

        if (button == &soloButton)
        {
            muteButton.setToggleState (false, juce::dontSendNotification);
            controller.soloDevice (serial, false);
        }
        else
        {
            soloButton.setToggleState (false, juce::dontSendNotification);
            controller.muteDevice (serial, false);
        }

        return;
    }

    if (button == &updateButton)
    {
        // The box goes first (asynchronously, and this panel with it); the question comes after
        // it, and nothing after this touches the panel.
        auto confirm = services.confirmFirmwareUpdate;
        const auto device = serial;

        if (auto* box = findParentComponentOfClass<juce::CallOutBox>())
        {
            box->setVisible (false);
            box->dismiss();
        }

        if (confirm)
            juce::MessageManager::callAsync ([confirm, device] { confirm (device); });
    }
}

void DeviceControlComponent::paint (juce::Graphics& g)
{
    g.fillAll (getLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId));
}

juce::String DeviceControlComponent::getValueText (const juce::String& caption) const
{
    for (size_t i = 0; i + 1 < labels.size(); ++i)
        if (labels[i]->getText() == TRANS (caption))
            return labels[i + 1]->getText();

    return {};
}
