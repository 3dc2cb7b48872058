#pragma once

#include <string>

/** Setup-file text of a given size, built in one buffer (appending section by section to a
    juce::String would copy the whole text each time). */
namespace LargeSetupText
{
/** Model serials start above every device serial, so that no model matches a device. */
constexpr int firstUnmatchedModelSerial = 1000000000;

/** A complete setup whose one group's models match none of its devices: `devices` device
    sections (serials 1 to devices), then one group with `models` model sections (serials from
    firstUnmatchedModelSerial + 1). The worst case of binding the models to the devices: every
    model is looked for among all devices, and none is found. */
inline std::string mismatched (int devices, int models)
{
    constexpr size_t bytesPerSection = 100;
    std::string text;
    text.reserve (static_cast<size_t> (devices + models) * bytesPerSection + 1024);
    text += "Magic: ORV4_v2\r\nSetup_Name: Large\r\nDevices: " + std::to_string (devices) +
            "\r\nGroups: 1\r\nActive_Group: 1\r\nHeader_End: \r\n \r\n";

    for (int d = 1; d <= devices; ++d)
        text += "Model:Q201A\r\n------------------------------------------------\r\nSerial:" + std::to_string (d) +
                "\r\nData_End: \r\n \r\n";

    text +=
        "Group_Name:Large\r\n----------------------------------------------\r\nGroup_Nodes:" + std::to_string (models) +
        "\r\n \r\n";

    for (int m = 1; m <= models; ++m)
        text += "Class:UnKnowDevice\r\n----------------------------------------------\r\nSerial:" +
                std::to_string (firstUnmatchedModelSerial + m) + "\r\nData_End:\r\n \r\n";

    text += "Group_End:\r\n \r\n";
    return text;
}
} // namespace LargeSetupText
