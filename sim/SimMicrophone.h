#pragma once

#include "sim/SimWire.h"

#include <cstdint>
#include <deque>
#include <map>
#include <optional>
#include <vector>

namespace sim
{
/** The measurement microphone plugged into the simulated adapter: what it records during a
    capture (a sine of a given level and frequency, silence, or samples of your own) and how the
    adapter streams it: raw 64-byte sample reports (32 little-endian 16-bit samples), then the
    end report 3F 05 00 00 00 00 7E with the number of sample reports at bytes 13 and 14.
    Capture faults: a dropped report, a wrong count in the end report, a stream without end
    report, a capture request answered without acknowledge.

    A device may have a room response: while it plays, the microphone records the waveform
    delayed and scaled by it, so that the recordings of the devices differ.

    In place of one waveform for every device, the microphone can hear each device as a
    loudspeaker in the listening room (setRoomSound): what it records of a device is the device's
    own sound (SimLoudspeakerInRoom's impulse response, handed to makeStream), delayed and scaled
    by the device's room response, as a measurement finds it.

    A device may also have a script of captures, one per measurement attempt in order: each gives
    the recording's peak and average level, its length and whether the capture request is
    acknowledged. Once a device's script is used up its captures follow the settings above. */
class SimMicrophone
{
public:
    static constexpr int samplesPerReport = 32;
    static constexpr int sampleRate = 48000;
    static constexpr int defaultSampleReports = 5399; // with the end report: the longest stream, 5,400 reports

    /** How a device's sound reaches the microphone: after a delay, at a level relative to the waveform. */
    struct RoomResponse
    {
        double delayMs = 0.0;
        double levelDb = 0.0;
    };

    void setSine (double levelDb, double frequencyHz);
    void setSilence();

    /** Each device heard as a loudspeaker in the room: its sound (of unit energy) at this level,
        about the level of its loudest sample for a monitor. */
    void setRoomSound (double levelDb);
    bool hearsRoomSound() const { return waveform == Waveform::roomSound; }

    /** These samples from the start of the capture, silence after them. */
    void setCustomSamples (std::vector<int16_t> samples);

    void setSampleReportCount (int count) { sampleReports = count; }
    int getSampleReportCount() const { return sampleReports; }

    /** The sample report with this index (0 = first) is not sent; -1 for none. */
    void dropReport (int index) { droppedReport = index; }

    /** Added to the report count that the end report carries. */
    void setEndCountError (int delta) { endCountError = delta; }

    /** Without the end report the stream simply stops. */
    void setSendsEndReport (bool sends) { sendsEndReport = sends; }

    /** The addressed node's answer to the capture request goes out without acknowledge. */
    void setRefuseCapture (bool refuse) { refuseCapture = refuse; }
    bool refusesCapture() const { return refuseCapture; }

    void clearFaults();

    /** The device with this unique id is heard through this response while it plays. */
    void setRoomResponse (uint32_t uniqueId, RoomResponse response) { roomResponses[uniqueId] = response; }

    /** The device's room response; null when it has none. */
    const RoomResponse* findRoomResponse (uint32_t uniqueId) const;

    /** One driver of a device with several (a woofer extension's drivers, named by their bit in
        the signal state's mute flags: 0x10, 0x08, 0x04) is heard through this response while it
        plays; the microphone then records the sum of the drivers not muted. */
    void setDriverResponse (uint32_t uniqueId, uint8_t driverBit, RoomResponse response)
    {
        driverResponses[uniqueId][driverBit] = response;
    }

    /** The responses of the device's drivers that play with these mute flags; empty when the
        device has no driver responses. */
    std::vector<RoomResponse> findPlayingDrivers (uint32_t uniqueId, uint8_t muteFlags) const;

    /** One scripted capture: a square wave at the average level with one sample at the peak level
        in the part of the recording the level is taken from (a peak below the average reads as
        the average), of this many sample reports. */
    struct ScriptedCapture
    {
        double peakDb = -20.0;
        double averageDb = -26.0;
        int sampleReports = defaultSampleReports;
        bool acknowledged = true;
    };

    /** The device's next captures, one per attempt, after any still queued for it. */
    void scriptCaptures (uint32_t uniqueId, const std::vector<ScriptedCapture>& captures);

    /** The device's next scripted capture, taken off its script; nothing when none is left. */
    std::optional<ScriptedCapture> takeScriptedCapture (uint32_t uniqueId);

    /** The device's scripted captures not yet taken. */
    size_t countScriptedCaptures (uint32_t uniqueId) const;

    /** Sample n of the recording. */
    int16_t sampleAt (int index) const;

    /** Sample n of the recording of a device heard through the response (none: as sampleAt),
        playing this sound in the room (setRoomSound; none: silence). */
    int16_t sampleAt (int index, const RoomResponse* response, const std::vector<float>* sound = nullptr) const;

    /** The sample reports and the end report, in the order the adapter streams them; the samples
        those of a device heard through the response, when one is given. */
    std::vector<SimWire::Report> makeStream (const RoomResponse* response = nullptr) const;

    /** The stream of several drivers heard at once: the sum of each one's recording (none: as
        makeStream without a response), of a device playing this sound in the room. */
    std::vector<SimWire::Report> makeStream (const std::vector<RoomResponse>& responses,
                                             const std::vector<float>* sound = nullptr) const;

    /** The sample reports and the end report of a scripted capture (the capture faults apply). */
    std::vector<SimWire::Report> makeStream (const ScriptedCapture& capture) const;

    /** Sample n of a scripted capture. */
    static int16_t scriptedSampleAt (int index, const ScriptedCapture& capture);

    /** The end report for a count of sample reports. */
    static SimWire::Report endReport (int reportsSent);

private:
    enum class Waveform
    {
        silence,
        sine,
        custom,
        roomSound
    };

    /** Sample n of the waveform before it is made a sample. */
    double valueAt (int index, const std::vector<float>* sound) const;

    Waveform waveform = Waveform::sine;
    double amplitude = 32767.0 * 0.1; // -20 dBFS
    double frequencyHz = 1000.0;
    std::vector<int16_t> customSamples;
    int sampleReports = defaultSampleReports;
    int droppedReport = -1;
    int endCountError = 0;
    bool sendsEndReport = true;
    bool refuseCapture = false;
    std::map<uint32_t, RoomResponse> roomResponses;
    std::map<uint32_t, std::map<uint8_t, RoomResponse>> driverResponses;

    std::map<uint32_t, std::deque<ScriptedCapture>> scripts;

    int16_t sumAt (int index, const std::vector<RoomResponse>& responses, const std::vector<float>* sound) const;

    template <typename SampleOf> std::vector<SimWire::Report> makeStream (int reports, SampleOf&& sampleOf) const;
};
} // namespace sim
