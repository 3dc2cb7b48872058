#pragma once

#include "devices/CoeffSection.h"

#include <array>
#include <cstdint>

/** A set of 40 biquad sections: one of the coefficient sets (ROOM, BW, FW) of a woofer
    extension, or the matching state a three-way monitor keeps. Owners hold their sets by value
    and copy them whole (header fields and all 40 sections) for their backups.
*/
struct CoeffFilterGroup
{
    static constexpr int numSections = 40;

    std::array<int32_t, 2> headerWords{}; // carried along with the set; nothing reads them
    float delayA = 0.0f;                  // read from a woofer extension's setup section; nothing uses it
    float delayB = 0.0f;                  // likewise
    std::array<CoeffSection, numSections> sections;
};
