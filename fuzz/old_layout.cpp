// Feeds arbitrary bytes to the setup reader as a setup of the older generation and converts its
// layout: nothing may crash or read out of bounds, every device ends on a cell of the new grid or
// off the grid ("UnPlaced", "Not Used"), and "GridSize" lies between 3 and 6 with no device
// beyond its outermost ring.
#include "fuzz/common/FuzzChecks.h"
#include "fuzz/common/SimHarness.h"
#include "setup/OldVersionSetup.h"
#include "setup/SystemSetup.h"

#include <algorithm>
#include <cstdint>

namespace
{
SimHarness& harness()
{
    static SimHarness shared;
    return shared;
}

bool isOffGrid (const KNetDevice& device)
{
    const int ring = device.getRing(), index = device.getIndex();
    return (ring == KNetDevice::unplacedCell && index == KNetDevice::unplacedCell) ||
           (ring == KNetDevice::notUsedCell && index == KNetDevice::notUsedCell);
}

bool isCell (const KNetDevice& device, int maxRing)
{
    constexpr int cellsPerRing = 6;
    const int ring = device.getRing(), index = device.getIndex();
    return ring >= 0 && ring <= maxRing && index >= 0 && index < std::max (1, cellsPerRing * ring);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    harness();

    SystemSetup setup;
    setup.setVersion ("4.2.2");
    setup.setEngineOnly (&harness().engine);
    juce::MemoryInputStream in (data, size, false);
    setup.readFromStream (&in);

    // Whatever the file said, it is taken as one of the older generation.
    setup.getSettings().magic = OldVersionSetup::olderMagic + setup.getSettings().magic;
    FuzzChecks::check (OldVersionSetup::importOldLayout (setup));

    const int gridSize = setup.getGridSize();
    FuzzChecks::check (gridSize >= 3 && gridSize <= 6);

    for (int d = 0; d < setup.getNumDevices(); ++d)
    {
        const auto& device = *setup.getDevice (d);
        FuzzChecks::check (isOffGrid (device) || isCell (device, gridSize - 1));
    }

    return 0;
}
