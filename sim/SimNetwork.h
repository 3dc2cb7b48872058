#pragma once

#include "network/HidTransport.h"
#include "sim/SimAdapter.h"
#include "sim/SimDevice.h"
#include "sim/SimListeningRoom.h"
#include "sim/SimWire.h"

#include <cerrno>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>

namespace sim
{
/** The simulated KNet network behind the HID seam: the adapter (node 1) and any number of
    devices, in-process.

    Output reports are assembled into frames (count byte, bit 7 on the last report); each frame
    is logged with its CRC check, unstuffed and handed by address to the adapter, to a device, or
    to every node for a broadcast. Replies are queued as input reports (count byte, up to 63
    frame bytes, bit 7 on the last), framed with CRC, flag and stuffing. Reads return at once:
    a queued report, or 0 when nothing is queued, so nothing ever waits real time.

    Faults: per node (SimNode::injectReplyFault), per capture (SimMicrophone), and the adapter
    unplugged (nothing listed, open handles fail every write and read) and plugged back.

    An adapter that flashed new firmware restarts at the next output report: that report fails,
    its HID device is gone and is listed again after adapterRestartSearches searches. */
class SimNetwork : public HidTransport
{
public:
    static const juce::String adapterPath;
    static const juce::String adapterSerial;

    struct ReceivedFrame
    {
        uint64_t number = 0; // frames are numbered in the order they arrived, from 1
        Bytes bytes;         // as received: stuffed, with CRC and flag
        Bytes request;       // unstuffed, without CRC and flag
        bool crcOk = false;
    };

    SimNetwork();
    ~SimNetwork() override;

    // HidTransport
    bool init() override { return true; }
    void exit() override {}
    std::vector<HidDeviceInfo> enumerate (uint16_t vendorId, uint16_t productId) override;
    std::unique_ptr<HidDevice> openPath (const juce::String& path) override;

    SimAdapter& getAdapter() { return adapter; }

    /** Adds a device; the network owns it. */
    SimDevice& addDevice (std::unique_ptr<SimDevice> device);
    int getNumDevices() const;
    SimDevice& getDevice (int index);
    SimDevice* findDevice (uint32_t uniqueId);
    SimDevice* findDeviceAt (int address);

    /** The n-th device (0 = first added) of this model number; nullptr when there is none. */
    SimDevice* findDeviceByModel (const juce::String& model, int n = 0);

    /** The adapter disappears: it is no longer listed, open handles fail, queued input is lost. */
    void unplug();
    void plugBack();
    bool isPlugged() const;

    /** The adapter stays listed but cannot be opened: every open fails with `error` (an errno
        value; EACCES, a node that is not the user's, by default), which getOpenError tells in the
        system's words. */
    void setOpenRefused (bool refused, int error = EACCES);

    /** Why the last open failed, in the system's words ("Permission denied"); empty after an open
        that worked or failed for no reason the system gives (the adapter not plugged in). */
    juce::String getOpenError() const override;

    /** A slow adapter: its answer to the first identification request (its versions) is held
        back for up to `ms`, or until the thread that waits for it is asked to stop (a program
        that quits meanwhile). The start of the hold is logged ("the adapter holds its
        identification"). 0, the default: no hold. */
    void holdIdentification (int ms);
    int getIdentificationHoldMs() const;

    /** Called by the adapter's handle before it reads a report, outside the network's lock: waits
        out the hold that the identification request just received began (nothing otherwise). */
    void waitOutHold();

    //==============================================================================
    // Devices and the adapter coming and going (safe while the link talks to the network)

    /** What can happen to a device or to the adapter, from tests or a scenario's "timeline". */
    enum class Happening
    {
        deviceSilent,     // the device falls silent: no answer, no log
        deviceBack,       // back at the address it had
        deviceBackReset,  // back without address (as after a power cycle), waiting for discovery
        deviceReset,      // a power cycle while on the bus: the address is forgotten
        adapterUnplugged, // the adapter is pulled out
        adapterPluggedIn, // and plugged back
        adapterBlip       // pulled out and plugged back between two reports of the link
    };

    static juce::String describe (Happening happening);

    /** Applies one happening now; device happenings name the device by unique id (false when
        there is no such device). */
    bool apply (Happening happening, uint32_t uniqueId = 0);

    /** A happening that the network applies itself after this many more ticks: a tick is a ping
        the adapter answered (the controller pings it once per 100 ms cycle) or, while the adapter
        is out, a search for it (the link looks every 500 ms). It repeats every `repeatEvery`
        ticks after that when that is above 0. */
    struct TimelineEntry
    {
        int afterAdapterPings = 0;
        Happening happening = Happening::deviceSilent;
        uint32_t uniqueId = 0;
        int repeatEvery = 0;
    };

    void addTimelineEntry (const TimelineEntry& entry);
    int getAdapterPingCount() const;

    /** The adapter is pulled out and plugged back after this many more output reports have been
        written, so the next report of the link fails as if between two reports of one frame. */
    void blipAdapterAfterReports (int reports);

    /** The adapter is pulled out (and stays out) once this many more output reports have been
        written: the next report fails. An upload to it under way is cut short (recovery mode). */
    void unplugAdapterAfterReports (int reports);

    /** Searches of the link (enumerate) that a restarting adapter stays away after a flash. */
    static constexpr int adapterRestartSearches = 2;

    /** Called with every request the network receives, under its lock, before it is delivered
        (tests watch the traffic; the observer must not call the network). */
    void setRequestObserver (std::function<void (const SimRequest&)> observer);

    std::vector<ReceivedFrame> getReceivedFrames() const;
    void clearReceivedFrames();

    /** Called with every frame as it arrives, before it is handed on (on the writer's thread, with
        the network locked: keep it short and do not call back into the network). */
    using FrameObserver = std::function<void (const ReceivedFrame&)>;
    void setFrameObserver (FrameObserver observer);

    int getReportsWritten() const;
    int getReportsRead() const;
    int getQueuedReports() const;

    /** Reads that asked for this time-out. */
    int countReads (int timeoutMs) const;

    /** The adapter's microphone hears this room from now on (at every ping it answers); nullptr:
        no room (the default), the adapter reports what its own settings say. */
    void setListeningRoom (std::shared_ptr<SimListeningRoom> room);
    std::shared_ptr<SimListeningRoom> getListeningRoom() const;

    /** Puts an input report in the queue as if the adapter had sent it. */
    void queueInputReport (const SimWire::Report& report);

    /** Used by the open device; a handle from before an unplug fails. */
    int writeReport (const uint8_t* report, size_t length, int handleGeneration);
    int readReport (uint8_t* buffer, size_t capacity, int timeoutMs, int handleGeneration);
    void dropPendingInput();

private:
    struct Delivery
    {
        std::optional<Bytes> reply;
        ReplyFault fault = ReplyFault::none;
    };

    void processFrame (const Bytes& framed);
    Delivery dispatch (const SimRequest& request);
    void deliverFromAdapter (const SimRequest& request);
    Delivery deliverToFirstAnswering (const SimRequest& request, bool onlyUnaddressed);
    void queueReply (Bytes reply, ReplyFault fault);
    void startCapture (const SimRequest& request, Delivery& firstReply);
    bool isLive (int handleGeneration) const;

    bool applyLocked (Happening happening, uint32_t uniqueId);
    void unplugLocked();
    void runTimeline();

    struct PendingEntry
    {
        TimelineEntry entry;
        int dueAtPing = 0;
    };

    std::vector<PendingEntry> timeline;
    int adapterPings = 0;
    int blipAfterReports = -1;
    int unplugAfterReports = -1;
    int adapterBackAfterSearches = 0; // a restarting adapter is listed again after these searches
    std::function<void (const SimRequest&)> requestObserver;

    mutable std::mutex lock;
    SimAdapter adapter;
    std::vector<std::unique_ptr<SimDevice>> devices;
    std::shared_ptr<SimListeningRoom> listeningRoom;

    bool plugged = true;
    bool openRefused = false;
    int openRefusedError = EACCES;
    juce::String lastOpenError;
    int identificationHoldMs = 0;
    bool identificationHeld = false; // the one hold has begun
    bool holdDue = false;            // ... and is still to be waited out by the reader
    int plugGeneration = 0;

    Bytes assembly;
    std::deque<SimWire::Report> inputQueue;
    std::vector<ReceivedFrame> receivedFrames;
    FrameObserver frameObserver;
    uint64_t frameCounter = 0;
    int reportsWritten = 0;
    int reportsRead = 0;
    std::map<int, int> readsByTimeout;
};
} // namespace sim
