// A link that has not exchanged anything yet (the models of a setup file until they go online):
// it reads no reply, whatever it is asked.
#include "devices/record/DeviceLink.h"

#include <gtest/gtest.h>

namespace
{
TEST (DeviceLinkBeforeAnyExchange, ReadsNoReplyAndSendsNothingOffline)
{
    DeviceLink link;
    link.setAddress (5);

    for (const int index : {0, 1, 2, 255})
        EXPECT_EQ (link.replyByte (index), 0) << index;

    EXPECT_FALSE (link.replyHolds (0));
    EXPECT_FALSE (link.sendBytes (0x10, {0x01})) << "no engine: offline";
    EXPECT_FALSE (link.transactBytes (0x10, {0x01}));
    EXPECT_EQ (link.replyByte (1), 0);
    EXPECT_FALSE (link.replyHolds (0));
}

TEST (DeviceLinkBeforeAnyExchange, ItsTransactionIsMadeWhenAsked)
{
    DeviceLink link;
    auto& transaction = link.getTransaction();
    EXPECT_EQ (&transaction, &link.getTransaction()) << "one transaction for the link's life";

    transaction.reply.putByte (0x05);
    transaction.reply.putByte (DeviceLink::acknowledge);
    transaction.reply.length = 2;
    EXPECT_EQ (link.replyByte (1), DeviceLink::acknowledge);
}
} // namespace
