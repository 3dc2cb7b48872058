/*
 * Adds crossover and optional gain to the base's backup. The restore tests hasBackup() itself,
 * because the base's early return would not stop the initial zeros from overwriting both values.
 */
#include "devices/CrossoverGainModel.h"

void CrossoverGainModel::backupSettings()
{
    AcousticModel::backupSettings();
    optionalGainBackup = optionalGain;
    crossoverBackup = crossover;
}

void CrossoverGainModel::restoreSettings()
{
    if (!hasBackup())
        return;

    AcousticModel::restoreSettings();
    optionalGain = optionalGainBackup;
    crossover = crossoverBackup;
}
