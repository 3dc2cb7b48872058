/*
 * Names a node by serial or fixed address and resolves it to a bus address afresh on each call.
 */
#include "firmware/FirmwareTarget.h"

#include "network/kvnKNetEngine.h"

FirmwareTarget FirmwareTarget::device (int64_t serial)
{
    FirmwareTarget target;
    target.serial = serial;
    return target;
}

FirmwareTarget FirmwareTarget::adapter()
{
    FirmwareTarget target;
    target.fixedAddress = kvnKNetEngine::adapterAddress;
    return target;
}

int FirmwareTarget::currentAddress (const kvnKNetEngine* engine) const
{
    if (fixedAddress != 0)
        return fixedAddress;

    if (engine == nullptr || serial == 0)
        return 0;

    // Only the low 32 bits are looked up: serial 0x100000005 is searched as 5.
    return engine->findAddress (static_cast<uint32_t> (static_cast<uint64_t> (serial) & 0xFFFFFFFFu));
}
