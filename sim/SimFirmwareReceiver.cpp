/*
 * Plays the receiving end of an upload as a two-state machine. A header stores the announced
 * length and sum and opens the upload; data requests then append bytes until that length is
 * reached, when the sum and the tag decide between a refusal and a flash callback. Scripted faults
 * are matched against a counter that each accepted header restarts and that is at least 1 when
 * compared, so a knob left at 0 does not strike. A hung node stays silent, even to a new header,
 * until interrupt() clears it.
 */
#include "sim/SimFirmwareReceiver.h"

namespace sim
{
namespace
{
constexpr uint8_t partHeader = 0x02;
constexpr uint8_t partData = 0x03;
constexpr size_t headerPayload = 14; // sub, part, length, sum, 4 zero bytes
constexpr size_t dataStart = 2;

// Most significant byte first: the bytes 00 00 10 20 give 0x1020, which is 4128.
uint32_t bigEndian (const SimRequest& request, size_t at)
{
    uint32_t value = 0;

    for (size_t i = 0; i < 4; ++i)
        value = (value << 8) | request.payloadByte (at + i);

    return value;
}
} // namespace

SimFirmwareReceiver::SimFirmwareReceiver (juce::String modelText) : model (std::move (modelText)) {}

bool SimFirmwareReceiver::isUpload (const SimRequest& request)
{
    return !request.isBroadcast() && request.opcode == opSystem && request.payloadByte (0) == subUpload;
}

// A refusal is an acknowledging answer with its ack byte cleared. It leaves the state alone, so a
// caller that means to end the upload must do that itself.
SimAnswer SimFirmwareReceiver::refuse (const juce::String& why)
{
    lastRefusal = why;
    auto answer = SimAnswer::acknowledge ("firmwareUpload (" + why + ")");
    answer.ack = 0x00;
    return answer;
}

void SimFirmwareReceiver::script (const SimFirmwareFault& fault)
{
    using Kind = SimFirmwareFault::Kind;
    // Overwrites the knobs set by hand, so an earlier refuseDataRequest() does not survive a
    // script; only flashingFails keeps its value.
    refuseAt = fault.chunkOf (Kind::refusedChunk);
    dropAt = fault.chunkOf (Kind::lostAcknowledgement);
    powerLostAt = fault.chunkOf (Kind::powerLost);
    silentFrom = 0;
    wrongSum = false;
    restartFault = fault.strikesChunk() ? Kind::none : fault.kind;
}

bool SimFirmwareReceiver::interrupt()
{
    // Read before the state is cleared. A hung node still counts as receiving, because hanging
    // does not change the state. The fault knobs stay set for the next upload.
    const bool wasReceiving = state == State::receiving;
    state = State::normal;
    hung = false;
    received.reset();
    return wasReceiving;
}

SimAnswer SimFirmwareReceiver::take (const SimRequest& request)
{
    if (hung)
        return SimAnswer::silent ("firmwareUpload (hung)");

    const auto part = request.payloadByte (1);

    if (part == partHeader)
    {
        if (request.payload.size() != headerPayload)
            return refuse ("header of " + juce::String (request.payload.size()) + " bytes");

        expectedLength = bigEndian (request, 2);
        expectedSum = bigEndian (request, 6);
        // A header is taken in the middle of an upload too: the bytes so far are dropped and fault
        // positions count from 1 again.
        received.reset();
        dataRequests = 0;
        state = State::receiving;
        return SimAnswer::acknowledge ("firmwareHeader");
    }

    if (part != partData)
        return refuse ("unknown part");

    if (state != State::receiving)
        return refuse ("data without header");

    // Counted before the fault checks, so a refused or dropped request uses up its number. With
    // refuseAt 3 the third request is refused, and its repeat is number 4 and passes.
    ++dataRequests;

    if (dataRequests == dropAt)
        return SimAnswer::silent ("firmwareData (dropped)");

    if (silentFrom > 0 && dataRequests >= silentFrom)
    {
        hung = true;
        return SimAnswer::silent ("firmwareData (hung)");
    }

    if (dataRequests == powerLostAt)
    {
        // The state is still receiving here, so a callback that calls interrupt() gets true.
        if (onPowerLost != nullptr)
            onPowerLost();

        return SimAnswer::silent ("firmwareData (power lost)");
    }

    if (dataRequests == refuseAt)
        return refuse ("refused data request " + juce::String (dataRequests));

    const auto count = request.payload.size() - dataStart;

    // With 4096 bytes announced and 4000 held, a request of 128 is refused whole and closes the
    // upload; only a new header opens it again.
    if (received.getSize() + count > expectedLength)
    {
        state = State::normal;
        return refuse ("data past the announced length");
    }

    received.append (request.payload.data() + dataStart, count);

    if (received.getSize() < expectedLength)
        return SimAnswer::acknowledge ("firmwareData");

    // The whole image: check it, then flash it (or stay with the old firmware).
    state = State::normal;
    uint32_t sum = 0;

    // The cast matters where char is signed: a byte 0xFF must add 255, not -1.
    for (size_t i = 0; i < received.getSize(); ++i)
        sum += static_cast<uint8_t> (received[i]);

    if (sum != expectedSum || wrongSum)
        return refuse ("wrong sum");

    const auto tag = SimFirmwareImages::readTag (received.getData(), received.getSize());

    if (!tag.has_value() || !tag->fits (model))
        return refuse ("image for another model");

    if (flashingFails)
    {
        if (onFlashFailed != nullptr)
            onFlashFailed();

        return SimAnswer::acknowledge ("firmwareData (flashing, fails)");
    }

    ++flashCount;

    if (onFlashed != nullptr)
        onFlashed (*tag);

    return SimAnswer::acknowledge ("firmwareData (flashing)");
}
} // namespace sim
