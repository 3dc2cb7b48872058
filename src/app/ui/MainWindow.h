#pragma once

#include "controller/MainController.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** The page the window shows for now, "MonitorController": the adapter's status and the device
    list, refreshed when the network changes and twice a second. */
class MonitorControllerPage final : public juce::Component, private juce::ChangeListener, private juce::Timer
{
public:
    static constexpr int refreshMs = 500;

    explicit MonitorControllerPage (MainController* controller);
    ~MonitorControllerPage() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    /** Reads the adapter and the device list again. */
    void refresh();

    juce::String getAdapterText() const { return adapterLabel.getText(); }
    int getNumRows() const { return rows.size(); }

private:
    void changeListenerCallback (juce::ChangeBroadcaster*) override { refresh(); }
    void timerCallback() override { refresh(); }

    MainController* controller;
    juce::Label titleLabel, adapterLabel;
    juce::StringArray rows;
};

/** The main window: the title, the page, the stored geometry. Closing it quits the program. */
class MainWindow final : public juce::DocumentWindow
{
public:
    static constexpr int defaultWidth = 900;
    static constexpr int defaultHeight = 650;

    MainWindow (const juce::String& title, MainController* controller, juce::PropertiesFile* userSettings);

    void closeButtonPressed() override;

    /** Puts the window at the stored "Window_X", "Window_Y", "Window_Width", "Window_Height", or
        centres it when none is stored or the place lies off every display. */
    void restoreBounds();

    /** Stores the geometry; nothing while the window is hidden. */
    void storeBounds();

    /** The rule of storeBounds: the four keys from the bounds, nothing while not visible. */
    static void storeGeometry (juce::PropertiesFile* settings, bool visible, juce::Rectangle<int> bounds);

    MonitorControllerPage* getPage() const { return dynamic_cast<MonitorControllerPage*> (getContentComponent()); }

private:
    juce::PropertiesFile* settings;
};
