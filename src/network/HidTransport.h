#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>
#include <memory>
#include <vector>

/** What the system uses of a HID library, and nothing more: the seam between the USB link
    (and the knob reader) and whatever carries the reports. The real side is hidapi; the
    simulated KNet network is the other. The program picks one where it is put together.
*/
struct HidDeviceInfo
{
    juce::String path;
    uint16_t vendorId = 0;
    uint16_t productId = 0;
    juce::String serialNumber;
};

/** One open HID device. Destroying it closes it. */
class HidDevice
{
public:
    virtual ~HidDevice() = default;

    /** Writes one output report (report id first). Returns the bytes written, or -1. */
    virtual int write (const uint8_t* report, size_t length) = 0;

    /** Reads one input report into `buffer` (the report id is not included).
        Returns the bytes read, 0 when nothing arrived within the time-out, or -1 on error. */
    virtual int readTimeout (uint8_t* buffer, size_t capacity, int timeoutMs) = 0;

    /** Returns 0 on success, -1 on error. */
    virtual int setNonBlocking (bool nonBlocking) = 0;

    /** Drops input that is still pending before the device is closed. */
    virtual void cancelPendingInput() {}
};

class HidTransport
{
public:
    virtual ~HidTransport() = default;

    /** Prepares the library; false when it cannot be used. Called before every search. */
    virtual bool init() = 0;

    /** Releases the library (after a failed init). */
    virtual void exit() = 0;

    /** The devices with this vendor and product id, in the order the system lists them. */
    virtual std::vector<HidDeviceInfo> enumerate (uint16_t vendorId, uint16_t productId) = 0;

    /** Opens the device at `path`; nullptr when it cannot be opened. */
    virtual std::unique_ptr<HidDevice> openPath (const juce::String& path) = 0;

    /** Why the last openPath gave nothing, in the system's words ("Permission denied"); empty when
        the transport cannot tell. */
    virtual juce::String getOpenError() const { return {}; }
};
