#pragma once

#include "devices/DigitalInterfaceModel.h"

/** The first-generation digital interface with four AES/EBU inputs (Q901A): its channel routing
    travels as [addr] 0x40 selector 0x02 0x00 with an 8-bit mask; setAesChannels routes, setAesChannels8
    does nothing. LFE channel 8 (input 4 B) by default. Class name "AesEbuDev".
*/
class AesEbuDev : public DigitalInterfaceModel
{
public:
    static constexpr int aesInputs = 4;

    AesEbuDev();
    AesEbuDev (const AesEbuDev& other, bool copyCalibration);

    bool setAesChannels (int ch1, int ch2, int ch3, int ch4, bool send, bool noStore) override;
};
