#pragma once

#include "devices/CoeffSection.h"

#include <juce_core/juce_core.h>

#include <vector>

/** One RoomFit2 result file of the woofer-system calibration ("..._WS.txt" for a woofer
    extension, "..._Main.txt" for its main monitor), read once for the two model classes that
    take it.

    The file is a JSON object: "XO_to_main" (Hz, the bass-extension crossover),
    "RateFlatness" and "RateCorrelated" (percent) and "filtergroups", an array of groups with
    a "name" and "filters" (an array of filter objects, or one filter object). A filter has
    "fx" (Hz), "db" (dB), "q", "ndx" (its filter number in the device) and "coeffs" (b0, b1,
    b2, -a1, -a2 for 48 kHz). A missing member reads as 0; numbers follow the ResultJson rules.

    A group's name, compared without regard to case, chooses the set its filters go to:

        "bs_trim"          BW set    entry = ndx       ndx 0 to 19
        "md_trim"          FW set    entry = ndx       ndx 0 to 19
        "room_trim"        ROOM set  entry = ndx - 4   ndx 4 to 21
        "lowallpass_trim"  ROOM set  entry = ndx - 4   ndx 4 to 25

    "ndx" is truncated toward zero (4.9 is 4, -0.5 is 0). A filter is skipped when its group
    has another name, its ndx is outside the range, or "coeffs" is not an array of exactly
    five JSON numbers that are finite in single precision. A later filter for an entry
    replaces an earlier one.
*/
struct RoomFit2Result
{
    enum class Set
    {
        bw,  // the woofer extension's BW set (opcode 0x10 sub 0x11)
        fw,  // its FW set (sub 0x12)
        room // its ROOM set: notches and coefficient sections of the main filter bank
    };

    /** The sample rate of the file's coefficients. */
    static constexpr int sampleRateHz = 48000;

    struct Placement
    {
        Set set = Set::room;
        CoeffSection section; // section.entry is the entry of the set it replaces
    };

    /** Reads the whole stream. A stream that is not JSON (empty, truncated, binary, too long or
        nested too deeply: see ResultJson::parse) gives a result whose isReadable is false,
        with a log line. */
    static RoomFit2Result read (juce::InputStream& stream);

    /** False when the stream was not JSON; every field is then 0 or empty and an import leaves
        the model as it is. A JSON root that is not an object reads as all members missing. */
    bool isReadable = false;

    int crossoverHz = 0;            // "XO_to_main", truncated toward zero, within the 32-bit range
    float flatnessRating = 0.0f;    // "RateFlatness"
    float correlationRating = 0.0f; // "RateCorrelated"

    bool hasFilterGroups = false; // "filtergroups" is an array

    /** Every entry a filter of the file fills, with the file's last filter for it; ordered by
        set (BW, FW, ROOM), then by entry. Each section has the filter's frequency, gain and Q,
        its coefficients, the sample rate 48000 and an empty type. */
    std::vector<Placement> placements;
};
