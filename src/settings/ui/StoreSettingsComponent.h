#pragma once

#include "controller/ControllerSnapshot.h"
#include "controller/DeviceOperations.h"
#include "layout/ui/CustomHexLayoutComponent.h"
#include "layout/ui/GridHostPage.h"
#include "settings/SequenceProgress.h"
#include "settings/StoreSettingsRules.h"
#include "settings/StoredSwitchReader.h"
#include "setup/SystemSetup.h"
#include "ui/TypedNumberSlider.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <map>
#include <memory>

class MainController;
class PromptService;

/** Shows a device sequence's progress over the page that runs it: the sequence's title, the step
    it reached and a bar, read from the shared SequenceProgress by a timer. */
class SequenceProgressComponent final : public juce::Component, private juce::Timer
{
public:
    static constexpr int refreshMs = 100;

    explicit SequenceProgressComponent (std::shared_ptr<SequenceProgress> progress);

    void paint (juce::Graphics& g) override;
    void resized() override;

private:
    void timerCallback() override;

    std::shared_ptr<SequenceProgress> progress;
    double fraction = 0.0;
    juce::Label titleLabel, stepLabel;
    juce::ProgressBar bar{fraction};
};

/** The page "Store Group Settings to the Monitors", in a window of its own opened from the Group
    Preset menu: the stand-alone settings (start-up level, sleep delay, sensitivity, LEDs, input),
    the devices on the grid with their Stored switch, and the buttons that store the active group's
    settings with them into the devices, reset the devices to factory settings, or close the page.

    The controls are loaded once from the open setup and written back only when a store is
    confirmed. The store and the reset run on the controller's sequence runner (the window stays
    alive, the buttons are disabled meanwhile and the steps shown); their outcome comes back on the
    message thread, where it is logged and reported through the prompt service. A page deleted
    while a question or a run was under way is not touched afterwards. Message thread only. */
class StoreSettingsComponent final : public juce::Component,
                                     public juce::Button::Listener,
                                     public juce::ComboBox::Listener,
                                     public juce::Slider::Listener,
                                     public GridHostPage
{
public:
    static constexpr int width = 800, height = 600;

    struct Services
    {
        MainController* controller = nullptr;
        PromptService* prompts = nullptr;
        /** After a successful store and its box: the main view applies the active group again. */
        std::function<void()> afterStored;
        /** Reads a Stored switch for the grid's captions (nullptr: through the controller). */
        StoredSwitchReader::Read readStoredSwitch;
    };

    explicit StoreSettingsComponent (Services services);
    ~StoreSettingsComponent() override;

    /** Fills the controls from the stand-alone settings of the page's snapshot, without
        notifications. */
    void loadFromSetup();

    /** The Store sequence: the questions, the values written and logged, the store and the count
        of Stored switches that are off on the runner, then the outcome. */
    void storeSettings();

    /** The Factory Reset sequence: the question, the reset on the runner, then the outcome. */
    void factoryReset();

    /** The controls as they stand. */
    StoreSettingsRules::Choice readChoice() const;

    /** True while the store or the reset runs. */
    bool isRunning() const { return progressView != nullptr; }

    void buttonClicked (juce::Button* button) override;
    void comboBoxChanged (juce::ComboBox*) override {}
    void sliderValueChanged (juce::Slider*) override {}
    void paint (juce::Graphics& g) override;
    void resized() override;

    // GridHostPage: the cells caption the Stored switch; a press on an empty cell ends every
    // solo and mute, as on every page.
    bool showsCellCaptions() const override { return true; }
    juce::String getCellCaption (const ControllerSnapshot::Device& device) const override;
    void clearCellStates() override;

    //==============================================================================
    juce::Slider& getStartupLevelSlider() { return startupLevelSlider; }
    juce::ComboBox& getDelayBox() { return delayBox; }
    juce::ComboBox& getSensitivityBox() { return sensitivityBox; }
    juce::ComboBox& getLedBox() { return ledBox; }
    juce::ComboBox& getInputBox() { return inputBox; }
    juce::TextButton& getStoreButton() { return storeButton; }
    juce::TextButton& getCancelButton() { return cancelButton; }
    juce::TextButton& getFactoryResetButton() { return factoryResetButton; }
    juce::Label& getGroupNameLabel() { return groupNameLabel; }
    CustomHexLayoutComponent& getLayout() { return *layout; }
    StoredSwitchReader& getStoredSwitchReader() { return *storedSwitches; }

private:
    /** The width of the side columns: what their controls' texts need, at least a button's. */
    int columnWidth();
    using SafePage = juce::Component::SafePointer<StoreSettingsComponent>;

    /** The store itself, after the values were written to the setup. */
    void startStore();
    void buildControls();
    void buildLayout();
    void showDevices();
    void setRunning (std::shared_ptr<SequenceProgress> progress);
    void closeWindow();
    void storedSwitchAnswered (const juce::String& serial, StoredSwitchReader::State state);
    /** The store's second question, and the store once it is answered Yes. */
    void confirmStore (const StoreSettingsRules::Choice& choice);
    void storeChosen (const StoreSettingsRules::Choice& choice);
    /** The reset once its question is answered Yes. */
    void resetChosen();

    /** The end of a store, on the message thread (the page may be gone). */
    static void finishStore (SafePage page, Services services, const DeviceStoring::StoreResult& stored,
                             StoreSettingsRules::SwitchCount count, int switchesOff = 0);
    static void finishReset (SafePage page, Services services, DeviceOperations::ResetResult reset);

    Services services;
    ControllerSnapshot snapshot;
    std::map<juce::String, StoredSwitchReader::State> switchStates;

    juce::Label groupNameLabel, lineLabel, startupLabel, delayLabel, sensitivityLabel, ledLabel, inputLabel,
        descriptionLabel, noteLabel;
    TypedNumberSlider startupLevelSlider;
    juce::ComboBox delayBox, sensitivityBox, ledBox, inputBox;
    juce::TextButton factoryResetButton, cancelButton, storeButton;
    std::unique_ptr<CustomHexLayoutComponent> layout;
    std::unique_ptr<SequenceProgressComponent> progressView;
    std::unique_ptr<StoredSwitchReader> storedSwitches;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StoreSettingsComponent)
};
