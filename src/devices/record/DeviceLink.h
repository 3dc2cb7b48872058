#pragma once

#include "devices/record/BusAddress.h"
#include "network/KNetProtocol.h"
#include "network/KNetTransaction.h"

#include <atomic>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <utility>

class kvnKNetEngine;

/** How a device model reaches its device: the engine, the device's bus address and unique id,
    and the model's own transaction, with the sending half of the setter convention.

    A request is built (address first) and handed to the engine only while the device is online:
    an engine is set, the address is not 0 and the engine's node table holds the device's unique
    id at that address. The check is a pure query: the address is dropped by the device record's
    presence check (the controller's supervision, one thread), and since the record and its
    models share one BusAddress, every model of the device sees the drop at once.

    Copying is not allowed: a copied model gets a link of its own to the same device, with a new
    transaction and no address. The transaction (three message buffers) is made at the link's first
    request: most models, those of every group a setup file brings, never send one.
*/
class DeviceLink
{
public:
    /** Reply byte 1 of an acknowledged request. */
    static constexpr uint8_t acknowledge = KNetProtocol::acknowledge;

    /** The bytes after the data of a reply: CRC high, CRC low, flag. */
    static constexpr int replyTailLength = KNetProtocol::frameTailLength;

    DeviceLink() = default;

    /** A link to a device by its engine and unique id, without an address yet (a copied model's). */
    DeviceLink (kvnKNetEngine* engineToUse, int64_t uniqueId) : engine (engineToUse), serial (uniqueId) {}

    DeviceLink (const DeviceLink&) = delete;
    DeviceLink& operator= (const DeviceLink&) = delete;

    void setEngine (kvnKNetEngine* newEngine) { engine = newEngine; }
    kvnKNetEngine* getEngine() const { return engine; }

    /** Sets the address of the device (for every holder of the shared address). */
    void setAddress (int newAddress) { address.set (newAddress); }
    int getAddress() const { return address.get(); }

    /** From now on the link uses the address `home` keeps (the device record's). */
    void shareAddress (const BusAddress& home) { address.share (home); }
    const BusAddress& getBusAddress() const { return address; }

    void setSerial (int64_t newSerial) { serial = newSerial; }
    int64_t getSerial() const { return serial; }

    /** The serial as a setup section reads and writes it. */
    int64_t& serialField() { return serial; }

    /** The link's transaction, made at the first call. */
    KNetTransaction& getTransaction();

    /** True while the engine's node table holds the device's unique id (the low 32 bits of the
        serial) at the address; false without engine, at address 0 and for any other entry, a free
        one included. Changes nothing. */
    bool isOnline() const { return isOnlineAt (address.get()); }

    /** Online: clears the transaction, lets `build (transaction, address)` write the request,
        sends it and returns whether the reply was acknowledged (reply byte 1 is 0x09, read the way
        a setter reads it). Offline: sends nothing and returns false. */
    template <typename Build> bool transact (Build&& build)
    {
        return send (std::forward<Build> (build)) && transaction->readAcknowledgeByte() == acknowledge;
    }

    /** As transact() for the requests whose reply the caller does not look at: true when the
        request was sent (the device was online), whatever came back. */
    template <typename Build> bool send (Build&& build)
    {
        // One reading of the address for the check and the request, so that a drop in between
        // cannot send to an address the check did not see.
        const int at = address.get();

        if (!isOnlineAt (at))
            return false;

        if (held.load())
        {
            heldBack = true;
            return false;
        }

        auto& request = getTransaction();
        request.clear();
        build (request, at);
        sendBuilt();
        return true;
    }

    /** While held, no request goes out (the model stores its values as ever): one who changes many
        values of many devices holds their links and sends each device's settings once at the end.
        A request that would have gone out is noted (takeHeldBack). */
    void hold (bool on) { held = on; }

    /** True when a request was held back since the last call; clears the note. */
    bool takeHeldBack() { return heldBack.exchange (false); }

    /** A request of fixed bytes built by a model itself: [address] opcode payload... */
    bool transactBytes (uint8_t opcode, std::initializer_list<uint8_t> payload);
    bool sendBytes (uint8_t opcode, std::initializer_list<uint8_t> payload);

    /** True when the last reply was acknowledged and carried data up to byte `lastIndex`
        (counted from the address byte), before its CRC and flag. */
    bool replyHolds (int lastIndex) const;

    /** Reply byte `index` of the last exchange (0 outside the reply, and before any exchange). */
    uint8_t replyByte (int index) const { return transaction != nullptr ? transaction->reply.at (index) : 0; }

    /** Waits on the calling thread through the engine's pause (no engine: no wait). */
    void pause (int milliseconds);

private:
    bool isOnlineAt (int busAddress) const;
    void sendBuilt();

    kvnKNetEngine* engine = nullptr;
    BusAddress address;
    int64_t serial = 0;
    std::unique_ptr<KNetTransaction> transaction;
    std::atomic<bool> held{false};
    std::atomic<bool> heldBack{false};
};
