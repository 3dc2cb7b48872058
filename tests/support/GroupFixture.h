#pragma once

#include "common/TestStreams.h"
#include "devices/SpeakerGroup.h"
#include "devices/record/KNetDevice.h"
#include "support/SimDevicesFixture.h"

#include <memory>
#include <vector>

/** A group on a simulated network: device records made from a model number (as a setup file
    brings them), and members that the group's factory made for catalogue devices and that were
    given their addresses, as activating the group does. */
class GroupFixture : public SimDevicesFixture
{
protected:
    GroupFixture() { group.setEngine (&engine); }

    /** A device record of this model number and unique id (not asked on the network). */
    KNetDevice& recordFor (const juce::String& modelNumber, int64_t uniqueId, int tkChannelInput = 0)
    {
        records.push_back (std::make_unique<KNetDevice>());
        auto& record = *records.back();
        const auto section = "Model:" + modelNumber + "\r\nSerial:" + juce::String (uniqueId) + "\r\nData_End: \r\n";
        auto in = TestStreams::streamOf (section.toStdString());
        EXPECT_TRUE (record.readSetupSection (in));
        record.setTkChannelInput (tkChannelInput);
        record.setEngine (&engine);
        return record;
    }

    /** The member the factory made for a record (the last one added). */
    DeviceModel& addMemberFor (KNetDevice& record, SpeakerGroup& to)
    {
        EXPECT_TRUE (to.addModelForDevice (record));
        auto& member = *to.getMember (to.getNumMembers() - 1);
        record.setModel (&member);
        return member;
    }

    /** A catalogue device at the address with a member of the group for it, online. */
    DeviceModel& onlineMember (const juce::String& modelNumber, int address)
    {
        addModel (modelNumber, address);
        auto& member = addMemberFor (recordFor (modelNumber, uniqueIdFor (address)), group);
        member.setAddress (address);
        EXPECT_TRUE (member.isOnline()) << modelNumber;
        return member;
    }

    /** The record of the member at this position. */
    KNetDevice& recordOf (int member) { return *records.at (static_cast<size_t> (member)); }

    sim::SimDevice& deviceAt (int address) { return *network->findDevice (uniqueIdFor (address)); }

    void clearLogs()
    {
        for (int i = 0; i < network->getNumDevices(); ++i)
            network->getDevice (i).clearRequestLog();

        network->getAdapter().clearRequestLog();
    }

    std::vector<std::unique_ptr<KNetDevice>> records;
    SpeakerGroup group;
};
