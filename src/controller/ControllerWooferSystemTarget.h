#pragma once

#include "calibration/WooferSystemOptimisation.h"
#include "platform/JobStop.h"

class MainController;

/** The woofer-system optimisation's way to the controller: the cloud service and the account for
    the cloud client, the open setup, the results import and the copy into the group's data
    folder. The controller outlives the optimisation window. */
class ControllerWooferSystemTarget final : public WooferSystemOptimisationTarget
{
public:
    explicit ControllerWooferSystemTarget (MainController& controller);

    bool checkCloudServer (JobStop cancel) override;
    CloudCalibrationContext makeCloudContext() override;
    juce::String getSetupPath() override;
    juce::File getSetupFilesFolder() override;
    bool writeSetup (const juce::String& path) override;
    void applyResults (std::function<void()> done) override;

private:
    MainController& controller;
};
