#pragma once

#include "control/LevelReference.h"
#include "control/MainViewLayout.h"
#include "control/ui/LinkComponent.h"
#include "control/ui/MasterSlider.h"
#include "controller/SnapshotPublisher.h"
#include "layout/ui/CustomHexLayoutComponent.h"
#include "layout/ui/GridHostPage.h"
#include "platform/BackgroundRequest.h"
#include "ui/DelayedCall.h"
#include "ui/NamedControls.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <vector>

class MainController;
class PromptService;

/** What the program gives the main control view where it is put together. */
struct MonitorControllerOptions
{
    juce::KeyListener* keyMappings = nullptr;         // the command manager's key mappings
    std::function<juce::String()> checkForNewVersion; // nullptr: through the controller's HTTP client
    int updateNoticeDelayMs = 10000;                  // 0 or less: no delayed check
    int focusDelayMs = 2000;                          // 0 or less: no delayed focus grab
    std::function<void (const juce::String& serial)> startFirmwareUpdate; // nullptr: the progress window
    SnapshotPublisher* snapshots = nullptr; // nullptr: the view follows the controller itself
    DeviceWindowOpener* windows = nullptr;  // nullptr: DeviceWindowOpener::loggingOnly()
};

/** The main control view: the room grid of the open setup with every device in its cell, the
    master level slider with its level text, the column of system-wide buttons (mute, dim, the
    standard-loudness reference, the two preset levels, bass-management bypass, calibration bypass,
    the click mode of the grid), one button per group preset, the setup name and network status,
    the measured sound pressure level and the adapter picture that opens the adapter panel.

    The view keeps no state of its own: it is made afresh whenever the main window returns to it
    and shows the controller's snapshot (ControllerSnapshot), which a SnapshotPublisher renews after
    every change the controller announces and twice a second for the meters. Every change goes
    through the controller's operations; devices are named by serial text, so a view that outlives
    a setup read touches nothing of the setup that went. Message thread only. */
class MonitorControllerComponent : public juce::Component,
                                   public juce::Timer,
                                   public juce::Slider::Listener,
                                   public juce::Button::Listener,
                                   public juce::ComboBox::Listener,
                                   public GridHostPage,
                                   public NamedControls::Parts
{
public:
    using Options = MonitorControllerOptions;

    static constexpr int timerPeriodMs = 500;
    static constexpr int groupRadioId = 11;
    static constexpr int initialWidth = 600;
    static constexpr int initialHeight = 400;
    static constexpr int firmwareUpToDate = 0;
    static constexpr int firmwareUpdateAvailable = 1;
    static constexpr int statusNoticeTicks = 10; // a status-line notice stays for ten timer periods (5 s)

    MonitorControllerComponent (MainController& controller, PromptService& prompts, Options options = Options());
    ~MonitorControllerComponent() override;

    /** True until the start's delayed keyboard grab has been made (or refused to a box in front). */
    bool isKeyboardGrabPending() const { return focusCall.isPending(); }

    // The operations other pages and the menus call after they changed the system read the
    // controller's state anew (they announce nothing): each renews the snapshot first.

    /** Re-applies the slider level and makes mute, dim and bass-management bypass follow the
        active group. */
    void refreshStateButtons();

    /** Activates the active group again and re-applies its stored mute, dim and bypass. */
    void recallActiveGroup();

    /** The grid's size and devices again, the level shown (not applied), mute, dim and bypass made
        to follow the active group, extra windows closed, the calibration text. */
    void refreshAfterLayoutChange();

    /** The calibration button from the active group's calibration and the calibration bypass. */
    void updateCalibrationText();

    /** The status and setup-name labels. */
    void updateStatusText();

    /** Asks for confirmation and, on Yes, starts the firmware update of the device of this serial
        text when it is still there; returns at once (the answer comes later). Nothing is asked for
        an unknown serial or a device without an update. */
    void confirmFirmwareUpdate (const juce::String& serial) override;

    /** Asks for a newer version in the background (the controller's HTTP client); when the
        answer is "yes", the notice is shown through the prompt service. A view deleted first drops
        the answer. */
    void showUpdateNotice();

    /** Shows a notice in the status line for a few seconds (statusNoticeTicks timer periods). */
    void showStatusNotice (const juce::String& text);

    //==============================================================================
    // Master level controls

    /** Applies the slider's value as the master level, then the level and reference texts. */
    void applySliderLevel();

    /** The level label's handler for a typed level. */
    void applyTypedLevel();

    void updateLevelText();
    void updateReferenceText();

    /** Follows a level change made elsewhere: slider, notice, mute button, texts; applies nothing. */
    void refreshLevelControls();

    /** The slider is disabled while the adapter's wired potentiometer sets the level. */
    void updateSliderEnabled();

    //==============================================================================
    // Group preset buttons

    /** Creates the ten buttons on the first run, then their toggle states, visibility and tooltips. */
    void updateGroupButtons();

    /** The summary of group index + 1 (its button's tooltip). */
    juce::String getGroupPresetInfoText (int index) const;

    /** Renews the active group's tooltip, then the calibration text. */
    void updateGroupPresetTooltip();

    //==============================================================================
    void mouseDown (const juce::MouseEvent& event) override;
    /** The adapter picture, which opens the adapter panel, as the picture "Adapter". */
    std::vector<Part> getNamedParts() const override;
    void lookAndFeelChanged() override;
    void paint (juce::Graphics& g) override;
    void resized() override;
    void timerCallback() override;
    void sliderValueChanged (juce::Slider* slider) override;
    void buttonClicked (juce::Button* button) override;
    void comboBoxChanged (juce::ComboBox* box) override;

    // GridHostPage
    bool showsLevelMeters() const override;
    void cellPressed (HexTestComponent& cell, const juce::MouseEvent& event) override;
    void showDeviceInfo (HexTestComponent& cell) override;
    void openAcousticEditor (HexTestComponent& cell) override;
    void openTestControls (HexTestComponent& cell) override;
    void toggleLevelMeters() override;
    DeviceWindowOpener& getWindowOpener() override;
    bool unmuteSystem() override;
    void soloCellDevice (const juce::String& serial, bool exclusive) override;
    void muteCellDevice (const juce::String& serial, bool exclusive) override;
    void clearCellStates() override;

    //==============================================================================
    // For tests and the screenshot tool.
    CustomHexLayoutComponent& getHexLayout() { return *hexLayout; }
    MasterSlider& getMasterSlider() { return masterSlider; }
    juce::TextButton& getMuteAllButton() { return muteAllButton; }
    juce::TextButton& getDimAllButton() { return dimAllButton; }
    juce::TextButton& getPresetLevel1Button() { return presetLevel1Button; }
    juce::TextButton& getPresetLevel2Button() { return presetLevel2Button; }
    juce::TextButton& getBassManButton() { return bassManButton; }
    juce::TextButton& getReferenceLevelButton() { return referenceLevelButton; }
    juce::TextButton& getPlayAllButton() { return playAllButton; }
    juce::TextButton& getCalibratedButton() { return calibratedButton; }
    juce::Label& getSetupNameLabel() { return setupNameLabel; }
    juce::Label& getSplLabel() { return splLabel; }
    juce::Label& getStatusLabel() { return statusLabel; }
    juce::Label& getLevelLabel() { return levelLabel; }
    juce::Label& getMaxLevelLabel() { return maxLevelLabel; }
    juce::ComboBox& getClickModeBox() { return clickModeBox; }
    LinkComponent& getLinkBracket() { return linkBracket; }
    const std::vector<std::unique_ptr<juce::TextButton>>& getGroupButtons() const { return groupButtons; }
    juce::Rectangle<float> getAdapterPictureArea() const { return adapterPictureArea; }
    juce::Rectangle<float> getMicrophonePictureArea() const { return microphonePictureArea; }
    juce::Colour getPictureLineColour() const { return pictureLineColour; }
    juce::Colour getPictureFillColour() const { return pictureFillColour; }
    SnapshotPublisher& getSnapshots() { return snapshots; }

    /** Opens the adapter panel in a call-out box beside the adapter picture, inside the main window. */
    void openAdapterPanel();

private:
    /** The active group's values the level controls read. */
    struct GroupLevels
    {
        float preset1 = -40.0f, preset2 = -50.0f;
        bool splDisplay = false;
        LevelReference reference;
        float limit = 0.0f;
    };

    const ControllerSnapshot& snapshot() const { return snapshots.snapshot(); }

    /** The width the left column's texts need in the language in use (at least the layout's). */
    /** The left column's text buttons, each with every text it can show in the language in use,
        by row (the click-mode box is the last row). */
    std::vector<std::pair<juce::TextButton*, juce::StringArray>> leftColumnTexts();
    int leftColumnWidth();
    MainViewLayout::LeftRowHeights leftRowHeights (int columnWidth);
    void layOut (const MainViewLayout::Bounds& bounds);

    /** What the view does after each change the publisher tells it of. */
    void followSnapshot (const ControllerSnapshot& snapshot, SnapshotPublisher::Changes changes);

    /** After a command of the view's own, which announces nothing: the snapshot anew and the grid
        with its devices' new states. */
    void followCommand();

    /** The snapshot again and the cells refreshed from it (after a cell's command was made). */
    void followCells();

    /** The work, unless this page is gone by then (a command's completion). */
    std::function<void()> whileShown (std::function<void()> work);

    /** The grid shows the snapshot's devices: placed again when the placement changed, else with
        their new states. */
    void showDevices (const ControllerSnapshot& snapshot);

    /** The grid of the snapshot's size (made anew when the size changed) with its devices. */
    void showGrid (const ControllerSnapshot& snapshot);

    /** True when the view's delayed focus grab may take the keyboard: the view shows, and neither
        one of its fields, a modal box nor another window has the keyboard. */
    bool mayTakeKeyboard() const;

    /** The level, the active group and the grid's rings the view shows, logged when they changed
        (the view built, a setup read): what a reader of the log sees on the screen. The page's
        named controls (ControlLog), its cells among them, come first while the view is shown. */
    void logShownSetup();

    /** Shows the level, mute, dim and bypass the system has now; sends nothing (construction). */
    void showStateButtons();

    /** The network refresh asked for, and mute, dim and bass-management bypass made to follow the
        active group (each button's branch runs when its state changes). */
    void followGroupStates();

    GroupLevels readGroupLevels() const;
    void presetClicked (int which);
    void referenceClicked();
    void muteAllClicked();
    void playAllClicked();
    void groupButtonClicked (int index);
    void updateBassManEnabled();
    void showMeters (const ControllerSnapshot& snapshot);
    void setUpChildren();
    void setUpClickModeBox();
    void selectStoredClickMode();
    void recolourPictures();
    int groupButtonIndex (juce::Button* button) const;
    juce::PropertiesFile* viewSettings() const;

    MainController& controller;
    PromptService& prompts;
    Options options;
    std::unique_ptr<SnapshotPublisher> ownSnapshots;
    SnapshotPublisher& snapshots;

    juce::Value levelValue;
    std::vector<std::unique_ptr<juce::TextButton>> groupButtons;
    std::unique_ptr<juce::Drawable> adapterPicture;
    juce::Rectangle<float> adapterPictureArea;
    juce::Colour pictureLineColour{0xffd7d7d7};
    juce::Colour pictureFillColour{0xff3c3c3c};
    std::unique_ptr<juce::Drawable> microphonePicture;
    juce::Rectangle<float> microphonePictureArea;
    LinkComponent linkBracket;
    std::unique_ptr<CustomHexLayoutComponent> hexLayout;
    MasterSlider masterSlider;
    juce::TextButton muteAllButton, dimAllButton, presetLevel1Button, presetLevel2Button, bassManButton;
    juce::Label setupNameLabel, splLabel, statusLabel;
    juce::ComboBox clickModeBox;
    juce::TextButton referenceLevelButton, playAllButton, calibratedButton;
    juce::Label levelLabel, maxLevelLabel;
    juce::String statusNotice;
    juce::String shownSetup;
    int statusNoticeTicksLeft = 0;
    std::unique_ptr<BackgroundRequest> updateCheck;
    SnapshotPublisher::Subscription subscription;
    DelayedCall updateNoticeCall, focusCall; // the start's delayed calls, gone with the view

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MonitorControllerComponent)
};
