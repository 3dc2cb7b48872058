#include "devices/models/ThreewayGen1.h"

namespace
{
constexpr Gen1MonitorModel::Description threewayDescription()
{
    Gen1MonitorModel::Description d;
    d.className = "ThreewayGen1";
    // The graph lists what the monitor has: two low shelves, two high shelves and six notches,
    // ten sections with the ids 0 to 9. (A list of fourteen would hold four sections that no
    // filter stands behind, and the acoustic editor would hand them back for filters that do
    // not exist.) Shelves at the rate their device reported.
    d.filters = ThreewayGen1::threewayFilters (0);
    d.sendAllEndsWithBypassOff = true;
    d.fullBandBeforeStore = true;
    d.revised = false;
    return d;
}

// Computed at compile time, so that the description is there before any model is made.
constexpr auto threewayFacts = threewayDescription();
} // namespace

const Gen1MonitorModel::Description ThreewayGen1::description = threewayFacts;

ThreewayGen1::ThreewayGen1() : Gen1MonitorModel (description) {}

ThreewayGen1::ThreewayGen1 (const ThreewayGen1& other, bool copyCalibration) : Gen1MonitorModel (other, copyCalibration)
{
}
