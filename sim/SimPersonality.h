#pragma once

#include "sim/SimDevice.h"

#include <initializer_list>

namespace sim
{
/** A simulated device that speaks one protocol family completely: the base of the families'
    personalities (SimGen2Device, SimGen1Device, SimSubwooferGen1Device, SimInterfaceDevice).

    For every request the family accepts it keeps what it is sent (a setting goes into the
    parameters under its key, a signal state or indication into the device's state), performs the
    actions (store: the live settings become the stored ones; factory reset: the defaults become
    both) and answers reads with the data at the offsets the devices use. A request the family does
    not know, or whose filter, output or channel number lies outside the device, is logged as
    "unknown ..." and not acknowledged, so that a wrong byte shows up in a test. Broadcasts are taken
    the same way and never answered. */
class SimPersonality : public SimDevice
{
public:
    using SimDevice::SimDevice;

protected:
    SimAnswer handleDecoded (const SimRequest& request, const DecodedRequest& decoded) override;

    /** Whether this device knows the request (name, layout and numbers in range). */
    virtual bool accepts (const DecodedRequest& decoded) const = 0;

    /** The data of the reply to a read request the device accepted. */
    virtual Bytes answerRead (const DecodedRequest& decoded) = 0;

    /** Called after a setting was kept, for devices that derive further state from it. */
    virtual void settingTaken (const DecodedRequest&) {}

    /** The store requests of the family ("storeSettings" or "storeSettingsGen1"). */
    virtual bool isStoreRequest (const juce::String& name) const = 0;

    /** Whether the name is one of these. */
    static bool isOneOf (const juce::String& name, std::initializer_list<const char*> names);

    /** The name text reply: the barcode's bytes. */
    Bytes nameTextReply() const;

    /** The level the device runs at (its level setting, or what the test made it report). */
    double reportedLevelDb() const;

    /** The first-generation status reply (0x17 0x04): status bytes 0 and 1, then the level the
        device runs at as the 16-bit x of the reader's 20 log10 ((x + 8191) x 256 / 8388607) (levels
        below about -12 dB read as that floor). */
    Bytes firstGenerationStatusReply() const;

    /** Sets a default second-generation filter section (1, 0, 0, 0, 0) under key "<bank> <n>". */
    void setUnityFilterDefault (const juce::String& bank, int filter);

    /** Appends the 24-bit rate the read-backs report. */
    void putSampleRate (Bytes& reply) const;

    /** The Q23 fields c, half-gain and r of the first-generation notch kept under `key` (its
        frequency, gain and Q at the device's sample rate; `defaults` where it was never set). */
    struct NotchFields
    {
        uint32_t c = 0, halfGain = 0, r = 0;
    };

    NotchFields notchFields (const juce::String& key, float defaultFrequency, float defaultQ) const;

    /** Appends a 24-bit field, high byte first. */
    static void putField24 (Bytes& reply, uint32_t value);

    static SimParameters::Fields fields (std::initializer_list<std::pair<const char*, juce::var>> values);

private:
    SimAnswer refuse (const SimRequest& request, const DecodedRequest& decoded) const;
    void perform (const DecodedRequest& decoded);
};
} // namespace sim
