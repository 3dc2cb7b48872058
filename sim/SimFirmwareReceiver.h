#pragma once

#include "sim/SimFirmwareFault.h"
#include "sim/SimFirmwareImages.h"
#include "sim/SimNode.h"

#include <functional>

namespace sim
{
/** How a second-generation node (a device or the adapter) takes a firmware upload: a header
    [0x15][0x2F][0x02][length][sum] moves it from normal to receiving; data [0x15][0x2F][0x03]
    chunks are taken in order (refused without a header or past the announced length); after the
    last byte it checks length and sum and the image's tag and "flashes" (onFlashed with the tag).
    A failed check (a wrong sum, a tag for another model) refuses the last data request and returns
    it to normal with its old firmware.

    A node whose upload is interrupted (power lost mid-upload, or hung and switched off and on)
    has no working firmware left: interrupt() tells the node so, and it comes back in recovery
    mode (build 0), where it takes the upload again.

    Fault knobs: refuse (NAK) data request k, or answer it not at all; fall silent from data
    request k on (the node hangs until it is switched off and on); lose power at data request k
    (onPowerLost); a wrong sum check; a flashing that fails after the whole image was taken; or a
    scripted SimFirmwareFault. */
class SimFirmwareReceiver
{
public:
    static constexpr uint8_t opSystem = 0x15;
    static constexpr uint8_t subUpload = 0x2F;

    enum class State
    {
        normal,
        receiving
    };

    /** The model text the node's images must name. */
    explicit SimFirmwareReceiver (juce::String model);

    /** True for a request of the upload (opcode 0x15, sub 0x2F). */
    static bool isUpload (const SimRequest& request);

    /** Answers an upload request. */
    SimAnswer take (const SimRequest& request);

    /** Called with the flashed image's tag once an upload checked out. */
    std::function<void (const SimFirmwareImages::Tag&)> onFlashed;

    /** Called in place of onFlashed when the flashing itself fails (failFlashing): the whole image
        was acknowledged, and the node restarts with the firmware it ran before. */
    std::function<void()> onFlashFailed;

    /** Called when the node loses power at the data request of powerCycleAtDataRequest(). */
    std::function<void()> onPowerLost;

    /** Ends an upload that was under way (the node was switched off): true when one was, so that
        the node comes back in recovery mode. */
    bool interrupt();

    /** True once the node hung (silenceFromDataRequest): it answers nothing until interrupted. */
    bool isHung() const { return hung; }

    State getState() const { return state; }
    int getDataRequests() const { return dataRequests; }
    int getFlashCount() const { return flashCount; }
    juce::String getLastRefusal() const { return lastRefusal; }

    /** Data request k (1 = the first after the header) is refused (NAK), or left unanswered. */
    void refuseDataRequest (int k) { refuseAt = k; }
    void dropDataRequest (int k) { dropAt = k; }

    /** Data request k and everything after it go unanswered: the node hangs. */
    void silenceFromDataRequest (int k) { silentFrom = k; }

    /** At data request k the node loses power (no answer; onPowerLost). */
    void powerCycleAtDataRequest (int k) { powerLostAt = k; }

    /** The sum check fails whatever was sent. */
    void failSumCheck (bool fail) { wrongSum = fail; }

    /** Every image checks out and is acknowledged, but its flashing fails: the node restarts with
        its old firmware (onFlashFailed). */
    void failFlashing (bool fail) { flashingFails = fail; }

    /** A scripted fault (SimFirmwareFault), in place of the knobs above: a refused chunk, a lost
        acknowledge, a power loss at a chunk, or how the node restarts after a whole image. */
    void script (const SimFirmwareFault& fault);

    /** How the node restarts after an image that checked out: SimFirmwareFault::Kind::oldBuild
        (with its old firmware), neverBack (not at all), or none (with the image's build). */
    SimFirmwareFault::Kind getRestartFault() const { return restartFault; }

private:
    SimAnswer refuse (const juce::String& why);

    juce::String model;
    State state = State::normal;
    uint32_t expectedLength = 0, expectedSum = 0;
    juce::MemoryBlock received;
    int dataRequests = 0, flashCount = 0;
    int refuseAt = 0, dropAt = 0, silentFrom = 0, powerLostAt = 0;
    bool wrongSum = false, hung = false, flashingFails = false;
    SimFirmwareFault::Kind restartFault = SimFirmwareFault::Kind::none;
    juce::String lastRefusal;
};
} // namespace sim
