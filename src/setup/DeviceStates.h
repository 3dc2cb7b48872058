#pragma once

#include "devices/record/KNetDevice.h"

#include <juce_core/juce_core.h>

#include <functional>
#include <vector>

class SystemSetup;

/** The states the devices show: system mute of every device, solo and mute of single devices, the
    LED state. Setting a state refreshes the device's picture, which sends the device its mute and
    LED frame.

    The setup owns one; every caller owns the setup. */
class DeviceStates
{
public:
    explicit DeviceStates (SystemSetup& owner) : setup (owner) {}

    DeviceStates (const DeviceStates&) = delete;
    DeviceStates& operator= (const DeviceStates&) = delete;

    /** A batch of requests worked out from the records, sent when called (SystemSetup::Exchange). */
    using Exchange = std::function<void()>;

    /** System-wide mute of the devices: the all-muted flag, [01 2B b] to an online adapter, every
        device "muted" (on) or "normal" (off). Nothing without a group. */
    void muteAll (bool on);

    /** muteAll with its requests handed back in their order, to be sent after (they
        hold the setup's models: sent while the setup is open). The "...Later" forms below are the
        same for their operations. */
    [[nodiscard]] Exchange muteAllLater (bool on);

    /** Every device takes "normal" without a frame: stored ahead of a binding, so that no device
        first shows a state left from before. */
    void storeNormalStates();

    /** Target "soloed" (on) or "normal" (off); devices outside the active group "group_off";
        the others "muted" when exclusive, else those "normal" become "muted". Frames unless all
        muted. */
    void soloDevice (KNetDevice* target, bool on, bool exclusive);
    [[nodiscard]] Exchange soloDeviceLater (KNetDevice* target, bool on, bool exclusive);

    /** The mirror of soloDevice with "muted" and "soloed" exchanged. */
    void muteDevice (KNetDevice* target, bool on, bool exclusive);
    [[nodiscard]] Exchange muteDeviceLater (KNetDevice* target, bool on, bool exclusive);

    /** Every device of the active group "normal"; frames unless all muted. */
    void clearSoloMute();
    [[nodiscard]] Exchange clearSoloMuteLater();

    /** "LEDOFF" = v; every device's LED mode = v and its state frame sent again. */
    void setLedState (int ledOff);

    /** updateImageName on each. */
    static void refreshDeviceImages (const std::vector<KNetDevice*>& list);

    bool isAllMuted() const { return allMuted; }

    static constexpr const char* stateGroupOffSolo = "group_off"; // outside the group (sends nothing)

private:
    KNetDevice::Indication setStateLater (KNetDevice& device, const juce::String& state);
    Exchange setDeviceStatesLater (KNetDevice* target, bool on, bool exclusive, const char* targetOn,
                                   const char* others);
    void refreshAllImagesLater (std::vector<KNetDevice::Indication>& indications);
    static Exchange sending (std::vector<KNetDevice::Indication> indications);

    SystemSetup& setup;
    bool allMuted = false;

    JUCE_LEAK_DETECTOR (DeviceStates)
};
