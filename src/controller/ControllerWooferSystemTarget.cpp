#include "controller/ControllerWooferSystemTarget.h"

#include "controller/CloudService.h"
#include "controller/MainController.h"

ControllerWooferSystemTarget::ControllerWooferSystemTarget (MainController& c) : controller (c) {}

bool ControllerWooferSystemTarget::checkCloudServer()
{
    return controller.checkCloudServer();
}

CloudCalibrationContext ControllerWooferSystemTarget::makeCloudContext()
{
    auto& cloud = controller.getCloud();
    auto* settings = controller.getUserSettings();

    CloudCalibrationContext context;
    context.http = &controller.getHttpClient();
    context.calibrationRoot = cloud.getUrls().roomCalibrationRoot;
    context.geolocationRoot = cloud.getUrls().geolocationRoot;
    context.calibrationFolder = juce::File (controller.getCalibrationFolder());
    context.platform = &controller.getPlatform();
    context.account = [&cloud] { return cloud.getAccountState(); };
    context.refreshAccount = [&cloud] { cloud.updateLoginState(); };
    context.readMacSetting = [settings]
    { return settings != nullptr ? settings->getValue (CloudCalibrationClient::macSetting) : juce::String(); };
    context.storeMac = [settings] (const juce::String& mac)
    {
        if (settings != nullptr)
            settings->setValue (CloudCalibrationClient::macSetting, mac);
    };
    context.sendVelda = [] { return false; };
    return context;
}

juce::String ControllerWooferSystemTarget::getSetupPath()
{
    return controller.getSetupPath();
}

juce::File ControllerWooferSystemTarget::getSetupFilesFolder()
{
    return juce::File (controller.getSetupFilesFolder());
}

bool ControllerWooferSystemTarget::writeSetup (const juce::String& path)
{
    return controller.WriteSetup (path, false);
}

void ControllerWooferSystemTarget::readBassWeldResults()
{
    controller.readBassWeldResults();
}

void ControllerWooferSystemTarget::copyRoomFitFiles()
{
    controller.CopyRoomFitFiles();
}
