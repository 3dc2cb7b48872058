#include "devices/models/ThreewayGen1_1.h"

#include "devices/models/ThreewayGen1.h"

namespace
{
constexpr int graphShelfRate = 48000; // the revised kind draws its shelves at 48 kHz

constexpr Gen1MonitorModel::Description revisedDescription()
{
    Gen1MonitorModel::Description d;
    d.className = "ThreewayGen1_1";
    d.filters = ThreewayGen1::threewayFilters (graphShelfRate);
    d.sendAllEndsWithBypassOff = true;
    d.fullBandBeforeStore = true;
    d.revised = true;
    return d;
}

// Computed at compile time, so that the description is there before any model is made.
constexpr auto revisedFacts = revisedDescription();
} // namespace

const Gen1MonitorModel::Description ThreewayGen1_1::description = revisedFacts;

ThreewayGen1_1::ThreewayGen1_1() : Gen1MonitorModel (description) {}

ThreewayGen1_1::ThreewayGen1_1 (const ThreewayGen1_1& other, bool copyCalibration)
    : Gen1MonitorModel (other, copyCalibration)
{
}
