#pragma once

#include "calibration/FlatResponse.h"
#include "sim/optimisers/WavFile.h"

#include <array>
#include <optional>
#include <vector>

namespace sim::optimisers
{
/** A response in dB over the graphs' 544-point axis (FlatResponse::frequencies). */
using Response = std::array<float, FlatResponse::numRows>;

/** The band an optimiser works in: a monitor's or a subwoofer's. */
struct Band
{
    float lowHz = 0.0f;
    float highHz = 0.0f;
    float referenceLowHz = 0.0f; // the range whose mean level is the response's 0 dB
    float referenceHighHz = 0.0f;

    static Band monitor() { return {40.0f, 16000.0f, 200.0f, 2000.0f}; }
    static Band subwoofer() { return {20.0f, 200.0f, 30.0f, 120.0f}; }
};

/** What the optimisers take from one recording:
    - time of flight: from the end of the adapter's preamble (the first preambleFrames frames of
      every recording) to the onset, the first frame whose magnitude rises out of the silence
      before it (to 60 dB below the peak), so that a subwoofer's slow rise is not taken for a
      later arrival;
    - level: the RMS of everything from the onset on, in dBFS;
    - response: the magnitude at each axis frequency of a stretch that starts a little before the
      onset, so that the direct sound is in it whole, and fades out over its second half (a
      half-Hann taper), in dB relative to its mean over the band's reference range, limited to
      +-60 dB. A recording of the room's impulse response gives the loudspeaker's response in the
      room: its roll-off and the room's modes. */
struct Analysis
{
    double timeOfFlightSeconds = 0.0;
    double levelDb = 0.0;
    Response responseDb{};
};

namespace RecordingAnalysis
{
/** The adapter's capture starts with 10050 values of preamble, two channels: 5025 frames. */
constexpr int preambleFrames = 5025;

/** A recording needs at least this much after the preamble (0.1 s at 48 kHz). */
constexpr int minimumSignalFrames = 4800;

/** The stretch the response is taken from (at most; a shorter signal is taken whole): a third of
    a second, in which the room's low modes have died away. */
constexpr int responseFrames = 16384;

/** The stretch starts this long before the onset (1 ms), within the signal. */
constexpr int preOnsetFrames = 48;

/** The analysis, or nothing with the reason: too short, or silent. */
std::optional<Analysis> analyse (const Recording& recording, Band band, juce::String& error);

/** Averages of several positions' analyses: time of flight of the first, levels and responses
    averaged in dB. At least one analysis. */
Analysis combine (const std::vector<Analysis>& positions);

/** The level (dB) each loudspeaker is set to so that every one is heard as loud as the quietest
    at the listening position: the quietest's measured level minus its own, 0 dB or less. */
double levelCorrection (double measuredDb, double quietestDb);

/** The response's mean over a frequency range (dB), 0 when the range holds no axis point. */
float meanOver (const Response& response, float lowHz, float highHz);
} // namespace RecordingAnalysis
} // namespace sim::optimisers
