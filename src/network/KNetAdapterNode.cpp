/*
 * Keeps the state of an adapter on the bus and turns the events in its ping replies into steps and
 * flags for the program. ping() leaves its reply in the transaction member, pollEvents() decodes
 * that reply, applies its events and sizes the volume step, and the take functions hand each
 * result out once. refresh() reads the versions, name text and serial, and can set the node online
 * again. Texts are guarded by textLock, which is not held during a bus exchange.
 */
#include "network/KNetAdapterNode.h"

#include "network/KNetEncoding.h"
#include "network/KNetRequests.h"
#include "network/kvnKNetEngine.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>

const juce::String KNetAdapterNode::defaultName ("ORV Adapter");
const juce::String KNetAdapterNode::defaultSerial ("000000");
const juce::String KNetAdapterNode::noCommand ("-");
// computeVolumeSteps() compares the last command with the two volume texts to decide whether there
// is a step and in which direction, so they must differ from each other and from the other
// commands.
const juce::String KNetAdapterNode::commandVolumeUp ("Volume (+)");
const juce::String KNetAdapterNode::commandVolumeDown ("Volume (-)");
const juce::String KNetAdapterNode::commandGroupUp ("ChangeGroup (+)");
const juce::String KNetAdapterNode::commandGroupDown ("ChangeGroup (-)");
const juce::String KNetAdapterNode::commandMute ("Mute");
const juce::String KNetAdapterNode::commandUnMute ("UnMute");

namespace
{
constexpr int frameTail = 3;                         // CRC high, CRC low, flag: never read as events or text
constexpr int frameOverhead = 5;                     // address, acknowledge, CRC high, CRC low, flag
constexpr int firstDataByte = 2;                     // data follows the address and the acknowledge byte
constexpr int eventValueBytes = 4;                   // a 32-bit big-endian value follows some events
constexpr uint32_t codeMask = 0xFFFFFF;              // rotation codes are 24-bit patterns
constexpr int maxRepeatCount = 1000;                 // the repeat counter saturates here (20 dB steps from 13 on)
constexpr float microphoneFullScale = 2147483648.0f; // 2^31: a raw microphone value of full scale
constexpr float noMicrophoneSignal = 1.0f;           // v <= 0 reads as the smallest value, -186 dB
const juce::String placementNotPlaced ("notplaced");

void log (const juce::String& line)
{
    juce::Logger::writeToLog ("Adapter: " + line);
}

juce::String hexByte (int byte)
{
    return "0x" + juce::String::toHexString (byte).paddedLeft ('0', 2).toUpperCase();
}

int32_t readValue (const KNetBuffer& reply, int position)
{
    // Joined as unsigned so that the top byte can be shifted into the sign bit: FF FF FF F6 gives
    // -10. The caller makes sure that four bytes are left.
    const uint32_t value = (static_cast<uint32_t> (reply.at (position)) << 24) |
                           (static_cast<uint32_t> (reply.at (position + 1)) << 16) |
                           (static_cast<uint32_t> (reply.at (position + 2)) << 8) | reply.at (position + 3);
    return static_cast<int32_t> (value);
}

bool hasValue (uint8_t code)
{
    // This list decides how the reply is cut up. A code missing here would have its four value
    // bytes read as events of their own.
    return code == KNetAdapterNode::eventRotation || code == KNetAdapterNode::eventMicrophoneLevel ||
           code == KNetAdapterNode::eventMicrophonePeak || code == KNetAdapterNode::eventLevelKnob;
}

bool isSingleByteEvent (uint8_t code)
{
    // The range test relies on the order of the event constants. A code inside the range that
    // applyEvent() has no case for is accepted and then ignored.
    return code >= KNetAdapterNode::eventHoldStep && code <= KNetAdapterNode::eventRemoteOff;
}

/** A reply whose length the buffer cannot hold was not received as it claims. */
bool hasPlausibleLength (const KNetBuffer& reply)
{
    // Checked before the length is used as a bound for reading.
    return reply.length >= 0 && reply.length <= reply.capacity;
}

/** Reply bytes from 2 up to the CRC, one character per byte, ending at a zero byte; at most
    `limit` characters. */
juce::String replyText (const KNetBuffer& reply, int limit)
{
    juce::String text;
    const int end = std::min (reply.length - frameTail, firstDataByte + limit);

    for (int p = firstDataByte; p < end; ++p)
    {
        const auto c = reply.at (p);

        if (c == 0)
            break;

        text += juce::String::charToString (static_cast<juce::juce_wchar> (c));
    }

    return text;
}

bool isPrintableAscii (const juce::String& text)
{
    // An empty text passes, so callers check the length separately.
    for (const auto c : text)
        if (c < ' ' || c > '~')
            return false;

    return true;
}

int stepSizeFor (int repeatCount)
{
    // The step grows with the number of volume events in consecutive polls. At exactly 2 it is
    // already 2: the step never shrinks as the knob keeps turning, and each event moves the level.
    if (repeatCount <= 1)
        return 1;
    if (repeatCount <= 7)
        return 2;
    if (repeatCount <= 12)
        return 10;
    return 20;
}

int microphoneDb (int32_t value)
{
    // Half of full scale, 2^30, gives -6.02, and the cast cuts it towards zero to -6. Zero and
    // negative values have no logarithm, so they take the smallest value instead.
    const float v = value > 0 ? static_cast<float> (value) : noMicrophoneSignal;
    return static_cast<int> (20.0f * std::log10 (v / microphoneFullScale));
}
} // namespace

//==============================================================================
struct KNetAdapterNode::Event
{
    uint8_t code = 0;
    int32_t value = 0;
};

/** The events of one reply, decoded before any is applied. A reply of 256 bytes holds fewer than
    256 events, so the list never overflows and needs no allocation. */
struct KNetAdapterNode::EventList
{
    std::array<Event, KNetBuffer::defaultCapacity> events;
    int count = 0;
    // Unknown bytes are counted but not listed; the first one is kept for the log line.
    int unknownCount = 0;
    uint8_t firstUnknown = 0;

    void add (uint8_t code, int32_t value)
    {
        if (count < static_cast<int> (events.size()))
            events[static_cast<size_t> (count++)] = {code, value};
    }
};

//==============================================================================
KNetAdapterNode::KNetAdapterNode (kvnKNetEngine* engineToUse)
    : engine (engineToUse), lastCommand (noCommand), name (defaultName), placement (placementNotPlaced),
      microphoneSerial (defaultSerial)
{
}

KNetAdapterNode::~KNetAdapterNode() = default;

void KNetAdapterNode::setEngine (kvnKNetEngine* engineToUse)
{
    // A new setup hands the node the engine it already has while a supervision cycle may be using
    // it: the same engine is not written again.
    if (engine != engineToUse)
        engine = engineToUse;
}

//==============================================================================
bool KNetAdapterNode::ping()
{
    // An offline node sends nothing, so ping() cannot bring it back; that takes refresh(). The
    // state is cleared on this path too, which covers a node that went offline elsewhere or is
    // busy with its firmware.
    if (!online.load() || firmwareBusy.load() || engine == nullptr)
    {
        goOffline();
        return false;
    }

    // Built in the member and not in a local, because pollEvents() reads the reply from there
    // afterwards.
    transaction.startRequest (static_cast<uint8_t> (busAddress), opPing);
    transaction.finishRequest();

    // The same request goes out once more when the first is not acknowledged.
    for (int attempt = 0; attempt < 2; ++attempt)
    {
        engine->transact (transaction);

        if (transaction.reply.at (1) == acknowledged)
            return true;
    }

    log ("no answer to two pings, offline");
    goOffline();
    return false;
}

void KNetAdapterNode::goOffline()
{
    // Drops what the adapter last reported, so that a step or a mute toggle from before the loss
    // is not acted on later. No change message goes out from here.
    online = false;
    holdCounter = 0;
    remoteStatus = 0;
    microphoneLevel = 0;
    microphonePeak = 0;
    pendingVolumeSteps = 0;
    pendingMuteToggle = 0;
    levelKnobValue = levelKnobOff;
}

//==============================================================================
bool KNetAdapterNode::pollEvents()
{
    // Meant to follow a ping() that returned true: it reads the reply which that call left behind.
    return pollEvents (transaction.reply);
}

bool KNetAdapterNode::pollEvents (const KNetBuffer& reply)
{
    // Works in three passes: decode the whole reply, apply the events in order, then size the
    // volume step. A reply refused while decoding therefore changes nothing. A reply with unknown
    // bytes has its known events applied and still returns false.
    if (reply.at (1) != acknowledged)
        return false;

    const bool olderCodes = softwareVersionNumber() < newRotationCodesFrom;
    EventList events;

    if (!decodeEvents (reply, olderCodes, events))
        return false;

    bool rotationSeen = false;
    bool endedEarly = false;

    for (int i = 0; i < events.count && !endedEarly; ++i)
    {
        const auto& event = events.events[static_cast<size_t> (i)];

        // Older software ends a reply with this code: no further events, no step computation.
        endedEarly = olderCodes && event.code == eventRotation && event.value == codeEndOfEvents;

        if (!endedEarly)
            applyEvent (event, olderCodes, rotationSeen);
    }

    // Replaces the steps that applyOlderRotation() counted one by one with a single sized step.
    // After an early end this is skipped and the plain count stays, so three upward events before
    // the end code add 3.
    if (!endedEarly)
        computeVolumeSteps (rotationSeen);

    // Replies with unknown bytes count here as well; refused ones do not get this far.
    ++eventRepliesRead;

    if (events.unknownCount > 0)
    {
        log ("ping reply with " + juce::String (events.unknownCount) + " unknown event byte(s), first " +
             hexByte (events.firstUnknown) + ", skipped");
        return false;
    }

    return true;
}

bool KNetAdapterNode::decodeEvents (const KNetBuffer& reply, bool olderCodes, EventList& events) const
{
    if (!hasPlausibleLength (reply))
    {
        log ("ping reply refused: length " + juce::String (reply.length) + " does not fit the buffer");
        return false;
    }

    // A reply of 10 bytes has its events in bytes 2 to 6, just enough for one event with a value.
    // With 5 bytes or fewer the loop does not run, and the reply counts as good but empty.
    const int end = reply.length - frameTail;
    int p = firstDataByte;

    while (p < end)
    {
        const auto code = reply.at (p++);

        if (hasValue (code))
        {
            // The position is already past the code, so this is the number of bytes left before
            // the CRC. At length 9 a code in byte 2 leaves 3, and the whole reply is refused so
            // that no CRC byte ends up in a value.
            if (end - p < eventValueBytes)
            {
                log ("ping reply refused: the value of event " + hexByte (code) + " at byte " + juce::String (p - 1) +
                     " is cut off");
                return false;
            }

            const auto value = readValue (reply, p);
            p += eventValueBytes;
            events.add (code, value);

            // The end code is already in the list at this point; pollEvents() finds it there and
            // stops.
            if (olderCodes && code == eventRotation && value == codeEndOfEvents)
                return true; // what follows is not read
        }
        else if (isSingleByteEvent (code))
        {
            events.add (code, 0);
        }
        else if (events.unknownCount++ == 0) // no value is read after a byte this program does not know
        {
            events.firstUnknown = code;
        }
    }

    return true;
}

void KNetAdapterNode::applyEvent (const Event& event, bool olderCodes, bool& rotationSeen)
{
    // The order of events within a reply matters: a hold step or release changes how the rotation
    // events after it are read, as group or as volume steps.
    switch (event.code)
    {
    case eventHoldStep:
        // The cap makes the counter rest at exactly maxHoldCounter, the value
        // isMicrophoneConnected() tests for, and ends the change messages once it is reached.
        if (holdCounter.load() < maxHoldCounter)
        {
            ++holdCounter;
            holdBroadcaster.sendChangeMessage();
        }
        break;

    case eventHoldRelease:
        // The exchange clears the counter and tells in one step whether it was set, so a repeated
        // release sends no message.
        if (holdCounter.exchange (0) != 0)
            holdBroadcaster.sendChangeMessage();
        break;

    case eventRemoteOn:
        if (remoteStatus.exchange (1) == 0)
            remoteBroadcaster.sendChangeMessage();
        break;

    case eventRemoteOff:
        if (remoteStatus.load() == 1)
        {
            remoteStatus = 0;
            remoteBroadcaster.sendChangeMessage();
        }
        // Cleared even when the remote was already off, so that no old microphone reading stays
        // behind.
        microphoneLevel = 0;
        microphonePeak = 0;
        break;

    case eventMicrophoneLevel:
        microphoneLevel = event.value;
        break;

    case eventMicrophonePeak:
        microphonePeak = event.value;
        break;

    case eventLevelKnob:
        applyLevelKnob (event.value);
        break;

    case eventRotation:
        // Older software gives the direction by the sign of the value, so it is passed on whole.
        // Newer codes are bit patterns, compared without sign and without the top byte.
        if (olderCodes)
            applyOlderRotation (event.value, rotationSeen);
        else
            applyNewerRotation (static_cast<uint32_t> (event.value) & codeMask, rotationSeen);
        break;

    default:
        break;
    }
}

void KNetAdapterNode::applyLevelKnob (int32_t reported)
{
    // Values below the floor are all stored as one value, so movement down there causes no further
    // changes.
    const int32_t value = reported < levelKnobFloor ? levelKnobFloorValue : reported;
    const int32_t stored = levelKnobValue.load();

    // The size of the change counts, whichever way the knob turned (64-bit: any reported value).
    const auto change = std::llabs (static_cast<long long> (value) - stored);

    // A change above the limit is taken at once and starts the count of small ones afresh.
    if (change > smallChangeTenths)
    {
        smallChangeCounter = 0;
    }
    else
    {
        // Once the counter has passed maxSmallChanges, small changes are dropped and the stored
        // value stays put. A slow turn still gets through, because each report is compared with
        // the stored value and the difference grows until it exceeds the limit. A change of
        // exactly the limit is not counted, but is dropped here too.
        if (smallChangeCounter > maxSmallChanges)
            return;

        if (change < smallChangeTenths)
            ++smallChangeCounter;
    }

    if (value != stored)
    {
        levelKnobValue = value;
        levelKnobBroadcaster.sendChangeMessage();
    }
}

void KNetAdapterNode::applyNewerRotation (uint32_t code, bool& rotationSeen)
{
    // While the hold counter is above zero, turning the knob selects the group instead of the
    // volume. Group steps are set and not added up, so the last direction in a reply wins.
    const bool holding = holdCounter.load() != 0;

    if (code == codeGroupUp || code == (codeGroupUp | codeHighBit))
    {
        setCommand (commandGroupUp);
        pendingGroupStep = 1;
    }
    else if (code == codeGroupDown || code == (codeGroupDown | codeHighBit))
    {
        setCommand (commandGroupDown);
        pendingGroupStep = -1;
    }
    else if (code == codeMuteToggle)
    {
        // Each code flips the pending flag, so two of them before anyone takes it cancel each
        // other out. The command text follows the flag.
        const bool wasSet = pendingMuteToggle.load() != 0;
        pendingMuteToggle = wasSet ? 0 : 1;
        setCommand (wasSet ? commandUnMute : commandMute);
    }
    else if (code >= codeVolumeUpFirst && code <= codeVolumeUpLast)
    {
        if (holding)
        {
            setCommand (commandGroupUp);
            pendingGroupStep = 1;
        }
        else
        {
            setCommand (commandVolumeUp);
            // Only the event is counted here; computeVolumeSteps() later takes the direction from
            // the last command and the size from the count.
            countVolumeEvent();
        }
    }
    else if (code == codeVolumeDown)
    {
        if (!holding)
        {
            setCommand (commandVolumeDown);
            countVolumeEvent();
        }
        else
        {
            setCommand (commandGroupDown);
            pendingGroupStep = -1;
        }
    }
    else
    {
        // Leaves rotationSeen alone, so a reply with nothing but such codes ends a run of volume
        // events.
        return; // not a code of this software: ignored
    }

    newEvent = true;
    rotationSeen = true;
}

void KNetAdapterNode::applyOlderRotation (int32_t code, bool& rotationSeen)
{
    const bool holding = holdCounter.load() != 0;

    if (code > 0)
    {
        if (holding)
        {
            setCommand (commandGroupUp);
            pendingGroupStep = 1;
        }
        else
        {
            setCommand (commandVolumeUp);
            // This count is what remains when the end code closes the reply; otherwise
            // computeVolumeSteps() overwrites it.
            ++pendingVolumeSteps;
            countVolumeEvent();
        }
    }
    else if (code < 0)
    {
        if (!holding)
        {
            setCommand (commandVolumeDown);
            --pendingVolumeSteps;
            countVolumeEvent();
        }
        else
        {
            setCommand (commandGroupDown);
            pendingGroupStep = -1;
        }
    }

    newEvent = true;
    commandRead = false;
    rotationSeen = true;
}

void KNetAdapterNode::setCommand (const juce::String& command)
{
    std::lock_guard<std::mutex> guard (textLock);
    lastCommand = command;
}

void KNetAdapterNode::countVolumeEvent()
{
    // The count carries over from one poll to the next, which is how the step grows;
    // computeVolumeSteps() sets it back.
    if (volumeRepeatCounter.load() < maxRepeatCount)
        ++volumeRepeatCounter;
}

void KNetAdapterNode::computeVolumeSteps (bool rotationSeen)
{
    juce::String command;

    {
        // The text is copied in a block of its own, so that the lock is released before the step
        // is worked out.
        std::lock_guard<std::mutex> guard (textLock);
        command = lastCommand;
    }

    const bool volumeCommand = command == commandVolumeUp || command == commandVolumeDown;

    // A reply without a volume turn ends the run and also clears a step nobody has taken yet, so
    // takeVolumeSteps() has to be called between polls.
    if (!rotationSeen || !volumeCommand)
    {
        volumeRepeatCounter = 0;
        pendingVolumeSteps = 0;
        return;
    }

    // Polls with three volume events each bring the count to 3, 6, 9, 12 and 15, which gives steps
    // of 2, 2, 10, 10 and 20.
    int step = 1;

    if (pendingMuteToggle.exchange (0) != 0)
        volumeRepeatCounter = 0; // a volume step while muted unmutes with the smallest step
    else
        step = stepSizeFor (volumeRepeatCounter.load());

    // The last command alone sets the sign: two events up and one down in a first reply count 3
    // and give -2. The result replaces an untaken step and is not added to it.
    pendingVolumeSteps = command == commandVolumeDown ? -step : step;
    commandRead = false;
}

//==============================================================================
bool KNetAdapterNode::refresh (bool onlineValue)
{
    if (readVersions() && readNameText())
    {
        // The adapter just answered, so the serial is read whatever the online flag still says.
        juce::String serial;
        // The result is not looked at: an adapter whose serial cannot be read still counts as
        // refreshed.
        querySerial (serial);
        online = onlineValue;
        return true;
    }

    online = false;
    return false;
}

bool KNetAdapterNode::readVersions()
{
    if (engine == nullptr)
        return false;

    // Read into locals first, so that textLock is free during the bus exchange and a failed query
    // leaves the earlier versions in place.
    juce::String newModel, newType, newHardware, newMicro, newSoftware;

    if (!engine->queryVersions (busAddress, newModel, newType, newHardware, newMicro, newSoftware) ||
        newModel.isEmpty())
        return false;

    // The build number is the fourth part of the micro software version (leading blanks and control
    // characters removed), when it has one.
    auto micro = newMicro.getCharPointer();

    while (*micro != 0 && *micro <= ' ')
        ++micro;

    // A micro version of "1.2.3.2710" makes "2710" the software version. With fewer than four
    // parts the software version the query returned is kept.
    const auto parts = juce::StringArray::fromTokens (juce::String (micro), ".", "");

    if (parts.size() >= 4)
        newSoftware = parts[3];

    std::lock_guard<std::mutex> guard (textLock);
    model = newModel;
    type = newType;
    hardwareVersion = newHardware;
    microSoftwareVersion = newMicro;
    softwareVersionText = newSoftware;
    softwareNumber = newSoftware.getIntValue();
    return true;
}

bool KNetAdapterNode::readNameText()
{
    if (engine == nullptr)
        return false;

    // A transaction of its own, so that the ping reply waiting in the member is not overwritten.
    KNetTransaction t;
    KNetRequests::requestNameText (t, busAddress);
    engine->transact (t);

    if (t.reply.at (1) != acknowledged)
        return false;

    if (!hasPlausibleLength (t.reply))
    {
        log ("name text refused: reply length " + juce::String (t.reply.length));
        return false;
    }

    // A longer text is still accepted, only shortened; the payload is the reply less its five
    // bytes of framing.
    if (t.reply.length - frameOverhead > nameTextCapacity)
        log ("name text cut to " + juce::String (nameTextCapacity) + " characters");

    const auto text = replyText (t.reply, nameTextCapacity);
    std::lock_guard<std::mutex> guard (textLock);
    nameText = text;
    return true;
}

juce::String KNetAdapterNode::getNameText() const
{
    std::lock_guard<std::mutex> guard (textLock);
    return nameText;
}

juce::String KNetAdapterNode::getVersionText() const
{
    // One lock covers all five texts, so they come from the same readVersions() call.
    std::lock_guard<std::mutex> guard (textLock);
    return model + " " + type + " " + hardwareVersion + " " + microSoftwareVersion + " " + softwareVersionText;
}

juce::String KNetAdapterNode::getStatusText() const
{
    // This is the name member, which starts as defaultName, and not the name text read from the
    // adapter.
    std::lock_guard<std::mutex> guard (textLock);
    return name;
}

juce::String KNetAdapterNode::getPlacementText() const
{
    std::lock_guard<std::mutex> guard (textLock);
    return placement;
}

juce::String KNetAdapterNode::getModel() const
{
    std::lock_guard<std::mutex> guard (textLock);
    return model;
}

juce::String KNetAdapterNode::getType() const
{
    std::lock_guard<std::mutex> guard (textLock);
    return type;
}

juce::String KNetAdapterNode::getHardwareVersion() const
{
    std::lock_guard<std::mutex> guard (textLock);
    return hardwareVersion;
}

juce::String KNetAdapterNode::getSoftwareVersionText() const
{
    std::lock_guard<std::mutex> guard (textLock);
    return softwareVersionText;
}

bool KNetAdapterNode::isSoftwareNewerThan2704() const
{
    constexpr int lastOlderVersion = 2704; // the last software version without the newer features
    // 2704 itself still counts as older; 2705 is the first that passes.
    return softwareVersionNumber() > lastOlderVersion;
}

//==============================================================================
bool KNetAdapterNode::sendOwnRequest (KNetTransaction& t)
{
    // The gate for the requests below: offline or without an engine nothing is sent, and the
    // caller sees the same false as for a missing acknowledge. The reply stays in the caller's
    // transaction.
    if (!online.load() || engine == nullptr)
        return false;

    engine->transact (t);
    return t.reply.at (1) == acknowledged;
}

bool KNetAdapterNode::sendAndCommit (KNetTransaction& t)
{
    // The commit goes out only after the request itself was acknowledged. False can therefore also
    // mean that the adapter took the value but did not acknowledge the commit.
    return sendOwnRequest (t) && commit();
}

bool KNetAdapterNode::setOutputGain (float dB)
{
    KNetTransaction t;
    t.startRequest (static_cast<uint8_t> (busAddress), opDspParameter);
    t.putByte (gainParameter);
    t.putByte (outputGainChannel);
    KNetEncoding::putField24 (t, static_cast<uint32_t> (KNetEncoding::gainQ23Uncapped (dB)));
    t.finishRequest();
    return sendAndCommit (t);
}

bool KNetAdapterNode::setMuteAll (bool muted)
{
    KNetTransaction t;
    t.startRequest (static_cast<uint8_t> (busAddress), opMuteAll);
    t.putByte (muted ? 1 : 0);
    t.finishRequest();
    // Sent without a commit, unlike the output gain.
    return sendOwnRequest (t);
}

bool KNetAdapterNode::commit()
{
    KNetTransaction t;
    t.startRequest (static_cast<uint8_t> (busAddress), opCommit);
    t.putByte (0x00);
    t.finishRequest();
    // Uses sendOwnRequest() directly, because sendAndCommit() would call this method again.
    return sendOwnRequest (t);
}

bool KNetAdapterNode::readMicrophoneSerial (juce::String& serial)
{
    if (!online.load())
    {
        // The caller gets a usable text even when nothing could be read.
        serial = defaultSerial;
        return false;
    }

    return querySerial (serial);
}

bool KNetAdapterNode::querySerial (juce::String& serial)
{
    // Set before anything can fail, so each early return leaves the default in the caller's
    // string. The serial kept in the member is not touched by a failure.
    serial = defaultSerial;

    if (engine == nullptr)
        return false;

    KNetTransaction t;
    t.startRequest (static_cast<uint8_t> (busAddress), opMicrophoneSerial);
    t.putByte (serialRead);
    t.finishRequest();
    engine->transact (t);

    if (t.reply.at (1) != acknowledged)
        return false;

    // Checked before the loop below, which reads a fixed number of bytes without looking at the
    // length.
    if (t.reply.length != serialReplyLength)
    {
        log ("microphone serial refused: reply of " + juce::String (t.reply.length) + " bytes, not " +
             juce::String (serialReplyLength));
        return false;
    }

    juce::String read;

    for (int p = firstDataByte; p < firstDataByte + serialLength; ++p)
        read += juce::String::charToString (static_cast<juce::juce_wchar> (t.reply.at (p)));

    if (!isPrintableAscii (read))
    {
        log ("microphone serial refused: it holds bytes that are not characters");
        return false;
    }

    {
        std::lock_guard<std::mutex> guard (textLock);
        microphoneSerial = read;
    }

    serial = read;
    return true;
}

bool KNetAdapterNode::writeMicrophoneSerial (const juce::String& serial)
{
    // Both checks are needed: the first fixes the number of bytes sent, the second makes sure that
    // each character fits into one byte. The kept serial does not change here; querySerial()
    // updates it.
    if (serial.length() != serialLength || !isPrintableAscii (serial))
    {
        log ("microphone serial not written: \"" + serial + "\" is not six characters");
        return false;
    }

    KNetTransaction t;
    t.startRequest (static_cast<uint8_t> (busAddress), opMicrophoneSerial);
    t.putByte (serialWrite);

    for (const auto c : serial)
        t.putByte (static_cast<uint8_t> (c));

    t.finishRequest();
    return sendAndCommit (t);
}

juce::String KNetAdapterNode::getMicrophoneSerial() const
{
    std::lock_guard<std::mutex> guard (textLock);
    return microphoneSerial;
}

//==============================================================================
float KNetAdapterNode::getPotentiometerLevelDb() const
{
    constexpr float quarter = 0.25f;
    constexpr float half = 0.5f;
    // The knob value is in tenths of a dB, and anything above zero reads as 0 dB. The result is
    // rounded to half steps: -32 gives -3.0, -33 gives -3.5, and -37 is rounded to -4, lies 0.3
    // above it and so becomes -3.5.
    const float a = std::min (static_cast<float> (levelKnobValue.load()) / 10.0f, 0.0f);
    const float b = std::round (a);
    const float d = a - b;

    if (std::abs (d) < quarter)
        return b;
    if (d < -quarter)
        return b - half;
    if (d > quarter)
        return b + half;
    return a;
}

int KNetAdapterNode::getMicrophoneLevelDb() const
{
    return microphoneDb (microphoneLevel.load());
}

double KNetAdapterNode::getMicrophoneOffset (int which) const
{
    // Any number other than 1 or 2 reads as no offset, and the setter ignores it.
    return which == 1 ? microphoneOffset1.load() : (which == 2 ? microphoneOffset2.load() : 0.0);
}

void KNetAdapterNode::setMicrophoneOffset (int which, double dB)
{
    // A NaN or infinite offset is stored as 0, so it cannot spread into later sums.
    const double value = std::isfinite (dB) ? dB : 0.0;

    if (which == 1)
        microphoneOffset1 = value;
    else if (which == 2)
        microphoneOffset2 = value;
}

int KNetAdapterNode::getMicrophonePeakDb() const
{
    return microphoneDb (microphonePeak.load());
}

bool KNetAdapterNode::isMicrophoneConnected() const
{
    // A single hold release sets the counter to zero and so ends the connected state at once.
    return !firmwareBusy.load() && holdCounter.load() == maxHoldCounter;
}

//==============================================================================
int KNetAdapterNode::takeVolumeSteps()
{
    // The steps are removed even while the knob is held, when 0 is returned, so they do not turn
    // up after the release. newEvent is cleared by each of the three take calls for steps and
    // flags, so it has to be read before the first of them.
    const int steps = pendingVolumeSteps.exchange (0);
    newEvent = false;
    return holdCounter.load() != 0 ? 0 : steps;
}

int KNetAdapterNode::takeGroupStep()
{
    newEvent = false;
    return pendingGroupStep.exchange (0);
}

int KNetAdapterNode::takeEventFlag()
{
    newEvent = false;
    // Returns 1 for a pending toggle, which computeVolumeSteps() may already have used up if a
    // volume turn came after it.
    return pendingMuteToggle.exchange (0);
}

juce::String KNetAdapterNode::takeLastCommand()
{
    // Only marks the command as read. The text itself stays, because computeVolumeSteps() looks at
    // it again on the next poll.
    commandRead = true;
    std::lock_guard<std::mutex> guard (textLock);
    return lastCommand;
}
