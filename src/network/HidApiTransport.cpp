#include "network/HidApiTransport.h"

#include <hidapi/hidapi.h>

#include <cerrno>
#include <cstring>

namespace
{
class HidApiDevice final : public HidDevice
{
public:
    explicit HidApiDevice (hid_device* handleToUse) : handle (handleToUse) {}

    ~HidApiDevice() override { hid_close (handle); }

    int write (const uint8_t* report, size_t length) override { return hid_write (handle, report, length); }

    int readTimeout (uint8_t* buffer, size_t capacity, int timeoutMs) override
    {
        return hid_read_timeout (handle, buffer, capacity, timeoutMs);
    }

    int setNonBlocking (bool nonBlocking) override { return hid_set_nonblocking (handle, nonBlocking ? 1 : 0); }

    // hidapi on Linux keeps no overlapped read to cancel; closing the handle drops what is pending.
    void cancelPendingInput() override {}

private:
    hid_device* handle;
};
} // namespace

bool HidApiTransport::init()
{
    // hid_init does nothing when the library is already initialised, so calling it before every
    // search is cheap and covers a library that was released after a failure.
    return hid_init() == 0;
}

void HidApiTransport::exit()
{
    hid_exit();
}

std::vector<HidDeviceInfo> HidApiTransport::enumerate (uint16_t vendorId, uint16_t productId)
{
    std::vector<HidDeviceInfo> found;
    auto* list = hid_enumerate (vendorId, productId);

    for (auto* entry = list; entry != nullptr; entry = entry->next)
    {
        HidDeviceInfo info;
        info.path = juce::String (juce::CharPointer_UTF8 (entry->path != nullptr ? entry->path : ""));
        info.vendorId = entry->vendor_id;
        info.productId = entry->product_id;

        if (entry->serial_number != nullptr)
            info.serialNumber = juce::String (entry->serial_number);

        found.push_back (info);
    }

    hid_free_enumeration (list);
    return found;
}

std::unique_ptr<HidDevice> HidApiTransport::openPath (const juce::String& path)
{
    errno = 0;

    if (auto* handle = hid_open_path (path.toRawUTF8()))
    {
        openError.clear();
        return std::make_unique<HidApiDevice> (handle);
    }

    // hidapi's hidraw side fails with the open's errno in place (EACCES: the node is not the
    // user's); its own message says the same at more length.
    const int why = errno;
    const auto* message = hid_error (nullptr);
    openError = why != 0             ? juce::String (std::strerror (why))
                : message != nullptr ? juce::String (message)
                                     : juce::String ("no reason given");
    return nullptr;
}

juce::String HidApiTransport::getOpenError() const
{
    return openError;
}
