#pragma once

#include "devices/AcousticModel.h"

/** The loudspeaker models of both generations that keep a crossover and an optional gain in their
    setup (the first-generation monitors and every second-generation model): backupSettings()
    keeps the two along with AcousticModel's values, restoreSettings() brings them back.

    The copy constructor copies neither: a class's own copy takes the crossover and leaves the
    optional gain 0. */
class CrossoverGainModel : public AcousticModel
{
public:
    /** AcousticModel's backup, then the crossover and the optional gain. */
    void backupSettings() override;

    /** AcousticModel's restore, then the crossover and the optional gain; before any backup it
        changes nothing. */
    void restoreSettings() override;

protected:
    CrossoverGainModel() = default;
    CrossoverGainModel (const DeviceModel& other, bool copyCalibration) : AcousticModel (other, copyCalibration) {}

    int optionalGain = 0; ///< dB, as the setup holds it
    int crossover = 0;    ///< Hz; 1 is full band

private:
    int optionalGainBackup = 0;
    int crossoverBackup = 0;
};
