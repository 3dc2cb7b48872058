#pragma once

#include "network/HidTransport.h"

/** The real HID seam: hidapi. The program uses it unless it runs on the simulated network. */
class HidApiTransport final : public HidTransport
{
public:
    HidApiTransport() = default;
    ~HidApiTransport() override = default;

    bool init() override;
    void exit() override;
    std::vector<HidDeviceInfo> enumerate (uint16_t vendorId, uint16_t productId) override;
    std::unique_ptr<HidDevice> openPath (const juce::String& path) override;
    juce::String getOpenError() const override;

private:
    juce::String openError; // written and read by the link's opening, under its open lock
};
