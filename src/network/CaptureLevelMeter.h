#pragma once

#include <cstdint>
#include <mutex>
#include <vector>

/** The level of a microphone capture, kept up to date while the samples are stored, so that
    reading it costs nothing and never waits for a scan of the capture buffer.

    The level is taken over the left-channel samples of frames 5,024 (the silent frame after the
    pulse) up to, and not including, frame F / 2, F being the frames stored: the first half of the
    capture. As samples are appended the range only grows, and the running peak and sum of squares
    take in the new frames; when the stored count shrinks or jumps (the dropped tail, a failed or
    miscounted capture) the writer scans the new range once. Below 10,049 frames both levels are at
    the floor, -120 dBFS.

    The writer (the capture) calls store() and rescan() with the capture buffer's lock held; any
    thread reads the level. */
class CaptureLevelMeter
{
public:
    static constexpr int firstFrame = 5024;
    static constexpr int minimumFrames = 10048;
    static constexpr double floorDb = -120.0;

    /** The levels in dBFS: the largest sample (signed) and the RMS of the range. */
    struct Level
    {
        double peakDb = floorDb;
        double averageDb = floorDb;
    };

    /** Samples appended: the buffer now holds `values` 16-bit values (both channels counted). */
    void append (const std::vector<int16_t>& buffer, int values, int channels);

    /** The stored count changed otherwise: the range is scanned anew. */
    void rescan (const std::vector<int16_t>& buffer, int values, int channels);

    Level getLevel() const;

private:
    void takeIn (const std::vector<int16_t>& buffer, int endFrame, int channels);
    void publish (int frames);

    // The writer's running state.
    int scannedEnd = firstFrame; // frames below this one are in the sums
    double peak = floorDb;
    double sumOfSquares = 0.0;

    mutable std::mutex levelLock; // the published level: two values copied in and out
    Level level;
};
