#pragma once

#include "devices/models/SubwooferGen1.h"

#include <array>

/** The TK multichannel subwoofer (RAZ503I): its own channel, controlled as a first-generation
    subwoofer (SubwooferGen1) with the differences of its twin description and of the operations
    below. Its eight monitor outputs are TKMonitorGen1 models addressed through it.
    Class name "TKSubwooferGen1".
*/
class TKSubwooferGen1 : public SubwooferGen1
{
public:
    static const Twin twin;

    /** The linear gains (x / 255) of the level index that status byte 2 reports. */
    static const std::array<uint8_t, 256> levelTable;

    TKSubwooferGen1();
    TKSubwooferGen1 (const TKSubwooferGen1& other, bool copyCalibration);

    /** The status bytes; the level is read from the level table (-18.3 to 0 dB). */
    bool readStatus (StatusBytes& status, double& levelDb) override;

    bool storeSettings() override;
    bool factoryReset() override;
    bool initializeNode() override { return isOnline(); }
    bool setStartupLevel (double dB) override;
    bool setReferenceNoise (bool) override { return true; }

    /** The level in dB of a level index (20 log10 (levelTable[index] / 255)). */
    static double levelOfIndex (int index);
};
