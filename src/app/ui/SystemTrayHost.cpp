/*
 * Asks whether the tray selection, named here without its screen number, has an owner.
 */
#include "app/ui/SystemTrayHost.h"

#include "ui/ScreenSelection.h"

bool SystemTrayHost::isPresent()
{
    return ScreenSelection::isOwned ("_NET_SYSTEM_TRAY_S");
}
