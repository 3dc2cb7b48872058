#pragma once

#include "control/midi/MidiHandler.h"
#include "support/FakeMidiPorts.h"
#include "support/FakeMonitorControl.h"

#include <gtest/gtest.h>

/** A MIDI handler on a fresh user settings file (MIDI on, the first fake devices chosen, channel 1),
    fake ports and a fake controller that sends its feedback back to the handler. */
class MidiHandlerFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        juce::PropertiesFile::Options options;
        options.millisecondsBeforeSaving = -1; // never written: the tests read it in memory
        userSettings = std::make_unique<juce::PropertiesFile> (settingsFile.getFile(), options);
        userSettings->setValue (MidiSettings::enabledKey, true);
        userSettings->setValue (MidiSettings::inputDeviceKey, "fader-in");
        userSettings->setValue (MidiSettings::outputDeviceKey, "fader-out");
        configure (*userSettings);
        makeHandler();
    }

    void TearDown() override
    {
        ports.joinInjection();
        controller.feedback = nullptr;
        handler.reset();
    }

    /** Settings a test adds before the handler is made. */
    virtual void configure (juce::PropertiesFile&) {}

    void makeHandler()
    {
        controller.feedback = nullptr;
        handler.reset();
        handler = std::make_unique<MidiHandler> (
            ports, controller, *userSettings, [this] { return bassManagementActive; },
            [this] (const juce::String& title, const juce::String& message) { warnings.add (title + ": " + message); });
        controller.feedback = handler.get();
        ports.clearSent();
    }

    /** Sets keys and reloads at once (the file's own change message would reload later). */
    void setAndReload (const juce::String& key, const juce::var& value)
    {
        userSettings->setValue (key, value);
        handler->loadSettings();
        ports.clearSent();
    }

    RawMidiMessage bytes (std::vector<std::uint8_t> data) const
    {
        return RawMidiMessage (std::move (data), handler->getStartTime());
    }

    RawMidiMessage cc (int controllerNumber, int value, int channel = 1) const
    {
        auto message = RawMidiMessage::controllerEvent (channel, controllerNumber, value);
        message.setTimeStamp (handler->getStartTime());
        return message;
    }

    void receive (const RawMidiMessage& message) { handler->handleIncomingMessage (message, "Fader Box"); }
    void receiveCc (int controllerNumber, int value) { receive (cc (controllerNumber, value)); }

    juce::TemporaryFile settingsFile{".settings"};
    std::unique_ptr<juce::PropertiesFile> userSettings;
    FakeMidiPorts ports;
    FakeMonitorControl controller;
    bool bassManagementActive = true;
    juce::StringArray warnings;
    std::unique_ptr<MidiHandler> handler;
};
