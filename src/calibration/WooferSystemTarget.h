#pragma once

#include "calibration/RoomMeasurementTarget.h"

/** What the woofer-system measurement run needs of the controller besides the room run's
    operations. Devices are named by their serial text. Called from the run's worker thread. */
class WooferSystemTarget : public RoomMeasurementTarget
{
public:
    /** The three driver flags of a woofer extension's measurement signal (the mute bits 0x10,
        0x08 and 0x04 of its signal state). */
    struct DriverFlags
    {
        bool first = false, second = false, third = false;

        bool operator== (const DriverFlags& other) const
        {
            return first == other.first && second == other.second && third == other.third;
        }
    };

    /** The active group's tonal balance flat: preset 0, both shelves at 0 dB, stored and sent. */
    virtual void neutraliseTonalBalance() = 0;

    /** The active group's bass-extension mode as stored (0 without a group). */
    virtual int getBassExtensionMode() = 0;

    /** The woofer extension plays its measurement signal with these drivers muted while the
        adapter records. */
    virtual bool measureWooferExtension (const juce::String& serial, float offsetDb, DriverFlags flags) = 0;

    virtual bool isOnline (const juce::String& serial) = 0;

    /** The serial text of the device the device's model is paired with (empty when none). */
    virtual juce::String partnerOf (const juce::String& serial) = 0;

    /** "lowopt_config.txt" written again with what was measured so far. */
    virtual bool writeBassWeldConfig() = 0;
};
