#pragma once

#include <cstdint>

class kvnKNetEngine;

/** The node a firmware update talks to, named so that the update never holds a pointer into a
    device record: a device by its unique id, whose current bus address the updater asks the
    engine's node table for at every step (the address may change while the update runs), or the
    adapter at its fixed address.
*/
class FirmwareTarget
{
public:
    /** No node: every address lookup gives 0. */
    FirmwareTarget() = default;

    /** A device by its serial (the node table holds the low 32 bits). */
    static FirmwareTarget device (int64_t serial);

    /** The adapter, node 1. */
    static FirmwareTarget adapter();

    /** The address the node has now: the adapter's fixed one, or the lowest device address at
        which the engine's node table holds the device's unique id. 0 without engine, for no node
        and while the table holds the id nowhere. */
    int currentAddress (const kvnKNetEngine* engine) const;

    int64_t getSerial() const { return serial; }
    bool isAdapter() const { return fixedAddress != 0; }

private:
    int64_t serial = 0;
    int fixedAddress = 0; // not 0 for a node at a fixed address (the adapter)
};
