/*
 * Runs the settings dialog of a subwoofer with one analog and two digital inputs, keeping its
 * controls in step with the stored settings. A refresh copies the values into a Shown struct, and
 * show() fills the controls from that copy alone. User actions go the other way: a handler reads
 * the toggles and boxes into plain values, then hands target.changeModel a lambda that alters the
 * model. The used-with and high-pass changes add a second lambda that updates the dialog
 * afterwards, through a SafePointer because the dialog may be closed by then.
 */
#include "settings/ui/SubGen2SettingsComponent.h"

#include "devices/DeviceModel.h"
#include "devices/ModelFactory.h"
#include "devices/SpeakerGroup.h"
#include "devices/record/KNetDevice.h"
#include "settings/DeviceSettingsRules.h"
#include "settings/PartnerChoice.h"
#include "setup/SystemSetup.h"
#include "ui/NamedControls.h"

namespace Rules = DeviceSettingsRules;

namespace
{
constexpr int margin = 5, rightColumn = 155, lfeCrossoverHz = 120, highPassOffHz = 85;
// These are the stored multichannel modes; 0 stands for neither toggle, so the two exclude each
// other by construction.
constexpr int usedWithQ901A = 1, usedWithQ901B = 2;

/** Whether an in-group digital interface of the first (Q901A) and of the second (Q901B)
    generation exists. */
void findInterfaces (SystemSetup& setup, bool& hasQ901A, bool& hasQ901B)
{
    // The flags only ever go from false to true here, so the caller must pass them in as false.
    // Devices without a model or outside the group are skipped and cannot enable a used-with
    // toggle.
    for (int i = 0; i < setup.getNumDevices(); ++i)
    {
        auto* device = setup.getDevice (i);
        auto* model = device != nullptr ? device->getModel() : nullptr;

        if (model == nullptr || !model->isGroupOn())
            continue;

        const auto& traits = ModelFactory::traitsOfClassIgnoringCase (device->getClassName());
        hasQ901A = hasQ901A || (traits.isDigitalInterface() && traits.generation == 1);
        hasQ901B = hasQ901B || (traits.isDigitalInterface() && traits.generation == 2);
    }
}
} // namespace

SubGen2SettingsComponent::SubGen2SettingsComponent (MainController& controller,
                                                    const ControllerSnapshot::Device& device,
                                                    HexTestComponent* gridCell)
    : SubwooferSettingsBase (controller, device, gridCell, height, TRANS ("<- Set Globally"))
{
    // The base constructor has already built the shared rows, so only this dialog's own controls
    // are added here.
    const auto channelTip = TRANS ("Select channel to be reproduced.");
    addLine (lines[0], {margin, 96, width - 2 * margin, 1});
    addLabel (analogLabel, TRANS ("Analog Input"), {margin, 100, 140, 20});
    addToggle (analogButton, TRANS ("On"), {margin, 122, 140, 22}, channelTip); // "On" is long in some languages
    addLabel (digitalLabel, TRANS ("Digital Input"), {rightColumn, 100, 140, 20});
    addToggle (digitalAButton, TRANS ("A"), {rightColumn, 122, 50, 22}, channelTip);
    // B is placed from the right edge, at x = 208 in a 300 wide dialog. resized() repeats the 92,
    // so change both together.
    addToggle (digitalBButton, TRANS ("B"), {width - 92, 122, 50, 22}, channelTip);
    addLine (lines[1], {margin, 150, width - 2 * margin, 1});

    addLabel (lfeGainLabel, TRANS ("LFE Gain"), {margin, 154, 140, 20});
    addPlus10Toggle (plus10Button, {margin, 176, 80, 22});
    addLabel (lfeChannelLabel, TRANS ("LFE Channel"), {rightColumn, 154, 140, 20});
    NamedControls::setName (lfeBox, "LFE Channel");
    addLfeBox (lfeBox, {TRANS ("No LFE"), TRANS ("LFE in A"), TRANS ("LFE in B")}, {rightColumn, 176, 140, 24},
               TRANS ("Select a digital channel carrying the LFE signal. This channel must also be selected for "
                      "reproduction above."));
    addLine (lines[2], {margin, 204, width - 2 * margin, 1});

    addLabel (usedWithLabel, TRANS ("Digital Input Used With"), {margin, 208, 145, 44}); // two lines beside the toggles
    addToggle (q901AButton, TRANS ("Q901A"), {rightColumn, 208, 100, 22},
               TRANS ("Check if the subwoofer is receiving an audio signal from a Korvan Q901A device. Leave unchecked "
                      "if the audio is a normal stereo signal."));
    addToggle (q901BButton, TRANS ("Q901B"), {rightColumn, 230, 100, 22},
               TRANS ("Check if the subwoofer is receiving audio signal from Korvan Q901B device. Leave unchecked if "
                      "audio is normal stereo signal."));
    addLine (lines[3], {margin, 256, width - 2 * margin, 1});

    placeBassManagement (260);
    addToggle (highPassButton, TRANS ("High pass analog outputs 85Hz"), {margin, 350, width - 2 * margin, 24},
               TRANS ("Check if analog audio outputs of the subwoofer need to be HP filtered at 85Hz for the analog "
                      "monitors without own bass management HP filter."));

    // This must stay last: show() writes to the controls built above, and the panel stays disabled
    // until a first copy has arrived.
    refreshFromDevice();
}

void SubGen2SettingsComponent::resized()
{
    // When fitTexts() widens the panel, B keeps its distance of 92 from the right edge: at a width
    // of 340 it moves to x = 248. The setSize() in the base constructor does not reach this
    // override, since the derived part does not exist yet at that point.
    digitalBButton.setTopLeftPosition (getWidth() - 92, digitalBButton.getY());
}

/** Everything the dialog shows, copied at once by the controller's owner. */
struct SubGen2SettingsComponent::Shown
{
    SharedValues shared;
    // The value is a bit mask: 1 is digital A, 2 is digital B and 4 is the analog input, so the
    // default means analog only.
    int inputSelect = 4;
    int usedWith = 0;
    bool hasQ901A = false, hasQ901B = false; ///< an in-group interface of that generation exists
    int lfeChannel = 0, lfeCrossover = lfeCrossoverHz, plus10 = 0;
    bool highPassModel = false;
    std::vector<Monitor> monitors;
    juce::String serial, partner;
};

void SubGen2SettingsComponent::refreshFromDevice()
{
    // The first lambda captures nothing, so it cannot touch the dialog; what show() needs must
    // travel in Shown. A new row therefore needs a field there, a line here and a line in show().
    readAndShow<SubGen2SettingsComponent, Shown> (
        *this,
        [] (DeviceModel& model, KNetDevice& device, SystemSetup& setup)
        {
            Shown v;
            v.shared = copyShared (model, device, setup);
            v.inputSelect = model.getInputSelect();
            model.getMultiChannelAes (v.usedWith);
            findInterfaces (setup, v.hasQ901A, v.hasQ901B);
            // getLfeRouting() fills five values at once; the two redirect values are not shown by
            // this dialog and are dropped.
            int redirect = 0, redirectChannel = 0;
            model.getLfeRouting (v.lfeChannel, v.lfeCrossover, v.plus10, redirect, redirectChannel);
            v.highPassModel = device.isLargeSubwooferModel();
            // Serial and partner serve the two directions of the pairing in show(): monitors that
            // name this subwoofer, and the monitor this subwoofer names.
            v.serial = model.getSerialText();
            v.partner = model.getPhaseCalibratedWith();
            v.monitors = listMonitors (setup, " : ");
            return v;
        },
        &SubGen2SettingsComponent::show);
}

void SubGen2SettingsComponent::show (const Shown& v)
{
    const auto& shared = v.shared;
    showSharedRows (shared);

    // The bits are tested one by one, so 3 ticks A and B and leaves analog clear. Nothing is
    // notified, so a refresh does not come back as a click and get sent.
    digitalAButton.setToggleState ((v.inputSelect & 1) != 0, juce::dontSendNotification);
    digitalBButton.setToggleState ((v.inputSelect & 2) != 0, juce::dontSendNotification);
    analogButton.setToggleState ((v.inputSelect & 4) != 0, juce::dontSendNotification);

    const bool digital = shared.digitalGroup;

    for (juce::Component* c : std::initializer_list<juce::Component*>{&digitalAButton, &digitalBButton, &digitalLabel,
                                                                      &lfeChannelLabel, &q901AButton, &q901BButton})
        c->setEnabled (digital);

    analogButton.setEnabled (!digital);
    analogLabel.setEnabled (!digital);
    // In an analog group the LFE box disappears, while its label only turns grey.
    lfeBox.setVisible (digital);

    q901AButton.setToggleState (v.usedWith == usedWithQ901A, juce::dontSendNotification);
    q901BButton.setToggleState (v.usedWith == usedWithQ901B, juce::dontSendNotification);

    // This has to follow the loop above, which would otherwise enable A and B again. While a
    // used-with mode is stored, the channel toggles and the LFE box are locked.
    if (q901AButton.getToggleState() || q901BButton.getToggleState())
    {
        digitalAButton.setEnabled (false);
        digitalBButton.setEnabled (false);
        lfeBox.setEnabled (false);
    }
    else
    {
        // Needed because an earlier refresh may have disabled the box, and the dialog is reused
        // from one refresh to the next.
        lfeBox.setEnabled (true);
    }

    // The presence of an in-group interface has the last word on these two toggles.
    q901AButton.setEnabled (v.hasQ901A);
    q901BButton.setEnabled (v.hasQ901B);

    plus10Button.setToggleState (v.plus10 != 0, juce::dontSendNotification);

    // The stored channel is also the item index: 0 is no LFE, 1 is A, 2 is B. Another value, say
    // 7, clears the box; its index then reads -1, which tells sendChannels() to keep the stored
    // channel.
    if (v.lfeChannel >= 0 && v.lfeChannel < lfeBox.getNumItems())
        lfeBox.setSelectedItemIndex (v.lfeChannel, juce::dontSendNotification);
    else
        lfeBox.setSelectedId (0, juce::dontSendNotification);

    highPassButton.setVisible (v.highPassModel);
    highPassButton.setToggleState (shared.crossover == highPassCrossover, juce::dontSendNotification);
    // For the high-pass value showCrossover() returns before it touches the enabled state, so the
    // box stays disabled as set here. For other values it sets the state again from the global
    // flag.
    getCrossoverBox().setEnabled (!highPassButton.getToggleState());
    showCrossover (shared.crossover, shared.globalCrossover);

    // The "Phase Align" list: a monitor naming this subwoofer is chosen again (its handler runs
    // once, asynchronously, and applies the pairing anew). Otherwise the monitor the subwoofer
    // names is only shown: opening the dialog never changes a pairing.
    auto& box = getPhaseAlignBox();
    box.clear (juce::dontSendNotification);
    // If several monitors name this subwoofer, the last one listed wins; for the monitor it names
    // itself, the first match is kept.
    int naming = -1, named = -1;

    for (size_t i = 0; i < v.monitors.size(); ++i)
    {
        // Item IDs start at 1 because JUCE keeps 0 for "nothing selected"; the item index stays
        // equal to the position in v.monitors.
        box.addItem (v.monitors[i].itemText, static_cast<int> (i) + 1);

        if (PartnerChoice::sameId (v.monitors[i].partnerText, v.serial))
            naming = static_cast<int> (i);

        if (named < 0 && PartnerChoice::sameId (v.monitors[i].uniqueIdText, v.partner))
            named = static_cast<int> (i);
    }

    box.resized(); // its font fits the new items
    fitTexts();

    // With no match in either direction the box stays cleared and shows its "No partner" text.
    if (naming >= 0)
        box.setSelectedItemIndex (naming, juce::sendNotificationAsync);
    else if (named >= 0)
        box.setSelectedItemIndex (named, juce::dontSendNotification);
}

void SubGen2SettingsComponent::comboBoxChanged (juce::ComboBox* box)
{
    // The LFE choice is sent together with the input toggles; the shared boxes are left to the
    // base class.
    if (box == &lfeBox)
        sendChannels();
    else
        SubwooferSettingsBase::comboBoxChanged (box);
}

void SubGen2SettingsComponent::buttonClicked (juce::Button* button)
{
    // The cast below is sound because the pointer has just been compared with two ToggleButton
    // members.
    if (button == &analogButton || button == &digitalAButton || button == &digitalBButton || button == &plus10Button)
        sendChannels();
    else if (button == &q901AButton || button == &q901BButton)
        usedWithClicked (*static_cast<juce::ToggleButton*> (button));
    else if (button == &highPassButton)
        highPassClicked();
}

void SubGen2SettingsComponent::sendChannels()
{
    // The controls are read here, before the change is handed over, so the lambda carries plain
    // copies and needs no dialog.
    const int chosenLfe = lfeBox.getSelectedItemIndex();
    const bool plus10 = plus10Button.getToggleState();
    const int mask = Rules::channelMask (digitalAButton.getToggleState(), digitalBButton.getToggleState(),
                                         analogButton.getToggleState());
    target.changeModel (
        [=] (DeviceModel& model, KNetDevice&, SystemSetup& setup)
        {
            // A stored LFE channel the list does not hold stays until the user picks one.
            int lfe = chosenLfe, crossover = 0, plus = 0, redirect = 0, redirectChannel = 0;

            // Only the channel is taken from this read. The crossover and gain it returns are
            // ignored, as the next call passes 120 Hz and the toggle's state.
            if (lfe < 0)
                model.getLfeRouting (lfe, crossover, plus, redirect, redirectChannel);

            model.setLfeRouting (lfe, lfeCrossoverHz, plus10, false, 0, false);
            model.setInputSelect (mask, false, true, true, false);
            auto* group = setup.getActiveGroup();

            // The digital channels are set as well only if the active group really runs in digital
            // mode; with no group or an analog one, the input selection above is the whole change.
            if (setup.getGroupCount() > 0 && group != nullptr &&
                group->getEffectiveInputMode() == Rules::digitalGroupInput)
                model.setAesChannels (mask, 0, 0, 0, true, false);
        });
}

void SubGen2SettingsComponent::usedWithClicked (juce::ToggleButton& clicked)
{
    // The clicked toggle already has its new state here. Ticking one clears the other silently, so
    // one click leads to one send; unticking leaves both clear, which is sent as mode 0.
    if (clicked.getToggleState())
    {
        auto& other = &clicked == &q901AButton ? q901BButton : q901AButton;
        other.setToggleState (false, juce::dontSendNotification);
    }

    sendUsedWithSetting();
}

void SubGen2SettingsComponent::sendUsedWithSetting()
{
    // The refresh afterwards is needed because the mode decides whether A, B and the LFE box are
    // enabled. It reads the stored value back instead of relying on the toggles.
    const int mode = q901AButton.getToggleState() ? usedWithQ901A : (q901BButton.getToggleState() ? usedWithQ901B : 0);
    target.changeModel ([mode] (DeviceModel& model, KNetDevice&, SystemSetup&)
                        { model.setMultiChannelAes (mode, false); },
                        [dialog = juce::Component::SafePointer<SubGen2SettingsComponent> (this)]
                        {
                            if (dialog != nullptr)
                                dialog->refreshFromDevice();
                        });
}

void SubGen2SettingsComponent::highPassClicked()
{
    // The crossover it turns to off depends on the active group's crossover mode: decided by the
    // controller's owner with the change, and the box shows what was made.
    struct Made
    {
        // The flag stays false if the change did not run, and then the crossover row is left as it
        // was. The struct is shared because one lambda fills it and the other reads it.
        bool made = false, global = false;
        int value = highPassCrossover;
    };

    const bool on = highPassButton.getToggleState();
    auto made = std::make_shared<Made>();
    target.changeModel (
        [on, made] (DeviceModel& model, KNetDevice&, SystemSetup& setup)
        {
            int groupCrossover = highPassOffHz;

            if (auto* group = setup.getActiveGroup())
                group->getCrossoverMode (groupCrossover, made->global);

            // Turning the filter off under a global group crossover of, say, 100 Hz gives 100;
            // with an individual crossover or no active group it gives 85.
            made->value = on ? highPassCrossover : (made->global ? groupCrossover : highPassOffHz);
            model.setCrossover (made->value, false);
            made->made = true;
        },
        [dialog = juce::Component::SafePointer<SubGen2SettingsComponent> (this), on, made]
        {
            if (dialog != nullptr && made->made)
                dialog->showHighPass (on, made->value, made->global);
        });
}

void SubGen2SettingsComponent::showHighPass (bool on, int value, bool global)
{
    // Only the crossover row is updated. A full refresh would also rebuild the "Phase Align" list
    // and could apply a pairing again.
    auto& box = getCrossoverBox();
    auto& note = getGlobalNote();

    if (on)
    {
        // The box shows the filter's 85 Hz although the stored value is the special high-pass one,
        // and it stays locked until the toggle is cleared.
        box.setText (Rules::crossoverText (highPassOffHz), juce::dontSendNotification);
        box.setEnabled (false);
        note.setVisible (false);
        return;
    }

    box.setEnabled (!global);
    note.setVisible (global);

    if (value == Rules::fullBand)
        box.setSelectedId (1, juce::dontSendNotification);
    else
        box.setText (Rules::crossoverText (value), juce::dontSendNotification);
}

void SubGen2SettingsComponent::phaseAlignChosen()
{
    // The partner is identified by the ID inside the item's text, so listMonitors() and idOfItem()
    // must agree on the text's form. This runs for a user's pick and also when show() reselects a
    // monitor that names this subwoofer.
    const auto id = PartnerChoice::idOfItem (getPhaseAlignBox().getText());
    target.changeModel ([id] (DeviceModel& model, KNetDevice&, SystemSetup& setup)
                        { PartnerChoice::apply (setup, model, model.getSerialText(), id); });
}
