/*
 * Plays one device on the simulated bus, from discovery through requests, faults and firmware
 * updates to power cycles. Each request enters at answer(), which first deals with a hung upload
 * and a pending restart, then splits broadcasts, unaddressed requests and addressed ones.
 * Addressed requests are decoded, matched against the scripted faults and passed to the firmware
 * receiver, the flash or the device's own handlers. The updaters report back through callbacks
 * that change the versions, the address or the restart flag. The node's info and versions texts
 * are mirrored in the identity, so a change to one has to be copied to the other.
 */
#include "sim/SimDevice.h"

namespace sim
{
namespace
{
constexpr int defaultFilterRate = 48000; // the rate every device runs at unless its model says otherwise
} // namespace

// The base class is initialised before the members, so it reads the two texts before identityToUse
// is moved from.
SimDevice::SimDevice (uint32_t nodeId, SimDeviceIdentity identityToUse, int busAddress)
    : SimNode (nodeId, busAddress, identityToUse.nodeInfoText, identityToUse.versionsText),
      identity (std::move (identityToUse))
{
    sampleRate = identity.filterRate > 0 ? identity.filterRate : defaultFilterRate;
    status.setStoredSwitchBit (identity.storedSwitch);

    // At most one updater exists: generation 2 gets the receiver, generation 1 the flash, and any
    // other value neither. Code that uses either pointer has to allow for null.
    if (identity.generation == 2)
    {
        firmware = std::make_unique<SimFirmwareReceiver> (identity.model);
        // Only notes the tag and the restart; answer() carries the restart out when the next
        // request arrives.
        firmware->onFlashed = [this] (const SimFirmwareImages::Tag& tag)
        {
            flashedTag = tag;
            restartPending = true;
        };
        // Leaves flashedTag unset, which is how the restart knows to keep the old versions.
        firmware->onFlashFailed = [this] { restartPending = true; };
        firmware->onPowerLost = [this] { powerCycle (false); };
    }
    else if (identity.generation == 1)
    {
        flash = std::make_unique<SimGen1Flash> (identity.model);
        flash->onRestart = [this]
        {
            setAddress (0);
            // Only ever sets gone: a device that had already left the bus is not brought back by a
            // restart of its flash.
            gone = gone || flash->isGoneAfterRestart();
        };
        flash->onBooted = [this] (const SimFirmwareImages::Tag& tag) { takeVersionsOf (tag); };
        flash->onPowerLost = [this] { powerCycle (false); };
    }
}

void SimDevice::measureReadings()
{
    // Calling this again replaces the readings with new ones built from the same unique id.
    readings.emplace (getUniqueId());
}

SimDeviceReadings::Playing SimDevice::whatItPlays() const
{
    SimDeviceReadings::Playing playing;
    // Until a master level broadcast arrives, the master counts as 0 dB; after that the raw 24-bit
    // field is converted.
    playing.masterDb = masterGainReceived ? RequestDecoder::gainFieldToDb (masterGain) : 0.0;
    playing.levelDb = getValue ("level", "levelDb", 0.0);
    playing.silenced = standby || static_cast<bool> (signalState.getWithDefault ("muteAll", false));
    return playing;
}

Bytes SimDevice::statusRecords()
{
    // Stays empty unless measureReadings() was called, so that the status then adds no measured
    // values.
    std::map<uint8_t, int> measured;

    if (readings.has_value())
    {
        const auto now = readings->next (whatItPlays());
        measured = {{SimDeviceStatus::recordTemperature, now.temperature},
                    {SimDeviceStatus::recordInputLevel, now.inputDb}};

        // One output reading serves all the output level records.
        for (const auto record : SimDeviceStatus::recordOutputLevels)
            measured[record] = now.outputDb;
    }

    return status.takePingRecords (measured);
}

void SimDevice::scriptFirmwareFault (const SimFirmwareFault& fault)
{
    if (firmware != nullptr)
        firmware->script (fault);

    if (flash != nullptr)
        flash->script (fault);
}

void SimDevice::takeVersionsOf (const SimFirmwareImages::Tag& tag)
{
    // Node info "Q302A 2 0008 0200 0200": the micro and DSP versions are the tag's "0300.0300".
    auto fields = juce::StringArray::fromTokens (getNodeInfoText(), " ", "");
    const auto versions = juce::StringArray::fromTokens (tag.version, ".", "");

    // Texts with fewer than five fields, or a tag that is not two parts, leave the versions alone.
    // With the texts above, the result is "Q302A 2 0008 0300 0300".
    if (fields.size() >= 5 && versions.size() == 2)
    {
        fields.set (3, versions[0]);
        fields.set (4, versions[1]);
        setNodeInfoText (fields.joinIntoString (" "));
        identity.nodeInfoText = getNodeInfoText();
    }
}

// Needs the firmware receiver: restartPending is set only by its callbacks, so it exists whenever
// answer() calls this.
void SimDevice::restartWithFlashedFirmware()
{
    const auto restartFault = firmware->getRestartFault();

    // A failed flashing (no tag) or a scripted old build keeps its versions.
    if (flashedTag.has_value() && restartFault == SimFirmwareFault::Kind::none)
    {
        auto fields = juce::StringArray::fromTokens (getVersionsText(), ";", "");

        for (auto& field : fields)
            if (field.startsWith ("MCU-"))
                field = "MCU-" + flashedTag->version;

        setVersionsText (fields.joinIntoString (";"));
        identity.versionsText = getVersionsText();
    }

    // One that never comes back leaves the bus.
    if (restartFault == SimFirmwareFault::Kind::neverBack)
        gone = true;

    // Cleared so that a later failed flashing cannot pick up the tag of an earlier success.
    flashedTag.reset();
    restartPending = false;
    setAddress (0);
}

uint8_t SimDevice::replyAddress() const
{
    // Without an address the device replies from the unaddressed node number.
    return hasAddress() ? static_cast<uint8_t> (getAddress()) : unaddressed;
}

void SimDevice::enterGen1RecoveryMode()
{
    // No working program: the node's handler reports the micro and DSP versions 0000.
    auto fields = juce::StringArray::fromTokens (getNodeInfoText(), " ", "");

    if (fields.size() >= 5)
    {
        // Fields 3 and 4, counted from 0, are the micro and DSP versions; a shorter text is left
        // as it is.
        fields.set (3, "0000");
        fields.set (4, "0000");
        setNodeInfoText (fields.joinIntoString (" "));
        identity.nodeInfoText = getNodeInfoText();
    }
}

void SimDevice::enterRecoveryMode()
{
    // No working firmware: the micro software version reports build 0 until an update is flashed.
    auto fields = juce::StringArray::fromTokens (getVersionsText(), ";", "");

    for (auto& field : fields)
    {
        if (!field.startsWith ("MCU-"))
            continue;

        auto parts = juce::StringArray::fromTokens (field.substring (4), ".", "");

        while (parts.size() < 4)
            parts.add ("0");

        parts.set (3, "0");
        parts.removeRange (4, parts.size());
        field = "MCU-" + parts.joinIntoString (".");
    }

    setVersionsText (fields.joinIntoString (";"));
    identity.versionsText = getVersionsText();
}

SimAnswer SimDevice::answer (const SimRequest& request)
{
    // Comes before everything else, so a hung device ignores broadcasts as well, discovery and
    // reset included.
    if (firmware != nullptr && firmware->isHung())
        return SimAnswer::silent ("hung");

    // A flashed device restarts before it takes the next request: without its address.
    if (restartPending)
    {
        restartWithFlashedFirmware();

        // The restart has just dropped the address, so a request sent to the old one gets no
        // answer. Broadcasts and unaddressed requests go on, which lets the device be discovered
        // at once.
        if (!request.isBroadcast() && request.address != unaddressed)
            return SimAnswer::silent ("restarting");
    }

    if (request.isBroadcast())
        return answerBroadcast (request);

    // Unaddressed requests return here, before the scripts are consulted, so like broadcasts they
    // neither meet nor use up a scripted fault.
    if (request.address == unaddressed)
        return request.opcode == opAssignAddress ? answerAssignment (request) : handleRequest (request);

    const auto decoded = RequestDecoder::decode (request);
    const auto scripted = faults.take (decoded.name);

    // This fault and the next return before the request is handled, so the parameters stay
    // unchanged. The other faults and scripted replies are applied to the finished answer, after
    // the request has taken effect.
    if (scripted.has_value() && scripted->fault == RequestFault::deviceGone)
    {
        gone = true;
        auto lost = SimAnswer::silent (decoded.name + " (device gone)");
        lost.fields = decoded.fields;
        return lost;
    }

    if (scripted.has_value() && scripted->fault == RequestFault::notAcknowledged)
    {
        auto refused = SimAnswer::acknowledge (decoded.name);
        refused.ack = notAcknowledgedByte;
        refused.fields = decoded.fields;
        return refused;
    }

    // Update requests go to the updater that exists; without a matching updater they are handled
    // like any other request.
    auto result = firmware != nullptr && SimFirmwareReceiver::isUpload (request) ? firmware->take (request)
                  : flash != nullptr && SimGen1Flash::isFlashRequest (request)   ? flash->take (request)
                                                                                 : answerAddressed (request, decoded);

    if (flash != nullptr && SimGen1Flash::isFlashRequest (request) && decoded.kind != DecodedRequest::Kind::unknown)
    {
        result.name = decoded.name; // the log names the flash's requests as every other
        result.fields = decoded.fields;
    }

    if (scripted.has_value())
        applyScripted (result, *scripted);

    return result;
}

SimAnswer SimDevice::answerAddressed (const SimRequest& request, const DecodedRequest& decoded)
{
    // Only a ping without payload is answered here; one with payload goes on to handleDecoded().
    if (request.opcode == opPing && request.payload.empty())
        return SimAnswer::acknowledge ("ping", pingData());

    // Names the base class explicitly: an unqualified call would dispatch back to
    // SimDevice::answer() and recurse.
    if (request.opcode == opNodeInfo || request.opcode == opVersions)
        return SimNode::answer (request);

    auto result = handleDecoded (request, decoded);

    // Fills in the decoded fields only where the handler knew the request and set none itself.
    if (result.known && result.fields.isEmpty())
        result.fields = decoded.fields;

    return result;
}

void SimDevice::applyScripted (SimAnswer& result, const SimRequestFaults::Scripted& scripted)
{
    // No fault means a reply from scriptReply(). It replaces the acknowledge byte and data and
    // forces a reply, even if the device itself would have stayed silent.
    if (!scripted.fault.has_value())
    {
        result.replies = true;
        result.ack = scripted.ack;
        result.data = scripted.data;
        return;
    }

    if (*scripted.fault == RequestFault::noReply)
        result.replies = false;
    else if (*scripted.fault == RequestFault::shortReply)
        result.data.resize (result.data.size() / 2);
}

SimAnswer SimDevice::answerBroadcast (const SimRequest& request)
{
    switch (request.opcode)
    {
    case opDiscoveryQuery:
    {
        // An addressed node keeps quiet, so only nodes still waiting for an address answer
        // discovery.
        if (hasAddress())
            return SimAnswer::silent ("discovery query");

        const auto id = getUniqueId();
        // The id is sent as three bytes, highest first: 0x012345 goes out as 01 23 45. Bits above
        // the 24th are not sent.
        return SimAnswer::acknowledge ("discovery query", {static_cast<uint8_t> (id >> 16),
                                                           static_cast<uint8_t> (id >> 8), static_cast<uint8_t> (id)});
    }

    case opReset:
        ++resetCount;
        setAddress (0); // the node forgets its address and waits for discovery again
        return SimAnswer::silent ("reset");

    case opRefresh:
        ++refreshCount;
        return SimAnswer::silent ("refresh");

    case opMasterLevel:
        masterGainReceived = true;
        // Keeps the raw three-byte gain, highest byte first; whatItPlays() converts it to dB.
        masterGain = (static_cast<uint32_t> (request.payloadByte (0)) << 16) |
                     (static_cast<uint32_t> (request.payloadByte (1)) << 8) | request.payloadByte (2);
        return SimAnswer::silent ("master level");

    default:
    {
        // Nothing answers a broadcast; the device only takes it.
        const auto decoded = RequestDecoder::decode (request);
        // The system state is taken here, ahead of the virtual handler, so it is kept whatever a
        // derived class does with the broadcast.
        takeSystemState (decoded);
        auto result = handleDecoded (request, decoded);
        result.replies = false;
        return result;
    }
    }
}

void SimDevice::takeSystemState (const DecodedRequest& decoded)
{
    constexpr int standbyFirst = 2, standbySecond = 0; // the values that put the device to sleep

    if (decoded.name == "setSystemPower")
    {
        const int value = decoded.fields["value"];
        // Any value other than 2 or 0 wakes the device. The frame is counted either way.
        standby = value == standbyFirst || value == standbySecond;
        ++systemPowerFrames;
    }
    else if (decoded.name == "setBassManagementBypass")
    {
        // Stored as 1 or 0 so that -1 can still mean that no such broadcast was heard.
        bassBypass = static_cast<bool> (decoded.fields["on"]) ? 1 : 0;
    }
    else if (decoded.name == "setBassManagementBypassTk")
    {
        bassBypassTk = static_cast<bool> (decoded.fields["on"]) ? 1 : 0;
    }
}

SimAnswer SimDevice::answerAssignment (const SimRequest& request)
{
    const uint32_t id = (static_cast<uint32_t> (request.payloadByte (0)) << 16) |
                        (static_cast<uint32_t> (request.payloadByte (1)) << 8) | request.payloadByte (2);

    // The assignment counts only for a node without address whose whole unique id matches, and
    // only with the address byte present. For id 0x012345, the payload 01 23 45 07 gives address
    // 7. Since id is built from 24 bits, a larger unique id would never match.
    if (hasAddress() || id != getUniqueId() || request.payload.size() < 4)
        return SimAnswer::silent ("address assignment (another node)");

    setAddress (request.payloadByte (3));
    return SimAnswer::acknowledge ("address assignment");
}

SimAnswer SimDevice::handleDecoded (const SimRequest& request, const DecodedRequest&)
{
    // The bare device works from the raw request; the decoded form is there for the overrides.
    return handleRequest (request);
}

SimAnswer SimDevice::handleRequest (const SimRequest& request)
{
    if (request.opcode == opSignalState && !request.isBroadcast())
    {
        const auto decoded = RequestDecoder::decode (request);
        takeTransient (decoded);
        // Set after takeTransient() on purpose: the raw first byte wins over the decoded mode, so
        // a layout the decoder does not recognise still sets the mode.
        signalMode = request.payloadByte (0); // the bare device takes any layout
        return SimAnswer::acknowledge ("setSignalState");
    }

    // Opcodes are logged with at least two digits, so 5 appears as "0x05".
    if (acknowledgeAll && !request.isBroadcast())
        return SimAnswer::acknowledge ("unchecked 0x" + juce::String::toHexString (request.opcode).paddedLeft ('0', 2));

    return SimNode::handleRequest (request);
}

void SimDevice::takeTransient (const DecodedRequest& decoded)
{
    if (decoded.parameter == "signalState")
    {
        // The fields are replaced as a whole, so nothing of the previous signal state remains.
        signalState = decoded.fields;
        signalMode = decoded["mode"];
    }
    else if (decoded.parameter == "indication")
    {
        indicationFlags = decoded["flags"];
        // Collects each indication in order; powerCycle() resets the current flags but leaves this
        // history.
        indicationHistory.push_back (indicationFlags);
    }
}

juce::var SimDevice::getValue (const juce::String& key, const juce::Identifier& field, const juce::var& fallback) const
{
    return parameters.get (key, field, fallback);
}

juce::var SimDevice::getStoredValue (const juce::String& key, const juce::Identifier& field,
                                     const juce::var& fallback) const
{
    return parameters.getStored (key, field, fallback);
}

juce::String SimDevice::getBarcode() const
{
    if (identity.barcode.isNotEmpty())
        return identity.barcode;

    // Without a barcode the name is built from model and id: Q201A with id 0x12ab gives
    // "Q201A-12AB".
    return identity.model + "-" + juce::String::toHexString (static_cast<int> (getUniqueId())).toUpperCase();
}

void SimDevice::failRequests (const juce::String& requestName, RequestFault fault, int times)
{
    // Zero times adds no script. The acknowledge byte is only a filler here, since applyScripted()
    // reads it just for scripts without a fault.
    if (times != 0)
        faults.add ({requestName, fault, acknowledged, {}, times});
}

void SimDevice::scriptReply (const juce::String& requestName, Bytes data, uint8_t ack, int times)
{
    // The empty fault marks this as a scripted reply, which applyScripted() tells apart from a
    // fault.
    if (times != 0)
        faults.add ({requestName, std::nullopt, ack, std::move (data), times});
}

void SimDevice::setDspSoftwareVersion (int versionNumber)
{
    const auto number = juce::String (versionNumber);
    auto fields = juce::StringArray::fromTokens (getVersionsText(), ";", "");

    for (auto& field : fields)
    {
        if (!field.startsWith ("MCU-"))
            continue;

        // The first three parts are the micro software's own; a fourth is the DSP software.
        auto parts = juce::StringArray::fromTokens (field.fromFirstOccurrenceOf ("MCU-", false, false), ".", "");

        // Pads or cuts to three parts, then appends the number. With 1700, "MCU-1.4.0.1675"
        // becomes "MCU-1.4.0.1700" and "MCU-1.4" becomes "MCU-1.4.0.1700".
        while (parts.size() < 3)
            parts.add ("0");

        parts.removeRange (3, parts.size());
        parts.add (number);
        field = "MCU-" + parts.joinIntoString (".");
    }

    if (!getVersionsText().isEmpty())
        setVersionsText (fields.joinIntoString (";"));

    auto info = juce::StringArray::fromTokens (getNodeInfoText(), " ", "");

    if (info.size() >= 5)
    {
        // Field 4 is the DSP version: with 1700, "Q302A 2 0008 0200 0200" becomes "Q302A 2 0008
        // 0200 1700". The number is written without padding.
        info.set (4, number);
        setNodeInfoText (info.joinIntoString (" "));
    }

    identity.versionsText = getVersionsText();
    identity.nodeInfoText = getNodeInfoText();
}

void SimDevice::comeBack()
{
    gone = false;
    powerCycle (false);
}

void SimDevice::powerCycle (bool keepAddress)
{
    // interrupt() has to run on every power cycle; the recovery versions are taken on only when it
    // reports that an update was cut off.
    if (firmware != nullptr && firmware->interrupt())
        enterRecoveryMode();

    if (flash != nullptr && flash->interrupt())
        enterGen1RecoveryMode();

    // Live values that were not stored are lost here. The standby flag, master gain,
    // bass-management bypasses and counters are not touched and survive the cycle.
    parameters.restoreStored();
    signalMode = -1;
    signalState.clear();
    indicationFlags = -1;

    if (!keepAddress)
        setAddress (0);
}
} // namespace sim
