#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>

/** One second-order (biquad) filter section: what it is, its design values, its six
    coefficients and the magnitude of its response.

    Device models keep lists of sections for their shelving and notch filters; the
    frequency-response graph and the calibration pages draw them; groups keep their two
    tonal-balance shelves as sections. The coefficients follow the audio-EQ cookbook for the
    peaking ("NOTCH"), shelving, low-pass and high-pass forms and are stored normalised, with
    a1 and a2 as the denominator terms (not negated).

    A plain value: copied into lists and vectors, destroyed with them.
*/
class FilterSection
{
public:
    /** The type texts that computeCoefficients() designs. */
    static constexpr const char* notch = "NOTCH";
    static constexpr const char* lowShelf = "LOWSHELF";
    static constexpr const char* highShelf = "HISHELF";
    static constexpr const char* lowPass = "LOWPASS";
    static constexpr const char* highPass = "HIPASS";
    /** Coefficients given directly (imported result files): never designed here. */
    static constexpr const char* coefficients = "COEFF";

    FilterSection() = default;

    /** Sets the six coefficients from type, frequency, gain, Q and sample rate.
        A gain of exactly 0 gives the identity section (b0 = 1, all others 0) for every type
        but "COEFF". A type text outside the designed ones keeps its coefficients. */
    void computeCoefficients();

    /** Magnitude of the section's response at the given frequency, in dB. Always finite. */
    float getMagnitudeDb (float frequencyHz) const;

    /** b0 = 1, every other coefficient 0: 0 dB everywhere (a zero denominator sum reads as 0 dB). */
    void setIdentity();

    /** The texts a new section starts with, shared by every section (models hold hundreds). */
    static const juce::String& defaultKind();
    static const juce::String& defaultType();

    int index = 1;                    // the section's number in its list
    juce::String kind{defaultKind()}; // who the section belongs to: "DEVICE"
    juce::String type{defaultType()}; // one of the texts above, or a device class's own: "NOTCH"
    double frequency = 10.0;          // Hz
    double gain = 0.0;                // dB
    double q = 1.0;
    double a0 = 0.0, a1 = 0.0, a2 = 0.0; // denominator
    double b0 = 1.0, b1 = 0.0, b2 = 0.0; // numerator
    double sampleRate = 96000.0;         // Hz
    uint8_t flag = 1;                    // carried along with the section; nothing here reads it
};
