#include "devices/models/TwowayGen1.h"

namespace
{
constexpr Gen1MonitorModel::Description twowayDescription()
{
    Gen1MonitorModel::Description d;
    d.className = "TwowayGen1";
    d.filters.numShelves = 2;
    d.filters.numNotches = 4;
    d.filters.notchFrequency = 1000.0f;
    d.filters.lowShelfReadEveryCall = true;
    d.filters.notchRateLine = FilterSet::NotchRateLine::resetOnRead;
    d.filters.graphShelfSampleRate = 0; // each shelf at the rate its device reported (0 until then)
    d.filters.graphNotchSampleRate = 48000;
    d.sendAllEndsWithBypassOff = false;
    d.fullBandBeforeStore = false; // store, wait, then full band and the stored crossover
    d.revised = false;
    return d;
}

// Computed at compile time, so that the description is there before any model is made.
constexpr auto twowayFacts = twowayDescription();
} // namespace

const Gen1MonitorModel::Description TwowayGen1::description = twowayFacts;

TwowayGen1::TwowayGen1() : Gen1MonitorModel (description) {}

TwowayGen1::TwowayGen1 (const TwowayGen1& other, bool copyCalibration) : Gen1MonitorModel (other, copyCalibration) {}
