#pragma once

#include <array>
#include <cstdint>

/** One biquad section of a coefficient set, with the parameters it was made from and the five
    coefficients the device receives: b0, b1, b2, -a1, -a2 (normalised to a0 = 1, the feedback
    terms negated, as they go on the wire).

    The three-way monitor and the woofer extension hold these in their CoeffFilterGroup sets;
    each owner sets the numbers of the entries it uses. A plain value of numbers only: a model
    holds hundreds of them, made, copied and dropped with it.
*/
struct CoeffSection
{
    static constexpr int numCoefficients = 5; // b0, b1, b2, -a1, -a2

    using Coefficients = std::array<float, numCoefficients>;

    /** The five coefficients in wire order: b0, b1, b2, -a1, -a2. */
    Coefficients getCoefficients() const { return {b[0], b[1], b[2], negatedA[0], negatedA[1]}; }

    void setCoefficients (const Coefficients& c)
    {
        b = {c[0], c[1], c[2]};
        negatedA = {c[3], c[4]};
    }

    // The numbers start at zero (not left unset) so that an entry no owner filled still reads
    // and writes as a defined value.
    int32_t entry = 0;      // the section's position in its set
    int32_t sampleRate = 0; // Hz
    float frequency = 0.0f; // Hz
    float gain = 0.0f;      // dB
    float q = 0.0f;
    std::array<float, 3> b{};        // b0, b1, b2
    std::array<float, 2> negatedA{}; // -a1, -a2
};
