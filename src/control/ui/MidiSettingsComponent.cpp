/*
 * Builds and runs the MIDI settings dialog: a row of controls per function, the device lists,
 * channel, step size and a view of the handler's message log. The constructor builds the controls,
 * sizes the dialog to their texts and then loads the stored settings without notifications. After
 * that, a change made by the user is written to the settings file at once and announced to the
 * handler. Confirm checks for duplicate controller numbers and keeps what was written; closing in
 * another way makes the destructor write back the values read on opening.
 */
#include "control/ui/MidiSettingsComponent.h"

#include "control/ui/JuceMidiPorts.h"
#include "ui/TextRoom.h"

namespace
{
using F = MidiFunction;

constexpr float labelFontHeight = 15.0f;
constexpr float logFontHeight = 12.0f;
constexpr int toggleWidth = 152, toggleHeight = 24;
constexpr int numberBoxWidth = 100, numberBoxHeight = 20;
constexpr int typeListWidth = 120, typeListHeight = 20; // its items' translations are long
constexpr int valueLabelWidth = 124, valueLabelHeight = 16;
constexpr int numberTextWidth = 40, numberTextHeight = 20;
constexpr int stepBoxX = 163;   // under the controller numbers
constexpr int rightHalfX = 400; // the rows of the group functions start right of it
constexpr int buttonWidth = 150, buttonHeight = 32, buttonBottomGap = 41;
constexpr int toggleTypeId = 1, momentaryTypeId = 2; // list ids: position + 1
constexpr int noOutputId = 1;                        // "No output" heads the output list
constexpr int firstDeviceInputId = 1;
constexpr int firstDeviceOutputId = 2;
constexpr int lowestCheckedController = 1; // 0 may be shared by several functions
constexpr int highestController = 127;

const char* const typeTooltip =
    "CC Type: Toggle type syncs data between ORV and MIDI controller if supported by MIDI controller; Momentary "
    "type only transfer data from MIDI controller to ORV. (Off=0, On = 127)";

/** Where a function's controls sit: toggle, number box and type list (or the value label). */
struct RowPlace
{
    F function;
    int toggleX, toggleY, boxX, boxY, typeX, typeY;
};

// Positions for columns of the standard width; placeFunctionToggles() moves them when texts need
// more room. buildControls() walks this table, so a function without an entry would get no visible
// controls, although loadSettings() and applyChange() would still go through its row.
const RowPlace rowPlaces[] = {
    {F::volume, 8, 294, 163, 296, 268, 298},        {F::volumeUp, 8, 325, 163, 326, 268, 326},
    {F::volumeDown, 8, 355, 163, 356, 268, 356},    {F::mute, 8, 385, 163, 386, 268, 386},
    {F::dim, 8, 415, 163, 416, 268, 416},           {F::presetLevel1, 8, 457, 163, 458, 269, 458},
    {F::presetLevel2, 8, 487, 163, 488, 269, 490},  {F::bassBypass, 8, 517, 163, 518, 269, 520},
    {F::group1, 426, 295, 580, 296, 686, 296},      {F::group2, 426, 327, 580, 326, 686, 326},
    {F::group3, 426, 356, 580, 356, 686, 356},      {F::group4, 426, 385, 580, 386, 686, 386},
    {F::group5, 426, 416, 580, 416, 686, 416},      {F::group6, 426, 457, 580, 458, 686, 458},
    {F::group7, 426, 488, 580, 488, 686, 488},      {F::group8, 426, 518, 580, 518, 686, 518},
    {F::group9, 426, 547, 580, 548, 686, 548},      {F::group10, 426, 576, 580, 578, 686, 578},
    {F::groupChange, 426, 608, 580, 608, 686, 609},
};

const juce::Rectangle<int> enableBounds{16, 8, 376, 24};
const juce::Rectangle<int> inputListBounds{16, 90, 376, 24};
const juce::Rectangle<int> outputListBounds{16, 144, 376, 24};
const juce::Rectangle<int> logHeadingBounds{404, 63, 376, 24};
const juce::Rectangle<int> logBounds{408, 88, 376, 140};

// The stored type is used directly as the position in the type list, so the two constants must
// match the order in which buildControls() adds the items. The -1 for other values is also what a
// combo box gives as its index with nothing picked.
int typeToPosition (int type)
{
    return type == MidiFunctionType::toggle || type == MidiFunctionType::momentary ? type : -1;
}
} // namespace

MidiSettingsComponent::MidiSettingsComponent (MidiHandler& handlerToUse, MidiPorts& portsToUse,
                                              juce::PropertiesFile& settingsFile)
    : showWarning (showMidiWarningBox), handler (handlerToUse), ports (portsToUse), userSettings (settingsFile)
{
    closeDialog = [this] { closeWindow(); };
    buildControls();
    // The controls must exist with their texts by now: the width depends on them, and setSize()
    // calls resized(), which lays them out.
    setSize (dialogWidth + placeFunctionToggles(), dialogHeight);
    // The log view is filled only by changeListenerCallback(), so it stays empty until the handler
    // next announces a change.
    handler.messageLogChanged.addChangeListener (this);
    loadSettings();
}

MidiSettingsComponent::~MidiSettingsComponent()
{
    // Only a successful Confirm sets this flag. Cancel and closing the window both end here, and
    // the changes already written are undone.
    if (!confirmed)
        saveSettings();

    // Without this the handler's broadcaster would keep a pointer to a deleted dialog.
    handler.messageLogChanged.removeChangeListener (this);
}

void MidiSettingsComponent::addLabel (juce::Label& label, const juce::String& text, const juce::String& tooltip,
                                      bool bold, juce::Rectangle<int> bounds)
{
    label.setName ("new label");
    label.setText (TRANS (text), juce::dontSendNotification);
    label.setTooltip (tooltip.isEmpty() ? juce::String() : TRANS (tooltip));
    label.setFont (juce::Font (labelFontHeight, bold ? juce::Font::bold : juce::Font::plain));
    label.setJustificationType (juce::Justification::topLeft);
    label.setEditable (false, false, false);
    // The theme's text colour: black would not read on the dark theme's window.
    label.setColour (juce::Label::backgroundColourId, juce::Colours::transparentBlack);
    label.setBounds (bounds);
    addAndMakeVisible (label);
}

void MidiSettingsComponent::setUpNumberBox (juce::Slider& slider, double minimum, double maximum, double step,
                                            const juce::String& tooltip)
{
    slider.setName ("new slider");
    slider.setSliderStyle (juce::Slider::IncDecButtons);
    slider.setTextBoxStyle (juce::Slider::TextBoxLeft, false, numberTextWidth, numberTextHeight);
    slider.setRange (minimum, maximum, step);
    slider.setTooltip (TRANS (tooltip));
    slider.addListener (this);
    addAndMakeVisible (slider);
}

void MidiSettingsComponent::buildControls()
{
    enableToggle.setName ("new toggle button");
    enableToggle.setButtonText (TRANS ("Enable ORV MIDI interface"));
    enableToggle.setTooltip (TRANS ("Enable MIDI control in ORV."));
    enableToggle.addListener (this);
    addAndMakeVisible (enableToggle);

    addLabel (inputHeading, "MIDI Input Device", "ORV receives MIDI commands from this device.", false,
              {10, 66, 376, 24});
    addLabel (outputHeading, "MIDI Output Device", "ORV sends MIDI commants to this device.", false,
              {10, 120, 376, 24});
    addLabel (channelHeading, "MIDI Channel", {}, false, {12, 180, 296, 24});
    addLabel (logHeading, "MIDI Command Log", {}, false, logHeadingBounds);
    addLabel (stepHeading, "Volume Step Size", {}, false, {160, 576, 208, 20});

    const juce::Rectangle<int> headingBounds[] = {{5, 264, 140, 24},   {163, 264, 92, 24},  {268, 264, 100, 20},
                                                  {426, 264, 140, 24}, {580, 264, 100, 24}, {688, 264, 100, 20}};
    const char* const headingTexts[] = {"ORV Function", "CC", "Type"};

    // Both halves share the three texts: index 4 takes text 1, "CC", at x 580. There are six
    // bounds, so columnHeadings must not hold more entries than that.
    for (std::size_t i = 0; i < columnHeadings.size(); ++i)
        addLabel (columnHeadings[i], headingTexts[i % 3], {}, true, headingBounds[i]);

    for (auto* list : {&inputList, &outputList})
    {
        list->setName ("new combo box");
        list->setEditableText (false);
        list->setJustificationType (juce::Justification::centredLeft);
        list->setTextWhenNoChoicesAvailable (TRANS ("(no choices)"));
        list->setTooltip (TRANS ("Selected MIDI device to be used with ORV."));
        list->addListener (this);
        addAndMakeVisible (list);
    }
    outputList.setBounds (outputListBounds);

    setUpNumberBox (channelBox, MidiSettings::lowestChannel, MidiSettings::highestChannel, 1,
                    "Select MIDI device channel to receive MIDI commands.");
    channelBox.setBounds (16, 201, 100, 24);
    // The smallest step is both the lower limit and the interval, so the box offers multiples of
    // it.
    setUpNumberBox (stepBox, MidiSettings::smallestStep, MidiSettings::largestStep, MidiSettings::smallestStep,
                    "Step size used with Volume+ and Volume- functions.");
    stepBox.setBounds (stepBoxX, 600, 100, 24);

    logView.setName ("new text editor");
    logView.setMultiLine (true);
    logView.setReadOnly (true);
    logView.setScrollbarsShown (true);
    logView.setCaretVisible (false);
    logView.setPopupMenuEnabled (true);
    logView.setFont (juce::Font (logFontHeight, juce::Font::plain));
    logView.setTooltip (TRANS ("MIDI commands received from the selected MIDI device. TIP: A message type and ID for "
                               "desired control can be solved by touching the control and read from this log."));
    addAndMakeVisible (logView);

    confirmButton.setButtonText (TRANS ("Confirm"));
    confirmButton.setTooltip (TRANS ("Confirm changes and exit."));
    cancelButton.setButtonText (TRANS ("Cancel"));
    cancelButton.setTooltip (TRANS ("Cancel changes and exit."));
    for (auto* button : {&confirmButton, &cancelButton})
    {
        button->setName ("new button");
        button->addListener (this);
        addAndMakeVisible (button);
    }

    for (const auto& place : rowPlaces)
    {
        const auto& info = MidiFunctions::info (place.function);
        // Rows are found by the function's index, not by the position in rowPlaces, so the table
        // may be reordered freely.
        auto& row = rows[MidiFunctions::indexOf (place.function)];

        row.toggle.setName ("new toggle button");
        row.toggle.setButtonText (TRANS (info.dialogText));
        row.toggle.setTooltip (TRANS ("Enable function"));
        row.toggle.addListener (this);
        addAndMakeVisible (row.toggle);

        setUpNumberBox (row.controller, 0, highestController, 1, "Control Change number");
        row.controller.setBounds (place.boxX, place.boxY, numberBoxWidth, numberBoxHeight);

        // A row gets either a type list or a value label, and the other pointer stays null. The
        // later methods test these pointers to tell which kind of row they have.
        if (info.typeShownInDialog)
        {
            row.type = std::make_unique<juce::ComboBox> ("new combo box");
            row.type->setEditableText (false);
            row.type->setJustificationType (juce::Justification::centredLeft);
            row.type->setTextWhenNoChoicesAvailable (TRANS ("(no choices)"));
            // The order of these two items decides the stored value, since applyChange() saves the
            // picked position, not the id.
            row.type->addItem (TRANS ("Toggle"), toggleTypeId);
            row.type->addItem (TRANS ("Momentary"), momentaryTypeId);
            if (place.function != F::bassBypass)
                row.type->setTooltip (TRANS (typeTooltip));
            row.type->setBounds (place.typeX, place.typeY, typeListWidth, typeListHeight);
            row.type->addListener (this);
            addAndMakeVisible (*row.type);
        }
        else
        {
            row.valueLabel = std::make_unique<juce::Label>();
            addLabel (*row.valueLabel, place.function == F::volume ? "Value (0-127)" : "Value (1-10)", {}, false,
                      {place.typeX, place.typeY, valueLabelWidth, valueLabelHeight});
        }
    }

    placeFunctionToggles();
}

// Measures the widest toggle and type list over the rows, then places each row from rowPlaces plus
// the extra widths. It starts from the table each time, so repeated calls from resized() do not
// add up.
int MidiSettingsComponent::placeFunctionToggles()
{
    // The toggles and the type lists are as wide as their texts need in the language in use: the
    // columns right of them move over; the dialog needs the width returned beyond its own.
    int toggleNeed = toggleWidth, typeNeed = typeListWidth;

    for (auto& row : rows)
    {
        toggleNeed = TextRoom::widest ({&row.toggle}, toggleNeed, toggleHeight);

        if (row.type != nullptr)
            typeNeed = TextRoom::widest ({row.type.get()}, typeNeed, typeListHeight);
    }

    const int toggleExtra = toggleNeed - toggleWidth, typeExtra = typeNeed - typeListWidth;
    // The right half moves by all that the left half grew. If toggles need 170 and type lists 130,
    // the extras are 18 and 10 and the shift is 28: the group1 toggle goes from x 426 to 454, its
    // number box from 580 to 626 and its type list from 686 to 732.
    const int rightHalfShift = toggleExtra + typeExtra;

    for (const auto& place : rowPlaces)
    {
        auto& row = rows[MidiFunctions::indexOf (place.function)];
        // The toggles start at x 8 or 426, so this comparison tells the left half from the right.
        const int shift = place.toggleX > rightHalfX ? rightHalfShift : 0;
        row.toggle.setBounds (place.toggleX + shift, place.toggleY, toggleNeed, toggleHeight);
        row.controller.setTopLeftPosition (place.boxX + shift + toggleExtra, place.boxY);

        if (row.type != nullptr)
            row.type->setBounds (place.typeX + shift + toggleExtra, place.typeY, typeNeed, typeListHeight);

        if (row.valueLabel != nullptr)
            row.valueLabel->setTopLeftPosition (place.typeX + shift + toggleExtra, place.typeY);
    }

    // The step box stands under the left half's number boxes and moves with them.
    stepBox.setTopLeftPosition (stepBoxX + toggleExtra, stepBox.getY());
    // Counted twice because each half grows by this amount; with a shift of 28 the dialog becomes
    // 56 wider.
    return 2 * rightHalfShift;
}

void MidiSettingsComponent::loadSettings()
{
    // This snapshot is what saveSettings() writes back, so it has to be taken before any control
    // can change the file.
    opened = MidiSettings::load (userSettings);
    // Kept as stored, unlimited, so that Cancel writes back exactly what was there.
    opened.channel = MidiSettings::readInt (userSettings, MidiSettings::channelKey, MidiSettings::lowestChannel);

    // No notification is sent here or below. Otherwise applyChange() would run with half the
    // controls still unset and overwrite the stored settings with their values.
    enableToggle.setToggleState (opened.enabled, juce::dontSendNotification);

    // The lists are kept as members because the ids in the combo boxes are positions in them.
    // applyChange() thus finds the device that was shown, even if the machine's devices have
    // changed since.
    inputDevices = ports.getInputDevices();
    outputDevices = ports.getOutputDevices();
    inputList.clear (juce::dontSendNotification);
    outputList.clear (juce::dontSendNotification);

    for (int i = 0; i < inputDevices.size(); ++i)
        inputList.addItem (inputDevices[i].name, firstDeviceInputId + i);

    // This entry takes id 1, so output device 0 gets id 2, while input device 0 gets id 1.
    outputList.addItem (TRANS ("No output"), noOutputId);
    for (int i = 0; i < outputDevices.size(); ++i)
        outputList.addItem (outputDevices[i].name, firstDeviceOutputId + i);

    // The entry whose identifier is stored is picked (the last one when several match); nothing is
    // picked for an empty or unknown identifier, and "No output" is never picked here.
    if (opened.inputDevice.isNotEmpty())
        for (int i = 0; i < inputDevices.size(); ++i)
            if (inputDevices[i].identifier.equalsIgnoreCase (opened.inputDevice))
                inputList.setSelectedId (firstDeviceInputId + i, juce::dontSendNotification);

    if (opened.outputDevice.isNotEmpty())
        for (int i = 0; i < outputDevices.size(); ++i)
            if (outputDevices[i].identifier.equalsIgnoreCase (opened.outputDevice))
                outputList.setSelectedId (firstDeviceOutputId + i, juce::dontSendNotification);

    // The box limits a stored channel outside its range for display only; the snapshot keeps the
    // stored number.
    channelBox.setValue (opened.channel, juce::dontSendNotification);
    stepBox.setValue (opened.volumeStepsize, juce::dontSendNotification);

    for (const auto& info : MidiFunctions::all())
    {
        auto& row = rows[MidiFunctions::indexOf (info.function)];
        const auto& setting = opened[info.function];

        row.controller.setValue (setting.controller, juce::dontSendNotification);
        row.toggle.setToggleState (setting.enabled, juce::dontSendNotification);

        if (row.type != nullptr)
        {
            // A type that is neither toggle nor momentary leaves the list with nothing picked,
            // instead of showing a choice that was not stored.
            const int position = typeToPosition (setting.type);
            if (position >= 0)
                row.type->setSelectedItemIndex (position, juce::dontSendNotification);
            else
                row.type->setSelectedId (0, juce::dontSendNotification);
        }
    }
}

// Writes the state of all the controls, whichever one changed. Duplicate controller numbers are
// not checked here, so they can be in the file while the user is still editing.
void MidiSettingsComponent::applyChange()
{
    // A device picked from the list is stored by its identifier; with nothing picked the stored
    // identifier stays, and "No output" stores no output.
    const int inputId = inputList.getSelectedId();
    // With nothing picked the id is 0 and fails the first test. Id 3 stands for inputDevices[2],
    // and the second test keeps the index inside the list.
    if (inputId >= firstDeviceInputId && inputId - firstDeviceInputId < inputDevices.size())
        userSettings.setValue (MidiSettings::inputDeviceKey, inputDevices[inputId - firstDeviceInputId].identifier);

    const int outputId = outputList.getSelectedId();
    if (outputId == noOutputId)
        userSettings.setValue (MidiSettings::outputDeviceKey, juce::String());
    else if (outputId >= firstDeviceOutputId && outputId - firstDeviceOutputId < outputDevices.size())
        userSettings.setValue (MidiSettings::outputDeviceKey, outputDevices[outputId - firstDeviceOutputId].identifier);

    userSettings.setValue (MidiSettings::enabledKey, enableToggle.getToggleState());
    // A slider holds a double; the cast stores the channel as a whole number, which loadSettings()
    // reads back with readInt().
    userSettings.setValue (MidiSettings::channelKey, static_cast<int> (channelBox.getValue()));

    for (const auto& info : MidiFunctions::all())
        userSettings.setValue (info.controllerKey, rows[MidiFunctions::indexOf (info.function)].controller.getValue());

    userSettings.setValue (MidiSettings::volumeStepKey, stepBox.getValue());

    for (const auto& info : MidiFunctions::all())
    {
        const auto& row = rows[MidiFunctions::indexOf (info.function)];
        // Rows with a value label have no type to choose, so their stored type is left as it is.
        if (row.type != nullptr)
            userSettings.setValue (info.typeKey, row.type->getSelectedItemIndex());
        userSettings.setValue (info.enabledKey, row.toggle.getToggleState());
    }

    // The handler reloads even when no value changed.
    userSettings.sendChangeMessage();
}

// Writes back the snapshot taken by loadSettings(), not the current state of the controls. The
// destructor calls it when the dialog was not confirmed.
void MidiSettingsComponent::saveSettings()
{
    userSettings.setValue (MidiSettings::enabledKey, opened.enabled);
    userSettings.setValue (MidiSettings::inputDeviceKey, opened.inputDevice);
    userSettings.setValue (MidiSettings::outputDeviceKey, opened.outputDevice);
    userSettings.setValue (MidiSettings::channelKey, opened.channel);
    userSettings.setValue (MidiSettings::volumeStepKey, opened.volumeStepsize);

    for (const auto& info : MidiFunctions::all())
    {
        const auto& setting = opened[info.function];
        userSettings.setValue (info.controllerKey, setting.controller);
        // Only types that applyChange() can have overwritten are put back.
        if (info.typeShownInDialog)
            userSettings.setValue (info.typeKey, setting.type);
        userSettings.setValue (info.enabledKey, setting.enabled);
    }
}

// Runs on Confirm. Each number is counted over all rows, whether their function is enabled or not:
// 7 on both mute and dim gives a count of 2. The first duplicate ends the check with a single
// warning and leaves the dialog open and unconfirmed, so the user can correct it or still cancel.
void MidiSettingsComponent::checkDuplicateControllers()
{
    for (int value = lowestCheckedController; value <= highestController; ++value)
    {
        int count = 0;
        for (const auto& row : rows)
            if (static_cast<int> (row.controller.getValue()) == value)
                ++count;

        if (count > 1)
        {
            if (showWarning)
                showWarning (
                    TRANS ("MIDI Setting Error"),
                    TRANS ("Duplicate MIDI CC number found. Use unique MIDI CC numbers for each ORV function."));
            return;
        }
    }

    // Writes the controls once more, so that the handler is told to reload even if nothing was
    // edited.
    applyChange();
    // Must be set before closing: closeDialog() may delete this object, and the destructor would
    // then undo the confirmed settings.
    confirmed = true;

    // With the default closeWindow() this object no longer exists after the call, so nothing may
    // follow it that uses a member.
    if (closeDialog)
        closeDialog();
}

// Does nothing when the component is not inside a DialogWindow.
void MidiSettingsComponent::closeWindow()
{
    // The window owns the dialog: deleting it deletes the dialog.
    if (auto* window = findParentComponentOfClass<juce::DialogWindow>())
        delete window;
}

void MidiSettingsComponent::paint (juce::Graphics& g)
{
    g.fillAll (getLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId));
}

void MidiSettingsComponent::resized()
{
    enableToggle.setBounds (enableBounds);
    inputList.setBounds (inputListBounds);
    logHeading.setBounds (logHeadingBounds);
    logView.setBounds (logBounds);
    placeFunctionToggles();
    // Both buttons hang from the bottom edge: a gap of 41 less the height of 32 leaves 9 pixels
    // below them. Confirm also follows the right edge when the dialog is widened for long texts.
    confirmButton.setBounds (getWidth() - buttonWidth, getHeight() - buttonBottomGap, buttonWidth, buttonHeight);
    cancelButton.setBounds (0, getHeight() - buttonBottomGap, buttonWidth, buttonHeight);
}

void MidiSettingsComponent::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    if (source != &handler.messageLogChanged)
        return;

    juce::String text;
    // Each line is put in front of the text so far, so the log's last line ends up at the top: "a"
    // then "b" shows b above a.
    for (const auto& line : handler.getMessageLog())
        text = line + "\n" + text;

    logView.setText (text, false);
}

void MidiSettingsComponent::buttonClicked (juce::Button* button)
{
    if (button == &confirmButton)
    {
        // This may delete the dialog, so the method returns straight after it without touching a
        // member.
        checkDuplicateControllers();
        return;
    }

    if (button == &cancelButton)
    {
        // Nothing needs restoring here: confirmed is still false, so the destructor puts the old
        // settings back.
        if (closeDialog)
            closeDialog();
        return;
    }

    // The buttons left are the enable toggle and the function toggles, whose new state is stored
    // at once.
    applyChange();
}

void MidiSettingsComponent::sliderValueChanged (juce::Slider*)
{
    applyChange();
}

// Reached when the user picks an entry in a device or type list; loadSettings() selects entries
// without notification and so does not come here.
void MidiSettingsComponent::comboBoxChanged (juce::ComboBox*)
{
    applyChange();
}
