/*
 * Builds and serves the rows that the subwoofer dialogs share: name, group status, subwoofer group
 * ID, bass management crossover and phase-align partner. The constructor creates these controls
 * and leaves the panel disabled; a derived dialog then positions the lower rows with
 * placeBassManagement() and adds its own controls through the helpers. On a refresh, copyShared()
 * and listMonitors() gather plain values, and showSharedRows() and showCrossover() display them
 * without notifying listeners. User edits travel back through the apply methods, which pass their
 * value to the target.
 */
#include "settings/ui/SubwooferSettingsBase.h"

#include "devices/DeviceModel.h"
#include "devices/SpeakerGroup.h"
#include "devices/record/KNetDevice.h"
#include "layout/ui/EditGroupComponent.h"
#include "layout/ui/HexTestComponent.h"
#include "settings/DeviceSettingsRules.h"
#include "settings/PartnerChoice.h"
#include "settings/ui/PanelWidth.h"
#include "setup/SystemSetup.h"
#include "ui/TextRoom.h"
#include "ui/TextSizes.h"

#include <algorithm>
#include <memory>

namespace Rules = DeviceSettingsRules;

namespace
{
constexpr int margin = 5, columnWidth = 140, rightColumn = 155, rowHeight = 22;
// Used in two places: as the global crossover a group receives with its first subwoofer, and as
// the frequency displayed while the high-pass value is stored.
constexpr int firstSubwooferCrossoverHz = 85;
} // namespace

SubwooferSettingsBase::SubwooferSettingsBase (MainController& controller, const ControllerSnapshot::Device& device,
                                              HexTestComponent* owner, int height, const juce::String& globalNoteText)
    : DeviceSettingsPanel (controller, device.serial, owner)
{
    // This is a placeholder until showSharedRows() puts in the real name; passing false keeps it
    // from counting as an edit.
    nameEditor.setText (TRANS ("Subwoofer Name"), false);
    nameEditor.setEscapeAndReturnKeysConsumed (false); // Escape closes the dialog's call-out box
    addControl (nameEditor, {margin, margin, width - 2 * margin, 24}, TRANS ("Name of the subwoofer."));
    addLine (topLine, {margin, 36, width - 2 * margin, 1});

    addLabel (groupStatusLabel, TRANS ("Group Status"), {margin, 40, columnWidth, rowHeight});
    groupStatusBox.addItem (TRANS ("On"), groupOnId);
    groupStatusBox.addItem (TRANS ("Off"), groupOffId);
    prepareBox (groupStatusBox);
    addControl (groupStatusBox, {margin, 64, columnWidth, 24},
                TRANS ("Select if the subwoofer should be active or deactive in the current group."));
    addLine (columnLine, {width / 2, 40, 1, 50});

    addLabel (subwooferGroupLabel, TRANS ("Subwoofer Group ID"), {rightColumn, 40, columnWidth, rowHeight});
    subwooferGroupSlider.setSliderStyle (juce::Slider::IncDecButtons);
    subwooferGroupSlider.setTextBoxStyle (juce::Slider::TextBoxLeft, false, 50, 20);
    // The step of 1.0 keeps the slider on whole numbers, so the cast to int in
    // applySubwooferGroupId() loses nothing.
    subwooferGroupSlider.setRange (Rules::minCalibrationGroupId, Rules::maxCalibrationGroupId, 1.0);
    addControl (subwooferGroupSlider, {rightColumn, 64, columnWidth, 24},
                TRANS ("Set a subwoofer group ID number, all subwoofers sharing the same ID number are calibrated as a "
                       "subwoofer group. Set to 0 to always calibrate individually."));

    // The ID is the index plus 1. Full band must stay the first item, because showCrossover()
    // selects it by ID 1, and the order must match what Rules::crossoverOfItem() expects of an
    // index.
    for (int i = 0; i < Rules::crossoverItems; ++i)
        crossoverBox.addItem (TRANS (Rules::crossoverItemTexts()[i]), i + 1);

    prepareBox (crossoverBox);
    crossoverBox.setTooltip (TRANS ("Selected the bass management crossover frequency. Control disabled if the "
                                    "setting is global and enabled if individual."));
    addAndMakeVisible (crossoverBox);
    bassManagementLabel.setText (TRANS ("Bass Management"), juce::dontSendNotification);
    crossoverLabel.setText (TRANS ("Crossover"), juce::dontSendNotification);
    phaseAlignLabel.setText (TRANS ("Phase Align"), juce::dontSendNotification);
    globalNote.setText (globalNoteText, juce::dontSendNotification);
    globalNote.setFont (juce::Font (TextSizes::hint));

    for (auto* l : {&bassManagementLabel, &crossoverLabel, &phaseAlignLabel, &globalNote})
        addAndMakeVisible (*l);

    // prepareBox() sets its own placeholder texts, so it must run before the two "No partner"
    // texts or it would overwrite them.
    prepareBox (phaseAlignBox);
    // A subwoofer paired with no listed monitor, or in a group without one, says so.
    phaseAlignBox.setTextWhenNothingSelected (TRANS ("No partner"));
    phaseAlignBox.setTextWhenNoChoicesAvailable (TRANS ("No partner"));
    phaseAlignBox.setTooltip (TRANS ("Selected the monitor to phase match at the selected crossover frequency."));
    addAndMakeVisible (phaseAlignBox);

    // The name editor is not connected here; refreshed() gives it its callback.
    groupStatusBox.addListener (this);
    crossoverBox.addListener (this);
    phaseAlignBox.addListener (this);
    subwooferGroupSlider.addListener (this);
    setSize (width, height);
    setEnabled (false); // until the first copy arrives
}

void SubwooferSettingsBase::addControl (juce::Component& c, juce::Rectangle<int> bounds, const juce::String& tooltip)
{
    // A plain Component has no tooltip setter, so the cast finds out whether this control offers
    // one; a control without it is still placed and shown.
    if (tooltip.isNotEmpty())
        if (auto* client = dynamic_cast<juce::SettableTooltipClient*> (&c))
            client->setTooltip (tooltip);

    c.setBounds (bounds);
    addAndMakeVisible (c);
}

void SubwooferSettingsBase::addLabel (juce::Label& l, const juce::String& text, juce::Rectangle<int> bounds)
{
    l.setText (text, juce::dontSendNotification);
    addControl (l, bounds);
}

void SubwooferSettingsBase::addLine (juce::Label& l, juce::Rectangle<int> bounds)
{
    // A separator is just a Label without text whose grey background fills bounds one pixel wide
    // or high.
    l.setColour (juce::Label::backgroundColourId, juce::Colours::grey);
    addControl (l, bounds);
}

void SubwooferSettingsBase::addToggle (juce::ToggleButton& b, const juce::String& text, juce::Rectangle<int> bounds,
                                       const juce::String& tooltip)
{
    b.setButtonText (text);
    addControl (b, bounds, tooltip);
    // Clicks arrive in the derived dialog's buttonClicked(), which must recognise the button by
    // its address.
    b.addListener (this);
}

void SubwooferSettingsBase::addLfeBox (juce::ComboBox& box, const juce::StringArray& items, juce::Rectangle<int> bounds,
                                       const juce::String& tooltip)
{
    // Items get IDs from 1, so the selected index counts from 0 in the order given. The
    // second-generation dialog uses that index directly as the LFE channel, with "No LFE" first.
    for (int i = 0; i < items.size(); ++i)
        box.addItem (items[i], i + 1);

    prepareBox (box);
    addControl (box, bounds, tooltip);
    box.addListener (this);
}

void SubwooferSettingsBase::addPlus10Toggle (juce::ToggleButton& b, juce::Rectangle<int> bounds)
{
    addToggle (b, TRANS ("+10dB"), bounds,
               TRANS ("Check if the LFE need to be reproduced +10dB compared to the main channels. Note: No effect if "
                      "no LFE channel defined above."));
}

void SubwooferSettingsBase::prepareBox (juce::ComboBox& box)
{
    // A box that wants other placeholder texts has to set them after this call.
    box.setEditableText (false);
    box.setTextWhenNothingSelected ({});
    box.setTextWhenNoChoicesAvailable (TRANS ("(no choices)"));
}

void SubwooferSettingsBase::placeBassManagement (int y)
{
    // Nothing stands beside the bass management headings: they take the whole row.
    bassManagementLabel.setBounds (margin, y, width - 2 * margin, 18);
    // The constructor adds these controls without bounds, so a derived dialog has to call this
    // once for them to appear. The crossover box must already hold its items here, as its width is
    // measured from them.
    crossoverLabel.setBounds (margin, y + 20, width - 2 * margin, 18);
    crossoverBox.setBounds (margin, y + 40, columnWidth, 24);
    // Nothing stands beside the box either: it is as wide as its longest item needs.
    crossoverBox.setSize (juce::jmax (columnWidth, TextRoom::comboBoxWidth (crossoverBox)), 24);
    globalNote.setBounds (margin, y + 66, columnWidth, 18);
    // The partner's name and serial are long: its box takes a row of its own, the dialog's width.
    phaseAlignLabel.setBounds (rightColumn, y + 66, columnWidth, 18);
    phaseAlignBox.setBounds (margin, y + 88, width - 2 * margin, 24);
}

void SubwooferSettingsBase::fitTexts()
{
    // The right column as wide as its heading needs, the partner's and the crossover's rows as wide
    // as their longest items: the panel grows with them.
    PanelWidth::grow (
        *this,
        std::max ({rightColumn + TextRoom::labelWidth (subwooferGroupLabel) + margin,
                   TextRoom::comboBoxWidth (phaseAlignBox) + 2 * margin, crossoverBox.getRight() + margin}),
        margin);
}

SubwooferSettingsBase::SharedValues SubwooferSettingsBase::copyShared (DeviceModel& model, KNetDevice& device,
                                                                       SystemSetup& setup)
{
    // Runs inside the read of a refresh and uses only its arguments, never the dialog's controls.
    SharedValues v;
    v.name = device.getName();
    v.inGroup = model.isGroupOn();
    model.getCrossover (v.crossover);
    v.subwooferGroupId = model.getSubwooferGroupId();

    // Without an active group the digital, group crossover and global fields keep the defaults of
    // SharedValues.
    if (auto* group = setup.getActiveGroup())
    {
        v.digitalGroup = setup.getGroupCount() > 0 && group->getEffectiveInputMode() == Rules::digitalGroupInput;
        group->getCrossoverMode (v.groupCrossover, v.globalCrossover);
    }

    return v;
}

std::vector<SubwooferSettingsBase::Monitor> SubwooferSettingsBase::listMonitors (SystemSetup& setup,
                                                                                 const juce::String& separator)
{
    std::vector<Monitor> monitors;

    // The list follows device order, and the dialog relies on that when it turns a position in it
    // into an item index. Each entry also carries the partner its monitor names, so pairings can
    // be matched later without the model.
    for (int i = 0; i < setup.getNumDevices(); ++i)
    {
        auto* device = setup.getDevice (i);
        auto* model = device != nullptr ? device->getModel() : nullptr;

        // A monitor outside the group is left out, so it cannot be offered as a phase-align
        // partner.
        if (model != nullptr && model->isGroupOn() && device->getModelTraits().playsMonitor())
            monitors.push_back ({PartnerChoice::itemText (device->getName(), device->getUniqueIdText(), separator),
                                 device->getUniqueIdText(), model->getPhaseCalibratedWith()});
    }

    return monitors;
}

void SubwooferSettingsBase::showSharedRows (const SharedValues& v)
{
    // Showing a copy changes nothing: a refresh posts no rename and no ID, only a user's edit does.
    nameEditor.setText (v.name, false);
    // The selection is set silently because a notified change would flip the membership, as
    // toggleGroupStatus() does on each pick.
    groupStatusBox.setSelectedId (v.inGroup ? groupOnId : groupOffId, juce::dontSendNotification);

    // A stored ID outside 0 ... 100 shows 0 and stays stored until the slider is moved.
    subwooferGroupSlider.setValue (Rules::shownCalibrationGroupId (v.subwooferGroupId), juce::dontSendNotification);
}

void SubwooferSettingsBase::showCrossover (int crossover, bool globalCrossover)
{
    // The high-pass value is not a frequency to display, so 85 Hz stands in for it. The early
    // return leaves the enabled state and the note as they are; the caller decides about the box.
    if (crossover == highPassCrossover)
    {
        crossoverBox.setText (Rules::crossoverText (firstSubwooferCrossoverHz), juce::dontSendNotification);
        return;
    }

    // setText() selects the item with that very text if there is one, and otherwise just displays
    // the frequency.
    if (crossover == Rules::fullBand)
        crossoverBox.setSelectedId (1, juce::dontSendNotification);
    else
        crossoverBox.setText (Rules::crossoverText (crossover), juce::dontSendNotification);

    // A global crossover belongs to the group, so the box is locked and the note explains why.
    crossoverBox.setEnabled (!globalCrossover);
    globalNote.setVisible (globalCrossover);
}

void SubwooferSettingsBase::refreshed()
{
    fitTexts();

    // The callback is set once and kept over later refreshes. Until it is set, typing in the
    // editor posts no rename.
    if (nameEditor.onTextChange == nullptr)
        nameEditor.onTextChange = [this] { applyName(); };

    takeClicks();
}

void SubwooferSettingsBase::otherBoxChanged (juce::ComboBox* box)
{
    // What a partner choice does is up to the derived dialog, through the virtual
    // phaseAlignChosen().
    if (box == &phaseAlignBox)
        phaseAlignChosen();
}

void SubwooferSettingsBase::sliderValueChanged (juce::Slider* slider)
{
    if (slider == &subwooferGroupSlider)
        applySubwooferGroupId();
}

void SubwooferSettingsBase::toggleGroupStatus()
{
    // The item chosen is not read: each pick flips the membership once. The first subwoofer of a
    // group without bass management brings a global 85 Hz crossover with it.
    auto found = std::make_shared<bool> (false);
    // The shared flag reports back whether the change ran; if it did not, the display is left
    // alone.
    target.change (
        [found] (KNetDevice& device, SystemSetup& setup)
        {
            // The check comes before the toggle, so it judges the setup as it was without this
            // change. With no active group the crossover step is skipped, but the membership is
            // toggled all the same.
            if (!setup.hasSubwoofer() && !setup.isBassManagementActive())
                if (auto* group = setup.getActiveGroup())
                    group->setCrossoverMode (firstSubwooferCrossoverHz, true);

            setup.toggleGroupMembership (&device);
            *found = true;
        },
        [dialog = juce::Component::SafePointer<SubwooferSettingsBase> (this), found]
        {
            if (dialog != nullptr && *found)
                dialog->showMembershipChanged();
        });
}

void SubwooferSettingsBase::showMembershipChanged()
{
    // The dialog can exist without a grid cell. With one, the group page around it is found by
    // walking up the parents, so the page and the cell show the new membership too.
    if (cell != nullptr)
    {
        if (auto* page = cell->findParentComponentOfClass<EditGroupComponent>())
            page->updateFromGroup();

        cell->repaint();
    }

    // The membership is read back from the device, since the picked item only triggered a flip and
    // may not match the result.
    refreshFromDevice();
}

void SubwooferSettingsBase::applyCrossover()
{
    // The index is turned into a value before the change is handed over, so the lambda does not
    // depend on the box.
    const int value = Rules::crossoverOfItem (crossoverBox.getSelectedItemIndex());
    target.changeModel ([value] (DeviceModel& model, KNetDevice&, SystemSetup&) { model.setCrossover (value, false); });
}

void SubwooferSettingsBase::applySubwooferGroupId()
{
    const int id = static_cast<int> (subwooferGroupSlider.getValue());
    target.changeModel ([id] (DeviceModel& model, KNetDevice&, SystemSetup&) { model.setSubwooferGroupId (id); });
}

void SubwooferSettingsBase::applyName()
{
    // Called on each text change, so a rename goes out while the user types, without waiting for
    // Return or a loss of focus.
    target.rename (nameEditor.getText());
}
