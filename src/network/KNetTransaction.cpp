#include "network/KNetTransaction.h"

#include "network/KNetFrame.h"

namespace
{
constexpr uint8_t acknowledgeByte = 0x09;
constexpr int frameOverhead = 3; // CRC high, CRC low, flag
} // namespace

KNetTransaction::KNetTransaction()
    : request (KNetBuffer::defaultCapacity), reply (KNetBuffer::defaultCapacity), frame (frameCapacity)
{
}

KNetTransaction::~KNetTransaction() = default;

void KNetTransaction::clear()
{
    request.clear();
    reply.clear();
    frame.clear();
}

void KNetTransaction::startRequest (uint8_t address, uint8_t opcode)
{
    clear();
    request.putByte (address);
    request.putByte (opcode);
}

void KNetTransaction::finishRequest()
{
    request.length = request.position + frameOverhead;
}

bool KNetTransaction::isAcknowledged() const
{
    return reply.length > 1 && reply.at (1) == acknowledgeByte;
}

uint8_t KNetTransaction::readAcknowledgeByte()
{
    reply.position = 1;
    return reply.getByte();
}

bool KNetTransaction::frameRequest()
{
    // The request keeps its CRC and flag too (appendCrc is idempotent), so a retry frames it alike.
    if (request.hasOverflowed() || !KNetFrame::appendCrc (request))
    {
        frame.clear();
        return false;
    }

    return KNetFrame::frameInto (request, frame); // the frame buffer holds even a fully stuffed request
}
