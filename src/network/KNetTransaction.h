#pragma once

#include "network/KNetBuffer.h"

/** The pair of buffers through which one object builds a KNet request and reads its reply.

    Every object that talks to nodes owns one and reuses it. Building:
    `startRequest` (clears both buffers, writes address and opcode), one `putByte` per payload
    byte, then `finishRequest` (length = payload + 5). The engine frames and sends it.

    The engine frames into a separate send buffer, so the request stays as it was built and a
    request sent twice without being rebuilt goes out as the same frame both times.
*/
class KNetTransaction
{
public:
    /** Room for the worst case: every byte after the opcode stuffed into two. */
    static constexpr int frameCapacity = 2 * KNetBuffer::defaultCapacity + 2;

    KNetTransaction();
    ~KNetTransaction();

    KNetTransaction (const KNetTransaction&) = delete;
    KNetTransaction& operator= (const KNetTransaction&) = delete;

    /** Clears request, reply and the send buffer. Every request builder calls it first. */
    void clear();

    /** clear(), then address and opcode into bytes 0 and 1 (position 2). */
    void startRequest (uint8_t address, uint8_t opcode);

    /** Appends one payload byte to the request. */
    void putByte (uint8_t byte) { request.putByte (byte); }

    /** Sets the request length to payload + 5 (the CRC and the flag are counted). */
    void finishRequest();

    /** Frames the request into `frame`: the CRC and the flag are written into the request
        (which changes nothing a second time), its bytes copied and then stuffed. The request stays
        as it was built, so framing it again gives the same frame. False, with `frame` empty,
        when the request's length does not make a frame. */
    bool frameRequest();

    /** Marks the request as the one that starts the measurement microphone's stream: the link then
        reads the capture instead of a reply. The builders of the measurement signal state call it;
        clear() (and so every builder) takes the mark away. */
    void expectCaptureStream() { capturesStream = true; }
    bool expectsCaptureStream() const { return capturesStream; }

    /** True when reply byte 1, the acknowledge byte, is 0x09. */
    bool isAcknowledged() const;

    /** Reply byte 1 as a setter reads it: position 1, one byte. */
    uint8_t readAcknowledgeByte();

    KNetBuffer request;
    KNetBuffer reply;

    /** The framed (CRC, flag, stuffing) bytes of the last request sent; written by the engine. */
    KNetBuffer frame;

private:
    bool capturesStream = false;
};
