#pragma once

#include "devices/DeviceModel.h"
#include "devices/Gen2FilterBank.h"
#include "network/KNetRequests.h"
#include "support/BuiltRequests.h"
#include "support/ModelTesting.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <optional>
#include <vector>

/** What the tests of the second-generation monitors (two-way and three-way) share: their requests
    as the builders write them, the input-select table written out independently of the code, the
    clamp cases of the filter setters, and a model with a value of every kind set. */
namespace Gen2MonitorTesting
{
using Bytes = std::vector<uint8_t>;

/** The requests a test's device received since the last call (the log is cleared). */
using TakeReceived = std::function<std::vector<Bytes>()>;

using BuiltRequests::built;

/** The requests of a monitor at one address, its filters computed at its rate with its high-shelf slope. */
struct Requests
{
    uint8_t address;
    int sampleRate;
    Gen2FilterBank::ShelfSlope highShelfSlope;

    Bytes filter (int number, FilterKind kind, float frequency, float gain, float q) const
    {
        const auto c = Gen2FilterBank::computeWireCoefficients (kind, frequency, gain, q, sampleRate, highShelfSlope);
        return built (
            [&] (KNetTransaction& t)
            { KNetRequests::setBiquadGen2 (t, address, 0x0E, static_cast<uint8_t> (number), c.data(), true); });
    }

    Bytes delay (float ms) const
    {
        return built ([&] (KNetTransaction& t) { KNetRequests::setDelaySamples (t, address, ms); });
    }

    Bytes level (float dB) const
    {
        return built ([&] (KNetTransaction& t) { KNetRequests::setLevelGain (t, address, dB); });
    }

    Bytes optionalGain (float dB) const
    {
        return built ([&] (KNetTransaction& t) { KNetRequests::setOptionalGainGen2 (t, address, dB); });
    }

    Bytes crossover (int hz) const
    {
        return built ([&] (KNetTransaction& t) { KNetRequests::setCrossover (t, address, hz); });
    }

    Bytes measurementState() const
    {
        return built (
            [&] (KNetTransaction& t)
            {
                KNetRequests::setSignalStateGen2 (t, address, false, false, 0, false, true, false, false, false, false,
                                                  0, false, 0, 0);
            });
    }
};

//==============================================================================
/** Bytes m b c of [addr] 0x40 0x00 m b c for a mask and the flags; nothing: no request. With both
    flags set the modeA column applies when modeAPrecedes (three-way), else the modeB one (two-way). */
inline std::optional<Bytes> expectedInputSelect (int mask, bool modeA, bool modeB, bool modeAPrecedes)
{
    using Row = std::optional<Bytes>;
    const Row none;
    // Columns: neither flag, modeA, modeB.
    const std::array<std::array<Row, 3>, 8> table{{
        {Bytes{0x00, 0x00, 0x00}, Bytes{0x03, 0x00, 0x00}, Bytes{0x04, 0x00, 0x00}},
        {Bytes{0x02, 0x00, 0x01}, Bytes{0x03, 0x02, 0x01}, Bytes{0x04, 0x00, 0x01}},
        {Bytes{0x02, 0x00, 0x02}, Bytes{0x03, 0x02, 0x02}, Bytes{0x04, 0x00, 0x02}},
        {Bytes{0x02, 0x00, 0x03}, Bytes{0x03, 0x02, 0x03}, Bytes{0x04, 0x00, 0x03}},
        {Bytes{0x01, 0x02, 0x00}, Bytes{0x03, 0x02, 0x00}, Bytes{0x01, 0x02, 0x00}},
        {none, none, Bytes{0x04, 0x02, 0x01}},
        {none, none, Bytes{0x04, 0x02, 0x02}},
        {none, none, Bytes{0x04, 0x02, 0x03}},
    }};

    const bool useModeA = modeA && (modeAPrecedes || !modeB);
    const size_t column = useModeA ? 1u : (modeB ? 2u : 0u);
    return table[static_cast<size_t> (mask)][column];
}

/** Every mask with every pair of flags: the mask is stored and the table's request (or none) sent. */
inline void expectInputSelectTable (DeviceModel& model, uint8_t address, bool modeAPrecedes,
                                    const TakeReceived& takeReceived)
{
    takeReceived();

    for (int mask = 0; mask < 8; ++mask)
    {
        for (const auto& [modeA, modeB] : {std::pair{false, false}, {true, false}, {false, true}, {true, true}})
        {
            model.setInputSelect (mask, modeA, modeB, true, false);
            EXPECT_EQ (model.getInputSelect(), mask);

            std::vector<Bytes> expected;
            if (const auto row = expectedInputSelect (mask, modeA, modeB, modeAPrecedes))
                expected.push_back ({address, 0x40, 0x00, (*row)[0], (*row)[1], (*row)[2]});

            EXPECT_EQ (takeReceived(), expected) << "mask " << mask << " modeA " << modeA << " modeB " << modeB;
        }
    }
}

//==============================================================================
/** A filter setter's call, what it clamps the gain and Q to and the filter number it sends. */
struct FilterCase
{
    FilterKind kind;
    int index;
    float frequency, gain, q;
    float sentGain, sentQ;
    int filterNumber;
};

/** The clamp cases both monitors share: notch gain at most +6, Q 0.1 to 30 with 0 as 0.1, no
    lower gain limit; shelf 1 at most +3 dB and shelf 2 at most 0 dB. */
inline std::vector<FilterCase> sharedFilterCases()
{
    return {
        {FilterKind::notch, 0, 1000.0f, 8.0f, 1.0f, 6.0f, 1.0f, 4},
        {FilterKind::notch, 5, 500.0f, -3.0f, 0.0f, -3.0f, 0.1f, 9},
        {FilterKind::notch, 15, 500.0f, -3.0f, 45.0f, -3.0f, 30.0f, 19},
        {FilterKind::notch, 1, 2000.0f, -30.0f, 2.0f, -30.0f, 2.0f, 5},
        {FilterKind::lowShelf, 1, 120.0f, 2.0f, 1.0f, 0.0f, 1.0f, 1},
        {FilterKind::lowShelf, 0, 120.0f, 5.0f, 1.0f, 3.0f, 1.0f, 0},
        {FilterKind::highShelf, 0, 5000.0f, 4.0f, 1.0f, 3.0f, 1.0f, 2},
        {FilterKind::highShelf, 1, 5000.0f, -12.0f, 1.0f, -12.0f, 1.0f, 3},
    };
}

/** Each case: the caller's gain is clamped through the reference, the clamped values are stored
    and exactly one filter request with them is sent. */
inline void expectFilterCases (DeviceModel& model, const std::vector<FilterCase>& cases, const Requests& requests,
                               const TakeReceived& takeReceived)
{
    for (const auto& c : cases)
    {
        takeReceived();
        float f = c.frequency, g = c.gain, q = c.q;
        float storedF = 0.0f, storedG = 0.0f, storedQ = 0.0f;

        if (c.kind == FilterKind::notch)
        {
            EXPECT_TRUE (model.setNotch (c.index, f, g, q, false));
            model.getNotch (c.index, storedF, storedG, storedQ);
            EXPECT_FLOAT_EQ (storedQ, c.sentQ);
        }
        else
        {
            const bool low = c.kind == FilterKind::lowShelf;
            EXPECT_TRUE (low ? model.setLowShelf (c.index, f, g, false) : model.setHighShelf (c.index, f, g, false));
            low ? model.getLowShelf (c.index, storedF, storedG) : model.getHighShelf (c.index, storedF, storedG);
        }

        EXPECT_FLOAT_EQ (g, c.sentGain) << "through the caller's value";
        EXPECT_FLOAT_EQ (storedG, c.sentGain);
        EXPECT_EQ (takeReceived(),
                   (std::vector<Bytes>{requests.filter (c.filterNumber, c.kind, c.frequency, c.sentGain, c.sentQ)}))
            << static_cast<int> (c.kind) << " " << c.index;
    }
}

//==============================================================================
/** Sets a value of every kind the monitors share, so that a copy, a resend or a file shows what it
    carries: level -4.5, calibration level -1.25, delay 12.5 with video delay 20, optional gain 6,
    crossover 100, group sensitivity -3, calibration group 2 and status 3, input 1 on channel 2,
    group off, low shelf 1 at 80 Hz +2 dB, high shelf 2 at 7000 Hz -1.5 dB, notch n (from 0) at
    100 + 50 n Hz, -1 - n dB, Q 0.5 + 0.25 n. */
inline void setEveryCommonValue (DeviceModel& model)
{
    model.setLevel (-4.5, false);
    model.setCalibrationLevel (-1.25);
    model.setDelay (12.5, false);
    model.setVideoDelay (20, false);
    model.setOptionalGain (6.0f, false);
    model.setCrossover (100, false);
    model.setGroupSensitivity (-3.0f);
    model.setCalibrationGroupId (2);
    model.setCalibrationStatusFlag (3);
    model.setInputSelect (1, false, false, false, false);
    model.setAesChannels (2, 0, 0, 0, false, false);
    model.setGroupOn (false);

    ModelTesting::setShelves (model, 2.0f);
    ModelTesting::setNotchRamp (model, 16);
}

/** The twenty filter requests of a resend after setEveryCommonValue: shelves, then notches. */
inline std::vector<Bytes> everyStoredFilter (const Requests& requests)
{
    std::vector<Bytes> filters{requests.filter (0, FilterKind::lowShelf, 80.0f, 2.0f, 1.0f),
                               requests.filter (1, FilterKind::lowShelf, 100.0f, 0.0f, 1.0f),
                               requests.filter (2, FilterKind::highShelf, 6000.0f, 0.0f, 1.0f),
                               requests.filter (3, FilterKind::highShelf, 7000.0f, -1.5f, 1.0f)};

    for (int i = 0; i < 16; ++i)
        filters.push_back (requests.filter (4 + i, FilterKind::notch, 100.0f + 50.0f * i, -1.0f - i, 0.5f + 0.25f * i));

    return filters;
}
} // namespace Gen2MonitorTesting
