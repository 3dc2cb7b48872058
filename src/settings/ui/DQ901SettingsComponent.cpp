/*
 * Runs a dialog that shows one digital interface's settings and sends the user's edits back
 * through a DeviceTarget. The constructor lays out the controls disabled and asks for a copy of
 * the device's state. When it arrives, fill() shows it, attaches the handlers and enables the
 * dialog. From then on a toggle or LFE choice resends the whole channel setup, read back from the
 * controls, while group status and name have their own paths. Work on the device runs in lambdas
 * that hold values only, and replies reach the dialog through a SafePointer, since it may have
 * closed by then.
 */
#include "settings/ui/DQ901SettingsComponent.h"

#include "devices/DeviceModel.h"
#include "devices/record/KNetDevice.h"
#include "layout/ui/HexTestComponent.h"
#include "settings/DeviceSettingsRules.h"
#include "settings/ui/PanelWidth.h"
#include "setup/SystemSetup.h"
#include "ui/BoxLog.h"
#include "ui/TextRoom.h"

#include <array>

namespace
{
constexpr int margin = 5, toggleWidth = 45, toggleHeight = 24, lfeCrossoverHz = 120, lfeBoxWidth = 140;
constexpr int fourPairs = 4;

// Both model tests ignore case and can both be false for an unknown or empty model text, so
// callers need an answer for that third case.
bool isFourPairModel (const juce::String& model)
{
    return model.equalsIgnoreCase ("Q901A");
}

bool isEightPairModel (const juce::String& model)
{
    return model.equalsIgnoreCase ("Q901B");
}

// Index 0 gives "1A", 1 gives "1B" and 15 gives "8B" (15 / 2 + 1 = 8, odd means B).
juce::String channelText (int index)
{
    return juce::String (index / 2 + 1) + (index % 2 == 0 ? "A" : "B");
}

/** "LFE in 1A" ... "LFE in 8B", translated. */
juce::StringArray lfeItemTexts()
{
    // The order is that of the channel toggles: entry i names channel i + 1, and fill() relies on
    // this to turn an LFE channel into a box index.
    return {TRANS ("LFE in 1A"), TRANS ("LFE in 1B"), TRANS ("LFE in 2A"), TRANS ("LFE in 2B"),
            TRANS ("LFE in 3A"), TRANS ("LFE in 3B"), TRANS ("LFE in 4A"), TRANS ("LFE in 4B"),
            TRANS ("LFE in 5A"), TRANS ("LFE in 5B"), TRANS ("LFE in 6A"), TRANS ("LFE in 6B"),
            TRANS ("LFE in 7A"), TRANS ("LFE in 7B"), TRANS ("LFE in 8A"), TRANS ("LFE in 8B")};
}
} // namespace

/** Everything the dialog shows, copied at once by the controller's owner. */
struct DQ901SettingsComponent::Shown
{
    juce::String name, modelText;
    // These defaults are also what a device that was not found shows: with digital false, fill()
    // leaves the channel, LFE and group controls disabled.
    bool inGroup = false, digital = false;
    std::array<int, pairs> masks{};
    int lfe = 0;
};

DQ901SettingsComponent::DQ901SettingsComponent (MainController& controller, const ControllerSnapshot::Device& device,
                                                HexTestComponent* owner)
    : target (controller, device.serial), cell (owner)
{
    build();
    setEnabled (false); // until the copy arrives
    target.readModel<Shown> (
        &DQ901SettingsComponent::copy,
        [dialog = juce::Component::SafePointer<DQ901SettingsComponent> (this)] (const std::optional<Shown>& shown)
        {
            if (dialog != nullptr)
                dialog->fill (shown.value_or (Shown()));
        });
}

DQ901SettingsComponent::~DQ901SettingsComponent()
{
    // The handler captures this, so it is detached before the members go.
    nameEditor.onTextChange = nullptr;
}

void DQ901SettingsComponent::build()
{
    const auto line = [this] (juce::Label& l, int y)
    {
        l.setColour (juce::Label::backgroundColourId, juce::Colours::grey);
        l.setBounds (margin, y, width - 2 * margin, 1);
        addAndMakeVisible (l);
    };
    const auto label = [this] (juce::Label& l, const juce::String& text, juce::Rectangle<int> bounds)
    {
        l.setText (text, juce::dontSendNotification);
        l.setBounds (bounds);
        addAndMakeVisible (l);
    };

    nameEditor.setBounds (margin, margin, width - 2 * margin, 24);
    nameEditor.setEscapeAndReturnKeysConsumed (false); // Escape closes the dialog's call-out box
    nameEditor.setTooltip (TRANS ("Name of the AES/EBU Q901 device."));
    addAndMakeVisible (nameEditor);
    line (lines[0], 36);

    label (groupStatusLabel, TRANS ("Group Status"), {margin, 40, 140, 22});
    groupStatusBox.addItem (TRANS ("On"), groupOnId);
    groupStatusBox.addItem (TRANS ("Off"), groupOffId);
    groupStatusBox.setTooltip (
        TRANS ("Select if AES/EBU Q901 device should be active or deactive in the current group."));
    groupStatusBox.setBounds (margin, 64, 140, 24);
    line (lines[1], 92);

    label (channelsLabel, TRANS ("AES/EBU Digital Channels on Subwoofer Link"), {margin, 94, width - 2 * margin, 18});

    for (int i = 0; i < 2 * pairs; ++i)
    {
        auto& b = channelButtons[i];
        const int pair = i / 2, row = pair % fourPairs;
        // Pairs 1 to 4 fill the left column, 5 to 8 the right, with B 48 pixels beside A. For i =
        // 11 (6B): pair 5, row 1, x = 204 + 48 = 252, y = 136.
        const int x = (pair < fourPairs ? 13 : 204) + (i % 2 == 0 ? 0 : 48);
        b.setButtonText (channelText (i)); // a channel name, the same in every language
        b.setTooltip (TRANS ("Select channel to be summed to the Subwoofer Link output."));
        b.setBounds (x, 112 + row * 24, toggleWidth, toggleHeight);
        addAndMakeVisible (b);
    }

    label (lfeLabel, TRANS ("LFE Channel"), {margin, 212, 140, 20});
    lfeBox.setTooltip (TRANS ("Select a channel where the LFE signal is carried. The channel must also be "
                              "selected to be reproduced above."));
    lfeBox.setBounds (margin, 234, lfeBoxWidth, 24); // at least as wide as its label
    line (lines[2], 266);

    // The text for the Q901A stands until fill() finds a Q901B and replaces it.
    note.setText (TRANS ("Please select the 'Used with Q901A' from the subwoofer(s) settings to use Subwoofer Link "
                         "output signal correctly in the Multichannel AES/EBU setup."),
                  juce::dontSendNotification);
    note.setJustificationType (juce::Justification::topLeft);
    note.setBounds (margin, 270, width - 2 * margin, 84);
    addAndMakeVisible (note);

    for (auto* box : {&groupStatusBox, &lfeBox})
    {
        box->setEditableText (false);
        box->setTextWhenNothingSelected ({});
        box->setTextWhenNoChoicesAvailable (TRANS ("(no choices)"));
        addAndMakeVisible (*box);
    }

    setSize (width, height);
    // The channels' heading takes one line: the panel grows to the width it needs.
    PanelWidth::grow (*this, TextRoom::labelWidth (channelsLabel) + 2 * margin, margin);
}

// Static, so it cannot touch a component: it runs where the controller's owner has the model, and
// only the returned values reach the dialog.
DQ901SettingsComponent::Shown DQ901SettingsComponent::copy (DeviceModel& model, KNetDevice& device, SystemSetup& setup)
{
    Shown v;
    v.name = device.getName();
    v.modelText = device.getModelName();
    v.inGroup = model.isGroupOn();
    v.digital = setup.getGroupInputType() == DeviceSettingsRules::digitalGroupInput;

    for (int p = 0; p < pairs; ++p)
        v.masks[static_cast<size_t> (p)] = model.getAesChannel (p + 1);

    // The call fills five values; only the LFE channel is shown, so the other four are dropped.
    int crossover = 0, plus10 = 0, redirect = 0, redirectChannel = 0;
    model.getLfeRouting (v.lfe, crossover, plus10, redirect, redirectChannel);
    return v;
}

void DQ901SettingsComponent::fill (const Shown& v)
{
    const bool digital = v.digital;
    const int lfe = v.lfe;
    // Kept because sendChannelSettings() later chooses the four-pair or eight-pair call by it.
    modelText = v.modelText;

    // No handler runs while the dialog fills itself.
    nameEditor.setText (v.name, false);
    groupStatusBox.setSelectedId (v.inGroup ? groupOnId : groupOffId, juce::dontSendNotification);
    const int shownPairs = isEightPairModel (modelText) ? pairs : fourPairs;

    for (int i = 0; i < 2 * pairs; ++i)
    {
        auto& b = channelButtons[i];
        const int pair = i / 2;
        // Bit 1 is channel A and bit 2 channel B: mask 2 lights only B, mask 3 both. Pairs beyond
        // shownPairs stay off whatever their mask holds.
        b.setToggleState (pair < shownPairs && (v.masks[static_cast<size_t> (pair)] & (i % 2 == 0 ? 1 : 2)) != 0,
                          juce::dontSendNotification);
        b.setEnabled (digital);
        b.setVisible (!(isFourPairModel (modelText) && pair >= fourPairs));
    }

    // The name editor is not in this group: the name can be edited even when the group input is
    // not digital.
    lfeBox.setEnabled (digital);
    groupStatusBox.setEnabled (digital);
    channelsLabel.setEnabled (digital);
    note.setEnabled (digital);

    lfeBox.clear (juce::dontSendNotification);
    lfeBox.addItem (TRANS ("No LFE"), 1);
    // 8 items for a Q901A, 16 for a Q901B. For other models the box holds "No LFE" alone and
    // nothing is selected.
    const int lfeItems = isFourPairModel (modelText) ? 2 * fourPairs : (isEightPairModel (modelText) ? 2 * pairs : 0);

    if (isEightPairModel (modelText))
        note.setText (TRANS ("Please select the 'Used with Q901B' from the subwoofer(s) settings to use Subwoofer "
                             "Link output signal correctly in the Multichannel AES/EBU setup."),
                      juce::dontSendNotification);

    const auto items = lfeItemTexts();

    for (int i = 0; i < lfeItems; ++i)
        lfeBox.addItem (items[i], i + 2);

    // "No LFE" sits at index 0, so the index equals the LFE channel: channel 3 selects index 3,
    // "LFE in 2A" (id 4). A channel outside the list falls back to "No LFE".
    if (lfeItems > 0)
        lfeBox.setSelectedItemIndex (lfe >= 1 && lfe <= lfeItems ? lfe : 0, juce::dontSendNotification);

    // Nothing stands beside the box: it is as wide as its longest item needs in the language in use,
    // and the panel grows with it.
    lfeBox.setSize (juce::jmax (lfeBoxWidth, TextRoom::comboBoxWidth (lfeBox)), lfeBox.getHeight());
    PanelWidth::grow (*this, lfeBox.getRight() + margin, margin);

    // Attached after the copy is shown, so a user's first click sends the device's own settings
    // with one change, not the blank toggles of build().
    groupStatusBox.addListener (this);
    lfeBox.addListener (this);

    for (auto& b : channelButtons)
        b.addListener (this);

    // Runs at each edit of the text, not only on Return.
    nameEditor.onTextChange = [this] { applyDeviceName(); };
    setEnabled (true);
    BoxLog::controlsChanged (*this); // they take clicks now
}

void DQ901SettingsComponent::comboBoxChanged (juce::ComboBox* box)
{
    if (box == &groupStatusBox)
        toggleGroupStatus();
    else if (box == &lfeBox)
        sendChannelSettings();
}

void DQ901SettingsComponent::buttonClicked (juce::Button* button)
{
    // JUCE has already flipped the toggle when this runs, so the masks are built from the new
    // state.
    for (auto& b : channelButtons)
        if (button == &b)
            sendChannelSettings();
}

void DQ901SettingsComponent::sendChannelSettings()
{
    // Without a selection (a model of neither kind) the LFE goes off, never to channel -1.
    const int lfe = juce::jmax (0, lfeBox.getSelectedItemIndex());
    // One mask per pair, A adding 1 and B adding 2: with 1A, 1B and 3B on, m is {3, 0, 2, 0, 0, 0,
    // 0, 0}.
    std::array<int, pairs> m{};

    for (int i = 0; i < 2 * pairs; ++i)
        if (channelButtons[i].getToggleState())
            m[static_cast<size_t> (i / 2)] += i % 2 == 0 ? 1 : 2;

    const bool fourPairModel = isFourPairModel (modelText);
    // Captures copies, not this, so the change does not depend on the dialog staying open.
    target.changeModel (
        [lfe, m, fourPairModel] (DeviceModel& model, KNetDevice&, SystemSetup&)
        {
            model.setLfeRouting (lfe, lfeCrossoverHz, false, false, 0, false);

            // A Q901A gets its four pairs only; any other model text, an unknown one included,
            // takes the eight-pair call.
            if (fourPairModel)
                model.setAesChannels (m[0], m[1], m[2], m[3], true, false);
            else
                model.setAesChannels8 (m[0], m[1], m[2], m[3], m[4], m[5], m[6], m[7], true, false);
        });
}

void DQ901SettingsComponent::toggleGroupStatus()
{
    // The combo only tells of the item that was not shown: each pick flips the membership once.
    target.change (
        [] (KNetDevice& device, SystemSetup& setup)
        {
            setup.toggleGroupMembership (&device);
            // Comes after the flip, so the routing is updated with the new membership in place.
            setup.updateDigitalRouting();
        },
        [dialog = juce::Component::SafePointer<DQ901SettingsComponent> (this)]
        {
            // Dialog and cell can each be gone when the change is done, so both are checked before
            // the cell is redrawn.
            if (dialog != nullptr && dialog->cell != nullptr)
                dialog->cell->repaint();
        });
}

void DQ901SettingsComponent::applyDeviceName()
{
    target.rename (nameEditor.getText());
}

void DQ901SettingsComponent::paint (juce::Graphics& g)
{
    g.fillAll (getLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId));
}
