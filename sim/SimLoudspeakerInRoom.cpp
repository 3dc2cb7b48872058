#include "sim/SimLoudspeakerInRoom.h"

#include <cmath>

namespace sim
{
namespace
{
// The Q of the two sections of a fourth-order Butterworth filter, and of one of second order.
constexpr double butterworth4Q1 = 0.5412, butterworth4Q2 = 1.3066, butterworth2Q = 0.7071;

// How strongly a device excites the room's modes.
constexpr double firstModeDb = 5.0, firstModeSpreadDb = 4.0;
constexpr double secondModeDb = 3.0, secondModeSpreadDb = 4.0;
constexpr double modeQ = 6.0, modeQSpread = 4.0;

constexpr double impulseSeconds = 1.0; // the room has gone quiet after it

// Spreads neighbouring unique ids over the seeds, so that neighbours stand at unlike places.
constexpr uint32_t knuthMultiplier = 2654435761u;

/** The low cut-off of a model that the catalogue gives none for. */
double lowCutOfType (const juce::String& type)
{
    if (type == "1")
        return 20.0;

    if (type == "2")
        return 50.0;

    if (type == "4")
        return 22.0;

    return 35.0;
}

/** One section of the cascade applied to the samples in place (direct form I). */
void filter (const FilterSection& s, std::vector<double>& samples)
{
    double x1 = 0.0, x2 = 0.0, y1 = 0.0, y2 = 0.0;
    const double a0 = s.a0 != 0.0 ? s.a0 : 1.0;

    for (auto& sample : samples)
    {
        const double y = (s.b0 * sample + s.b1 * x1 + s.b2 * x2 - s.a1 * y1 - s.a2 * y2) / a0;
        x2 = x1;
        x1 = sample;
        y2 = y1;
        y1 = y;
        sample = y;
    }
}
} // namespace

SimLoudspeakerInRoom::SimLoudspeakerInRoom (const SimDeviceIdentity& identity, uint32_t uniqueId)
{
    const auto& type = identity.type;

    if (type == "9")
        return; // an interface: a plain click

    lowCutHz = identity.lowCutHz > 0.0 ? identity.lowCutHz : lowCutOfType (type);
    add (FilterSection::highPass, lowCutHz, butterworth4Q1);
    add (FilterSection::highPass, lowCutHz, butterworth4Q2);

    if (type == "1")
    {
        add (FilterSection::lowPass, subwooferCrossoverHz, butterworth2Q);
        add (FilterSection::lowPass, subwooferCrossoverHz, butterworth2Q);
    }
    else
    {
        add (FilterSection::lowPass, trebleCutHz, butterworth2Q);
        add (FilterSection::highShelf, dullTrebleHz, butterworth2Q, dullTrebleDb);
    }

    // Where the device stands decides the modes it excites: one always, a second one mostly.
    juce::Random place (static_cast<juce::int64> (uniqueId * knuthMultiplier));
    const int numModes = static_cast<int> (std::size (roomModesHz));
    const int first = place.nextInt (numModes);
    modes.push_back ({roomModesHz[first], firstModeDb + firstModeSpreadDb * place.nextDouble(),
                      modeQ + modeQSpread * place.nextDouble()});

    if (place.nextDouble() < 0.7)
        modes.push_back ({roomModesHz[(first + 1 + place.nextInt (numModes - 1)) % numModes],
                          secondModeDb + secondModeSpreadDb * place.nextDouble(),
                          modeQ + modeQSpread * place.nextDouble()});

    for (const auto& mode : modes)
        add (FilterSection::notch, mode.frequencyHz, mode.q, mode.gainDb);
}

SimLoudspeakerInRoom SimLoudspeakerInRoom::playing (const SimDevice& device, const SimRequest& request)
{
    constexpr size_t outputBitsByte = 3;
    constexpr uint8_t everyOutput = 0xFF;
    const auto outputs = request.payloadByte (outputBitsByte);

    if (device.getIdentity().personality != "tkSubwoofer" || outputs == everyOutput || outputs == 0)
        return {device.getIdentity(), device.getUniqueId()};

    SimDeviceIdentity monitor;
    monitor.type = "2";
    return {monitor, device.getUniqueId() ^ (static_cast<uint32_t> (outputs) << 24)};
}

void SimLoudspeakerInRoom::add (const char* type, double frequencyHz, double q, double gainDb)
{
    FilterSection section;
    section.type = type;
    section.frequency = frequencyHz;
    section.q = q;
    section.gain = gainDb;
    section.sampleRate = sampleRate;
    section.computeCoefficients();
    sections.push_back (section);
}

double SimLoudspeakerInRoom::magnitudeDb (double frequencyHz) const
{
    double sum = 0.0;

    for (const auto& section : sections)
        sum += section.getMagnitudeDb (static_cast<float> (frequencyHz));

    return sum;
}

std::vector<float> SimLoudspeakerInRoom::impulseResponse (int length) const
{
    const auto ringing = juce::jlimit (0, length, static_cast<int> (impulseSeconds * sampleRate));
    std::vector<double> samples (static_cast<size_t> (ringing), 0.0);

    if (!samples.empty())
        samples[0] = 1.0;

    for (const auto& section : sections)
        filter (section, samples);

    double energy = 0.0;

    for (const auto sample : samples)
        energy += sample * sample;

    const double scale = energy > 0.0 ? 1.0 / std::sqrt (energy) : 0.0;
    std::vector<float> response (static_cast<size_t> (std::max (0, length)), 0.0f);

    for (size_t i = 0; i < samples.size(); ++i)
        response[i] = static_cast<float> (samples[i] * scale);

    return response;
}
} // namespace sim
