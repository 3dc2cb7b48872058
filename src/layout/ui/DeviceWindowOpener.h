#pragma once

#include "controller/ControllerSnapshot.h"

#include <juce_gui_basics/juce_gui_basics.h>

class HexTestComponent;

/** The windows a device cell opens: the device's settings dialog and its information panel in a
    call-out box pointing at the cell, the test-signal window and the acoustic editor. The program
    has one; the pages that host the grid reach it (GridHostPage::getWindowOpener), so the dialogs
    and editors register here without the cells knowing them.

    The devices are named by their display state (serial text and all); the windows look the
    device up when they act. Message thread only. */
class DeviceWindowOpener
{
public:
    using Device = ControllerSnapshot::Device;

    static constexpr int testControlsWidth = 400, testControlsHeight = 300;
    static constexpr int acousticEditorWidth = 900, acousticEditorHeight = 600;

    virtual ~DeviceWindowOpener() = default;

    /** The device's settings dialog, chosen by class, in a call-out box at the cell. */
    virtual void openDeviceSettings (const Device& device, HexTestComponent& cell) = 0;

    /** The device information panel ("Show Info") in a call-out box at the cell. */
    virtual void openDeviceControl (const Device& device, HexTestComponent& cell) = 0;

    /** The test-signal window (testControlsWidth x testControlsHeight). */
    virtual void openTestControls (const Device& device) = 0;

    /** The acoustic editor of the device (acousticEditorWidth x acousticEditorHeight) under this
        title. */
    virtual void openAcousticEditor (const Device& device, const juce::String& title) = 0;

    /** The opener of a program in which no window has registered yet: it logs what it would open. */
    static DeviceWindowOpener& loggingOnly();
};

/** Logs one line per window asked for and opens nothing. */
class LoggingDeviceWindowOpener : public DeviceWindowOpener
{
public:
    void openDeviceSettings (const Device& device, HexTestComponent& cell) override;
    void openDeviceControl (const Device& device, HexTestComponent& cell) override;
    void openTestControls (const Device& device) override;
    void openAcousticEditor (const Device& device, const juce::String& title) override;
};
