#pragma once

#include "controller/GroupSettingsOperations.h"
#include "controller/SnapshotPublisher.h"
#include "layout/ui/CustomHexLayoutComponent.h"
#include "layout/ui/GridHostPage.h"
#include "layout/ui/TextProgressComponent.h"
#include "ui/TypedNumberSlider.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

class MainController;
class PromptService;

/** What the program gives the group settings page where it is put together. */
struct EditGroupOptions
{
    SnapshotPublisher* snapshots = nullptr;                    // nullptr: the page follows the controller itself
    DeviceWindowOpener* windows = nullptr;                     // nullptr: DeviceWindowOpener::loggingOnly()
    std::function<void (const juce::String& pageId)> showPage; // nullptr: the main component's
    std::function<void()> showMainPage;                        // nullptr: the main component's
};

/** The second page of the set-up wizard: the user names the active group and sets its system
    delay, sensitivity, bass management (one crossover for the group or each subwoofer on its
    own), input mode and extended phase linearity. Every change goes into the group and to the
    devices (GroupSettingsOperations), and the page reads the group back once it was made;
    Confirm Group fixes the name, saves a first setup
    through the save dialog and moves on to the calibration page.

    The grid shows every placed device; Ctrl+click on a cell toggles the device's membership, a
    plain click opens its settings dialog. Message thread only. */
class EditGroupComponent : public juce::Component,
                           public juce::Button::Listener,
                           public juce::Slider::Listener,
                           public juce::ComboBox::Listener,
                           public GridHostPage,
                           private juce::AsyncUpdater
{
public:
    using Options = EditGroupOptions;

    static constexpr int sideWidth = 150, topHeight = 40;

    EditGroupComponent (MainController& controller, PromptService& prompts, Options options = Options());
    ~EditGroupComponent() override;

    /** The bass-management controls again from the active group (cells and the subwoofer dialogs
        call it after they changed the group). */
    void updateFromGroup();

    /** The name check of Return and Confirm Group: a name of bad characters is refused at once,
        then the controller thread checks it against the other groups and prepares the group's
        data folder (GroupOperations::RenameGroup); `accepted` runs on the message thread once it
        may be the group's name, and nothing after the page showed why not. */
    void renameGroup (std::function<void()> accepted = {});

    void confirmGroup();
    /** The rest of the confirm once the bass management question (if any) is answered. */
    void confirmNamedGroup();
    void leaveNamedGroup(); // after the name is in the group: the next page or the first save

    /** The bass-management handler that updateFromGroup left pending, run now (tests). */
    void runPendingBassManagement() { handleUpdateNowIfNeeded(); }

    //==============================================================================
    void buttonClicked (juce::Button* button) override;
    void comboBoxChanged (juce::ComboBox* box) override;
    void sliderValueChanged (juce::Slider* slider) override;
    void resized() override;
    void paint (juce::Graphics& g) override;

    // GridHostPage
    void cellPressed (HexTestComponent& cell, const juce::MouseEvent& event) override;
    void clearCellStates() override;
    DeviceWindowOpener& getWindowOpener() override;

    /** What a press on a cell does: membership with Ctrl held, else the device's settings. */
    void pressCell (HexTestComponent& cell, bool ctrlDown);

    //==============================================================================
    // For tests and the screenshot tool.
    CustomHexLayoutComponent* getGrid() const { return grid.get(); }
    juce::TextEditor& getNameEditor() { return nameEditor; }
    juce::Slider& getDelaySlider() { return delaySlider; }
    juce::Slider& getSensitivitySlider() { return sensitivitySlider; }
    juce::ComboBox& getBassManagementBox() { return bassManagementBox; }
    juce::ComboBox& getCrossoverBox() { return crossoverBox; }
    juce::ComboBox& getInputBox() { return inputBox; }
    juce::ComboBox& getPhaseLinearityBox() { return phaseLinearityBox; }
    juce::Label& getPhaseLinearityLabel() { return phaseLinearityLabel; }
    juce::Label& getIndividualLabel() { return individualLabel; }
    juce::TextButton& getConfirmButton() { return confirmButton; }
    juce::TextButton& getPreviousButton() { return previousButton; }
    juce::TextButton& getCancelButton() { return cancelButton; }
    TextProgressComponent& getStepList() { return stepList; }

private:
    void handleAsyncUpdate() override;
    void bassManagementChanged();
    void crossoverChanged();
    void inputChanged();
    void phaseLinearityChanged();
    void showGlobal (bool global);
    /** The active group's values from the controller's latest snapshot. */
    GroupSettingsOperations::Values readGroup();

    void setUpInputList (const GroupSettingsOperations::Values& values);
    void setUpPhaseLinearity (const GroupSettingsOperations::Values& values);
    void refreshCells();

    /** What a change's completion does on this page, unless the page is gone by then. */
    GroupSettingsOperations::Done afterChange (std::function<void (EditGroupComponent&)> then);
    GroupSettingsOperations::Done refreshCellsAfterChange();
    void showNoGroup();
    /** The save dialog of a setup without a file; the calibration page follows once it is written. */
    void saveNewSetup();
    void showInvalidName (const juce::String& message);

    void setUpLabel (juce::Label& label, const juce::String& text);
    void setUpBox (juce::ComboBox& box, const juce::String& tooltip);
    void setUpSlider (juce::Slider& slider, const juce::String& tooltip);
    void setUpButton (juce::TextButton& button, const juce::String& text, const juce::String& tooltip);
    void navigate (const juce::String& pageId);
    void navigateToMainPage();

    MainController& controller;
    GroupSettingsOperations& settings;
    PromptService& prompts;
    Options options;
    std::unique_ptr<SnapshotPublisher> ownSnapshots;
    SnapshotPublisher& snapshots;

    std::unique_ptr<CustomHexLayoutComponent> grid;
    juce::Label nameLabel, delayLabel, bassManagementLabel, individualLabel, inputLabel, sensitivityLabel,
        phaseLinearityLabel, hintLabel;
    juce::TextEditor nameEditor;
    TypedNumberSlider delaySlider, sensitivitySlider;
    juce::ComboBox bassManagementBox, crossoverBox, inputBox, phaseLinearityBox;
    juce::TextButton confirmButton, previousButton, cancelButton;
    TextProgressComponent stepList;
    bool hasGroup = false;
    SnapshotPublisher::Subscription subscription;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EditGroupComponent)
};
