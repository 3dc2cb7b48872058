#pragma once

#include "app/SetupSource.h"

class MainController;

/** The main window's view of the controller's open setup. */
class ControllerSetupSource final : public SetupSource
{
public:
    explicit ControllerSetupSource (MainController& controllerToUse) : controller (controllerToUse) {}

    bool isSetupLoaded() const override;
    bool templateExists() const override;
    void importTemplateSetup (std::function<void (bool imported)> done) override;
    void loadLastUsedSetup (std::function<void()> done) override;
    void whenSetupRead (std::function<void()> then) override;
    State getState() const override;

    /** Reads a setup file on a worker and puts it in place (MainController::readSetupAsync): the
        cloud's downloaded copy. `done` is told whether it read, on the message thread. */
    void readSetupFile (const juce::File& file, std::function<void (bool read)> done);

private:
    MainController& controller;
};
