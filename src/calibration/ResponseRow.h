#pragma once

#include <vector>

/** One point of a calibration response as the frequency-response graph takes it: the frequency
    and three gains, in the order the result files give them (measured, filter sum, corrected). */
struct ResponseRow
{
    float frequencyHz = 0.0f;
    float measuredDb = 0.0f;
    float filterSumDb = 0.0f;
    float correctedDb = 0.0f;

    bool operator== (const ResponseRow& other) const
    {
        return frequencyHz == other.frequencyHz && measuredDb == other.measuredDb && filterSumDb == other.filterSumDb &&
               correctedDb == other.correctedDb;
    }
};

using ResponseRows = std::vector<ResponseRow>;
