/*
 * Models a digital interface with eight AES/EBU inputs; the base class's routeChannels does the
 * routing, and its result is returned to the caller unchanged.
 */
#include "devices/models/AesEbuDevGen2.h"

AesEbuDevGen2::AesEbuDevGen2() : DigitalInterfaceModel ("AesEbuDevGen2", aesInputs) {}

AesEbuDevGen2::AesEbuDevGen2 (const AesEbuDevGen2& other, bool copyCalibration)
    : DigitalInterfaceModel (other, copyCalibration)
{
}

bool AesEbuDevGen2::setAesChannels8 (int ch1, int ch2, int ch3, int ch4, int ch5, int ch6, int ch7, int ch8, bool send,
                                     bool noStore)
{
    return routeChannels ({ch1, ch2, ch3, ch4, ch5, ch6, ch7, ch8}, send, noStore);
}
