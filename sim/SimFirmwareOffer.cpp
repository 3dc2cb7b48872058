/*
 * Decides from the version text alone whether an update is on offer: a text holding the outdated
 * version as a whole word gets one, any other counts as up to date.
 */
#include "sim/SimFirmwareOffer.h"

#include "firmware/FirmwareStatus.h"

namespace sim
{
// Tokens are compared whole, so "1.3.0" matches but "11.3.0" does not. On false, imageName is left
// as the caller passed it.
bool SimFirmwareOffer::findImageName (const juce::String& versionText, juce::String& imageName)
{
    // The record's version text: model, type, hardware, microcontroller and DSP versions.
    if (juce::StringArray::fromTokens (versionText, " ", {}).contains (outdatedVersion))
    {
        setStatusText (FirmwareStatus::updateAvailableText);
        imageName = "simulated image";
        return true;
    }

    setStatusText (FirmwareStatus::upToDateGen2Text);
    return false;
}

juce::String SimFirmwareOffer::withOutdatedFirmware (const juce::String& versionsText)
{
    auto fields = juce::StringArray::fromTokens (versionsText, ";", {});

    for (auto& field : fields)
        if (field.startsWith ("MCU-"))
            field = "MCU-" + juce::String (outdatedVersion);

    return fields.joinIntoString (";");
}
} // namespace sim
