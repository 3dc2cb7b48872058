/*
 * Plays the USB adapter of the simulated network: it answers requests out of settings and queued
 * events that tests can change meanwhile. Pings are answered in answerPing; other requests go to
 * SimNode::answer, and handleRequest chooses the reply by opcode. Firmware uploads go to the
 * receiver, whose callbacks only set flags that restartWithFlashedFirmware later consumes. One
 * mutex guards the settings, the event queue and these flags. It is not recursive, so methods that
 * call a locking method, such as rebuildTexts, first let go of it.
 */
#include "sim/SimAdapter.h"

#include "sim/SimPairRouting.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace sim
{
namespace
{
// The plug events are a single byte, an ASCII digit. The codes 0xDC to 0xDF are followed by a
// four-byte value (see valueEvent).
constexpr uint8_t eventPotentiometerPlugged = '0';
constexpr uint8_t eventPotentiometerUnplugged = '1';
constexpr uint8_t eventMicrophonePlugged = '2';
constexpr uint8_t eventMicrophoneUnplugged = '3';
constexpr uint8_t eventRotation = 0xDC;
constexpr uint8_t eventMicrophoneLevel = 0xDD;
constexpr uint8_t eventMicrophonePeak = 0xDE;
constexpr uint8_t eventKnobLevel = 0xDF;

constexpr uint8_t nameTextRead = 0x01;
constexpr uint8_t serialRead = 0x82;
constexpr uint8_t serialWrite = 0x02;
constexpr size_t serialLength = 6;
constexpr uint8_t gainParameter = 0x01;
constexpr uint8_t outputGainChannel = 0x05;
constexpr size_t outputGainPayload = 5; // 01 05 g2 g1 g0

// Puts the value after the code, highest byte first. The unsigned copy keeps the bit pattern of
// negative values: rotation code -1 becomes DC FF FF FF FF, and 0x080001 becomes DC 00 08 00 01.
Bytes valueEvent (uint8_t code, int32_t value)
{
    const auto v = static_cast<uint32_t> (value);
    return {code, static_cast<uint8_t> (v >> 24), static_cast<uint8_t> (v >> 16), static_cast<uint8_t> (v >> 8),
            static_cast<uint8_t> (v)};
}

juce::String hexOpcode (uint8_t opcode)
{
    return "0x" + juce::String::toHexString (opcode).paddedLeft ('0', 2);
}
} // namespace

// The callbacks take the lock themselves, so a call that can make the receiver fire them must be
// made without it, as handleRequest does. They capture this, which is sound because the receiver
// is a member of the adapter. The base class starts with empty texts, and setModelText at the end
// builds the first real ones.
SimAdapter::SimAdapter (const juce::String& modelText) : SimNode (defaultUniqueId, busAddress, {}, {})
{
    firmware.onFlashed = [this] (const SimFirmwareImages::Tag& tag)
    {
        std::lock_guard<std::mutex> guard (lock);
        flashedTag = tag;
        restartPending = true;
    };
    // No tag is stored here, which is how restartWithFlashedFirmware tells a failed flashing from
    // a good one.
    firmware.onFlashFailed = [this]
    {
        std::lock_guard<std::mutex> guard (lock);
        restartPending = true;
    };
    firmware.onPowerLost = [this]
    {
        std::lock_guard<std::mutex> guard (lock);
        powerLost = true;
    };
    setModelText (modelText);
}

bool SimAdapter::comesBackAfterRestart() const
{
    return firmware.getRestartFault() != SimFirmwareFault::Kind::neverBack;
}

// Consumes the pending flags, so one upload or power loss gives one restart and the next call
// returns false. The version changes only when a tag was stored and no restart fault is scripted.
// The other restarts leave the version fields as they were, so their texts need no rebuilding.
bool SimAdapter::restartWithFlashedFirmware()
{
    std::optional<SimFirmwareImages::Tag> tag;

    {
        std::lock_guard<std::mutex> guard (lock);

        // A power loss comes first and also discards a pending flash, which would otherwise cause
        // a second restart and put an image's version in place.
        if (std::exchange (powerLost, false))
        {
            restartPending = false;
            flashedTag.reset();
            return true;
        }

        if (!std::exchange (restartPending, false))
            return false;

        // Takes the tag out of the member, so that it cannot be applied again at a later restart
        // that stored none.
        std::swap (tag, flashedTag);

        // A failed flashing or a scripted restart fault: it restarts, and does not run the image.
        if (!tag.has_value() || firmware.getRestartFault() != SimFirmwareFault::Kind::none)
            return true;

        // "1.2.3.4444": the build is the software version number, the rest the micro version.
        auto parts = juce::StringArray::fromTokens (tag->version, ".", "");
        softwareVersion = tag->build();
        parts.removeRange (parts.size() - 1, 1);
        microVersion = parts.joinIntoString (".");
    }

    // Outside the block above because rebuildTexts takes the same lock; calling it inside would
    // deadlock.
    rebuildTexts();
    return true;
}

void SimAdapter::interruptUpload()
{
    if (!firmware.interrupt())
        return;

    {
        std::lock_guard<std::mutex> guard (lock);
        softwareVersion = 0;
    }

    rebuildTexts();
}

void SimAdapter::setModelText (const juce::String& modelText)
{
    {
        std::lock_guard<std::mutex> guard (lock);
        model = modelText;
    }

    rebuildTexts();
}

juce::String SimAdapter::getModelText() const
{
    std::lock_guard<std::mutex> guard (lock);
    return model;
}

void SimAdapter::setSoftwareVersion (int versionNumber)
{
    {
        std::lock_guard<std::mutex> guard (lock);
        softwareVersion = versionNumber;
    }

    rebuildTexts();
}

int SimAdapter::getSoftwareVersion() const
{
    std::lock_guard<std::mutex> guard (lock);
    return softwareVersion;
}

// Has to run after each change of the model, software version or micro version, as the texts are
// stored and not made on request. The three values are copied under one lock so that both texts
// describe the same state. With the defaults the versions text contains "MCU-2.7.1.2710" and ends
// in "SW-2710".
void SimAdapter::rebuildTexts()
{
    juce::String modelText, micro;
    int version = 0;

    {
        std::lock_guard<std::mutex> guard (lock);
        modelText = model;
        version = softwareVersion;
        micro = microVersion;
    }

    // The node information's model tells the newer adapter; the versions text names its firmware.
    setNodeInfoText (modelText + " 5 0001 0271 0271");
    setVersionsText ("TYPE-5;MODEL-" + juce::String (firmwareModel) + ";MCU-" + micro + "." + juce::String (version) +
                     ";HW-" + firmwareHardware + ";SW-" + juce::String (version));
}

//==============================================================================
Bytes SimAdapter::potentiometerEvent (bool plugged)
{
    return {plugged ? eventPotentiometerPlugged : eventPotentiometerUnplugged};
}

Bytes SimAdapter::microphoneEvent (bool plugged)
{
    return {plugged ? eventMicrophonePlugged : eventMicrophoneUnplugged};
}

Bytes SimAdapter::rotationEvent (int32_t code)
{
    return valueEvent (eventRotation, code);
}

Bytes SimAdapter::microphoneLevelEvent (int32_t raw)
{
    return valueEvent (eventMicrophoneLevel, raw);
}

Bytes SimAdapter::microphonePeakEvent (int32_t raw)
{
    return valueEvent (eventMicrophonePeak, raw);
}

Bytes SimAdapter::knobLevelEvent (int32_t tenthsDb)
{
    return valueEvent (eventKnobLevel, tenthsDb);
}

// Reads the software version under the lock, so it must not be called with the lock held. A step
// up is DC 00 00 00 01 at version 2710 and DC 00 08 00 01 at 3100. The bytes are fixed when the
// event is built: a version set later does not change events already queued.
Bytes SimAdapter::volumeEvent (bool up) const
{
    if (sendsNewerCodes())
        return rotationEvent (up ? newerVolumeUp : newerVolumeDown);

    return rotationEvent (up ? olderUp : olderDown);
}

Bytes SimAdapter::groupEvent (bool up) const
{
    return sendsNewerCodes() ? rotationEvent (up ? newerGroupUp : newerGroupDown) : Bytes();
}

Bytes SimAdapter::muteToggleEvent() const
{
    return sendsNewerCodes() ? rotationEvent (newerMuteToggle) : Bytes();
}

// Each call fills one ping reply, so events meant to arrive together must be joined into one list.
// An empty list is queued too and uses up a ping, which makes a gap between events.
void SimAdapter::queuePingEvents (const Bytes& events)
{
    std::lock_guard<std::mutex> guard (lock);
    pingEvents.push_back (events);
}

int SimAdapter::getQueuedPingCount() const
{
    std::lock_guard<std::mutex> guard (lock);
    return static_cast<int> (pingEvents.size());
}

void SimAdapter::clearQueuedEvents()
{
    std::lock_guard<std::mutex> guard (lock);
    pingEvents.clear();
}

//==============================================================================
void SimAdapter::setNameText (const juce::String& text)
{
    std::lock_guard<std::mutex> guard (lock);
    nameText = text;
}

juce::String SimAdapter::getNameText() const
{
    std::lock_guard<std::mutex> guard (lock);
    return nameText;
}

void SimAdapter::setMicrophoneSerial (const juce::String& serial)
{
    std::lock_guard<std::mutex> guard (lock);
    microphoneSerial = serial;
}

juce::String SimAdapter::getMicrophoneSerial() const
{
    std::lock_guard<std::mutex> guard (lock);
    return microphoneSerial;
}

int64_t SimAdapter::getOutputGainField() const
{
    std::lock_guard<std::mutex> guard (lock);
    return outputGainField;
}

int64_t SimAdapter::getStartupGainField() const
{
    std::lock_guard<std::mutex> guard (lock);
    return startupGainField;
}

// Before the first commit the start-up gain is -1, so an output gain that was set but not
// committed goes back to -1. The name, the microphone serial and the commit count are kept.
void SimAdapter::powerCycle()
{
    std::lock_guard<std::mutex> guard (lock);
    outputGainField = startupGainField;
    muteAllValue = -1;
}

int SimAdapter::getMuteAllValue() const
{
    std::lock_guard<std::mutex> guard (lock);
    return muteAllValue;
}

int SimAdapter::getCommitCount() const
{
    std::lock_guard<std::mutex> guard (lock);
    return commitCount;
}

//==============================================================================
SimAnswer SimAdapter::answer (const SimRequest& request)
{
    // Tested before the ping, so a hung adapter does not even answer that.
    if (firmware.isHung())
        return SimAnswer::silent ("hung");

    if (!request.isBroadcast() && request.opcode == opPing)
        return answerPing();

    return SimNode::answer (request);
}

// Joins the next queued events with the microphone's report, queued events first. The lock is held
// throughout, also while hearing() runs, so that function must not call adapter methods that take
// the lock.
SimAnswer SimAdapter::answerPing()
{
    std::lock_guard<std::mutex> guard (lock);
    Bytes events;

    if (!pingEvents.empty())
    {
        events = std::move (pingEvents.front());
        pingEvents.pop_front();
    }

    if (hearing != nullptr)
    {
        const auto heard = hearing();
        // The peak of steady sound lies some 6 dB above its level.
        constexpr int peakAboveLevelDb = 6;
        // A microphone that is pulled out still gets level and peak events, with the raw value 1.
        // The peak is held at 0 dB: a level of -3 would give +3 and is reported as 0, the largest
        // raw value.
        const auto level = heard.present ? rawMicrophoneValue (heard.levelDb) : int32_t (1);
        const auto peak =
            heard.present ? rawMicrophoneValue (std::min (0, heard.levelDb + peakAboveLevelDb)) : int32_t (1);

        for (const auto& event :
             {microphoneEvent (heard.present), microphoneLevelEvent (level), microphonePeakEvent (peak)})
            events.insert (events.end(), event.begin(), event.end());
    }
    else if (remoteMicrophone.has_value())
        for (const auto& event :
             {microphoneEvent (true), microphoneLevelEvent (rawMicrophoneValue (remoteMicrophone->levelDb)),
              microphonePeakEvent (rawMicrophoneValue (remoteMicrophone->peakDb))})
            events.insert (events.end(), event.begin(), event.end());

    if (events.empty())
        return SimAnswer::acknowledge ("ping");

    // The size goes into the name before the events are moved into the answer.
    const auto name = "ping with " + juce::String (static_cast<int> (events.size())) + " event bytes";
    return SimAnswer::acknowledge (name, std::move (events));
}

void SimAdapter::setRemoteMicrophone (std::optional<RemoteMicrophone> remote)
{
    std::lock_guard<std::mutex> guard (lock);
    remoteMicrophone = remote;
}

void SimAdapter::setHearing (std::function<Hearing()> h)
{
    std::lock_guard<std::mutex> guard (lock);
    hearing = std::move (h);
}

std::optional<SimAdapter::RemoteMicrophone> SimAdapter::getRemoteMicrophone() const
{
    std::lock_guard<std::mutex> guard (lock);
    return remoteMicrophone;
}

// For -6 dB the value is computed at -6.5, about 0.473 of full scale, which truncates back to -6.
// Levels below quietestMicrophoneDb are raised to it: -180 gives about 2.03, floored to 2, which
// is about -180.6 dB and still reads as -180.
int32_t SimAdapter::rawMicrophoneValue (int dB)
{
    constexpr double fullScale = 2147483648.0; // 2^31
    constexpr double halfStepDb = 0.5;

    if (dB >= 0)
        return std::numeric_limits<int32_t>::max();

    const auto raw = fullScale * std::pow (10.0, (std::max (dB, quietestMicrophoneDb) - halfStepDb) / 20.0);
    return static_cast<int32_t> (std::max (1.0, std::floor (raw)));
}

// Broadcasts get no reply and change nothing here. Uploads are picked out before the opcode is
// looked at, and the lock is not held while the receiver takes them. The cases check the payload
// before they store anything, so a refused request leaves the kept values alone.
SimAnswer SimAdapter::handleRequest (const SimRequest& request)
{
    if (request.isBroadcast())
        return SimAnswer::silent ("broadcast " + hexOpcode (request.opcode));

    if (SimFirmwareReceiver::isUpload (request))
        return firmware.take (request);

    switch (request.opcode)
    {
    case opSignalState:
        return SimAnswer::acknowledge ("signal state");

    case opNameText:
        return answerNameText (request);

    case opMicrophoneSerial:
        return answerSerial (request);

    case opDspParameter:
        return answerOutputGain (request);

    case opMuteAll:
    {
        if (request.payload.size() != 1)
            return refuse ("mute all (malformed)");

        std::lock_guard<std::mutex> guard (lock);
        muteAllValue = request.payload[0];
        return SimAnswer::acknowledge ("mute all " + juce::String (muteAllValue));
    }

    case opCommit:
    {
        if (request.payload != Bytes{0x00})
            return refuse ("commit (malformed)");

        std::lock_guard<std::mutex> guard (lock);
        ++commitCount;
        // The commit keeps the output gain of this moment; a gain sent afterwards needs another
        // commit to outlast a power cycle.
        startupGainField = outputGainField;
        return SimAnswer::acknowledge ("commit");
    }

    default:
        // Paired routing is recognised by SimPairRouting::matches and not by a case of its own, so
        // it has to be tested before the base class gets the request.
        if (SimPairRouting::matches (request))
            return answerPairRouting (request);

        return SimNode::handleRequest (request);
    }
}

SimAnswer SimAdapter::answerNameText (const SimRequest& request)
{
    if (request.payload != Bytes{nameTextRead})
        return refuse ("name text (malformed)");

    return SimAnswer::acknowledge ("name text", textBytes (getNameText()));
}

// A read is the single byte 0x82. A write is 0x02 and six bytes, seven in all, which are taken as
// characters one by one without a check that they are digits. The getter and setter lock for
// themselves, so the lock is not held here.
SimAnswer SimAdapter::answerSerial (const SimRequest& request)
{
    if (request.payload == Bytes{serialRead})
        return SimAnswer::acknowledge ("microphone serial read", textBytes (getMicrophoneSerial()));

    if (request.payloadByte (0) != serialWrite || request.payload.size() != 1 + serialLength)
        return refuse ("microphone serial (malformed)");

    juce::String serial;

    for (size_t i = 1; i <= serialLength; ++i)
        serial += juce::String::charToString (static_cast<juce::juce_wchar> (request.payload[i]));

    setMicrophoneSerial (serial);
    return SimAnswer::acknowledge ("microphone serial write " + serial);
}

SimAnswer SimAdapter::answerOutputGain (const SimRequest& request)
{
    if (request.payload.size() != outputGainPayload || request.payload[0] != gainParameter ||
        request.payload[1] != outputGainChannel)
        return refuse ("DSP parameter (not the output gain)");

    std::lock_guard<std::mutex> guard (lock);
    // Joins the three bytes into an unsigned 24-bit number, highest first: 01 05 20 00 00 stores
    // 0x200000. The result cannot be negative, so -1 stays free to mean that no gain was sent yet.
    outputGainField =
        (static_cast<int64_t> (request.payload[2]) << 16) | (request.payload[3] << 8) | request.payload[4];
    return SimAnswer::acknowledge ("output gain");
}

// The refusal is still a reply, with its acknowledge byte overwritten, unlike SimAnswer::silent,
// which stands for no reply.
SimAnswer SimAdapter::refuse (const juce::String& name)
{
    auto refused = SimAnswer::acknowledge (name);
    refused.ack = notAcknowledged;
    return refused;
}

// Unwraps the request and passes its parts to the bus sink, without holding the lock. A malformed
// wrapper gets no reply and is marked as not known, and none of its parts is delivered.
SimAnswer SimAdapter::answerPairRouting (const SimRequest& request)
{
    static constexpr const char* name = "pairSignalRouting";
    const auto unwrapped = SimPairRouting::unwrap (request);

    if (!unwrapped.wellFormed)
    {
        juce::Logger::writeToLog ("Simulated adapter: paired signal routing ignored: " + unwrapped.error);
        auto ignored = SimAnswer::silent (name);
        ignored.known = false;
        return ignored;
    }

    auto answer = SimAnswer::acknowledge (name);
    juce::StringArray addresses;

    for (const auto& part : unwrapped.parts)
    {
        if (!part.crcOk)
        {
            juce::Logger::writeToLog ("Simulated adapter: paired signal routing part for address " +
                                      juce::String (part.request.address) + " has a bad CRC; not sent");
            // One bad part makes the whole answer a refusal, yet the loop goes on and the good
            // parts are still delivered. With two parts of which the second is bad, "parts" is 2,
            // "addresses" names only the first, and the acknowledge byte is 0x00.
            answer.ack = 0x00;
            continue;
        }

        addresses.add (juce::String (part.request.address));

        // Without a sink the part goes nowhere, but its address is still listed and the answer
        // stays acknowledged.
        if (busSink)
            busSink (part.request);
    }

    answer.fields.set ("parts", static_cast<int> (unwrapped.parts.size()));
    answer.fields.set ("addresses", addresses.joinIntoString (" "));
    return answer;
}
} // namespace sim
