#pragma once

#include "sim/SimFirmwareReceiver.h"
#include "sim/SimMicrophone.h"
#include "sim/SimNode.h"

#include <deque>
#include <functional>
#include <mutex>
#include <optional>

namespace sim
{
/** The USB adapter as node 1 of the simulated network.

    It answers ping, node information and versions, and is the measurement microphone (its
    capture stream follows a signal-state request in mode 5 to any address). Its model text is
    the first field of its node information; the engine tells the newer adapter by the model
    text's first character. The software version number of its versions text chooses the rotation
    codes its controls send: below 3000 +1 / -1 (and 0x800000 ending a reply), from 3000 on the
    24-bit codes of the newer software.

    Its controls are a script: each queued list of event bytes is carried by the data of one
    later ping reply, in order (an empty reply when none is queued). The event builders below
    make the bytes; any bytes can be queued, malformed ones included.

    It also answers the name-text request (0x19 0x01), the microphone serial read (0x51 0x82,
    reply = the serial's bytes as they are, so a five-character serial gives a reply of length
    10) and write (0x51 0x02 + six characters), commit (0x33 0x00), the output gain
    (0x10 0x01 0x05 + three gain bytes) and mute-all (0x2B value), and keeps what it was sent.
    A request of these opcodes with the wrong payload is not acknowledged.

    Its versions text names the firmware it runs as the image table's adapter row does: model
    "ORV Adapter", hardware "0.0.0", and a four-part micro software version whose last part (the
    build) is its software version number, so an adapter below the image's build is offered the
    update. It takes a firmware upload as a second-generation device does (SimFirmwareReceiver);
    once flashed it restarts at the next output report: its HID device goes away and is listed
    again after a few searches of the link (SimNetwork), running the image's version. An upload
    cut short (the adapter pulled out mid-upload) leaves it in recovery mode, build 0. */
class SimAdapter : public SimNode
{
public:
    static constexpr int busAddress = 1;
    static constexpr uint32_t defaultUniqueId = 0x000001;
    static constexpr uint8_t opSignalState = 0x05;
    static constexpr uint8_t opDspParameter = 0x10;
    static constexpr uint8_t opNameText = 0x19;
    static constexpr uint8_t opMuteAll = 0x2B;
    static constexpr uint8_t opCommit = 0x33;
    static constexpr uint8_t opMicrophoneSerial = 0x51;
    static constexpr uint8_t notAcknowledged = 0x00;

    static constexpr int defaultSoftwareVersion = 2710; // older software: rotation codes +1 / -1
    static constexpr int newerCodesFrom = 3000;

    /** Rotation codes of older software. */
    static constexpr int32_t olderUp = 1;
    static constexpr int32_t olderDown = -1;
    static constexpr int32_t olderEndOfEvents = 0x800000;

    /** Rotation codes of newer software. */
    static constexpr int32_t newerVolumeUp = 0x080001;
    static constexpr int32_t newerVolumeDown = 0x088000;
    static constexpr int32_t newerGroupUp = 0x100000;
    static constexpr int32_t newerGroupDown = 0x108000;
    static constexpr int32_t newerMuteToggle = 0x068000;

    static constexpr const char* firmwareModel = "ORV Adapter";
    static constexpr const char* firmwareHardware = "0.0.0";
    static constexpr const char* defaultMicroVersion = "2.7.1";

    explicit SimAdapter (const juce::String& modelText = "B100");

    /** Sets the model text (the first node-information field) and rebuilds both texts. */
    void setModelText (const juce::String& modelText);
    juce::String getModelText() const;

    /** The software version number its versions text reports (and so its rotation codes). */
    void setSoftwareVersion (int versionNumber);
    int getSoftwareVersion() const;
    bool sendsNewerCodes() const { return getSoftwareVersion() >= newerCodesFrom; }

    /** The firmware upload (touched by the network under its lock; tests read it between requests). */
    SimFirmwareReceiver& getFirmwareReceiver() { return firmware; }

    /** True once after an upload was taken (flashed or not), or after the power loss of a
        scripted fault: the adapter restarts now (the network then takes its HID device away for a
        while), running the image's version (its old one when the flashing failed or after a
        scripted old build; after a power loss the cut-short upload leaves it in recovery mode
        when the network unplugs it). */
    bool restartWithFlashedFirmware();

    /** False after an image whose scripted fault keeps the adapter from ever coming back. */
    bool comesBackAfterRestart() const;

    /** The adapter lost power or its USB link: an upload under way is cut short and it comes
        back in recovery mode (build 0). */
    void interruptUpload();

    SimMicrophone& getMicrophone() { return microphone; }
    const SimMicrophone& getMicrophone() const { return microphone; }

    //==============================================================================
    // Events of the adapter's controls

    static Bytes potentiometerEvent (bool plugged);  // "0" plugged (one step of the count), "1" unplugged
    static Bytes microphoneEvent (bool plugged);     // "2" plugged, "3" unplugged
    static Bytes rotationEvent (int32_t code);       // 0xDC + code
    static Bytes microphoneLevelEvent (int32_t raw); // 0xDD + raw level
    static Bytes microphonePeakEvent (int32_t raw);  // 0xDE + raw peak
    static Bytes knobLevelEvent (int32_t tenthsDb);  // 0xDF + level in tenths of a dB

    /** A volume step up or down in the codes of this adapter's software. */
    Bytes volumeEvent (bool up) const;
    /** A group step (newer software: its own codes; older software has none and sends nothing). */
    Bytes groupEvent (bool up) const;
    /** The mute toggle of newer software (older software has none and sends nothing). */
    Bytes muteToggleEvent() const;

    /** A remote microphone at the adapter: every ping reply reports it present ("2", which the
        node announces once) and its level and peak (0xDD, 0xDE), after the reply's queued events.
        Levels are the whole dB below full scale that the node reads from the raw values. */
    struct RemoteMicrophone
    {
        int levelDb = -40;
        int peakDb = -34;
    };

    static constexpr int quietestMicrophoneDb = -180; // a level the raw 32-bit value can still carry

    /** Nothing: no remote microphone (the default). */
    void setRemoteMicrophone (std::optional<RemoteMicrophone> remote);
    std::optional<RemoteMicrophone> getRemoteMicrophone() const;

    /** The raw value that the node reads as this whole dB below full scale: 2^31 · 10^(dB/20),
        taken half a dB further down so that the node's truncation gives dB itself (0 dB and
        above: the largest value). */
    static int32_t rawMicrophoneValue (int dB);

    /** What the microphone hears at this ping: present or pulled out, and its level in whole dB
        below full scale. */
    struct Hearing
    {
        bool present = true;
        int levelDb = -40;
    };

    /** Asked at every ping when set (the listening room, see SimNetwork::setListeningRoom): the
        reply reports the microphone present ("2") or absent ("3") and the level it heard (0xDD),
        after the reply's queued events. It replaces the remote microphone. */
    void setHearing (std::function<Hearing()> hearing);

    /** The events of one later ping reply. */
    void queuePingEvents (const Bytes& events);
    int getQueuedPingCount() const;
    void clearQueuedEvents();

    //==============================================================================
    // Identity and settings

    void setNameText (const juce::String& text);
    juce::String getNameText() const;

    /** The microphone serial: answered as it is, replaced by a write. */
    void setMicrophoneSerial (const juce::String& serial);
    juce::String getMicrophoneSerial() const;

    /** The three gain bytes of the last output-gain request, -1 before any. */
    int64_t getOutputGainField() const;

    /** The start-up gain the adapter keeps: the output gain as it was at the last commit, -1
        before any. It outlasts a power cycle (powerCycle) and is live again after it. */
    int64_t getStartupGainField() const;

    /** Off and on again: the output gain becomes the kept start-up gain, the mute-all state is
        forgotten. */
    void powerCycle();
    /** The value byte of the last mute-all request, -1 before any. */
    int getMuteAllValue() const;
    int getCommitCount() const;
    /** Where the adapter puts the requests it unwraps from a paired signal routing (the network
        delivers them to the addressed devices). */
    void setBusSink (std::function<void (const SimRequest&)> sink) { busSink = std::move (sink); }

protected:
    SimAnswer answer (const SimRequest& request) override;
    SimAnswer handleRequest (const SimRequest& request) override;

private:
    void rebuildTexts();
    SimAnswer answerPing();
    SimAnswer answerNameText (const SimRequest& request);
    SimAnswer answerSerial (const SimRequest& request);
    SimAnswer answerOutputGain (const SimRequest& request);

    static SimAnswer refuse (const juce::String& name);

    mutable std::mutex lock; // tests script the adapter while the link may talk to it
    SimAnswer answerPairRouting (const SimRequest& request);

    juce::String model;
    int softwareVersion = defaultSoftwareVersion;
    juce::String microVersion{defaultMicroVersion}; // the first three parts; the build follows
    SimFirmwareReceiver firmware{firmwareModel};
    std::optional<SimFirmwareImages::Tag> flashedTag;
    bool restartPending = false; // after an upload, flashed or not
    bool powerLost = false;      // a scripted power loss: the adapter restarts at the next report
    SimMicrophone microphone;
    std::deque<Bytes> pingEvents;
    std::optional<RemoteMicrophone> remoteMicrophone;
    std::function<Hearing()> hearing;
    juce::String nameText{"Control Room"};
    juce::String microphoneSerial{"000000"};
    int64_t outputGainField = -1;
    int64_t startupGainField = -1;
    int muteAllValue = -1;
    int commitCount = 0;
    std::function<void (const SimRequest&)> busSink;
};
} // namespace sim
