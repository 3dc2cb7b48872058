// The running capture level against a scan of the whole range, as samples arrive report by report
// and as the stored count shrinks or jumps (the dropped tail, a miscounted or failed capture).
#include "network/CaptureLevelMeter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace
{
// Both channel values of a frame sit side by side, so an even index is a left sample and an odd
// one a right sample.
constexpr int channels = 2;
constexpr int bufferValues = 480000;

/** The level as a plain scan of frames 5,024 up to F / 2 gives it. */
CaptureLevelMeter::Level scanned (const std::vector<int16_t>& buffer, int values)
{
    // A count at or below the minimum keeps the default level. The check also guards the division
    // below, whose divisor is frames / 2 minus firstFrame.
    CaptureLevelMeter::Level level;
    const int frames = values / channels;

    if (frames <= CaptureLevelMeter::minimumFrames)
        return level;

    double peak = CaptureLevelMeter::floorDb, sum = 0.0;
    // Only the first half of the range counts: 100,000 values are 50,000 frames, so the scan
    // covers frames 5,024 to 24,999.
    for (int frame = CaptureLevelMeter::firstFrame; frame < frames / 2; ++frame)
    {
        const double value = buffer[static_cast<size_t> (frame * channels)] / 32767.0;
        peak = std::max (peak, value);
        sum += value * value;
    }

    const double rms = std::sqrt (sum / (frames / 2 - CaptureLevelMeter::firstFrame));
    level.peakDb = peak > 0.0 ? std::max (-120.0, 20.0 * std::log10 (peak)) : -120.0;
    level.averageDb = rms > 0.0 ? std::max (-120.0, 20.0 * std::log10 (rms)) : -120.0;
    return level;
}

/** A preamble, then a rising ramp of left-channel samples with a few negative ones. */
std::vector<int16_t> rampBuffer()
{
    std::vector<int16_t> buffer (static_cast<size_t> (bufferValues), 0);
    // The start is even and the step is one frame, so the right channel stays zero. Index 10,054
    // divides by 11 and gives 1,436 - 20,000 = -18,564; results stay between -20,000 and 29,999,
    // inside 16 bits.
    for (int value = 10050; value < bufferValues; value += channels)
        buffer[static_cast<size_t> (value)] =
            static_cast<int16_t> ((value / 7) % 30000 - (value % 11 == 0 ? 20000 : 0));
    return buffer;
}

void expectLevel (const CaptureLevelMeter& meter, const std::vector<int16_t>& buffer, int values)
{
    const auto expected = scanned (buffer, values);
    const auto level = meter.getLevel();
    EXPECT_NEAR (level.peakDb, expected.peakDb, 1e-9) << values << " values";
    EXPECT_NEAR (level.averageDb, expected.averageDb, 1e-9) << values << " values";
}

TEST (CaptureLevelMeter, FollowsTheStoredSamplesAsAScanOfTheFirstHalfWould)
{
    const auto buffer = rampBuffer();
    CaptureLevelMeter meter;
    // A meter that has been fed nothing must already agree with the scan.
    expectLevel (meter, buffer, 10050);

    int values = 10050;
    meter.rescan (buffer, values, channels);

    for (int report = 0; report < 5000; ++report)
    {
        values += 64;
        meter.append (buffer, values, channels);

        // Each report adds 32 frames. The second condition also checks the first frame count that
        // has a level, if the steps land on it.
        if (report % 499 == 0 || values / channels == CaptureLevelMeter::minimumFrames + 1)
            expectLevel (meter, buffer, values);
    }

    struct Change
    {
        const char* what;
        int values;
    };

    // The changes run on one meter, down and up again, so a total left over from the previous
    // range would show in the next comparison.
    for (const auto& change : {Change{"the dropped tail", values - 128}, Change{"a miscounted capture", 200000},
                               Change{"a longer range again", 400000}, Change{"a failed capture", 10050},
                               Change{"the smallest level range", 2 * (CaptureLevelMeter::minimumFrames + 1)}})
    {
        SCOPED_TRACE (change.what);
        meter.rescan (buffer, change.values, channels);
        expectLevel (meter, buffer, change.values);
    }
}

TEST (CaptureLevelMeter, SilenceAndNegativeSamplesOnlyStayAtTheFloorPeak)
{
    std::vector<int16_t> buffer (static_cast<size_t> (bufferValues), 0);
    CaptureLevelMeter meter;
    meter.rescan (buffer, 100000, channels);
    EXPECT_EQ (meter.getLevel().peakDb, -120.0);
    EXPECT_EQ (meter.getLevel().averageDb, -120.0);

    // Squaring loses the sign, so the average sees half of full scale, about -6.02 dB.
    std::fill (buffer.begin(), buffer.end(), static_cast<int16_t> (-16384));
    meter.rescan (buffer, 100000, channels);
    EXPECT_EQ (meter.getLevel().peakDb, -120.0) << "the peak is signed: no positive sample, no peak";
    EXPECT_NEAR (meter.getLevel().averageDb, 20.0 * std::log10 (16384.0 / 32767.0), 1e-9);
}
} // namespace
