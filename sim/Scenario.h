#pragma once

#include "sim/SimCatalogue.h"
#include "sim/SimDeviceFactory.h"
#include "sim/SimListeningRoom.h"
#include "sim/SimNetwork.h"
#include "sim/SimPowerMate.h"
#include "sim/cloud/CloudScenario.h"

#include <map>
#include <memory>
#include <optional>

namespace sim
{
/** A simulated network described in a JSON file (sim/data/scenarios/):

    {
      "adapter": { "model": "B100", "plugged": true, "softwareVersion": 3100, "nameText": "Control Room",
                   "microphoneSerial": "123456", "remoteMicrophone": { "levelDb": -40, "peakDb": -34 },
                   "microphone": { "waveform": "room", "levelDb": -20, "reports": 5400,
                                   "dropReport": 100, "endCountError": 1, "endReport": true, "refuse": false } },
      "devices": [ { "model": "Q201A", "uniqueId": "0x10A001", "address": 5,
                     "nodeInfo": "...", "versions": "...", "barcode": "...", "storedSwitchOn": true,
                     "fault": "silent", "faultTimes": 2,
                     "clip": true, "protection": true, "levelDb": -20, "statusWord": 2, "offline": true,
                     "firmwareUpdate": true, "room": { "delayMs": 3.5, "levelDb": -6 } } ]
    }

    An optional "cloud" block describes what the cloud stand-in knows (see CloudScenario).

    An optional "timeline" lets devices and the adapter come and go while the program runs:
      "timeline": [ { "afterPings": 30, "happening": "silent", "device": "0x10A001", "repeatEvery": 100 },
                    { "afterPings": 60, "happening": "backReset", "device": "0x10A001", "repeatEvery": 100 } ]
    "happening" is one of "silent", "back" (at its address), "backReset" (without address),
    "reset" (a power cycle on the bus), "unplug", "plug" and "blip" (the adapter out and back
    between two reports); "afterPings" counts the adapter's pings (one per controller cycle, 100 ms)
    and, while it is out, the link's searches for it (see SimNetwork::TimelineEntry).

    "holdIdentificationMs" (0 to 600000, default 0): a slow adapter, whose answer to the first
    identification request is held back that long, or until the program stops the thread that
    waits for it (SimNetwork::holdIdentification); a window run keeps the start there.

    "remoteMicrophone": the adapter reports a remote microphone in every ping reply, at these
    levels in whole dB below full scale (-180 to 0; default -40 and -34), which the main view
    shows as its sound pressure level (level + 114 dB).

    Every device of a scenario measures its levels and temperature (SimDevice::measureReadings).

    Only "devices" with "model" and "uniqueId" are required, at most maxDevices of them. A device's texts, personality
   and barcode come from the catalogue unless the entry gives its own ("personality" too). "fault" is one of "silent",
   "garbled", "truncated", "oversized"; "faultTimes" counts the replies it spoils (-1: all).

    What a device reports in its ping replies (second-generation devices and interfaces): "clip"
    and "protection" on, "levelDb" as its output levels (records 0x43 to 0x45, -128 to 127), and
    "statusWord" (record 0x47; 2 is a device that does not work). "offline": the device is off the
    bus from the start. "firmwareUpdate": the device runs older firmware than the simulator's
    images (SimFirmwareImages::outdatedVersionsText), so an update is offered for it. The adapter's
    "softwareVersion" is also its firmware build: below the adapter image's 4444 (the default 2710
    is) its update is offered. A device's (or the adapter's) "firmwareFault" scripts how its
    firmware updates go wrong (SimFirmwareFault): { "fault": "refusedChunk", "chunk": 12 } refuses
    the 12th piece of the image, "lostAcknowledgement" loses the answer to it, "powerLost" cuts the
    power there (the node comes back in recovery mode, the update offered again); "oldBuild" and
    "neverBack" (no chunk) let the whole image in and bring the node back with its old build, or
    not at all.
    The microphone's "waveform" is "room" (each device heard as a loudspeaker in the listening
    room, SimLoudspeakerInRoom), "sine" (with "frequencyHz") or "silence", the same for every
    device. "room" is how the microphone hears the device while it plays (delay and level: its
    distance), so that the recordings of the devices differ. "captures" scripts its measurement attempts in order:
    [ { "peakDb": -3, "averageDb": -9, "reports": 5399, "acknowledge": true }, ... ] (see
    SimMicrophone::ScriptedCapture); after the last one the microphone's own settings apply.

    An optional "listeningRoom" block makes the adapter's microphone hear the room at every ping
    (SimListeningRoom): { "phaseOffset": 0, "sensitivity": 95, "background": 35, "pairBaseDb": -20,
    "noiseDb": 0, "seed": 1, "microphonePulledAfterPings": -1, "frozenAfterPings": -1,
    "correction1Db": 0, "correction2Db": 0 } (every key optional); a device's own "phaseOffset"
    (a subwoofer's hidden phase, degrees) and "sensitivity" (a monitor's level at 0 dB, dB SPL)
    override the block's and also switch the room on.

    An optional "waitScale" (above 0, at most 1; default 1) shortens the pauses of the calibration
    runs by that factor, so that a demonstration or a window run waits seconds, not minutes. */
class Scenario
{
public:
    /** The longest the adapter may hold its identification ("holdIdentificationMs"). */
    static constexpr int longestIdentificationHoldMs = 600000;

    /** The devices a scenario may list: one for each device address of the bus (2 to 124). A
        longer list is refused before any of it is read. */
    static constexpr int maxDevices = 123;

    /** The simulator's data folder in the program's data folder (see findDataDirectory). */
    static constexpr const char* dataFolderName = "sim";

    struct Device
    {
        SimDeviceEntry entry;
        ReplyFault fault = ReplyFault::none;
        int faultTimes = 1;
        bool storedSwitchOn = false;
        bool clipped = false;
        bool protection = false;
        std::optional<int> levelDb;
        std::optional<int> statusWord;
        bool offline = false;
        bool firmwareUpdate = false;
        std::optional<SimFirmwareFault> firmwareFault;   // how its next firmware updates go wrong
        std::optional<SimMicrophone::RoomResponse> room; // how the microphone hears it play
        std::map<uint8_t, SimMicrophone::RoomResponse>
            drivers; // by mute bit: "woofer" 0x10, "middle" 0x08, "tweeter" 0x04
        std::vector<SimMicrophone::ScriptedCapture> captures; // its measurement attempts, in order
        std::optional<double> phaseOffset;                    // the listening room's hidden phase of a subwoofer
        std::optional<double> sensitivity;                    // ... and level of a monitor
    };

    /** Reads the scenario and the catalogue beside it (in its folder or the folder above),
        else the catalogue of the simulator's data folder. */
    juce::Result loadFromFile (const juce::File& file);
    juce::Result loadFromJson (const juce::String& json, const SimCatalogue& catalogue);

    /** A new network holding the adapter and every device of the scenario. */
    std::shared_ptr<SimNetwork> makeNetwork() const;

    /** The simulated PowerMate knob of the scenario's "powerMate" entry (see SimPowerMate::
        applyScenario); a plugged knob with nothing queued when the entry is missing. */
    std::shared_ptr<SimPowerMate> makePowerMate() const;

    const std::vector<Device>& getDevices() const { return devices; }

    /** The "timeline": what happens to the devices and the adapter while the program runs. */
    const std::vector<SimNetwork::TimelineEntry>& getTimeline() const { return timeline; }

    const juce::String& getName() const { return name; }

    /** The "cloud" block: accounts, users without account, cloud setups, microphone files. */
    const CloudScenario& getCloud() const { return cloud; }

    /** The listening room, when the scenario has one. */
    const std::optional<SimListeningRoom::Settings>& getListeningRoom() const { return listeningRoom; }

    /** The factor of the calibration runs' pauses ("waitScale"), 1 when the scenario has none. */
    double getWaitScale() const { return waitScale; }

    /** The simulator's data folder (catalogue, scenarios): "sim" in the running program's data
        folder (ProgramData), where the build copies and an installation puts sim/data. */
    static juce::File findDataDirectory();

private:
    juce::Result readDevice (const juce::var& entry, const SimCatalogue& catalogue, int index);
    juce::Result readTimeline (const juce::var& list);

    juce::String name;
    juce::var adapterSettings;
    std::optional<SimFirmwareFault> adapterFirmwareFault;
    juce::var powerMateSettings;
    CloudScenario cloud;
    std::vector<Device> devices;
    std::vector<SimNetwork::TimelineEntry> timeline;
    std::optional<SimListeningRoom::Settings> listeningRoom;
    double waitScale = 1.0;
};
} // namespace sim
