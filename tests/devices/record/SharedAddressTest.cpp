// The device record and its models share one bus address. The supervision changes it on the
// controller thread while pages and firmware workers read it: under ThreadSanitizer
// (scripts/test.sh) these catch unguarded data; in any build they check that every reader sees one
// of the addresses that were written, never a torn or stale copy.
#include "devices/models/TwowayGen2.h"
#include "devices/record/KNetDevice.h"
#include "firmware/FirmwareTarget.h"
#include "support/SimFixture.h"

#include <atomic>
#include <thread>

namespace
{
class SharedAddress : public SimFixture
{
protected:
    static constexpr uint32_t uniqueId = 0x0B0001;
    static constexpr int first = 5, second = 9;
};

TEST_F (SharedAddress, AModelOfAnotherGroupSeesEveryAddressTheSupervisionGives)
{
    KNetDevice record;
    record.setEngine (&engine);
    record.setSerialNumber (uniqueId);

    TwowayGen2 activeModel, otherGroupsModel;
    record.setModel (&otherGroupsModel);
    record.setModel (&activeModel);
    activeModel.setEngine (&engine);
    activeModel.setSerialNumber (uniqueId);

    std::atomic<bool> done{false};
    std::atomic<int> badReads{0};

    std::thread page (
        [&]
        {
            while (!done.load())
            {
                const int seen = otherGroupsModel.getAddress();

                if (seen != 0 && seen != first && seen != second)
                    ++badReads;

                (void)activeModel.isOnline();
                (void)FirmwareTarget::device (uniqueId).currentAddress (&engine);
            }
        });

    for (int round = 0; round < 2000; ++round)
    {
        const int address = round % 2 == 0 ? first : second;
        engine.setNodeId (address, uniqueId);
        activeModel.setAddress (address); // as the controller does after it activated a group
        engine.clearNodeId (address);
        activeModel.setAddress (0);
    }

    done = true;
    page.join();
    EXPECT_EQ (badReads.load(), 0);
    EXPECT_EQ (record.getAddress(), 0);
    EXPECT_EQ (otherGroupsModel.getAddress(), 0);
}

TEST_F (SharedAddress, ACopiedModelHasAnAddressOfItsOwn)
{
    KNetDevice record;
    TwowayGen2 model;
    record.setModel (&model);
    model.setAddress (first);

    TwowayGen2 copy (model, true);
    EXPECT_EQ (copy.getAddress(), 0);
    copy.setAddress (second);
    EXPECT_EQ (record.getAddress(), first) << "the copy belongs to no record yet";
    EXPECT_FALSE (copy.getBusAddress().sharesWith (record.getBusAddress()));
}
} // namespace
