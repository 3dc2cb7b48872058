#pragma once

/** The layout states of a device record (KNetDevice::getLayoutState), compared exactly. They
    drive the device's picture and its front-panel indication (DeviceIndication) and are written
    to the setup file as they are.
*/
struct DeviceStateCode
{
    static constexpr const char* notPlaced = "notplaced";
    static constexpr const char* layout = "layout";
    static constexpr const char* layoutFlashing = "layout_flashing";
    static constexpr const char* layoutFlashingMute = "layout_flashing_mute";
    static constexpr const char* normal = "normal";
    static constexpr const char* normalFlashing = "normal_flashing";
    static constexpr const char* muted = "muted";
    static constexpr const char* soloed = "soloed";
    static constexpr const char* inGroup = "ingroup";
    static constexpr const char* inGroupFlashing = "ingroup_flashing";
    static constexpr const char* groupOff = "groupoff";
    static constexpr const char* groupOffFlashing = "groupoff_flashing";
};
