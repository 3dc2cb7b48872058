/*
 * Plays a USB adapter and the devices on its bus behind the HID interface. Written reports are
 * gathered in assembly until one is marked as the last; processFrame then unpacks the request,
 * dispatch hands it to the adapter or the devices, and the answer is framed and queued in
 * inputQueue, where readReport takes one report per call. This happens on the callers' threads
 * under one non-recursive lock: public methods take it, and the helpers they call expect it held.
 * Each handle carries the plug generation it was opened in and is dead once that changes. Planned
 * happenings follow the count of adapter pings, not the clock.
 */
#include "sim/SimNetwork.h"

#include "sim/SimFirmwareImages.h"
#include "sim/SimLoudspeakerInRoom.h"

#include "network/kvnUSB.h"

#include <algorithm>
#include <cstring>

namespace sim
{
namespace
{
constexpr size_t outputReportSize = 65; // report id, count byte, 63 frame bytes
constexpr uint8_t countMask = 0x7F;
constexpr size_t maxFrameBytes = 1024;     // beyond a fully stuffed request: a frame that never ends
constexpr size_t maxLoggedFrames = 100000; // the oldest half is dropped past this
constexpr uint8_t opSignalState = 0x05;
constexpr uint8_t measurementMode = 0x05;
constexpr uint8_t garbleMask = 0x5A;     // scrambles the acknowledge byte 0x09 into 0x53
constexpr size_t oversizedPadding = 300; // data bytes that push a reply past 256 bytes
constexpr uint8_t paddingByte = 0x55;
constexpr int holdStepMs = 10; // how often a held reply looks whether its reader is to stop

void log (const juce::String& line)
{
    juce::Logger::writeToLog ("Simulated network: " + line);
}

juce::String hexBytes (const Bytes& bytes)
{
    return juce::String::toHexString (bytes.data(), static_cast<int> (bytes.size()));
}

// A handle on the adapter as opened at one moment. It refers to the network, which must outlive
// it, and its generation is fixed, so after an unplug its reads and writes fail even when the
// adapter is back.
class SimHidDevice final : public HidDevice
{
public:
    SimHidDevice (SimNetwork& networkToUse, int generationToUse) : network (networkToUse), generation (generationToUse)
    {
    }

    int write (const uint8_t* report, size_t length) override
    {
        return network.writeReport (report, length, generation);
    }

    int readTimeout (uint8_t* buffer, size_t capacity, int timeoutMs) override
    {
        // Waits before readReport takes the network's lock, so other threads can use the network
        // during the hold.
        network.waitOutHold();
        return network.readReport (buffer, capacity, timeoutMs, generation);
    }

    // There is nothing to switch: readReport returns at once when no report is queued.
    int setNonBlocking (bool) override { return 0; }

    void cancelPendingInput() override { network.dropPendingInput(); }

private:
    SimNetwork& network;
    int generation;
};
} // namespace

const juce::String SimNetwork::adapterPath ("sim:knet-adapter");
const juce::String SimNetwork::adapterSerial ("SIM000001");

SimNetwork::SimNetwork()
{
    // The simulated devices take the simulator's own firmware images; the program has none.
    SimFirmwareImages::install();

    // Called while a frame is processed, under the lock.
    adapter.setBusSink ([this] (const SimRequest& request) { deliverFromAdapter (request); });
}
SimNetwork::~SimNetwork() = default;

void SimNetwork::setListeningRoom (std::shared_ptr<SimListeningRoom> room)
{
    std::lock_guard<std::mutex> guard (lock);
    listeningRoom = room;

    if (room == nullptr)
    {
        adapter.setHearing (nullptr);
        return;
    }

    // Pings are answered while a frame is processed, under the network's lock.
    adapter.setHearing (
        [this, room]
        {
            // The list is built anew for each reading, so devices added after the room was set are
            // heard too. The pointers are used only within this call, while the lock is held.
            std::vector<const SimDevice*> heard;

            for (const auto& device : devices)
                heard.push_back (device.get());

            const auto reading = room->listen (heard);
            return SimAdapter::Hearing{reading.present, reading.levelDb};
        });
}

std::shared_ptr<SimListeningRoom> SimNetwork::getListeningRoom() const
{
    std::lock_guard<std::mutex> guard (lock);
    return listeningRoom;
}

std::vector<HidDeviceInfo> SimNetwork::enumerate (uint16_t vendorId, uint16_t productId)
{
    std::lock_guard<std::mutex> guard (lock);

    if (!plugged)
    {
        // While the adapter is out, the link's attempts to find it are what moves the timeline.
        ++adapterPings;
        runTimeline();

        // The countdown ends inside a search, and that same search already lists the adapter: with
        // 3 set, two searches find nothing and the third finds it. At 0 no countdown runs, and the
        // adapter stays out until something plugs it in.
        if (adapterBackAfterSearches > 0 && --adapterBackAfterSearches == 0)
            plugged = true; // restarted with its new firmware
    }

    if (!plugged || vendorId != kvnUSB::adapterVendorId || productId != kvnUSB::adapterProductId)
        return {};

    return {SimWire::adapterListing (adapterPath, adapterSerial)};
}

std::unique_ptr<HidDevice> SimNetwork::openPath (const juce::String& path)
{
    std::lock_guard<std::mutex> guard (lock);

    // Cleared on each attempt, so the error describes the latest one. It is filled only for a
    // refused opening; a wrong path or an unplugged adapter leaves it empty.
    lastOpenError = {};

    if (plugged && openRefused && path == adapterPath)
        lastOpenError = std::strerror (openRefusedError);

    if (!plugged || openRefused || path != adapterPath)
        return nullptr;

    // Bytes of a frame that an earlier handle left unfinished would otherwise become the start of
    // this handle's first frame.
    assembly.clear();
    return std::make_unique<SimHidDevice> (*this, plugGeneration);
}

SimDevice& SimNetwork::addDevice (std::unique_ptr<SimDevice> device)
{
    std::lock_guard<std::mutex> guard (lock);
    devices.push_back (std::move (device));
    // The reference stays valid as more devices are added, since the vector moves the owning
    // pointers and not the devices.
    return *devices.back();
}

int SimNetwork::getNumDevices() const
{
    std::lock_guard<std::mutex> guard (lock);
    return static_cast<int> (devices.size());
}

SimDevice& SimNetwork::getDevice (int index)
{
    std::lock_guard<std::mutex> guard (lock);
    // An index out of range throws. The lock covers the look-up only, not what the caller then
    // does with the device.
    return *devices.at (static_cast<size_t> (index));
}

SimDevice* SimNetwork::findDevice (uint32_t uniqueId)
{
    std::lock_guard<std::mutex> guard (lock);

    for (auto& device : devices)
        if (device->getUniqueId() == uniqueId)
            return device.get();

    return nullptr;
}

SimDevice* SimNetwork::findDeviceAt (int address)
{
    std::lock_guard<std::mutex> guard (lock);

    for (auto& device : devices)
        if (device->hasAddress() && device->getAddress() == address)
            return device.get();

    return nullptr;
}

SimDevice* SimNetwork::findDeviceByModel (const juce::String& model, int n)
{
    std::lock_guard<std::mutex> guard (lock);

    for (auto& device : devices)
        if (device->getModel() == model && n-- == 0)
            return device.get();

    return nullptr;
}

void SimNetwork::unplug()
{
    std::lock_guard<std::mutex> guard (lock);
    unplugLocked();
}

// Expects the lock to be held. Besides dropping queued and half-received data it raises the
// generation, which is what keeps old handles dead after the adapter is plugged in again. It also
// cancels a running restart countdown, so a caller that wants one must set it afterwards.
void SimNetwork::unplugLocked()
{
    adapter.interruptUpload();
    adapterBackAfterSearches = 0;
    plugged = false;
    ++plugGeneration;
    inputQueue.clear();
    assembly.clear();
}

//==============================================================================
juce::String SimNetwork::describe (Happening happening)
{
    switch (happening)
    {
    case Happening::deviceSilent:
        return "silent";
    case Happening::deviceBack:
        return "back";
    case Happening::deviceBackReset:
        return "backReset";
    case Happening::deviceReset:
        return "reset";
    case Happening::adapterUnplugged:
        return "unplug";
    case Happening::adapterPluggedIn:
        return "plug";
    case Happening::adapterBlip:
        return "blip";
    }

    return {};
}

bool SimNetwork::apply (Happening happening, uint32_t uniqueId)
{
    std::lock_guard<std::mutex> guard (lock);
    return applyLocked (happening, uniqueId);
}

bool SimNetwork::applyLocked (Happening happening, uint32_t uniqueId)
{
    // The adapter's own happenings are dealt with first; they ignore the unique id and always
    // succeed. Those of a device return false when no device has the id.
    switch (happening)
    {
    case Happening::adapterUnplugged:
        unplugLocked();
        return true;
    case Happening::adapterPluggedIn:
        plugged = true;
        return true;
    case Happening::adapterBlip:
        unplugLocked();
        // The adapter is present again at once, yet open handles have gone stale through the new
        // generation and the link has to open it anew.
        plugged = true;
        return true;
    default:
        break;
    }

    // The device is looked up here because findDevice would take the lock that the caller already
    // holds.
    SimDevice* device = nullptr;

    for (auto& candidate : devices)
        if (candidate->getUniqueId() == uniqueId)
            device = candidate.get();

    if (device == nullptr)
        return false;

    switch (happening)
    {
    case Happening::deviceSilent:
        device->disappear();
        break;
    case Happening::deviceBack:
        device->returnAtAddress();
        break;
    case Happening::deviceBackReset:
        device->comeBack();
        break;
    case Happening::deviceReset:
        device->powerCycle (false);
        break;
    default:
        break;
    }

    log ("device " + juce::String::toHexString (static_cast<juce::int64> (uniqueId)) + ": " + describe (happening));
    return true;
}

void SimNetwork::addTimelineEntry (const TimelineEntry& entry)
{
    std::lock_guard<std::mutex> guard (lock);
    // The due time is stored as an absolute count: with 10 pings so far, an entry for 5 pings
    // later is due at ping 15.
    timeline.push_back ({entry, adapterPings + std::max (0, entry.afterAdapterPings)});
}

int SimNetwork::getAdapterPingCount() const
{
    std::lock_guard<std::mutex> guard (lock);
    return adapterPings;
}

void SimNetwork::blipAdapterAfterReports (int reports)
{
    std::lock_guard<std::mutex> guard (lock);
    // The number of reports that still pass: with 2, the next two are accepted and the third
    // fails. A negative value would mean no blip, hence the lower bound of 0.
    blipAfterReports = std::max (0, reports);
}

void SimNetwork::unplugAdapterAfterReports (int reports)
{
    std::lock_guard<std::mutex> guard (lock);
    unplugAfterReports = std::max (0, reports);
}

void SimNetwork::setRequestObserver (std::function<void (const SimRequest&)> observer)
{
    std::lock_guard<std::mutex> guard (lock);
    requestObserver = std::move (observer);
}

// Must run after each single step of adapterPings, with the lock held: entries are matched by
// equality, so a count that jumped would pass over them.
void SimNetwork::runTimeline()
{
    for (auto& pending : timeline)
    {
        if (pending.dueAtPing != adapterPings)
            continue;

        applyLocked (pending.entry.happening, pending.entry.uniqueId);

        // A repeating entry moves on before the clean-up below: due at ping 15 and repeated every
        // 10, it is next due at 25 and survives, while an entry without repeat is still at 15 and
        // is removed.
        if (pending.entry.repeatEvery > 0)
            pending.dueAtPing += pending.entry.repeatEvery;
    }

    timeline.erase (std::remove_if (timeline.begin(), timeline.end(),
                                    [this] (const PendingEntry& p) { return p.dueAtPing <= adapterPings; }),
                    timeline.end());
}

void SimNetwork::plugBack()
{
    std::lock_guard<std::mutex> guard (lock);
    // The generation is left alone, so handles from before the unplugging stay dead and the
    // adapter must be opened again.
    plugged = true;
}

bool SimNetwork::isPlugged() const
{
    std::lock_guard<std::mutex> guard (lock);
    return plugged;
}

void SimNetwork::setOpenRefused (bool refused, int error)
{
    std::lock_guard<std::mutex> guard (lock);
    openRefused = refused;
    // An errno value, which openPath turns into the text that getOpenError gives.
    openRefusedError = error;
}

juce::String SimNetwork::getOpenError() const
{
    std::lock_guard<std::mutex> guard (lock);
    return lastOpenError;
}

void SimNetwork::holdIdentification (int ms)
{
    std::lock_guard<std::mutex> guard (lock);
    identificationHoldMs = std::max (0, ms);
}

int SimNetwork::getIdentificationHoldMs() const
{
    std::lock_guard<std::mutex> guard (lock);
    return identificationHoldMs;
}

void SimNetwork::waitOutHold()
{
    int ms = 0;
    {
        std::lock_guard<std::mutex> guard (lock);

        if (!holdDue)
            return;

        // Taken back under the lock, so one read alone waits for each hold that fell due.
        holdDue = false;
        ms = identificationHoldMs;
    }

    log ("the adapter holds its identification for up to " + juce::String (ms) + " ms");
    const auto end = juce::Time::getMillisecondCounterHiRes() + ms;

    // Sleeps in short steps without the lock, so a reader thread that is told to stop gets away
    // within about one step and not after the whole hold.
    while (juce::Time::getMillisecondCounterHiRes() < end && !juce::Thread::currentThreadShouldExit())
        juce::Thread::sleep (holdStepMs);

    log ("the adapter answers its identification");
}

std::vector<SimNetwork::ReceivedFrame> SimNetwork::getReceivedFrames() const
{
    std::lock_guard<std::mutex> guard (lock);
    return receivedFrames;
}

void SimNetwork::clearReceivedFrames()
{
    std::lock_guard<std::mutex> guard (lock);
    receivedFrames.clear();
}

int SimNetwork::getReportsWritten() const
{
    std::lock_guard<std::mutex> guard (lock);
    return reportsWritten;
}

int SimNetwork::getReportsRead() const
{
    std::lock_guard<std::mutex> guard (lock);
    return reportsRead;
}

int SimNetwork::getQueuedReports() const
{
    std::lock_guard<std::mutex> guard (lock);
    return static_cast<int> (inputQueue.size());
}

int SimNetwork::countReads (int timeoutMs) const
{
    std::lock_guard<std::mutex> guard (lock);
    const auto found = readsByTimeout.find (timeoutMs);
    return found != readsByTimeout.end() ? found->second : 0;
}

void SimNetwork::queueInputReport (const SimWire::Report& report)
{
    std::lock_guard<std::mutex> guard (lock);
    // The report goes in as it is, behind what is already queued; no frame is built around it.
    inputQueue.push_back (report);
}

void SimNetwork::dropPendingInput()
{
    std::lock_guard<std::mutex> guard (lock);
    inputQueue.clear();
}

bool SimNetwork::isLive (int handleGeneration) const
{
    // Being plugged in is not enough: after a blip the adapter is present, but a handle of
    // generation 3 no longer matches generation 4.
    return plugged && handleGeneration == plugGeneration;
}

// The order of the checks matters. A dead handle or a malformed report fails before the fault
// counters are touched, and a report that triggers a fault is neither counted in reportsWritten
// nor added to the frame. A result of -1 means the report was not taken.
int SimNetwork::writeReport (const uint8_t* report, size_t length, int handleGeneration)
{
    std::lock_guard<std::mutex> guard (lock);

    if (!isLive (handleGeneration))
        return -1;

    if (length != outputReportSize || report[0] != 0)
    {
        log ("output report of " + juce::String (static_cast<int> (length)) + " bytes ignored");
        return -1;
    }

    if (blipAfterReports == 0)
    {
        // Pulled out and plugged back between two reports: this handle is dead from now on.
        blipAfterReports = -1;
        unplugLocked();
        plugged = true;
        return -1;
    }

    if (blipAfterReports > 0)
        --blipAfterReports;

    if (unplugAfterReports == 0)
    {
        // Back to -1 first, so the fault strikes once; unlike the blip above, the adapter stays
        // out.
        unplugAfterReports = -1;
        unplugLocked();
        return -1;
    }

    if (unplugAfterReports > 0)
        --unplugAfterReports;

    if (adapter.restartWithFlashedFirmware())
    {
        // The adapter boots its new firmware: its HID device goes away for a while.
        unplugLocked();
        // Must follow unplugLocked, which sets the countdown to 0. Each later enumerate call
        // counts it down; 0 means the adapter does not return by itself.
        adapterBackAfterSearches = adapter.comesBackAfterRestart() ? adapterRestartSearches : 0;
        return -1;
    }

    ++reportsWritten;
    const size_t count = report[1] & countMask;

    // The masked count can say up to 127, more than a report carries, and copying that many would
    // read past the caller's buffer. The write itself still counts as done, so the sender learns
    // of the lost frame only by getting no answer.
    if (count > SimWire::bytesPerReport)
    {
        log ("output report with count " + juce::String (static_cast<int> (count)) + " dropped its frame");
        assembly.clear();
        return static_cast<int> (length);
    }

    assembly.insert (assembly.end(), report + 2, report + 2 + count);

    if ((report[1] & SimWire::lastReportBit) != 0)
    {
        // The bytes are moved out and assembly is cleared explicitly, since a moved-from vector
        // has no guaranteed content; the next frame then starts empty.
        const Bytes framed (std::move (assembly));
        assembly.clear();
        processFrame (framed);
    }
    else if (assembly.size() > maxFrameBytes)
    {
        log ("frame without end dropped after " + juce::String (static_cast<int> (assembly.size())) + " bytes");
        assembly.clear();
    }

    return static_cast<int> (length);
}

int SimNetwork::readReport (uint8_t* buffer, size_t capacity, int timeoutMs, int handleGeneration)
{
    std::lock_guard<std::mutex> guard (lock);

    if (!isLive (handleGeneration))
        return -1;

    // Counts each read of a live handle under the time-out it asked for, including reads that find
    // nothing. The time-out has no other effect: an empty queue returns 0 immediately.
    ++readsByTimeout[timeoutMs];

    if (inputQueue.empty())
        return 0;

    const auto report = inputQueue.front();
    inputQueue.pop_front();
    ++reportsRead;

    // With a buffer smaller than the report the rest is lost, as the report has already left the
    // queue.
    const auto count = std::min (capacity, report.size());
    std::copy_n (report.begin(), count, buffer);
    return static_cast<int> (count);
}

void SimNetwork::setFrameObserver (FrameObserver observer)
{
    std::lock_guard<std::mutex> guard (lock);
    // The observer is called from processFrame on the writing thread with the lock held, so it
    // must not call methods that take the lock, such as getReceivedFrames.
    frameObserver = std::move (observer);
}

// Logs every frame, shows it to the observers and then answers it. The frame observer also sees
// frames with a bad CRC; the request observer sees only those that were unpacked into an address
// and an opcode.
void SimNetwork::processFrame (const Bytes& framed)
{
    ReceivedFrame entry;
    entry.number = ++frameCounter;
    entry.bytes = framed;
    entry.crcOk = SimWire::unframe (framed, entry.request);

    // Dropping 50,000 entries at once keeps the costly shift of the vector rare; dropping one
    // entry per frame would shift it each time. The frame numbers run on regardless.
    if (receivedFrames.size() >= maxLoggedFrames)
        receivedFrames.erase (receivedFrames.begin(), receivedFrames.begin() + static_cast<long> (maxLoggedFrames / 2));

    receivedFrames.push_back (entry);

    if (frameObserver)
        frameObserver (entry);

    if (!entry.crcOk || entry.request.size() < 2)
    {
        log ("frame " + juce::String (static_cast<juce::int64> (entry.number)) +
             " with a bad CRC not answered: " + hexBytes (framed));
        return;
    }

    SimRequest request;
    // A request 0A 05 05 10 splits into address 0x0A, opcode 0x05 and payload 05 10. Payload byte
    // 0 is then the mode that starts a capture and byte 1 the mute flags that startCapture reads.
    request.address = entry.request[0];
    request.opcode = entry.request[1];
    request.payload.assign (entry.request.begin() + 2, entry.request.end());

    if (requestObserver)
        requestObserver (request);

    auto delivery = dispatch (request);

    // Happens once: identificationHeld stays set, so later version requests are not held. The
    // reply is queued without delay; it is the next read that waits, in waitOutHold.
    if (request.address == SimAdapter::busAddress && request.opcode == SimNode::opVersions &&
        identificationHoldMs > 0 && !identificationHeld)
        identificationHeld = holdDue = true;

    if (request.address == SimAdapter::busAddress && request.opcode == SimNode::opPing && delivery.reply.has_value())
    {
        ++adapterPings;
        // Runs before the ping's reply is queued, so when an unplug is due at this ping the handle
        // is already dead and does not get the answer.
        runTimeline();
    }

    // startCapture takes over the reply here, because it may have to change it and must queue it
    // ahead of the samples.
    if (request.opcode == opSignalState && request.payloadByte (0) == measurementMode && !request.isBroadcast())
        startCapture (request, delivery);
    else if (delivery.reply.has_value())
        queueReply (std::move (*delivery.reply), delivery.fault);
}

// Picks who receives a request and who may answer. A broadcast reaches the adapter and every
// device without an answer, except the discovery query, which goes only to devices without an
// address; the address for unaddressed nodes is treated the same way.
SimNetwork::Delivery SimNetwork::dispatch (const SimRequest& request)
{
    Delivery delivery;

    if (request.isBroadcast())
    {
        // Only the discovery query is answered, by the first node that still has no address.
        if (request.opcode == SimDevice::opDiscoveryQuery)
            return deliverToFirstAnswering (request, true);

        adapter.receive (request, frameCounter, delivery.fault);

        for (auto& device : devices)
            device->receive (request, frameCounter, delivery.fault);

        // Each receive call was given this fault to write to; as a broadcast has no reply,
        // whatever was left there is discarded.
        delivery.fault = ReplyFault::none;
        return delivery;
    }

    if (request.address == SimDevice::unaddressed)
        return deliverToFirstAnswering (request, true);

    if (request.address == SimAdapter::busAddress)
    {
        delivery.reply = adapter.receive (request, frameCounter, delivery.fault);
        return delivery;
    }

    return deliverToFirstAnswering (request, false);
}

// Asks the matching devices in the order they were added and stops at the first reply. A device
// that gives none has still received the request, and those behind the answering one do not see
// it, so devices without an address are discovered one after another.
SimNetwork::Delivery SimNetwork::deliverToFirstAnswering (const SimRequest& request, bool onlyUnaddressed)
{
    Delivery delivery;

    for (auto& device : devices)
    {
        const bool addressed = onlyUnaddressed ? !device->hasAddress() : device->getAddress() == request.address;

        if (!addressed)
            continue;

        delivery.reply = device->receive (request, frameCounter, delivery.fault);

        if (delivery.reply.has_value())
            break;
    }

    return delivery;
}

// Runs as a callback while the adapter handles a frame, so the lock is already held and must not
// be taken again.
void SimNetwork::deliverFromAdapter (const SimRequest& request)
{
    // The adapter puts the request on the bus; the device's answer goes nowhere.
    if (request.isBroadcast())
    {
        ReplyFault ignored = ReplyFault::none;

        for (auto& device : devices)
            device->receive (request, frameCounter, ignored);

        return;
    }

    deliverToFirstAnswering (request, false);
}

// Queues the node's answer and behind it the recording. A script takes precedence over the
// device's responses, and driver responses over its room response; with none of them the bare
// waveform is streamed.
void SimNetwork::startCapture (const SimRequest& request, Delivery& firstReply)
{
    // The microphone streams only after the addressed node answered the capture request.
    if (!firstReply.reply.has_value())
        return;

    auto& microphone = adapter.getMicrophone();

    // The device that plays is heard through its script, or through its room response when it has
    // one; a device with several drivers through those of the drivers its signal state leaves
    // playing.
    std::vector<SimMicrophone::RoomResponse> responses;
    std::optional<SimMicrophone::ScriptedCapture> scripted;
    std::vector<float> sound; // the device as a loudspeaker in the room, when the microphone hears that

    for (const auto& device : devices)
        if (device->getAddress() == request.address)
        {
            responses = microphone.findPlayingDrivers (device->getUniqueId(), request.payloadByte (1));

            if (responses.empty())
                if (const auto* response = microphone.findRoomResponse (device->getUniqueId()))
                    responses = {*response};

            // Taken before the refusal is decided, so a refused attempt uses up its entry as well.
            scripted = microphone.takeScriptedCapture (device->getUniqueId());

            // The sound is made as long as the configured recording: 5399 reports of 32 samples
            // are 172768 values. For the other waveforms it stays empty and is not read.
            if (microphone.hearsRoomSound())
                sound = SimLoudspeakerInRoom::playing (*device, request)
                            .impulseResponse (microphone.getSampleReportCount() * SimMicrophone::samplesPerReport);
        }

    const bool refused = microphone.refusesCapture() || (scripted.has_value() && !scripted->acknowledged);

    // Byte 1 of the answer carries the acknowledge. It is changed before queueReply frames the
    // answer, and only this byte tells of the refusal: the stream below is queued either way.
    if (refused && firstReply.reply->size() > 1)
        (*firstReply.reply)[1] = 0x00;

    queueReply (std::move (*firstReply.reply), firstReply.fault);

    for (const auto& report :
         scripted.has_value() ? microphone.makeStream (*scripted) : microphone.makeStream (responses, &sound))
        inputQueue.push_back (report);
}

void SimNetwork::queueReply (Bytes reply, ReplyFault fault)
{
    // The padding goes in before framing, so the whole overlong reply is framed like any other.
    if (fault == ReplyFault::oversized)
        reply.insert (reply.end(), oversizedPadding, paddingByte);

    auto framed = SimWire::frame (reply);

    // Done after framing, so the damage hits the finished frame, checksum included. The loop
    // starts at 1 and leaves the first byte intact.
    if (fault == ReplyFault::garbled)
        for (size_t i = 1; i < framed.size(); ++i)
            framed[i] ^= garbleMask;

    // Cuts off the second half, and with it the frame's end: 13 bytes become 6. At least one byte
    // is kept.
    if (fault == ReplyFault::truncated)
        framed.resize (std::max<size_t> (1, framed.size() / 2));

    for (const auto& report : SimWire::toInputReports (framed))
        inputQueue.push_back (report);
}
} // namespace sim
