#pragma once

#include "devices/Gen1MonitorModel.h"

/** The first-generation two-way monitors (Q302A, Q303A): input, level, delay (0 to 85 ms),
    crossover, two low shelves, two high shelves and four notches, every filter sent with the
    sample rate the device reports. A low shelf's rate is read back at every getter call while the
    device is online; a setup file's notch rates are not taken (they are read from the device
    again). Class name "TwowayGen1".
*/
class TwowayGen1 : public Gen1MonitorModel
{
public:
    static const Description description;

    TwowayGen1();
    TwowayGen1 (const TwowayGen1& other, bool copyCalibration);
};
