/*
 * Checks the verdict on a recorded sweep, which also gives the level offset for the next try,
 * together with the recording file names and the classes that are measured at all.
 */
#include "calibration/MeasurementAcceptance.h"

#include <gtest/gtest.h>

#include <limits>

TEST (MeasurementAcceptance, JudgesLengthPlayAndPeakAndAdaptsTheOffset)
{
    struct Case
    {
        const char* name;
        MeasurementCapture capture;
        float offset;
        bool accepted;
        float next;
    };

    const double nan = std::numeric_limits<double>::quiet_NaN();
    // A capture holds the sample count, whether the sweep played, the peak and the average. Too
    // loud lowers the offset by 5 dB, as in -5 to -10. Too quiet with some signal raises it by 6
    // dB, as in -10 to -4, with 0 dB as the ceiling: -3 + 6 stops at 0. Near silence goes straight
    // to 0. A short or unplayed capture says nothing about level, so the offset stays.
    const Case cases[] = {
        {"good", {300000, true, -20.0, -40.0}, 0.0f, true, 0.0f},
        {"exactly 200000 samples", {200000, true, -20.0, -40.0}, -5.0f, false, -5.0f},
        {"200001 samples", {200001, true, -20.0, -40.0}, 0.0f, true, 0.0f},
        {"not played", {300000, false, -20.0, -40.0}, -5.0f, false, -5.0f},
        {"peak -5.0 taken", {300000, true, -5.0, -30.0}, 0.0f, true, 0.0f},
        {"too loud", {300000, true, -4.9, -30.0}, 0.0f, false, -5.0f},
        {"too loud again", {300000, true, -1.0, -30.0}, -5.0f, false, -10.0f},
        {"peak -55.0 too quiet, average low", {300000, true, -55.0, -70.0}, -10.0f, false, 0.0f},
        {"too quiet, signal there", {300000, true, -60.0, -50.0}, -10.0f, false, -4.0f},
        {"too quiet, raised no higher than 0 dB", {300000, true, -60.0, -60.0}, -3.0f, false, 0.0f},
        {"non-finite peak is silence", {300000, true, nan, nan}, -5.0f, false, 0.0f},
    };

    for (const auto& c : cases)
    {
        const auto verdict = MeasurementAcceptance::judge (c.capture, c.offset);
        EXPECT_EQ (verdict.accepted, c.accepted) << c.name;
        EXPECT_FLOAT_EQ (verdict.nextOffsetDb, c.next) << c.name;
    }
}

TEST (MeasurementAcceptance, RecordingNamesAndMeasuredClasses)
{
    EXPECT_EQ (MeasurementAcceptance::recordingFileName ("1234567", 0), "1234567.wav");
    EXPECT_EQ (MeasurementAcceptance::recordingFileName ("1234567", 1), "1234567_1.wav");
    EXPECT_EQ (MeasurementAcceptance::recordingFileName ("1234567", 3), "1234567_3.wav");

    // The lower-case spelling shows that case does not matter in the comparison.
    for (const auto* never : {"AesEbuDev", "aesebudevgen2", "WooferExtensionGen2", "UNKNOWDEVICE"})
        EXPECT_FALSE (MeasurementAcceptance::isMeasuredClass (never)) << never;

    for (const auto* measured : {"TwowayGen2", "SubwooferGen1", "TKMonitorGen1", "ThreewayGen1_1"})
        EXPECT_TRUE (MeasurementAcceptance::isMeasuredClass (measured)) << measured;
}
