#include "network/KNetTransaction.h"

#include "network/KNetFrame.h"
#include "network/KNetProtocol.h"

namespace
{
constexpr uint8_t acknowledgeByte = KNetProtocol::acknowledge;
constexpr int frameOverhead = KNetProtocol::requestOverhead;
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
    frame.reset(); // only its first `length` bytes are ever read
    capturesStream = false;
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
        frame.reset();
        return false;
    }

    // The CRC is computed once, into the request; the frame is its stuffed copy.
    return KNetFrame::stuffInto (request, frame); // the frame buffer holds even a fully stuffed request
}
