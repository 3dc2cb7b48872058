// Feeds arbitrary replies to the device record: ping replies through its status reader, and
// node-information and versions replies (through the simulated network) through identification.
//
// Input: byte 0 chooses the road (bits 0-1: 0 status, 1 node information, 2 versions, 3 status of
// a first-generation class) and, for status, how the reply's length is told (bits 2-3: as
// received, 4 bytes short, 4 bytes long, beyond the buffer). For identification byte 1 is the
// acknowledge byte of the reply. The rest are the reply bytes: from the address on for status,
// the data after the acknowledge for identification.

#include "devices/models/TwowayGen2.h"
#include "devices/record/KNetDevice.h"
#include "fuzz/common/ReplyLength.h"
#include "fuzz/common/SimHarness.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

namespace
{
constexpr int deviceAddress = 5;
constexpr uint32_t deviceId = 0x10A005;
constexpr int lengthSlack = 4;
constexpr size_t maxReplyData = 240; // the reply frame must fit the link's 256-byte buffer

/** A model of any class name (the record decides by it). */
class NamedModel final : public TwowayGen2
{
public:
    explicit NamedModel (const char* name) { className = name; }
};

/** The record's identity, to see that a failed identification changed nothing. */
struct Identity
{
    juce::String model, type, hardware, micro, dsp, versionText;

    static Identity of (const KNetDevice& r)
    {
        return {r.getModelName(),    r.getType(),       r.getHardwareVersion(),
                r.getMicroVersion(), r.getDspVersion(), r.getVersionText()};
    }

    bool operator== (const Identity& o) const
    {
        return model == o.model && type == o.type && hardware == o.hardware && micro == o.micro && dsp == o.dsp &&
               versionText == o.versionText;
    }
};

struct Harness : SimHarness
{
    Harness()
    {
        sim::SimDeviceIdentity identity;
        identity.model = "Q201A";
        identity.type = "2";
        identity.generation = 2;
        identity.nodeInfoText = "Q201A 2 0102 0104 0207";
        identity.versionsText = "TYPE-2;MODEL-Q201A;MCU-1.4.0;HW-hw0_1_x;DSP-2.7.0";
        device = &network->addDevice (std::make_unique<sim::SimDevice> (deviceId, identity, deviceAddress));
        engine.setNodeId (deviceAddress, deviceId);

        for (auto* record : {&byUniqueId, &byVersions, &firstGeneration})
        {
            record->setEngine (&engine);
            record->initFromNetwork (deviceId);
            record->setAddress (deviceAddress);
        }

        for (auto* model : {&secondGenerationModel, &firstGenerationModel})
        {
            model->setEngine (&engine);
            model->setSerialNumber (deviceId);
            model->setAddress (deviceAddress);
        }

        byVersions.setModel (&secondGenerationModel);
        firstGeneration.setModel (&firstGenerationModel);
    }

    sim::SimDevice* device = nullptr;
    NamedModel secondGenerationModel{"TwowayGen2"};
    NamedModel firstGenerationModel{"TwowayGen1"};
    KNetDevice byUniqueId, byVersions, firstGeneration;
};

void check (bool condition)
{
    if (!condition)
        std::abort();
}

bool isPrintable (const juce::String& text)
{
    for (auto p = text.getCharPointer(); !p.isEmpty(); ++p)
        if (*p < 0x20 || *p > 0x7E)
            return false;

    return true;
}

void readStatus (KNetDevice& record, const uint8_t* data, size_t size, uint8_t mode)
{
    KNetBuffer reply;
    const auto received = static_cast<int> (std::min<size_t> (size, KNetBuffer::defaultCapacity));
    reply.append (data, received);
    reply.length = ReplyLength::claimed (received, static_cast<uint8_t> (mode >> 2), lengthSlack);

    record.parseStatusReply (reply);

    for (uint8_t r = DeviceStatus::recordStatus41; r <= DeviceStatus::recordLevel46; ++r)
    {
        const int value = record.getStatusRecords().recordValue (r);
        check (value == DeviceStatus::quietLevelDb || (value >= -128 && value <= 127));
    }

    check (record.getStatusWord() >= -128 && record.getStatusWord() <= 127);
    check (record.getStatusRecords().getClipCount() >= 0 && record.getStatusRecords().getProtectionCount() >= 0);
    check (record.getInputLevelDb() == KNetDevice::noLevelDb || record.getInputLevelDb() >= DeviceStatus::quietLevelDb);
}

void identifyFrom (KNetDevice& record, const char* requestName, sim::SimDevice& device, const uint8_t* data,
                   size_t size)
{
    if (size == 0)
        return;

    const uint8_t ack = data[0];
    const sim::Bytes replyData (data + 1, data + 1 + std::min (size - 1, maxReplyData));
    device.scriptReply (requestName, replyData, ack);

    const auto before = Identity::of (record);

    if (record.identify())
    {
        check (record.getModelName().isNotEmpty());
        check (isPrintable (record.getModelName()) && isPrintable (record.getType()) &&
               isPrintable (record.getHardwareVersion()) && isPrintable (record.getMicroVersion()));
    }
    else
        check (Identity::of (record) == before);

    device.clearRequestFaults();
    device.clearRequestLog();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    static Harness harness;

    if (size == 0)
        return 0;

    const uint8_t mode = data[0];

    switch (mode & 3)
    {
    case 1:
        identifyFrom (harness.byUniqueId, "node information", *harness.device, data + 1, size - 1);
        break;
    case 2:
        identifyFrom (harness.byVersions, "versions", *harness.device, data + 1, size - 1);
        break;
    case 3:
        readStatus (harness.firstGeneration, data + 1, size - 1, mode);
        break;
    default:
        readStatus (harness.byVersions, data + 1, size - 1, mode);
        break;
    }

    return 0;
}
