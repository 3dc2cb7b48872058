#pragma once

#include "devices/DeviceModel.h"
#include "devices/SpeakerGroup.h"
#include "devices/record/KNetDevice.h"
#include "setup/SystemSetup.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

/** Setups made in memory as the layout pages make them: device records of given model numbers
    and unique ids, and groups holding one model per device (the group's own factory). Used by the
    setup-file tests, the fuzz target and the benchmark. */
namespace SetupBuilder
{
/** A device record of this model number and unique id, as a setup file brings it: named after
    both, on the given cell of ring 1 (unplaced for a negative index). */
inline std::unique_ptr<KNetDevice> record (const juce::String& modelNumber, int64_t uniqueId, int index = -1)
{
    auto device = std::make_unique<KNetDevice>();
    const auto ring = index < 0 ? -1 : 1;
    const auto section = "Model:" + modelNumber + "\r\nSerial:" + juce::String (uniqueId) + "\r\nName:" + modelNumber +
                         " - " + juce::String (uniqueId) + "\r\nBarcode:BC" + juce::String (uniqueId) +
                         "\r\nXPos:" + juce::String (ring) + "\r\nYPos:" + juce::String (index) + "\r\nData_End: \r\n";
    juce::MemoryInputStream in (section.toRawUTF8(), section.getNumBytesAsUTF8(), true);
    device->readSetupSection (in);
    return device;
}

/** The TK multichannel subwoofer and its eight channel records (odd channels on AES sub-channel
    1, even ones on 2). */
inline void addTkSubwoofer (SystemSetup& setup, int64_t uniqueId)
{
    setup.addDevice (record ("RAZ503I", uniqueId));

    for (int k = 1; k <= 8; ++k)
    {
        auto channel = std::make_unique<KNetDevice>();
        channel->initAsTkMonitor (uniqueId);
        channel->setBarcode ("TK_Cha" + juce::String (k));
        channel->setTkChannelInput (k % 2 == 1 ? 1 : 2);
        channel->setTkOutput (k);
        setup.addDevice (std::move (channel));
    }
}

/** One group per name, each with a model for every device of the setup; the first is active and
    every device points at its model there. */
inline void addGroups (SystemSetup& setup, const juce::StringArray& names)
{
    for (const auto& name : names)
    {
        auto group = std::make_unique<SpeakerGroup>();
        group->setEngine (setup.getEngine());
        group->setName (name);

        for (int d = 0; d < setup.getNumDevices(); ++d)
            group->addModelForDevice (*setup.getDevice (d));

        setup.groups().appendGroup (std::move (group));
    }

    setup.setActiveGroupNumber (names.isEmpty() ? 0 : 1);

    if (auto* active = setup.getActiveGroup())
        for (int d = 0; d < setup.getNumDevices(); ++d)
            setup.getDevice (d)->setModel (active->getMember (d));
}

/** Devices of these model numbers (unique ids 1001, 1002, ...) and groups of these names. */
inline void fill (SystemSetup& setup, const juce::StringArray& modelNumbers, const juce::StringArray& groupNames)
{
    int64_t uniqueId = 1001;
    int index = 0;

    for (const auto& model : modelNumbers)
        setup.addDevice (record (model, uniqueId++, index++));

    addGroups (setup, groupNames);
}
} // namespace SetupBuilder
