#pragma once

#include "devices/DigitalInterfaceModel.h"

/** The second-generation digital interface with eight AES/EBU inputs (Q901B): its channel routing
    travels in the 32-bit routing form [addr] 0x44 selector 0x02 ... with a 16-bit mask; setAesChannels8
    routes, setAesChannels does nothing. LFE channel 16 (input 8 B) by default. Class name "AesEbuDevGen2".
*/
class AesEbuDevGen2 : public DigitalInterfaceModel
{
public:
    static constexpr int aesInputs = 8;

    AesEbuDevGen2();
    AesEbuDevGen2 (const AesEbuDevGen2& other, bool copyCalibration);

    bool setAesChannels8 (int ch1, int ch2, int ch3, int ch4, int ch5, int ch6, int ch7, int ch8, bool send,
                          bool noStore) override;
};
