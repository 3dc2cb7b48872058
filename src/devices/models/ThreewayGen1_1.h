#pragma once

#include "devices/Gen1MonitorModel.h"

/** The revised first-generation three-way monitors (Q207A, Q607A, Q606A, Q607AC, Q607DF, Q304A,
    Q605A, Q603A, Q603AC, Q604A, Q608A): as ThreewayGen1, with the optional gain (0, 6, 12 or
    18 dB, sent as the codes 0 to 3; key "Optional_Gain"), power saving (read back from the device
    before every change), a status without level, a measurement preparation that ends by sending
    the crossover again, and a graph whose shelves are drawn at 48 kHz. Class name
    "ThreewayGen1_1".
*/
class ThreewayGen1_1 : public Gen1MonitorModel
{
public:
    static const Description description;

    ThreewayGen1_1();

    /** The optional gain is never copied: the copy starts at 0 dB. */
    ThreewayGen1_1 (const ThreewayGen1_1& other, bool copyCalibration);
};
