#pragma once

#include "devices/FilterSection.h"
#include "sim/SimDevice.h"

#include <vector>

namespace sim
{
/** How the measurement microphone hears one device of the simulated network play its measurement
    signal in the listening room, as the impulse response that a measurement finds:

    - the model's roll-off: a fourth-order high-pass at the model's low cut-off (the catalogue's
      "lowCutHz", else one for its type: subwoofers 20 Hz, two-way monitors 50 Hz, three-way
      monitors 35 Hz, woofer extensions 22 Hz); a subwoofer also rolls off above the 120 Hz
      crossover it is measured with (fourth order), a monitor above 22 kHz (second order);
    - the room: one or two of the room's axial modes that the device's place excites (which ones,
      and how strongly, follows from its unique id), as resonant peaks, and a treble a little
      dull at the listening position (a high shelf of -2 dB at 8 kHz);
    - its distance is not part of it: the device's room response (SimMicrophone::RoomResponse)
      delays it and sets its level.

    A digital interface is no loudspeaker: it is heard as a plain click. */
class SimLoudspeakerInRoom
{
public:
    static constexpr double sampleRate = 48000.0;
    static constexpr double subwooferCrossoverHz = 120.0;
    static constexpr double trebleCutHz = 22000.0;
    static constexpr double dullTrebleHz = 8000.0, dullTrebleDb = -2.0;

    /** The room's axial modes (Hz): 6.2 x 4.7 x 2.9 m, first and second order. */
    static constexpr double roomModesHz[] = {27.7, 36.5, 55.3, 59.1, 73.0, 83.0};

    /** A room mode the device excites: a peak of this height and sharpness. */
    struct Mode
    {
        double frequencyHz = 0.0;
        double gainDb = 0.0;
        double q = 0.0;
    };

    /** The loudspeaker of a device of this identity and unique id. */
    SimLoudspeakerInRoom (const SimDeviceIdentity& identity, uint32_t uniqueId);

    /** The loudspeaker that plays the measurement signal this signal-state request asks of the
        device: the device itself, or for a TK subwoofer asked for one of its monitor outputs
        (output bits in the request's fourth byte), the two-way monitor on that output. */
    static SimLoudspeakerInRoom playing (const SimDevice& device, const SimRequest& request);

    double getLowCutHz() const { return lowCutHz; }
    const std::vector<Mode>& getModes() const { return modes; }

    /** The response's magnitude in dB at a frequency. */
    double magnitudeDb (double frequencyHz) const;

    /** The impulse response at 48 kHz: `length` samples (silence after its first second), scaled
        to unit energy, so that devices of the same distance are measured equally loud. */
    std::vector<float> impulseResponse (int length) const;

private:
    /** A section of the cascade. A high- or low-pass takes no gain, but one of 0 would make it
        the identity: they get the default. */
    void add (const char* type, double frequencyHz, double q, double gainDb = 1.0);

    double lowCutHz = 0.0;
    std::vector<Mode> modes;
    std::vector<FilterSection> sections;
};
} // namespace sim
