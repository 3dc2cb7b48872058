/*
 * Gathers what a cloud calibration client needs from the running controller. Addresses, version
 * and folder are taken once, while the account state and the stored MAC are looked up through
 * callbacks when asked for. The controller, its cloud service and its user settings therefore have
 * to outlive the context.
 */
#include "controller/CloudCalibrationContexts.h"

#include "controller/CloudService.h"
#include "controller/MainController.h"

CloudCalibrationContext makeCloudCalibrationContext (MainController& controller, bool sendRoomReport)
{
    auto& cloud = controller.getCloud();
    const auto urls = cloud.getUrls();
    auto* settings = controller.getUserSettings();

    CloudCalibrationContext context;
    context.http = &controller.getHttpClient();
    context.calibrationRoot = urls.roomCalibrationRoot;
    context.geolocationRoot = urls.geolocationRoot;
    context.programVersion = controller.getVersionText();
    context.calibrationFolder = juce::File (controller.getCalibrationFolder());
    context.platform = &controller.getPlatform();
    context.account = [&cloud] { return cloud.getAccountState(); };
    context.refreshAccount = [&controller] (JobStop cancel) { controller.updateLoginState (cancel); };
    // Without user settings, reading gives an empty text and storing does nothing.
    context.readMacSetting = [settings]
    { return settings != nullptr ? settings->getValue (CloudCalibrationClient::macSetting) : juce::String(); };
    context.storeMac = [settings] (const juce::String& mac)
    {
        if (settings != nullptr)
            settings->setValue (CloudCalibrationClient::macSetting, mac);
    };
    context.sendVelda = [sendRoomReport] { return sendRoomReport; };
    return context;
}
