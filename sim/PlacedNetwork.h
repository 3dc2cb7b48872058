#pragma once

#include <limits>

class MainController;

namespace sim
{
/** Brings a controller on a simulated network to what a user sees after laying the room out: the
    network discovered and the setup brought in line with it, every device placed ring by ring
    from the centre (the grid grown when they need more rings) and put into the active group, the
    adapter read, and each device's status read once. For the screenshots and the benchmarks; the
    controller's thread must not run. Returns the number of devices placed.
    With maximumCount, only the first that many are placed: the others wait in the UnPlaced cell,
    as on a layout half done. */
int placeDiscoveredDevices (MainController& controller, int maximumCount = std::numeric_limits<int>::max());
} // namespace sim
