#include "settings/ui/WooferSettingsComponent.h"

#include "devices/DeviceModel.h"
#include "devices/record/KNetDevice.h"
#include "settings/PartnerChoice.h"
#include "settings/ui/PanelWidth.h"
#include "setup/SystemSetup.h"
#include "ui/BoxLog.h"
#include "ui/TextRoom.h"

namespace
{
constexpr int margin = 5, rightColumn = 155, columnWidth = 140;

bool isCandidateModel (const juce::String& model)
{
    for (const char* m : {"Q203A", "Q205A", "Q207B", "Q208A"})
        if (model == m)
            return true;

    return false;
}
} // namespace

WooferSettingsComponent::WooferSettingsComponent (MainController& controller, const ControllerSnapshot::Device& device,
                                                  HexTestComponent* gridCell)
    : DeviceSettingsFrame (controller, device, gridCell, height, false)
{
    systemLabel.setText (TRANS ("Woofer System"), juce::dontSendNotification);
    systemLabel.setBounds (rightColumn, 156, columnWidth, 18);
    alignLabel.setText (TRANS ("Align"), juce::dontSendNotification);
    alignLabel.setBounds (rightColumn, 174, columnWidth, 18);
    partnerBox.setTooltip (TRANS ("Selected the monitor to calibrate with the Woofer System."));
    partnerBox.setEditableText (false);
    partnerBox.setTextWhenNothingSelected ({});
    partnerBox.setTextWhenNoChoicesAvailable (TRANS ("(no choices)"));
    // The partner's name and serial are long: the box takes the row of the hidden crossover too.
    partnerBox.setBounds (margin, 196, getWidth() - 2 * margin, 24);

    for (auto* c : std::initializer_list<juce::Component*>{&systemLabel, &alignLabel, &partnerBox})
        addAndMakeVisible (c);

    partnerBox.setEnabled (false); // until the partners' copy arrives
    partnerBox.addListener (this);
    readPartners();
}

WooferSettingsComponent::Partners WooferSettingsComponent::copyPartners (DeviceModel& own, SystemSetup& setup)
{
    Partners p;
    const auto serial = own.getSerialText();

    for (int i = 0; i < setup.getNumDevices(); ++i)
    {
        auto* device = setup.getDevice (i);
        auto* model = device != nullptr ? device->getModel() : nullptr;

        if (model == nullptr || !model->isGroupOn() || !isCandidateModel (device->getModelName()))
            continue;

        p.items.add (PartnerChoice::itemText (device->getName(), device->getUniqueIdText(), " : "));

        if (PartnerChoice::sameId (model->getPhaseCalibratedWith(), serial))
            p.chosen = p.items.size(); // a later match replaces an earlier one
    }

    return p;
}

void WooferSettingsComponent::readPartners()
{
    target.readModel<Partners> (
        [] (DeviceModel& own, KNetDevice&, SystemSetup& setup) { return copyPartners (own, setup); },
        [dialog = juce::Component::SafePointer<WooferSettingsComponent> (this)] (const std::optional<Partners>& copy)
        {
            if (dialog != nullptr)
                dialog->showPartners (copy.value_or (Partners()));
        });
}

void WooferSettingsComponent::showPartners (const Partners& partners)
{
    partnerBox.clear (juce::dontSendNotification);
    partnerBox.addItem (TRANS ("None"), noneId);

    for (int i = 0; i < partners.items.size(); ++i)
        partnerBox.addItem (partners.items[i], i + noneId + 1);

    partnerBox.resized(); // its font fits the new items
    partnerBox.setEnabled (true);

    // The right column as wide as its headings need in the language in use, the partner's row as
    // wide as its longest item: the panel grows with them.
    PanelWidth::grow (*this,
                      juce::jmax (rightColumn + TextRoom::labelWidth (systemLabel) + margin,
                                  rightColumn + TextRoom::labelWidth (alignLabel) + margin,
                                  TextRoom::comboBoxWidth (partnerBox) + 2 * margin),
                      margin);

    // The box had no selection: the handler runs once with the shown item and applies it again.
    partnerBox.setSelectedItemIndex (partners.chosen, juce::sendNotificationAsync);
    BoxLog::controlsChanged (*this); // the partner's box takes clicks now
}

void WooferSettingsComponent::comboBoxChanged (juce::ComboBox* box)
{
    if (box == &partnerBox)
        partnerChosen();
    else
        DeviceSettingsFrame::comboBoxChanged (box);
}

void WooferSettingsComponent::partnerChosen()
{
    const auto id = PartnerChoice::idOfItem (partnerBox.getText());
    target.changeModel ([id] (DeviceModel& model, KNetDevice&, SystemSetup& setup)
                        { PartnerChoice::apply (setup, model, model.getSerialText(), id); });
}
