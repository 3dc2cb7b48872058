#pragma once

#include "support/ControllerFixture.h"

#include <cerrno>

/** A controller over a simulated network whose adapter is plugged in but refuses every open as the
    system does for a device node that is not the user's (EACCES, "Permission denied"), for tests
    of what the window says then. A fixture object of its own, so that a suite whose other tests
    need no controller can hold one. */
class RefusedAdapter final : public ControllerFixture
{
public:
    static constexpr const char* told = "The adapter is connected but cannot be opened: Permission denied. Install "
                                        "the program's udev rule and plug the adapter in again.";

    RefusedAdapter()
    {
        network->setOpenRefused (true, EACCES);
        start();
    }

    ~RefusedAdapter() override { controller.reset(); }

    /** The link's thread tries again, one supervision cycle runs and its announcements are told. */
    void cycle()
    {
        controller->getEngine()->getLink().connect();
        controller->getSupervision().supervise();
        controller->networkChanged.dispatchPendingMessages();
    }

    /** The program's udev rule installed and the adapter plugged in again: the next open works. */
    void allowOpen() { network->setOpenRefused (false); }

    /** Every open refused again. */
    void refuseOpen() { network->setOpenRefused (true, EACCES); }

    sim::SimNetwork& getNetwork() { return *network; }

    MainController& getController() { return *controller; }

private:
    void TestBody() override {}
};
