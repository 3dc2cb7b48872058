#pragma once

#include "control/LevelReference.h"
#include "control/ui/LinkComponent.h"
#include "control/ui/MasterSlider.h"
#include "layout/ui/CustomHexLayoutComponent.h"
#include "layout/ui/DeviceCellActions.h"
#include "layout/ui/GridHostPage.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <vector>

class KNetDevice;
class MainController;
class PromptService;

/** What the program gives the main control view where it is put together. */
struct MonitorControllerOptions
{
    juce::KeyListener* keyMappings = nullptr;              // the command manager's key mappings
    std::function<juce::String()> checkForNewVersion;      // nullptr: Utils::CheckForNewVersion
    int updateNoticeDelayMs = 10000;                       // 0 or less: no delayed check
    int focusDelayMs = 2000;                               // 0 or less: no delayed focus grab
    std::function<void (KNetDevice*)> startFirmwareUpdate; // nullptr: the progress window
};

/** The main control view: the room grid of the open setup with every device in its cell, the
    master level slider with its level text, the column of system-wide buttons (mute, dim, the
    standard-loudness reference, the two preset levels, bass-management bypass, calibration bypass,
    the click mode of the grid), one button per group preset, the setup name and network status,
    the measured sound pressure level and the adapter picture that opens the adapter panel.

    The view keeps no state of its own: it is made afresh whenever the main window returns to it
    and reads everything from the controller, the open setup and the system audio state; every
    change goes through the controller's operations. It must not outlive the setup's device list
    (a new setup brings a new view). Message thread only. */
class MonitorControllerComponent : public juce::Component,
                                   public juce::Timer,
                                   public juce::ChangeListener,
                                   public juce::Slider::Listener,
                                   public juce::Button::Listener,
                                   public juce::ComboBox::Listener,
                                   public GridHostPage,
                                   public DeviceCellActions
{
public:
    using Options = MonitorControllerOptions;

    static constexpr int timerPeriodMs = 500;
    static constexpr int groupRadioId = 11;
    static constexpr int initialWidth = 600;
    static constexpr int initialHeight = 400;
    static constexpr int firmwareUpToDate = 0;
    static constexpr int firmwareUpdateAvailable = 1;

    MonitorControllerComponent (MainController& controller, PromptService& prompts, Options options = Options());
    ~MonitorControllerComponent() override;

    /** Re-applies the slider level and makes mute, dim and bass-management bypass follow the
        active group. */
    void refreshStateButtons();

    /** Activates the active group again and re-applies its stored mute, dim and bypass. */
    void recallActiveGroup();

    /** The grid's devices again, the state buttons, extra windows closed, the calibration text. */
    void refreshAfterLayoutChange();

    /** The calibration button from the active group's calibration and the calibration bypass. */
    void updateCalibrationText();

    /** The status and setup-name labels. */
    void updateStatusText();

    /** Asks for confirmation and starts the firmware update of the device. Returns whether the
        update was started. */
    bool confirmFirmwareUpdate (KNetDevice* device);

    /** Asks for a newer version on a worker thread; when the answer is "yes", the notice is shown
        (through the prompt service) once it is back on the message thread. */
    void showUpdateNotice();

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
    juce::String getGroupPresetInfoText (int index);

    /** Renews the active group's tooltip, then the calibration text. */
    void updateGroupPresetTooltip();

    //==============================================================================
    void mouseDown (const juce::MouseEvent& event) override;
    void lookAndFeelChanged() override;
    void paint (juce::Graphics& g) override;
    void resized() override;
    void timerCallback() override;
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;
    void sliderValueChanged (juce::Slider* slider) override;
    void buttonClicked (juce::Button* button) override;
    void comboBoxChanged (juce::ComboBox* box) override;

    // GridHostPage
    Kind getGridPageKind() const override { return Kind::mainControl; }
    bool isLevelMeterSettingOn() const override;
    std::vector<KNetDevice*> copySetupDeviceList() const override;
    DeviceCellActions* getDeviceCellActions() override { return this; }

    // DeviceCellActions
    void unmuteSystem() override;
    void soloDevice (KNetDevice& device, bool exclusive) override;
    void muteDevice (KNetDevice& device, bool exclusive) override;
    void clearSoloMute() override;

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
    const juce::Value& getLevelValue() const { return levelValue; }

private:
    /** The active group's values the level controls read, taken under the state lock. */
    struct GroupLevels
    {
        float preset1 = -40.0f, preset2 = -50.0f;
        bool splDisplay = false;
        LevelReference reference;
        float limit = 0.0f;
    };

    GroupLevels readGroupLevels() const;
    float readLimit() const;
    void applyLevel (float requested);
    void presetClicked (int which);
    void referenceClicked();
    void muteAllClicked();
    void playAllClicked();
    void groupButtonClicked (int index);
    void updateBassManEnabled();
    void setUpChildren();
    void setUpClickModeBox();
    void selectStoredClickMode();
    void registerListeners();
    void unregisterListeners();
    void openAdapterPanel();
    void recolourPictures();
    int groupButtonIndex (juce::Button* button) const;
    static void startUpdateCheck (std::function<juce::String()> check, PromptService& prompts);
    juce::PropertiesFile* userSettings() const;
    bool isAdapterMicrophonePresent() const;

    MainController& controller;
    PromptService& prompts;
    Options options;

    std::vector<KNetDevice*> deviceList;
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
    bool listeningToAdapter = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MonitorControllerComponent)
};
