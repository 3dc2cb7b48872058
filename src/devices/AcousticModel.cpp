#include "devices/AcousticModel.h"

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
