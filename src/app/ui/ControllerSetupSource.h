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
    bool importTemplateSetup() override;
    void loadLastUsedSetup() override;
    State getState() const override;

private:
    MainController& controller;
};
