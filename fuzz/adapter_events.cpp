// Feeds arbitrary ping replies to the adapter node's event reader.
//
// Input: byte 0 chooses the adapter's software (bit 0 set: the newer rotation codes) and how the
// reply's length is told (bits 1-2: as received, 8 bytes short, 8 bytes long, or beyond the
// buffer). The rest are the reply bytes from the address on. The node's pending values are taken
// after every reply, as the controller does on every cycle.

#include "fuzz/common/ReplyLength.h"
#include "fuzz/common/SimHarness.h"
#include "network/KNetAdapterNode.h"

#include <cstdint>
#include <cstdlib>

namespace
{
constexpr int olderSoftware = 2710;
constexpr int newerSoftware = 3100;
constexpr int lengthSlack = 8;
constexpr int maxStepsPerReply = KNetBuffer::defaultCapacity; // one per event at most, plus one poll's 20

/** Two nodes refreshed against a simulated adapter, one for each software generation. */
struct Harness : SimHarness
{
    Harness()
    {
        network->getAdapter().setSoftwareVersion (olderSoftware);
        olderNode.refresh (true);
        network->getAdapter().setSoftwareVersion (newerSoftware);
        newerNode.refresh (true);
    }

    KNetAdapterNode olderNode{&engine};
    KNetAdapterNode newerNode{&engine};
};

void check (bool condition)
{
    if (!condition)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    static Harness harness;

    if (size == 0)
        return 0;

    auto& node = (data[0] & 1) != 0 ? harness.newerNode : harness.olderNode;

    KNetBuffer reply;
    const auto received = static_cast<int> (std::min<size_t> (size - 1, KNetBuffer::defaultCapacity));
    reply.append (data + 1, received);
    reply.length = ReplyLength::claimed (received, static_cast<uint8_t> (data[0] >> 1), lengthSlack);

    node.pollEvents (reply);

    check (node.getHoldCounter() >= 0 && node.getHoldCounter() <= KNetAdapterNode::maxHoldCounter);
    check (node.getRemoteStatus() == 0 || node.getRemoteStatus() == 1);
    check (node.getLevelKnobValue() >= KNetAdapterNode::levelKnobOff);

    const float knobDb = node.getPotentiometerLevelDb();
    check (knobDb <= 0.0f && knobDb >= -140.0f);
    check (node.getMicrophoneLevelDb() <= 0 && node.getMicrophoneLevelDb() >= -187);

    const int steps = node.takeVolumeSteps();
    check (steps >= -maxStepsPerReply && steps <= maxStepsPerReply);

    const int group = node.takeGroupStep();
    check (group >= -1 && group <= 1);

    const int mute = node.takeEventFlag();
    check (mute == 0 || mute == 1);

    node.takeLastCommand();
    return 0;
}
