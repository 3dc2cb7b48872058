/*
 * Keeps one backup of level, delay and filters, and passes the shelf and notch calls on to the
 * bank filterSet() returns, together with the link from filterLink(). The backup flag stays set
 * after a restore, so the same backup can be restored again, until a later backupSettings()
 * overwrites it.
 */
#include "devices/AcousticModel.h"

#include "devices/sections/SetupText.h"

void AcousticModel::backupSettings()
{
    levelBackup = level;
    delayBackup = delay;
    filterSet().backup();
    backupTaken = true;
}

void AcousticModel::restoreSettings()
{
    // Before any backup there is nothing to bring back: the model stays as it is.
    if (!backupTaken)
        return;

    level = levelBackup;
    delay = delayBackup;
    filterSet().restore();
}

void AcousticModel::getLowShelf (int index, float& frequency, float& gain)
{
    filterSet().getShelf (filterLink(), FilterKind::lowShelf, index, frequency, gain);
}

bool AcousticModel::setLowShelf (int index, float& frequency, float& gain, bool noStore)
{
    return filterSet().setShelf (filterLink(), FilterKind::lowShelf, index, frequency, gain, noStore);
}

void AcousticModel::getHighShelf (int index, float& frequency, float& gain)
{
    filterSet().getShelf (filterLink(), FilterKind::highShelf, index, frequency, gain);
}

bool AcousticModel::setHighShelf (int index, float& frequency, float& gain, bool noStore)
{
    return filterSet().setShelf (filterLink(), FilterKind::highShelf, index, frequency, gain, noStore);
}

void AcousticModel::getNotch (int index, float& frequency, float& gain, float& q)
{
    filterSet().getNotch (filterLink(), index, frequency, gain, q);
}

bool AcousticModel::setNotch (int index, float& frequency, float& gain, float& q, bool noStore)
{
    return filterSet().setNotch (filterLink(), index, frequency, gain, q, noStore);
}

bool AcousticModel::setVideoDelay (int ms, bool noStore)
{
    if (!noStore)
        videoDelay = ms;

    // The video delay has to be in its field before this call: storeAndSendDelay() adds that field
    // to the delay it is given. Passing the stored delay leaves the delay setting itself as it
    // was.
    return setDelay (delay, noStore);
}

int AcousticModel::getVideoDelay()
{
    return SetupText::truncateToInt (videoDelay);
}
