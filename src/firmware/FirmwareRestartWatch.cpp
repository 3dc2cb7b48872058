/*
 * Brings a restarted node back into the engine's view and polls what it runs until the image shows
 * up or the passes run out.
 */
#include "firmware/FirmwareRestartWatch.h"

#include "firmware/FirmwareTarget.h"
#include "network/kvnKNetEngine.h"

int FirmwareRestartWatch::lookForDevice (kvnKNetEngine& engine, const FirmwareTarget& target)
{
    engine.checkPresence();
    engine.discoverNodes();
    engine.setMasterVolume (engine.getMasterLevel());
    return target.currentAddress (&engine);
}

// running and isImage must be set, since calling an empty std::function throws; pause may be left
// empty.
FirmwareRestartWatch::Outcome FirmwareRestartWatch::watch (const Node& node)
{
    bool answered = false;

    for (int pass = 0; pass < maxPasses; ++pass)
    {
        if (const auto running = node.running(); running.has_value())
        {
            if (node.isImage (*running))
                return Outcome::runsImage;

            // The node may still run its old program while it flashes: it is asked again.
            answered = true;
        }

        if (node.pause != nullptr)
            node.pause (pauseMs);
    }

    // One answer in any pass is enough for runsOther, even if the node fell silent afterwards.
    return answered ? Outcome::runsOther : Outcome::notBack;
}

const char* FirmwareRestartWatch::reasonOf (Outcome outcome)
{
    switch (outcome)
    {
    case Outcome::runsOther:
        return oldFirmwareText;
    case Outcome::notBack:
        return notBackText;
    case Outcome::runsImage:
        break;
    }

    return "";
}
