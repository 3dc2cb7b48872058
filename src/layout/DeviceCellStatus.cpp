/*
 * Turns a device's snapshot into the one state its grid cell shows, and that state into a badge
 * and a tooltip. readFrom copies the snapshot into Inputs, decide picks the first state that
 * applies, badgeIndex gives its number, and badgeFor gives the word and fill for that number. The
 * numbers returned by badgeIndex and the cases of badgeFor have to stay in step, as nothing but
 * the value links them.
 */
#include "layout/DeviceCellStatus.h"

#include "devices/record/KNetDevice.h"

namespace DeviceCellStatus
{
State decide (const Inputs& in)
{
    if (!in.online || in.operatingState == failedOperatingState)
        return State::offline;

    if (in.clipped)
        return State::clip;

    if (in.protection)
        return State::protection;

    if (in.layoutState == DeviceStateCode::muted)
        return State::muted;

    // Soloed is tested before the firmware question, so a soloed device with an update waiting
    // shows as soloed.
    if (in.layoutState == DeviceStateCode::soloed)
        return State::soloed;

    // An unset function counts as no update; calling an empty std::function would throw.
    if (in.isUpdateAvailable != nullptr && in.isUpdateAvailable())
        return State::updateAvailable;

    return State::online;
}

Inputs readFrom (const ControllerSnapshot::Device& device)
{
    Inputs in;
    in.online = device.online;
    in.operatingState = device.statusWord;
    in.clipped = device.clipped;
    in.protection = device.protection;
    in.layoutState = device.layoutState;
    // The answer is taken here and captured by value, so the function stays usable after the
    // device is gone.
    in.isUpdateAvailable = [updateAvailable = device.isUpdateAvailable()] { return updateAvailable; };
    return in;
}

int badgeIndex (State state)
{
    // With no default label, a compiler can warn when a State is added without a case here.
    switch (state)
    {
    case State::offline:
        return 3;
    case State::clip:
        return 4;
    case State::protection:
        return 5;
    case State::muted:
        return 2;
    case State::updateAvailable:
        return 7;
    case State::soloed:
        return 1;
    case State::online:
        break;
    }

    return 0;
}

juce::String tooltip (State state)
{
    switch (state)
    {
    case State::offline:
        return "Monitor is offline!";
    case State::clip:
        return "Monitor has clip ON!";
    case State::protection:
        return "Monitor has protection ON!";
    case State::muted:
        return "Monitor is muted";
    case State::updateAvailable:
        return "Firmware update available. Right click the icon in the main page, select Show Info in the menu "
               "and press Update button to update the firmware.";
    case State::soloed:
        return "Monitor is soloed";
    case State::online:
        break;
    }

    return "Online";
}

Badge badgeFor (int index)
{
    constexpr juce::uint32 green = 0xff145f1e, red = 0xff6e1e00, amber = 0xffb47814;
    const auto badge = [] (const char* word, juce::uint32 fill, const juce::String& abbreviation = {})
    {
        Badge b;
        b.word = word;
        b.fill = fill;
        b.abbreviation = abbreviation;
        return b;
    };

    switch (index)
    {
    case 1:
        return badge ("SOLOED", green, TRANS ("SOLO"));
    case 2:
        return badge ("MUTED", red, TRANS ("MUTE"));
    case 3:
        return badge ("OFFLINE", amber, TRANS ("OFFL."));
    case 4:
        return badge ("CLIP", red);
    case 5:
        return badge ("PROT.", amber);
    case 6:
        return badge ("INFO", green);
    case 7:
        return badge ("UPDATE", amber, TRANS ("UPD."));
    default:
        break;
    }

    return {};
}
} // namespace DeviceCellStatus
