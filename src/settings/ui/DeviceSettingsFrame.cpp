#include "settings/ui/DeviceSettingsFrame.h"

#include "devices/DeviceModel.h"
#include "devices/SpeakerGroup.h"
#include "devices/record/KNetDevice.h"
#include "layout/ui/HexTestComponent.h"
#include "settings/DeviceSettingsRules.h"
#include "settings/ui/PanelWidth.h"
#include "setup/SystemSetup.h"
#include "ui/TextRoom.h"
#include "ui/TextSizes.h"

#include <memory>
#include <optional>

namespace Rules = DeviceSettingsRules;

namespace
{
constexpr int margin = 5, columnWidth = 140, rightColumn = 155, rowHeight = 22, lineThickness = 1;
const char* channelTip = "Select channel to be reproduced.";
} // namespace

DeviceSettingsFrame::DeviceSettingsFrame (MainController& controller, const ControllerSnapshot::Device& device,
                                          HexTestComponent* owner, int height, bool showCrossover)
    : DeviceSettingsPanel (controller, device.serial, owner)
{
    build (height, showCrossover);
    setEnabled (false);
    target.readModel<Values> (
        &DeviceSettingsFrame::copyValues,
        [frame = juce::Component::SafePointer<DeviceSettingsFrame> (this)] (const std::optional<Values>& copy)
        {
            if (frame != nullptr)
                frame->fill (copy.value_or (Values()));
        });
}

DeviceSettingsFrame::Values DeviceSettingsFrame::copyValues (DeviceModel& model, KNetDevice& device, SystemSetup& setup)
{
    Values v;
    v.name = device.getName();
    v.inGroup = model.isGroupOn();
    v.inputSelect = model.getInputSelect();
    v.digitalGroup = setup.getGroupInputType() == Rules::digitalGroupInput;
    model.getCrossover (v.crossover);
    v.calibrationGroupId = model.getCalibrationGroupId();

    if (auto* group = setup.getActiveGroup())
    {
        int hz = 0;
        group->getCrossoverMode (hz, v.globalCrossover);
    }

    return v;
}

void DeviceSettingsFrame::build (int height, bool showCrossover)
{
    const auto label = [this] (juce::Label& l, const char* text, juce::Rectangle<int> bounds)
    {
        l.setText (TRANS (text), juce::dontSendNotification);
        l.setBounds (bounds);
        addAndMakeVisible (l);
    };
    const auto line = [this] (juce::Label& l, juce::Rectangle<int> bounds)
    {
        l.setColour (juce::Label::backgroundColourId, juce::Colours::grey);
        l.setBounds (bounds);
        addAndMakeVisible (l);
    };

    nameEditor.setBounds (margin, margin, width - 2 * margin, 24);
    nameEditor.setEscapeAndReturnKeysConsumed (false); // Escape closes the dialog's call-out box
    nameEditor.setTooltip (TRANS ("Name of the monitor."));
    addAndMakeVisible (nameEditor);
    line (topLine, {margin, 36, width - 2 * margin, lineThickness});

    label (groupStatusLabel, "Group Status", {margin, 40, columnWidth, rowHeight});
    groupStatusBox.addItem (TRANS ("On"), groupOnId);
    groupStatusBox.addItem (TRANS ("Off"), groupOffId);
    groupStatusBox.setTooltip (TRANS ("Select if the monitor should be active or deactive in the current group."));
    groupStatusBox.setBounds (margin, 64, columnWidth, 24);
    line (columnLine, {width / 2, 40, lineThickness, 50});

    label (calibrationGroupLabel, "Calibration Group ID", {rightColumn, 40, columnWidth, rowHeight});
    calibrationGroupSlider.setSliderStyle (juce::Slider::IncDecButtons);
    calibrationGroupSlider.setTextBoxStyle (juce::Slider::TextBoxLeft, false, 60, 24);
    calibrationGroupSlider.setRange (Rules::minCalibrationGroupId, Rules::maxCalibrationGroupId, 1.0);
    calibrationGroupSlider.setTooltip (
        TRANS ("Set a calibration group ID number, all monitors sharing the same ID number are calibrated as a "
               "symmetric group. Set to 0 to always calibrate individually."));
    calibrationGroupSlider.setBounds (rightColumn, 64, columnWidth, 24);
    addAndMakeVisible (calibrationGroupSlider);
    line (middleLine, {margin, 96, width - 2 * margin, lineThickness});

    label (analogLabel, "Analog Input", {margin, 100, columnWidth, rowHeight});
    label (digitalLabel, "Digital Input", {rightColumn, 100, columnWidth, rowHeight});

    const auto toggle = [this] (juce::ToggleButton& b, const char* text, juce::Rectangle<int> bounds)
    {
        b.setButtonText (TRANS (text));
        b.setTooltip (TRANS (channelTip));
        b.setBounds (bounds);
        addAndMakeVisible (b);
    };
    toggle (analogButton, "On", {margin, 124, columnWidth, rowHeight}); // "On" is a long word in some languages
    toggle (digitalAButton, "A", {rightColumn, 124, 60, rowHeight});
    toggle (digitalBButton, "B", {rightColumn + 65, 124, 60, rowHeight});
    line (bottomLine, {margin, 152, width - 2 * margin, lineThickness});

    // Nothing stands beside the bass management headings: they take the whole row.
    label (bassManagementLabel, "Bass Management", {margin, 155, width - 2 * margin, 16});
    label (crossoverLabel, "Crossover", {margin, 170, width - 2 * margin, 16});

    for (int i = 0; i < Rules::crossoverItems; ++i)
        crossoverBox.addItem (TRANS (Rules::crossoverItemTexts()[i]), i + 1);

    crossoverBox.setTooltip (TRANS ("Selected the bass management crossover frequency. Control disabled if the "
                                    "setting is global and enabled if individual."));
    crossoverBox.setBounds (margin, 187, columnWidth, 24);
    // Nothing stands beside the box either: it is as wide as its longest item needs.
    crossoverBox.setSize (juce::jmax (columnWidth, TextRoom::comboBoxWidth (crossoverBox)), 24);
    label (globalNote, "<- Set Globally", {margin, 212, columnWidth, 17}); // under the box it explains
    globalNote.setFont (juce::Font (TextSizes::hint));

    for (auto* box : {&groupStatusBox, &crossoverBox})
    {
        box->setEditableText (false);
        box->setTextWhenNoChoicesAvailable (TRANS ("(no choices)"));
        addAndMakeVisible (*box);
    }

    for (auto* c :
         std::initializer_list<juce::Component*>{&bassManagementLabel, &crossoverLabel, &crossoverBox, &globalNote})
        c->setVisible (showCrossover);

    setSize (width, height);
    // The right column as wide as the calibration group heading needs in the language in use, the
    // crossover's row as its longest item: the panel grows with them.
    PanelWidth::grow (*this,
                      juce::jmax (rightColumn + TextRoom::labelWidth (calibrationGroupLabel) + margin,
                                  crossoverBox.getRight() + margin),
                      margin);
}

void DeviceSettingsFrame::fill (const Values& v)
{
    // No handler runs while the dialog fills itself.
    nameEditor.setText (v.name, false);
    groupStatusBox.setSelectedId (v.inGroup ? groupOnId : groupOffId, juce::dontSendNotification);
    digitalAButton.setToggleState ((v.inputSelect & 1) != 0, juce::dontSendNotification);
    digitalBButton.setToggleState ((v.inputSelect & 2) != 0, juce::dontSendNotification);
    analogButton.setToggleState ((v.inputSelect & 4) != 0, juce::dontSendNotification);

    for (auto* c : std::initializer_list<juce::Component*>{&digitalAButton, &digitalBButton, &digitalLabel})
        c->setEnabled (v.digitalGroup);

    analogButton.setEnabled (!v.digitalGroup);
    analogLabel.setEnabled (!v.digitalGroup);

    crossoverBox.setEnabled (!v.globalCrossover);
    globalNote.setVisible (v.globalCrossover && crossoverBox.isVisible());

    if (v.crossover == Rules::fullBand)
        crossoverBox.setSelectedId (1, juce::dontSendNotification);
    else
        crossoverBox.setText (Rules::crossoverText (v.crossover), juce::dontSendNotification);

    groupStatusBox.addListener (this);
    crossoverBox.addListener (this);

    for (auto* b : {&analogButton, &digitalAButton, &digitalBButton})
        b->addListener (this);

    calibrationGroupSlider.addListener (this);

    // Shown without notification: the fill writes nothing back. A stored ID outside 0 ... 100 shows
    // 0 and stays stored until the slider is moved.
    calibrationGroupSlider.setValue (Rules::shownCalibrationGroupId (v.calibrationGroupId), juce::dontSendNotification);

    nameEditor.onTextChange = [this] { applyMonitorName(); };
    takeClicks();
}

void DeviceSettingsFrame::buttonClicked (juce::Button* button)
{
    if (button == &analogButton || button == &digitalAButton || button == &digitalBButton)
        updateChannels();
}

void DeviceSettingsFrame::sliderValueChanged (juce::Slider* slider)
{
    if (slider == &calibrationGroupSlider)
        applyCalibrationGroupId();
}

void DeviceSettingsFrame::toggleGroupStatus()
{
    // The combo only tells of the item that was not shown: each pick flips the membership once.
    // The membership rules may refuse it (a model that plays only analog, a TK monitor only
    // digital): the box shows what the setup holds afterwards.
    auto inGroup = std::make_shared<std::optional<bool>>();
    target.change (
        [inGroup] (KNetDevice& device, SystemSetup& setup)
        {
            setup.toggleGroupMembership (&device);
            *inGroup = device.isGroupOn();
        },
        [frame = juce::Component::SafePointer<DeviceSettingsFrame> (this), inGroup]
        {
            if (frame == nullptr)
                return;

            if (inGroup->has_value())
                frame->groupStatusBox.setSelectedId (**inGroup ? groupOnId : groupOffId, juce::dontSendNotification);

            if (frame->cell != nullptr)
                frame->cell->repaint();
        });
}

void DeviceSettingsFrame::updateChannels()
{
    const int mask = Rules::channelMask (digitalAButton.getToggleState(), digitalBButton.getToggleState(),
                                         analogButton.getToggleState());
    target.changeModel (
        [mask] (DeviceModel& model, KNetDevice&, SystemSetup& setup)
        {
            model.setInputSelect (mask, false, true, false, false);

            if (setup.getGroupCount() > 0 && setup.getGroupInputType() == Rules::digitalGroupInput)
                model.setAesChannels (mask, 0, 0, 0, false, false);
        });
}

void DeviceSettingsFrame::applyCrossover()
{
    const int value = Rules::crossoverOfItem (crossoverBox.getSelectedItemIndex());
    target.changeModel ([value] (DeviceModel& model, KNetDevice&, SystemSetup&) { model.setCrossover (value, false); });
}

void DeviceSettingsFrame::applyMonitorName()
{
    target.rename (nameEditor.getText());
}

void DeviceSettingsFrame::applyCalibrationGroupId()
{
    const int id = static_cast<int> (calibrationGroupSlider.getValue());
    target.changeModel ([id] (DeviceModel& model, KNetDevice&, SystemSetup&) { model.setCalibrationGroupId (id); });
}

void DeviceSettingsFrame::hideInputRows()
{
    for (auto* c : std::initializer_list<juce::Component*>{&analogLabel, &digitalLabel, &analogButton, &digitalAButton,
                                                           &digitalBButton, &bottomLine})
        c->setVisible (false);
}

//==============================================================================
MonGen1SettingsComponent::MonGen1SettingsComponent (MainController& controller,
                                                    const ControllerSnapshot::Device& device,
                                                    HexTestComponent* gridCell)
    : DeviceSettingsFrame (controller, device, gridCell, height, true)
{
}

MonitorSettingsComponent::MonitorSettingsComponent (MainController& controller,
                                                    const ControllerSnapshot::Device& device,
                                                    HexTestComponent* gridCell)
    : DeviceSettingsFrame (controller, device, gridCell, height, true)
{
}
