/*
 * Builds a recording sample by sample and packs it into the adapter's reports. An index runs
 * through valueAt for the bare waveform, sampleAt for the delay and level of one response, and
 * sumAt for several drivers at once; the private makeStream template then cuts the samples into
 * reports and adds the end report. Scripted captures bring their own sample function but share
 * that packing, so the dropped report, wrong count and missing end report apply to them too.
 * Making a stream changes no state; takeScriptedCapture does, as it uses up the script.
 */
#include "sim/SimMicrophone.h"

#include <algorithm>
#include <cmath>

namespace sim
{
namespace
{
constexpr double fullScale = 32767.0;
constexpr uint8_t endReportStart[] = {0x3F, 0x05, 0x00, 0x00, 0x00, 0x00, 0x7E};
// The count goes high byte first, the opposite of the samples' byte order: 5399 is 0x1517, so byte
// 13 holds 0x15 and byte 14 holds 0x17.
constexpr size_t endReportCountHigh = 13;
constexpr size_t endReportCountLow = 14;
constexpr int squareHalfPeriod = 24; // 1 kHz at 48 kHz

// Saturates where a plain cast would be undefined: 40000 becomes 32767.
int16_t toSample (double value)
{
    return static_cast<int16_t> (std::clamp (std::round (value), -32768.0, 32767.0));
}

// Peak amplitude for a level relative to full scale: -20 dB gives 3276.7. A level of minus
// infinity, or one that is not a number, gives 0, which is silence.
double amplitudeOf (double dB)
{
    return std::isfinite (dB) ? fullScale * std::pow (10.0, dB / 20.0) : 0.0;
}
} // namespace

void SimMicrophone::setSine (double levelDb, double frequency)
{
    waveform = Waveform::sine;
    amplitude = fullScale * std::pow (10.0, levelDb / 20.0);
    frequencyHz = frequency;
}

void SimMicrophone::setSilence()
{
    waveform = Waveform::silence;
}

void SimMicrophone::setRoomSound (double levelDb)
{
    waveform = Waveform::roomSound;
    amplitude = amplitudeOf (levelDb);
}

void SimMicrophone::setCustomSamples (std::vector<int16_t> samples)
{
    waveform = Waveform::custom;
    customSamples = std::move (samples);
}

// Resets the capture faults alone; the waveform, the report count, the responses and any queued
// scripts stay as they were.
void SimMicrophone::clearFaults()
{
    droppedReport = -1;
    endCountError = 0;
    sendsEndReport = true;
    refuseCapture = false;
}

double SimMicrophone::valueAt (int index, const std::vector<float>* sound) const
{
    switch (waveform)
    {
    case Waveform::sine:
        // The phase depends on the index alone, so every recording starts at zero and repeats
        // exactly: at 1 kHz a period is 48 samples, with the positive peak at index 12.
        return std::round (amplitude *
                           std::sin (2.0 * juce::MathConstants<double>::pi * frequencyHz * index / sampleRate));

    case Waveform::custom:
        return index >= 0 && static_cast<size_t> (index) < customSamples.size()
                   ? customSamples[static_cast<size_t> (index)]
                   : 0.0;

    case Waveform::roomSound:
        return sound != nullptr && index >= 0 && static_cast<size_t> (index) < sound->size()
                   ? amplitude * (*sound)[static_cast<size_t> (index)]
                   : 0.0;

    case Waveform::silence:
        break;
    }

    return 0.0;
}

int16_t SimMicrophone::sampleAt (int index) const
{
    // No sound is handed on, so with the room-sound waveform this overload gives 0 for each index.
    return toSample (valueAt (index, nullptr));
}

const SimMicrophone::RoomResponse* SimMicrophone::findRoomResponse (uint32_t uniqueId) const
{
    const auto found = roomResponses.find (uniqueId);
    return found != roomResponses.end() ? &found->second : nullptr;
}

int16_t SimMicrophone::sampleAt (int index, const RoomResponse* response, const std::vector<float>* sound) const
{
    if (response == nullptr)
        return toSample (valueAt (index, sound));

    // The delay becomes whole samples: 2.5 ms is 120, so indices 0 to 119 are silent and index 120
    // plays the waveform's sample 0.
    const auto delaySamples = static_cast<int> (std::lround (response->delayMs * sampleRate / 1000.0));

    if (index < delaySamples)
        return 0;

    // The waveform as the microphone took it (a sample), then carried through the room.
    const double value = toSample (valueAt (index - delaySamples, sound)) * std::pow (10.0, response->levelDb / 20.0);
    return toSample (value);
}

std::vector<SimMicrophone::RoomResponse> SimMicrophone::findPlayingDrivers (uint32_t uniqueId, uint8_t muteFlags) const
{
    std::vector<RoomResponse> playing;
    const auto found = driverResponses.find (uniqueId);

    if (found != driverResponses.end())
        for (const auto& [bit, response] : found->second)
            if ((muteFlags & bit) == 0)
                playing.push_back (response);

    return playing;
}

int16_t SimMicrophone::sumAt (int index, const std::vector<RoomResponse>& responses,
                              const std::vector<float>* sound) const
{
    if (responses.empty())
        return sampleAt (index, nullptr, sound);

    double sum = 0.0;

    for (const auto& response : responses)
        sum += sampleAt (index, &response, sound);

    // Each driver was already limited on its own, but the sum can leave the range again: two at
    // 20000 make 40000, which is recorded as 32767.
    return static_cast<int16_t> (std::clamp (sum, -32768.0, 32767.0));
}

template <typename SampleOf>
std::vector<SimWire::Report> SimMicrophone::makeStream (int reports, SampleOf&& sampleOf) const
{
    std::vector<SimWire::Report> stream;
    stream.reserve (static_cast<size_t> (std::max (0, reports)) + 1);

    for (int r = 0; r < reports; ++r)
    {
        // The skipped report still uses up its index, so later samples keep their place in the
        // waveform. The end report counts it as well: of 100 reports with one dropped, 99 are sent
        // and the count says 100, which is how a reader can notice the gap.
        if (r == droppedReport)
            continue;

        SimWire::Report report{};

        for (int s = 0; s < samplesPerReport; ++s)
        {
            // The unsigned cast keeps the two's complement bits: -2 becomes 0xFFFE and is sent as
            // FE, then FF.
            const auto value = static_cast<uint16_t> (sampleOf (r * samplesPerReport + s));
            report[static_cast<size_t> (2 * s)] = static_cast<uint8_t> (value & 0xFF);
            report[static_cast<size_t> (2 * s + 1)] = static_cast<uint8_t> (value >> 8);
        }

        stream.push_back (report);
    }

    if (sendsEndReport)
        stream.push_back (endReport (reports + endCountError));

    return stream;
}

std::vector<SimWire::Report> SimMicrophone::makeStream (const RoomResponse* response) const
{
    return makeStream (response != nullptr ? std::vector<RoomResponse>{*response} : std::vector<RoomResponse>{});
}

std::vector<SimWire::Report> SimMicrophone::makeStream (const std::vector<RoomResponse>& responses,
                                                        const std::vector<float>* sound) const
{
    // Capturing by reference is enough here, because the whole stream is built before this call
    // returns.
    return makeStream (sampleReports,
                       [this, &responses, sound] (int index) { return sumAt (index, responses, sound); });
}

std::vector<SimWire::Report> SimMicrophone::makeStream (const ScriptedCapture& capture) const
{
    return makeStream (capture.sampleReports, [&capture] (int index) { return scriptedSampleAt (index, capture); });
}

int16_t SimMicrophone::scriptedSampleAt (int index, const ScriptedCapture& capture)
{
    // The peak sits a quarter into the values: an even index (a left-channel sample of a stereo
    // stream) within the first half of the frames, where the level is measured.
    const int values = capture.sampleReports * samplesPerReport;
    // For 5399 reports there are 172768 values, and the peak lands at index 43192.
    const int peakIndex = (values / 4) & ~1;
    const double level = amplitudeOf (capture.averageDb);

    if (index == peakIndex && capture.peakDb > capture.averageDb)
        return toSample (amplitudeOf (capture.peakDb));

    // The sign flips every 24 samples: indices 0 to 23 are positive, 24 to 47 negative, then it
    // starts over.
    return toSample ((index / squareHalfPeriod) % 2 == 0 ? level : -level);
}

void SimMicrophone::scriptCaptures (uint32_t uniqueId, const std::vector<ScriptedCapture>& captures)
{
    auto& script = scripts[uniqueId];
    script.insert (script.end(), captures.begin(), captures.end());
}

// Each call uses up one entry, so call it once per measurement attempt. A used-up script stays in
// the map as an empty queue, hence the two checks.
std::optional<SimMicrophone::ScriptedCapture> SimMicrophone::takeScriptedCapture (uint32_t uniqueId)
{
    const auto found = scripts.find (uniqueId);

    if (found == scripts.end() || found->second.empty())
        return std::nullopt;

    const auto capture = found->second.front();
    found->second.pop_front();
    return capture;
}

size_t SimMicrophone::countScriptedCaptures (uint32_t uniqueId) const
{
    const auto found = scripts.find (uniqueId);
    return found != scripts.end() ? found->second.size() : 0;
}

// Bytes outside the start pattern and the count are zero. The count keeps its low 16 bits, so
// 65536 would be sent as 0.
SimWire::Report SimMicrophone::endReport (int reportsSent)
{
    SimWire::Report report{};
    std::copy (std::begin (endReportStart), std::end (endReportStart), report.begin());
    report[endReportCountHigh] = static_cast<uint8_t> ((reportsSent >> 8) & 0xFF);
    report[endReportCountLow] = static_cast<uint8_t> (reportsSent & 0xFF);
    return report;
}
} // namespace sim
