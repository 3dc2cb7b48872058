// The layout page's operations on the controller thread: what they send and when.

#include "controller/LayoutOperations.h"
#include "network/KNetProtocol.h"
#include "support/ControllerFixture.h"

#include <vector>

namespace
{
class LayoutOperationsTest : public ControllerFixture
{
protected:
    static constexpr uint32_t monitor = 0x10C001, subwoofer = 0x50C002;

    struct Sent
    {
        uint8_t address, opcode;
        bool locked;
    };

    /** Records every request with whether its sender did not own the setup, for the span of `run`. */
    template <typename Run> std::vector<Sent> recordWhile (Run run)
    {
        std::vector<Sent> sent;
        network->setRequestObserver (
            [&] (const sim::SimRequest& r) {
                sent.push_back ({r.address, r.opcode, !ownsSetup()});
            });
        run();
        network->setRequestObserver ({});
        return sent;
    }
};
} // namespace

TEST_F (LayoutOperationsTest, ADragADropAResetAndAConfirmSendOnlyAsTheSetupsOwner)
{
    auto& c = start();
    place ("Q201A", monitor, 0, 0);
    auto& sub = place ("Q502A", subwoofer, KNetDevice::unplacedCell, KNetDevice::unplacedCell);
    c.getAdapterNode()->refresh (true);
    const auto serial = sub.getDisplayModelName();
    auto& layout = c.getLayout();

    // The page's steps, each a command of the controller thread: the device's noise and lights,
    // the drop (its placement, the group's bass management and crossover, the signal's end), a
    // reset of every placement and the wizard's confirm (crossovers and routing once more).
    const auto sent = recordWhile (
        [&]
        {
            layout.startIdentification (serial);
            runCommands();
            layout.dropDevice ({serial, {}, 1, 2, {}, false});
            runCommands();
            layout.startIdentification (serial);
            runCommands();
            layout.endIdentification (serial);
            runCommands();
            layout.resetLayout();
            runCommands();
            layout.confirmLayout (true);
            runCommands();
        });

    int toDevices = 0;

    for (const auto& s : sent)
    {
        // The master level frame is left out as before.
        if (s.address == KNetProtocol::broadcastAddress && s.opcode == KNetProtocol::Opcode::masterLevel)
            continue;

        toDevices += s.address != KNetProtocol::adapterAddress ? 1 : 0;
        EXPECT_FALSE (s.locked) << "request " << juce::String::toHexString (s.opcode) << " to address "
                                << static_cast<int> (s.address)
                                << " went out from a thread that does not own the setup";
    }

    EXPECT_GT (toDevices, 20) << "signals, lights, crossovers and routing reached the devices";
}
