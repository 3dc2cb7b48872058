/*
 * Default answers about the machine, taken from JUCE, which a subclass may override.
 */
#include "platform/PlatformInfo.h"

juce::StringArray PlatformInfo::getMacAddresses() const
{
    juce::StringArray addresses;

    for (const auto& address : juce::MACAddress::getAllAddresses())
        addresses.add (address.toString ({}).toUpperCase());

    return addresses;
}

PlatformInfo::OsKind PlatformInfo::getOsKind() const
{
    const auto type = juce::SystemStats::getOperatingSystemType();

    // JUCE's value for a specific version also carries its family's bit, so a mask catches every
    // Windows version where an equality test would not.
    if ((type & juce::SystemStats::Windows) != 0)
        return OsKind::windows;

    if ((type & juce::SystemStats::MacOSX) != 0)
        return OsKind::macOS;

    return OsKind::other;
}

juce::String PlatformInfo::getOsName() const
{
    return juce::SystemStats::getOperatingSystemName();
}
