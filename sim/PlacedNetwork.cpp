/*
 * Lays discovered devices out ring by ring until the devices, the rings or the caller's count run
 * out, then grows the grid to fit and refreshes the adapter.
 */
#include "sim/PlacedNetwork.h"

#include "controller/ControllerInternals.h"
#include "layout/HexGridGeometry.h"

namespace sim
{
int placeDiscoveredDevices (MainController& controller, int maximumCount)
{
    constexpr int maximumRings = 7;
    const ControllerOwner::Turn state;
    auto* setup = ControllerInternals::setup (controller);
    auto* engine = controller.getEngine();

    if (setup == nullptr || engine == nullptr)
        return 0;

    engine->discoverNodes();
    setup->syncWithNetwork();

    int ring = 0, index = 0, placed = 0;

    for (int i = 0; i < setup->getNumDevices() && ring < maximumRings && placed < maximumCount; ++i)
    {
        auto* device = setup->getDevice (i);

        // A device passed over here uses up no cell and does not count towards maximumCount.
        if (device == nullptr || device->getModel() == nullptr)
            continue;

        device->getPlacementLabel (ring, index, 1, false);
        device->getModel()->setGroupOn (true);
        device->setLayoutState (DeviceStateCode::normal);
        device->checkOnline();
        device->parseStatusReply();
        ++placed;

        if (++index >= HexGridGeometry::cellsInRing (ring))
        {
            ++ring;
            index = 0;
        }
    }

    // index is 0 when the last ring was just filled, so ring is already the number of rings used;
    // otherwise the part-filled ring adds one.
    setup->setGridSize (juce::jmax (setup->getGridSize(), index == 0 ? ring : ring + 1));

    if (auto* adapter = controller.getAdapterNode())
        adapter->refresh (true);

    return placed;
}
} // namespace sim
