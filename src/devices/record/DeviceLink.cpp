/*
 * Builds requests of fixed bytes and examines replies, all on the link's one reused transaction.
 * The byte helpers pass putBytes to the send templates, which call it only after the online check
 * and with the very address they checked. Replies are read from that same transaction, so they
 * describe the last exchange only.
 */
#include "devices/record/DeviceLink.h"

#include "network/kvnKNetEngine.h"

namespace
{
void putBytes (KNetTransaction& t, int address, uint8_t opcode, std::initializer_list<uint8_t> payload)
{
    t.startRequest (static_cast<uint8_t> (address), opcode);

    for (auto byte : payload)
        t.putByte (byte);

    t.finishRequest();
}
} // namespace

bool DeviceLink::isOnlineAt (int busAddress) const
{
    if (engine == nullptr || busAddress == 0)
        return false;

    // A free entry (0) is no device: a model that was never given a unique id is not online at
    // an address where nothing answers.
    const auto idAtAddress = engine->getNodeId (busAddress);
    // A serial of 4294967301 (2^32 + 5), for example, is compared as 5.
    const auto ownId = static_cast<uint32_t> (static_cast<uint64_t> (serial) & 0xFFFFFFFFu);
    return idAtAddress != 0 && idAtAddress == ownId;
}

KNetTransaction& DeviceLink::getTransaction()
{
    if (transaction == nullptr)
        transaction = std::make_unique<KNetTransaction>();

    return *transaction;
}

void DeviceLink::sendBuilt()
{
    // Needs an engine and a transaction; send() has made sure of both before it calls this.
    engine->transact (*transaction);
}

bool DeviceLink::transactBytes (uint8_t opcode, std::initializer_list<uint8_t> payload)
{
    return transact ([&] (KNetTransaction& t, int a) { putBytes (t, a, opcode, payload); });
}

bool DeviceLink::sendBytes (uint8_t opcode, std::initializer_list<uint8_t> payload)
{
    return send ([&] (KNetTransaction& t, int a) { putBytes (t, a, opcode, payload); });
}

bool DeviceLink::replyHolds (int lastIndex) const
{
    if (transaction == nullptr)
        return false;

    const auto& reply = transaction->reply;
    // With a tail of 3 bytes, a reply of length 8 holds data up to index 4: 8 - 3 is greater than
    // 4 but not than 5.
    return reply.at (1) == acknowledge && reply.length - replyTailLength > lastIndex;
}

void DeviceLink::pause (int milliseconds)
{
    if (engine != nullptr)
        engine->pause (milliseconds);
}
