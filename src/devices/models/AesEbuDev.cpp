/*
 * Models a digital interface with four AES/EBU inputs by handing its four channel numbers to the
 * base class's routeChannels.
 */
#include "devices/models/AesEbuDev.h"

AesEbuDev::AesEbuDev() : DigitalInterfaceModel ("AesEbuDev", aesInputs) {}

AesEbuDev::AesEbuDev (const AesEbuDev& other, bool copyCalibration) : DigitalInterfaceModel (other, copyCalibration) {}

bool AesEbuDev::setAesChannels (int ch1, int ch2, int ch3, int ch4, bool send, bool noStore)
{
    return routeChannels ({ch1, ch2, ch3, ch4}, send, noStore);
}
