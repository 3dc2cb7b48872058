#pragma once

#include "firmware/FirmwareUpdaterGen2.h"

#include <juce_core/juce_core.h>

namespace sim
{
/** The firmware images of the simulated network: a second-generation updater that offers an
    update to every device whose version text carries the outdated microcontroller version a
    scenario gave it ("firmwareUpdate": true), and finds every other device up to date. The program
    on the simulated network gives it to the device records (KNetDevice::setFirmwareUpdaters), so
    that the main view shows the update badge of such a device. The update itself is not
    simulated: preparing it fails, as with a missing image. */
class SimFirmwareOffer : public FirmwareUpdaterGen2
{
public:
    /** The microcontroller version of a device with outdated firmware. */
    static constexpr const char* outdatedVersion = "1.3.0";

    bool findImageName (const juce::String& versionText, juce::String& imageName) override;

    /** A versions text ("TYPE-2;MODEL-Q201A;MCU-1.4.0;...") with the outdated microcontroller
        version; a text without "MCU-" is returned unchanged. */
    static juce::String withOutdatedFirmware (const juce::String& versionsText);
};
} // namespace sim
