/*
 * Drives a whole measuring run against a controller that exists only in memory, and checks which
 * recordings are made, at what level and in what order. A test adds devices and scripted captures
 * to the target, and run() lets the job work through them with a progress object that needs no
 * window. The target turns what it is asked into lines of text in one list, so the order of
 * different kinds of calls can be compared. When the script is used up each further capture is a
 * good one, so a test scripts only the attempts that should go wrong.
 */
#include "calibration/WooferSystemMeasurementRun.h"
#include "support/ImmediateJobProgress.h"

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <map>

namespace
{
using WooferRun = WooferSystemMeasurementRun;
using Flags = WooferSystemTarget::DriverFlags;

/** A controller that records what the run asks and answers each attempt from a script: the
    captures in order, a good one when the script is used up. */
class FakeWooferTarget final : public WooferSystemTarget
{
public:
    // Given out in the order added, which decides the order of measuring and of the closing layout
    // calls.
    std::vector<Device> devices;
    std::deque<MeasurementCapture> captures;
    juce::StringArray calls;
    std::vector<float> offsets;      ///< the level of every attempt, in order
    std::vector<Flags> flags;        ///< the driver flags of every woofer-extension attempt
    juce::StringArray filesAtConfig; ///< the recording named last when the job file was written
    // Returned as the group's bass extension mode; tests also set values outside the known modes.
    int mode = 0;
    // Holds serials, with the "-S" ending, as do goingOffline and both sides of partners.
    juce::StringArray offline;
    juce::StringArray goingOffline; ///< offline once played
    std::map<juce::String, juce::String> partners;

    /** A device of serial text id + "-S", named "Name " + id. */
    void add (const char* id, const char* className, const char* partner = "", bool inGroup = true, bool online = true)
    {
        // The serial and the unique id differ on purpose: recordings are named after the id, as in
        // "200_0F0.wav", and calls address the serial, as in "woofer 200-S". A mix-up of the two
        // shows in the expected texts.
        Device device;
        device.serial = juce::String (id) + "-S";
        device.uniqueIdText = id;
        device.className = className;
        device.name = juce::String ("Name ") + id;
        device.hasModel = true;
        device.inGroup = inGroup;
        devices.push_back (device);

        // The partner is stored even when no such device is added, which lets a test name one that
        // matches nothing.
        if (juce::String (partner).isNotEmpty())
            partners[device.serial] = juce::String (partner) + "-S";
        if (!online)
            offline.add (device.serial);
    }
    std::function<void()> afterEachPlay;

    std::vector<Device> copyDevices() override { return devices; }
    void deleteCalibrationFiles() override { calls.add ("deleteCalibrationFiles"); }
    void deleteMeasurementFiles() override { calls.add ("deleteMeasurementFiles"); }
    void setLayoutState (const juce::String& serial, const juce::String& state) override
    {
        calls.add (serial + " " + state);
    }
    bool setCaptureFileName (const juce::String& fileName) override
    {
        calls.add ("file " + fileName);
        // Kept so that writeBassWeldConfig() can tell which recording it followed.
        lastFile = fileName;
        return true;
    }
    bool startMeasurement (const juce::String& serial, float offsetDb, bool flat) override
    {
        // The flat marker is put at the end, so the prefix "play 100-S" counts both kinds of
        // playing.
        calls.add ("play " + serial + (flat ? " flat" : ""));
        return played (serial, offsetDb);
    }
    bool measureWooferExtension (const juce::String& serial, float offsetDb, Flags driverFlags) override
    {
        calls.add ("woofer " + serial);
        // Stored before played() runs its hook, because the cancel test's hook counts these flags
        // to learn which woofer has just played.
        flags.push_back (driverFlags);
        return played (serial, offsetDb);
    }
    void applyVolume (float levelDb) override { calls.add ("volume " + juce::String (levelDb)); }
    MeasurementCapture readCapture() override
    {
        if (captures.empty())
            return good();

        // A copy is taken, since pop_front() destroys the element that front() refers to.
        const auto capture = captures.front();
        captures.pop_front();
        return capture;
    }
    void addMeasurementToJob (const juce::String&, int, double, bool) override { calls.add ("room job"); }
    void neutraliseTonalBalance() override { calls.add ("neutralise"); }
    int getBassExtensionMode() override { return mode; }
    bool isOnline (const juce::String& serial) override { return !offline.contains (serial); }
    juce::String partnerOf (const juce::String& serial) override { return partners[serial]; }
    bool writeBassWeldConfig() override
    {
        calls.add ("config");
        filesAtConfig.add (lastFile);
        return true;
    }

    // Counts by the beginning of the line, so "woofer" covers the attempts of all extensions and
    // "woofer 200-S" those of one.
    int count (const juce::String& prefix) const
    {
        int n = 0;
        for (const auto& call : calls)
            n += call.startsWith (prefix) ? 1 : 0;
        return n;
    }

    // Its 300000 samples, peak of -20 dB and average of -40 dB are accepted at the first attempt.
    static MeasurementCapture good() { return {300000, true, -20.0, -40.0}; }
    static MeasurementCapture capture (double peak, double average, juce::int64 samples = 300000)
    {
        return {samples, true, peak, average};
    }

private:
    // Both ways of playing end here. The level is noted first, then the device may drop out, then
    // the hook runs, so the hook and the following isOnline() see the state after playing. Playing
    // itself reports success each time; an attempt fails through its capture or through the device
    // being offline.
    bool played (const juce::String& serial, float offsetDb)
    {
        offsets.push_back (offsetDb);
        if (goingOffline.contains (serial))
            offline.add (serial);
        if (afterEachPlay != nullptr)
            afterEachPlay();
        return true;
    }

    juce::String lastFile;
};

constexpr const char* extensionClass = "WooferExtensionGen2";
constexpr const char* monitorClass = "TwowayGen2";
} // namespace

class WooferSystemMeasurementRunTest : public ::testing::Test
{
protected:
    // The job lives only inside this call; the result is returned by value and what was asked of
    // the target stays in the fixture.
    WooferRun::Result run()
    {
        WooferRun job (target, 0);
        job.run (progress);
        return job.getResult();
    }

    // The monitor is added first although the extension is measured first, which shows that
    // measuring follows the pair and not the list.
    void onePair()
    {
        target.add ("100", monitorClass);
        target.add ("200", extensionClass, "100");
    }

    // Gives each recording name once, in order of first use, so repeated attempts at one recording
    // do not lengthen the list.
    juce::StringArray files() const
    {
        juce::StringArray names;
        for (const auto& call : target.calls)
            if (call.startsWith ("file ") && !names.contains (call.fromFirstOccurrenceOf ("file ", false, false)))
                names.add (call.fromFirstOccurrenceOf ("file ", false, false));
        return names;
    }

    FakeWooferTarget target;
    ImmediateJobProgress progress;
};

TEST_F (WooferSystemMeasurementRunTest, ModesChooseTheRecordingsFlagsAndCount)
{
    struct Case
    {
        int mode;
        juce::StringArray files;
        std::vector<Flags> flags;
    };

    // Mode 0 makes two recordings of the extension, F then B, each with its own driver flags;
    // modes 1, 3 and 4 make one W recording with no flag set. The digit in the name is the mode.
    // The modes -1 and 9 are out of range and must behave as mode 0, down to the file names.
    const Case cases[] = {
        {0, {"200_0F0.wav", "200_0B0.wav", "100_0X0.wav"}, {{true, false, true}, {false, true, true}}},
        {1, {"200_1W0.wav", "100_0X0.wav"}, {{false, false, false}}},
        {3, {"200_3W0.wav", "100_0X0.wav"}, {{false, false, false}}},
        {4, {"200_4W0.wav", "100_0X0.wav"}, {{false, false, false}}},
        {-1, {"200_0F0.wav", "200_0B0.wav", "100_0X0.wav"}, {{true, false, true}, {false, true, true}}},
        {9, {"200_0F0.wav", "200_0B0.wav", "100_0X0.wav"}, {{true, false, true}, {false, true, true}}},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.mode);
        // Clears calls, flags and partners of the row before; otherwise files() would still list
        // its recordings. The progress object is not reset.
        target = {};
        onePair();
        target.mode = c.mode;

        const auto result = run();

        EXPECT_EQ (files(), c.files);
        EXPECT_TRUE (target.flags == c.flags);
        EXPECT_EQ (result.measurementCount, 2) << "the front woofer is not counted";
        ASSERT_EQ (result.pairs.size(), 1u) << "the pair handed to the optimiser";
        EXPECT_EQ (result.pairs[0].wooferExtension, "200-S");
        EXPECT_EQ (result.pairs[0].mainMonitor, "100-S");
        EXPECT_EQ (result.modeIndex, WooferRun::validMode (c.mode));
        EXPECT_EQ (WooferRun::outcomeOf (result, false).kind, WooferRun::Outcome::optimise);
        EXPECT_EQ (target.count ("play 100-S"), 1) << "the monitor is played not flat, once";
        // Needed beside the count above, whose prefix would also match a flat playing.
        EXPECT_EQ (target.count ("play 100-S flat"), 0);
    }
}

TEST_F (WooferSystemMeasurementRunTest, TheJobFileIsWrittenAfterEachAcceptedRecording)
{
    onePair();
    // The refused attempt must not write the job file: four woofer and monitor attempts are
    // played, but only three entries are expected below.
    target.captures = {FakeWooferTarget::capture (-2.0, -20.0)}; // the front woofer's first attempt too loud

    run();

    EXPECT_EQ (target.filesAtConfig, (juce::StringArray{"200_0F0.wav", "200_0B0.wav", "100_0X0.wav"}));
    const auto firstPlay = target.calls.indexOf ("woofer 200-S");
    EXPECT_GT (firstPlay, target.calls.indexOf ("deleteMeasurementFiles"));
    EXPECT_GT (firstPlay, target.calls.indexOf ("neutralise"));
    // The index -1 means the call was never made: these recordings do not go into the room
    // calibration's job.
    EXPECT_EQ (target.calls.indexOf ("room job"), -1);
}

TEST_F (WooferSystemMeasurementRunTest, TheLevelFollowsTheRecordings)
{
    struct Case
    {
        const char* what;
        std::vector<MeasurementCapture> captures;
        std::vector<float> offsets;
    };

    // Each refused capture moves the level for the next attempt. Too loud takes off 5 dB, so two
    // in a row give 0, -5, -10. Too quiet with an average of -50 dB adds 6 dB, giving -4; with an
    // average of -70 dB the level goes back to 0 dB. From 0 dB the step up is held at 0. In the
    // last row the peak of -3 dB would be too loud, but the 200000 samples are refused first, so
    // the level stays at -5.
    const Case cases[] = {
        {"too loud at 0 dB", {FakeWooferTarget::capture (-3.0, -20.0)}, {0.0f, -5.0f}},
        {"too quiet with the signal there",
         {FakeWooferTarget::capture (-3.0, -20.0), FakeWooferTarget::capture (-3.0, -20.0),
          FakeWooferTarget::capture (-60.0, -50.0)},
         {0.0f, -5.0f, -10.0f, -4.0f}},
        {"too quiet, nothing heard",
         {FakeWooferTarget::capture (-3.0, -20.0), FakeWooferTarget::capture (-3.0, -20.0),
          FakeWooferTarget::capture (-60.0, -70.0)},
         {0.0f, -5.0f, -10.0f, 0.0f}},
        {"never above 0 dB", {FakeWooferTarget::capture (-60.0, -50.0)}, {0.0f, 0.0f}},
        {"exactly 200000 samples: refused, level kept",
         {FakeWooferTarget::capture (-3.0, -20.0), FakeWooferTarget::capture (-3.0, -20.0, 200000)},
         {0.0f, -5.0f, -5.0f}},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        target = {};
        onePair();
        // This mode makes a single woofer recording, so the offsets before the last one all belong
        // to it.
        target.mode = 1;
        target.captures.assign (c.captures.begin(), c.captures.end());

        run();

        // Must hold before the next check, which takes as many offsets from the front as the row
        // expects.
        ASSERT_GE (target.offsets.size(), c.offsets.size());
        EXPECT_EQ (
            std::vector<float> (target.offsets.begin(), target.offsets.begin() + static_cast<long> (c.offsets.size())),
            c.offsets);
        EXPECT_FLOAT_EQ (target.offsets.back(), 0.0f) << "the monitor starts again at 0 dB";
    }
}

TEST_F (WooferSystemMeasurementRunTest, TheLevelCarriesOverToTheNextWooferExtension)
{
    target.add ("200", extensionClass, "100");
    target.add ("100", monitorClass);
    target.add ("201", extensionClass, "101");
    target.add ("101", monitorClass);
    target.mode = 2;
    // The first monitor ends at -5 dB; the second woofer extension starts there.
    target.captures = {FakeWooferTarget::good(), FakeWooferTarget::capture (-1.0, -10.0)};

    const auto result = run();

    EXPECT_EQ (files(), (juce::StringArray{"200_2W0.wav", "100_0X0.wav", "201_2W0.wav", "101_0X0.wav"}));
    // In order: 200 at 0, monitor 100 at 0 and refused as too loud, 100 again at -5, then 201
    // starting at -5 and its monitor back at 0.
    EXPECT_EQ (target.offsets, (std::vector<float>{0.0f, 0.0f, -5.0f, -5.0f, 0.0f}));
    EXPECT_EQ (result.measurementCount, 4);
}

TEST_F (WooferSystemMeasurementRunTest, OnlyOnlineWooferExtensionsOfTheGroupAreMeasured)
{
    // Three extensions, one reason each: 200 is outside the group, 201 is offline, and 202 is
    // measured although its class name is written in another case and its partner 999 does not
    // exist.
    target.add ("200", extensionClass, "100", false);
    target.add ("201", extensionClass, "100", true, false);
    target.add ("202", "woofereXtensiongen2", "999");
    target.add ("100", monitorClass);
    target.mode = 1;

    const auto result = run();

    EXPECT_EQ (files(), (juce::StringArray{"202_1W0.wav"})) << "a partner matching no device: no monitor recording";
    EXPECT_EQ (result.measurementCount, 1);
    EXPECT_EQ (WooferRun::outcomeOf (result, false).kind, WooferRun::Outcome::optimise);
}

TEST_F (WooferSystemMeasurementRunTest, WithoutAWooferExtensionNothingIsTouched)
{
    target.add ("100", monitorClass);

    const auto result = run();

    // The check for something to measure comes before the old files are deleted and before the
    // volume or any layout state is set.
    EXPECT_TRUE (target.calls.isEmpty()) << target.calls.joinIntoString (", ");
    const auto outcome = WooferRun::outcomeOf (result, false);
    EXPECT_EQ (outcome.kind, WooferRun::Outcome::nothingMeasured);
    EXPECT_EQ (outcome.text, "There is no woofer extension in the group to be measured!");
}

TEST_F (WooferSystemMeasurementRunTest, AFifthFailedAttemptEndsAllMeasuring)
{
    target.add ("200", extensionClass, "100");
    target.add ("100", monitorClass);
    target.add ("201", extensionClass, "101");
    target.add ("101", monitorClass);
    // One short recording for each attempt allowed; with one fewer, the last attempt would get the
    // good capture and pass.
    for (int i = 0; i < WooferRun::attemptsPerMeasurement; ++i)
        target.captures.push_back (FakeWooferTarget::capture (-20.0, -40.0, 1000));

    const auto result = run();

    EXPECT_TRUE (result.failed);
    EXPECT_EQ (files(), (juce::StringArray{"200_0F0.wav"})) << "no back woofer, monitor or later extension";
    EXPECT_EQ (target.count ("woofer"), WooferRun::attemptsPerMeasurement);
    EXPECT_EQ (target.count ("config"), 0);
    const auto outcome = WooferRun::outcomeOf (result, false);
    EXPECT_EQ (outcome.kind, WooferRun::Outcome::failed);
    EXPECT_EQ (outcome.text, "Failed to measure the system, please try again!");
    // Four calls follow the silence, one for each of the four devices put back to layout, so this
    // index changes when devices are added.
    EXPECT_EQ (target.calls[target.calls.size() - 5], "volume -130") << "silent at the end";
}

TEST_F (WooferSystemMeasurementRunTest, ADeviceGoneOfflineFailsItsAttempt)
{
    onePair();
    target.mode = 1;
    // The captures stay good, so the attempts can fail only through the device being offline after
    // playing. It is online when the run chooses its devices, otherwise it would be skipped as in
    // the test of online extensions.
    target.goingOffline.add ("200-S");

    const auto result = run();

    EXPECT_TRUE (result.failed);
    EXPECT_EQ (target.count ("woofer 200-S"), WooferRun::attemptsPerMeasurement);
}

TEST_F (WooferSystemMeasurementRunTest, ACancelBetweenTheFrontAndTheBackWooferEndsTheRun)
{
    onePair();
    // The hook runs after each playing, but the number of flags is 1 only once the front woofer
    // has played. Setting the limit to the waits made so far lets the next one report the stop,
    // while the capture is still read and accepted.
    target.afterEachPlay = [this]
    {
        if (target.flags.size() == 1)
            progress.stopAfterWaits = progress.waits; // the user presses Cancel now
    };

    const auto result = run();

    EXPECT_TRUE (result.stopped);
    EXPECT_TRUE (result.pairs.empty()) << "a pair measured in part is not handed to the optimiser";
    EXPECT_EQ (files(), (juce::StringArray{"200_0F0.wav"}));
    EXPECT_EQ (target.filesAtConfig, (juce::StringArray{"200_0F0.wav"})) << "the accepted front woofer stays recorded";
    EXPECT_EQ (WooferRun::outcomeOf (result, false).kind, WooferRun::Outcome::cancelled);
    EXPECT_EQ (WooferRun::outcomeOf (result, false).text, "You pressed cancel!");
    EXPECT_TRUE (target.calls.contains ("volume -130"));
    // 200 was added last, so its layout call closes the list.
    EXPECT_EQ (target.calls[target.calls.size() - 1], "200-S layout") << "the group's cells back at layout";
}

TEST_F (WooferSystemMeasurementRunTest, TheStatusLinesCountDownAndNameTheWoofers)
{
    onePair();

    run();

    // Five countdown lines and two woofer lines are read by index below, so a shorter list has to
    // end the test here.
    ASSERT_GE (progress.statuses.size(), 5 + 2);
    EXPECT_EQ (progress.statuses[0], "Measurement starts in 5 Seconds");
    EXPECT_EQ (progress.statuses[4], "Measurement starts in 1 Seconds");
    EXPECT_EQ (progress.statuses[5], "Measuring the front woofer...\n\rName 200");
    // Compared character by character: this line has a blank before the name, the front woofer's
    // has none.
    EXPECT_EQ (progress.statuses[6], "Measuring the back woofer...\n\r Name 200");
}
