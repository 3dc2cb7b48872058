#pragma once

#include "devices/Gen1MonitorModel.h"

/** The first-generation three-way monitors (Q305A, Q607CF): as the two-way monitor of their
    generation with six notches. A low shelf's rate is read back only while it is not known, the
    setup file's notch rates are taken, send-all ends with bass management on, and a factory reset
    stores full band. Class name "ThreewayGen1".
*/
class ThreewayGen1 : public Gen1MonitorModel
{
public:
    static const Description description;

    ThreewayGen1();
    ThreewayGen1 (const ThreewayGen1& other, bool copyCalibration);

    /** The filter layout of both three-way kinds, with the graph's shelf rate (0: each shelf's own). */
    static constexpr Gen1FilterBank::Layout threewayFilters (int graphShelfSampleRate)
    {
        Gen1FilterBank::Layout layout;
        layout.numShelves = 2;
        layout.numNotches = 6;
        layout.notchFrequency = 1000.0f;
        layout.lowShelfReadEveryCall = false;
        layout.notchRateLine = FilterSet::NotchRateLine::read;
        layout.graphShelfSampleRate = graphShelfSampleRate;
        layout.graphNotchSampleRate = 48000;
        return layout;
    }
};
