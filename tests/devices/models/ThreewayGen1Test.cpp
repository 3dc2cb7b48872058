/*
 * Drives two three-way monitor models against a simulated device and compares the frames it
 * receives with the expected ones. The typed tests run once per model; Traits supplies the
 * device's model number and the revised flag, which picks the expected result where the two models
 * differ. Two further fixtures, each tied to one model, cover what the other model does
 * differently. Where the request order matters, a test first brings the model into a known state,
 * clears the logs and then compares the whole list of frames. Address 0 puts a model offline, so
 * values can be stored without sending.
 */
#include "devices/models/ThreewayGen1.h"
#include "common/TestStreams.h"
#include "devices/models/ThreewayGen1_1.h"
#include "support/Gen1MonitorFixture.h"

#include <gtest/gtest.h>

#include <limits>

namespace
{
using Kind = FilterKind;
using Bytes = std::vector<uint8_t>;

// The primary template is left undefined, so adding a model to ThreewayModels without its own
// specialisation stops the build instead of running with a wrong model number.
template <typename Model> struct Traits;

template <> struct Traits<ThreewayGen1>
{
    static constexpr const char* modelNumber = "Q305A";
    static constexpr bool revised = false;
};

template <> struct Traits<ThreewayGen1_1>
{
    static constexpr const char* modelNumber = "Q607A";
    static constexpr bool revised = true;
};

template <typename Model> class ThreewayTest : public Gen1MonitorFixture<Model>
{
protected:
    using Fixture = Gen1MonitorFixture<Model>;
    // Repeated here as a member so that the typed tests can reach it through this->revised. The
    // base class depends on the template parameter, so its names are not found without this-> or a
    // qualifier.
    static constexpr bool revised = Traits<Model>::revised;

    ThreewayTest() : Fixture (Traits<Model>::modelNumber) {}

    // Builds the expected frame with KNetRequests itself. A comparison against it proves which
    // gain the model passes on, not how the gain is encoded; the encoding is covered by the tests
    // that look at the device's code value.
    static Bytes optionalGainFrame (float dB)
    {
        return Fixture::built ([dB] (KNetTransaction& t) { KNetRequests::setOptionalGainGen1 (t, Fixture::addr, dB); });
    }

    // Gives the settings values that differ from a fresh model's, so that a setting lost on the
    // way shows up. The delay and the video delay differ, as do the level and the group
    // sensitivity, because they are sent as sums: 12.5 + 10 gives 22.5 ms and -4.5 + -3 gives -7.5
    // dB.
    void setEveryValue (DeviceModel& m)
    {
        m.setLevel (-4.5, false);
        m.setCalibrationLevel (-1.25);
        m.setDelay (12.5, false);
        m.setVideoDelay (10, false);
        m.setOptionalGain (12.0f, false);
        m.setCrossover (100, false);
        m.setGroupSensitivity (-3.0f);
        m.setCalibrationStatusFlag (3);
        m.setInputSelect (2, false, false, false, false);
        // The shelves and notches come from shared helpers. The frames expected further down show
        // the values: low shelf 1 at 80 Hz and -2 dB, high shelf 2 at 7000 Hz and -1.5 dB, and
        // notch i at 100 + 50i Hz, -1 - i dB and Q 0.5 + 0.25i.
        ModelTesting::setShelves (m, -2.0f);
        ModelTesting::setNotchRamp (m, 6);
    }
};

using ThreewayModels = ::testing::Types<ThreewayGen1, ThreewayGen1_1>;
// The default name generator numbers the suites by their position in the type list, so /0 in a
// test name is ThreewayGen1 and /1 is ThreewayGen1_1. Reordering the list changes which model a
// number stands for.
TYPED_TEST_SUITE (ThreewayTest, ThreewayModels, ::testing::internal::DefaultNameGenerator);

//==============================================================================
TYPED_TEST (ThreewayTest, HasSixNotchesAndListsTenSectionsForTheGraph)
{
    TypeParam fresh;
    EXPECT_EQ (fresh.getClassName(), this->revised ? "ThreewayGen1_1" : "ThreewayGen1");

    const auto sections = fresh.getActiveFilters();
    ASSERT_EQ (sections.size(), 10u) << "two and two shelves and six notches: ids 0 to 9";

    // The position in the list has to equal the section's index, because other tests pick sections
    // by position: the low shelves come first, and notch n, counted from 1, sits at 3 + n, so
    // notch 6 is section 9.
    for (size_t i = 0; i < sections.size(); ++i)
        EXPECT_EQ (sections[i].index, static_cast<int> (i));

    EXPECT_EQ (sections[4].type, "NOTCH");
    EXPECT_EQ (sections[9].type, "NOTCH");
    EXPECT_DOUBLE_EQ (sections[9].sampleRate, 48000.0);
    EXPECT_DOUBLE_EQ (sections[0].sampleRate, this->revised ? 48000.0 : 0.0)
        << "the revised kind draws its shelves at 48 kHz, the other at the rate not yet read";

    // The three variables start at values other than the expected 1000, 0 and 1, so the comparison
    // fails if getNotch leaves one of them unwritten.
    float f = 0.0f, g = 1.0f, q = 0.0f;
    fresh.getNotch (5, f, g, q);
    EXPECT_EQ (std::make_tuple (f, g, q), std::make_tuple (1000.0f, 0.0f, 1.0f));
    // Index 5 is the last notch; 6 is the first one past the bank and has to be refused.
    EXPECT_FALSE (fresh.setNotch (6, f, g, q, false));
}

TYPED_TEST (ThreewayTest, ALowShelfIsReadBackOnlyWhileItsRateIsUnknown)
{
    // The alias is bound once through this-> because model is a member of a dependent base class
    // and would not be found by its bare name.
    auto& threeway = this->model;
    float f = 100.0f, g = -6.0f;
    // The first call finds the shelf's sample rate unknown, so the model asks the device for it
    // before sending. The second call and the getter after it find the rate known and add no read,
    // which gives the order read, frame, frame.
    threeway.setLowShelf (0, f, g, false);
    threeway.setLowShelf (0, f, g, false);
    threeway.getLowShelf (0, f, g);
    float nf = 500.0f, ng = -3.0f, nq = 2.0f;
    threeway.setNotch (5, nf, ng, nq, false);
    threeway.setNotch (5, nf, ng, nq, false);

    // Shelves are numbered from 1 on the wire and notches from 0: shelf index 0 becomes number 1,
    // while notch index 5 stays 5.
    const auto frame = this->shelfFrame (1, 100.0f, -6.0f);
    EXPECT_EQ (this->received(), (std::vector<Bytes>{this->shelfRead (1), frame, frame, this->notchRead (5),
                                                     this->notchFrame (5, 500.0f, -3.0f, 2.0f),
                                                     this->notchFrame (5, 500.0f, -3.0f, 2.0f)}));
}

TYPED_TEST (ThreewayTest, SendAllSettingsEndsWithBassManagementOn)
{
    auto& threeway = this->model;
    // Going offline first lets the values be stored without any traffic. Whatever connecting and
    // the flat state send afterwards is dropped by clearLogs, so the list below holds the requests
    // of sendAllSettings alone.
    threeway.setAddress (0);
    this->setEveryValue (threeway);
    this->connect (threeway);
    // The flat state is switched on so that sendAllSettings has something to undo. If it stayed
    // on, neutral values would go out in place of the stored level and filters.
    threeway.setFlat (true);
    this->clearLogs();

    threeway.sendAllSettings();
    EXPECT_FALSE (threeway.isFlat());

    // The delay frame carries 12.5 + 10 = 22.5 ms, and the level frame -4.5 + -3 = -7.5 dB. The
    // calibration level of -1.25 dB is not part of that sum.
    std::vector<Bytes> expected{this->startup, this->dspStartup, this->delayFrame (22.5f), this->levelFrame (-7.5f)};

    if (this->revised)
        expected.push_back (this->optionalGainFrame (12.0f));

    // High shelves have the same numbers as low shelves but with 0x80 added, hence 1 and 2 for the
    // low pair and 0x81 and 0x82 for the high pair.
    expected.insert (expected.end(), {this->shelfFrame (1, 80.0f, -2.0f), this->shelfFrame (2, 100.0f, 0.0f),
                                      this->shelfFrame (0x81, 6000.0f, 0.0f), this->shelfFrame (0x82, 7000.0f, -1.5f)});

    for (int i = 0; i < 6; ++i)
        expected.push_back (this->notchFrame (i, 100.0f + 50.0f * i, -1.0f - i, 0.5f + 0.25f * i));

    // The bypass is switched off last, after the crossover has been sent, and the device then
    // reports its bass management bypass as 0.
    expected.insert (expected.end(), {this->crossoverFrame (100), this->bypassOff});
    EXPECT_EQ (this->received(), expected);
    EXPECT_EQ (this->logs.count ("unknown"), 0);
    EXPECT_EQ (static_cast<int> (this->device.getValue ("bassManagementBypass", "on")), 0);

    if (this->revised)
    {
        EXPECT_EQ (static_cast<int> (this->device.getValue ("optionalGain", "code")), 2);
    }

    this->clearLogs();
    threeway.setAddress (0);
    threeway.sendAllSettings();
    EXPECT_TRUE (this->network->getReceivedFrames().empty()) << "offline: nothing at all";
}

TYPED_TEST (ThreewayTest, FactoryResetStoresFullBandAndRestoresTheCrossoverAfterTheStore)
{
    auto& threeway = this->model;
    threeway.setVideoDelay (10, false);
    threeway.setCrossover (100, false);
    threeway.setOptionalGain (6.0f, false);
    // Sending everything beforehand matters because a filter whose rate is unknown is preceded by
    // a read request, and such reads would appear between the frames expected from the reset.
    threeway.sendAllSettings(); // every rate known
    this->clearLogs();

    EXPECT_TRUE (threeway.factoryReset());

    // The reset zeroes the model's own delay, but the video delay remains in the sum, so 0 + 10 =
    // 10 ms is sent. The filters follow with zero gain at their default frequencies.
    std::vector<Bytes> expected{this->delayFrame (10.0f), this->shelfFrame (1, 100.0f, 0.0f),
                                this->shelfFrame (2, 100.0f, 0.0f), this->shelfFrame (0x81, 6000.0f, 0.0f),
                                this->shelfFrame (0x82, 6000.0f, 0.0f)};

    for (int i = 0; i < 6; ++i)
        expected.push_back (this->notchFrame (i, 1000.0f, 0.0f, 1.0f));

    expected.push_back (this->startupLevel0dB);

    // The raw frame is the power saving request with delay 0 and code 0. It comes before the
    // neutral optional gain, and both are sent just by the revised kind.
    if (this->revised)
        expected.insert (expected.end(),
                         {Bytes{this->addr, 0x10, 0x02, 0x85, 0x00, 0x00, 0x00}, this->optionalGainFrame (0.0f)});

    // The order decides what ends up in memory. Crossover 1 goes out before the store, so full
    // band is what the device keeps, and 100 goes out after it, so the running device gets its
    // crossover back. Restoring before the store would write 100 to memory.
    expected.insert (expected.end(), {this->crossoverFrame (1), this->store, this->crossoverFrame (100)});
    EXPECT_EQ (this->received(), expected);
    EXPECT_TRUE (this->sleeper.getPauses().empty()) << "no wait in this sequence";
    EXPECT_EQ (static_cast<int> (this->device.getStoredValue ("crossover", "hz")), 1) << "memory: full band";
    EXPECT_EQ (static_cast<int> (this->device.getValue ("crossover", "hz")), 100) << "live: the stored crossover";

    if (this->revised)
    {
        EXPECT_EQ (static_cast<int> (this->device.getStoredValue ("optionalGain", "code")), 0);
        EXPECT_EQ (static_cast<int> (this->device.getStoredValue ("powerSavingGen1", "delay")), 0);
    }

    int hz = 0;
    EXPECT_EQ (threeway.getCrossover (hz), 100) << "nothing is stored in the model";

    this->clearLogs();
    // With the store refused, the reset stops there: the store is the last frame received, the
    // restoring crossover frame is not sent, and the device is left at 1.
    this->device.failRequests ("storeSettingsGen1", sim::RequestFault::notAcknowledged);
    EXPECT_FALSE (threeway.factoryReset());
    EXPECT_EQ (this->received().back(), this->store);
    EXPECT_EQ (static_cast<int> (this->device.getValue ("crossover", "hz")), 1) << "the device keeps full band";
}

TYPED_TEST (ThreewayTest, TheSetupSectionKeepsTheNotchRates)
{
    auto& threeway = this->model;
    // Blocks are numbered from 1 in the text, so Notch:2 fills index 1 and Notch:6 fills index 5.
    // Notch:7 lies past the bank; the section is still accepted, but that block is dropped and
    // does not come back when the section is written.
    EXPECT_TRUE (ModelTesting::readSection (threeway,
                                            "Notch:2\r\nFrequency:900\r\nGain:-4\r\nQ_Value:3\r\nSR:48000\r\n"
                                            "Notch:6\r\nFrequency:2000\r\nGain:-5\r\nQ_Value:4\r\nSR:44100\r\n"
                                            "Notch:7\r\nFrequency:1\r\nGain:-9\r\nQ_Value:1\r\nSR:1\r\n"
                                            "LP_Shelve:1\r\nFrequency:80\r\nGain:-2\r\nSR:48000\r\nData_End:\r\n"));

    float f = 0.0f, g = 0.0f, q = 0.0f;
    // The getters are called for their side effect: with an unknown rate they would ask the
    // device. The values from both notch calls are overwritten, and only the shelf's are compared.
    threeway.getNotch (1, f, g, q);
    threeway.getNotch (5, f, g, q);
    threeway.getLowShelf (0, f, g);
    EXPECT_EQ (std::make_tuple (f, g), std::make_tuple (80.0f, -2.0f));
    EXPECT_TRUE (this->received().empty()) << "every rate came from the file";

    float nf = 2000.0f, ng = -5.0f, nq = 4.0f;
    threeway.setNotch (5, nf, ng, nq, false);
    // The frame is expected with 44100, the rate from the SR line of Notch:6, which shows that a
    // rate read from the text takes part in what is sent later.
    EXPECT_EQ (this->received(), (std::vector<Bytes>{this->notchFrame (5, 2000.0f, -5.0f, 4.0f, 44100)}));

    const auto text = juce::String (this->writtenSection (threeway));
    EXPECT_TRUE (text.contains ("Notch:2\r\nFrequency:900\r\nGain:-4\r\nQ_Value:3\r\nSR:48000\r\n"));
    EXPECT_TRUE (text.contains ("Notch:6\r\n"));
    EXPECT_FALSE (text.contains ("Notch:7"));
}

TYPED_TEST (ThreewayTest, TheSetupSectionReadsBackIntoAFreshModel)
{
    auto& threeway = this->model;
    this->setEveryValue (threeway);
    threeway.setSerialNumber (4242);
    const auto text = this->writtenSection (threeway);

    TypeParam copy;
    EXPECT_TRUE (ModelTesting::readSection (copy, text));
    // Comparing the rewritten text covers the keys in one step, including the SR lines that the
    // other getters do not return.
    EXPECT_EQ (this->writtenSection (copy), text) << "rates included";

    const auto lines = ModelTesting::sectionLines (text);
    EXPECT_EQ (lines[0], this->revised ? "Class:ThreewayGen1_1" : "Class:ThreewayGen1");
    EXPECT_EQ (lines.size(), this->revised ? 64 : 63) << "six notch blocks, and the optional gain in the revised kind";
    EXPECT_EQ (lines[5], "Calibration_Level:-1.25");
    EXPECT_EQ (lines[6], this->revised ? "Optional_Gain:12" : "Time-of-flight_Compensation:12.5");

    float optionalGain = 0.0f;
    copy.getOptionalGain (optionalGain);
    EXPECT_FLOAT_EQ (optionalGain, this->revised ? 12.0f : 0.0f);
}

TYPED_TEST (ThreewayTest, TheOptimiserTextFillsSixNotches)
{
    auto& threeway = this->model;
    // Notches are numbered from 1 here too: Notch_5 lands in section 8 and Notch_6 in section 9.
    // Notch_7 has no counterpart and is passed over without making the import fail.
    auto stream = TestStreams::streamOf ("[Notch_5_Frequency_Hz] 555\n[Notch_5_Gain_dB] -5\n[Notch_5_Q] 5\n"
                                         "[Notch_6_Frequency_Hz] 666\n[Notch_6_Gain_dB] -6\n[Notch_6_Q] 6\n"
                                         "[Notch_7_Frequency_Hz] 777\n[Level_dB] -1\n");
    EXPECT_TRUE (threeway.importCalibrationText (stream));

    const auto s = threeway.getActiveFilters();
    EXPECT_EQ (std::make_tuple (s[8].frequency, s[8].gain, s[8].q), std::make_tuple (555.0, -5.0, 5.0));
    EXPECT_EQ (std::make_tuple (s[9].frequency, s[9].gain, s[9].q), std::make_tuple (666.0, -6.0, 6.0));
    EXPECT_DOUBLE_EQ (threeway.getLevel(), -1.0);
    EXPECT_EQ (threeway.getCalibrationStatusFlag(), 1);
    EXPECT_TRUE (this->received().empty());
}

TYPED_TEST (ThreewayTest, TheRoomFitResultPlacesTheFifthAndSixthNotchesInNotches5And6)
{
    auto& threeway = this->model;
    const auto object = juce::JSON::parse (R"({"delayrel": 0.002, "levelcorrdb": -1.5, "filter": {"sos": [
        {"type": "NOTCH", "fc": 100, "g": -1, "q": 1},
        {"type": "NOTCH", "fc": 200, "g": -2, "q": 2},
        {"type": "NOTCH", "fc": 300, "g": -3, "q": 3},
        {"type": "LPS", "fc": 90, "g": -1},
        {"type": "NOTCH", "fc": 400, "g": -4, "q": 4},
        {"type": "NOTCH", "fc": 500, "g": -5, "q": 5},
        {"type": "NOTCH", "fc": 600, "g": -6, "q": 6},
        {"type": "NOTCH", "fc": 700, "g": -7, "q": 7}]}})");
    EXPECT_TRUE (threeway.importRoomFitResult (object));

    const auto s = threeway.getActiveFilters();
    // The first four notches are not placed in the order they arrive. The first (100 Hz) goes to
    // notch 2, the second to notch 4, the third to notch 1 and the fourth to notch 3. The fifth
    // and sixth go to notches 5 and 6, and the seventh is logged as having no place.
    const double expectedNotchHz[] = {300.0, 100.0, 400.0, 200.0, 500.0, 600.0};

    for (size_t i = 0; i < 6; ++i)
        EXPECT_DOUBLE_EQ (s[4 + i].frequency, expectedNotchHz[i]) << "notch " << i + 1;

    // The single LPS element fills the second low shelf, section 1. The level is the correction
    // with its sign turned, so -1.5 becomes 1.5 dB.
    EXPECT_DOUBLE_EQ (s[1].frequency, 90.0);
    EXPECT_DOUBLE_EQ (threeway.getLevel(), 1.5);
    EXPECT_EQ (threeway.getCalibrationStatusFlag(), 3);
    EXPECT_EQ (this->logs.count ("calibration notch 7 has no place"), 1);

    TypeParam four;
    float f = 5000.0f, g = -5.0f, q = 5.0f;
    // Notch 5 gets recognisable values first. A result with four notches does not reach notches 5
    // and 6, so these have to survive the import, unlike on a model that clears the unused ones.
    four.setNotch (4, f, g, q, false);
    EXPECT_TRUE (four.importRoomFitResult (juce::JSON::parse (R"({"filter": {"sos": [
        {"type": "NOTCH", "fc": 100, "g": -1, "q": 1}, {"type": "NOTCH", "fc": 200, "g": -2, "q": 2},
        {"type": "NOTCH", "fc": 300, "g": -3, "q": 3}, {"type": "NOTCH", "fc": 400, "g": -4, "q": 4}]}})")));
    const auto t = four.getActiveFilters();
    EXPECT_EQ (std::make_pair (t[4].frequency, t[7].frequency), std::make_pair (300.0, 200.0));
    EXPECT_EQ (std::make_pair (t[8].frequency, t[8].gain), std::make_pair (5000.0, -5.0)) << "notch 5 kept";
    EXPECT_DOUBLE_EQ (t[9].frequency, 1000.0) << "notch 6 kept";
}

TYPED_TEST (ThreewayTest, AnOfflineModelSendsNothing)
{
    auto& threeway = this->model;
    threeway.setAddress (0);
    EXPECT_FALSE (threeway.setOptionalGain (6.0f, false));
    EXPECT_FALSE (threeway.setPowerSaving (10, 1));
    int delayMinutes = 0, code = 0;
    EXPECT_FALSE (threeway.getPowerSaving (delayMinutes, code));
    EXPECT_FALSE (threeway.factoryReset());
    EXPECT_FALSE (threeway.prepareForMeasurement (-20.0f, 0, true, true));
    EXPECT_FALSE (threeway.initializeNode());
    EXPECT_FALSE (threeway.setInputSelect (0, false, false, true, false));
    EXPECT_TRUE (this->network->getReceivedFrames().empty());
    // The call above returned false because nothing could be sent, yet the chosen input is stored.
    // False from a setter therefore does not mean that the model is unchanged.
    EXPECT_EQ (threeway.getInputSelect(), 0);
}

//==============================================================================
class ThreewayGen1Test : public ThreewayTest<ThreewayGen1>
{
};

TEST_F (ThreewayGen1Test, HasNoOptionalGainNorPowerSavingAndItsStatusCarriesTheLevel)
{
    EXPECT_FALSE (model.setOptionalGain (12.0f, false));
    float optionalGain = 9.0f;
    EXPECT_FALSE (model.getOptionalGain (optionalGain));
    EXPECT_FLOAT_EQ (optionalGain, 9.0f) << "not written";
    EXPECT_FALSE (model.setPowerSaving (30, 1));

    model.setFlat (true);
    // A test signal and the flat state are the two cases in which the revised kind sends a neutral
    // optional gain; here the device must not see that request at all.
    EXPECT_TRUE (model.setTestSignal (true, false, 0, false, false, false, false, false, false, 0, 0));
    EXPECT_EQ (device.countRequests ("setOptionalGainGen1"), 0);
    EXPECT_EQ (logs.count ("unknown"), 0);
    EXPECT_FALSE (juce::String (writtenSection (model)).contains ("Optional_Gain"));

    device.scriptReply ("requestStatusGen1", {0x01, 0x00, 0x00, 0x00});
    DeviceModel::StatusBytes status{};
    double levelDb = 1.0;
    EXPECT_TRUE (model.readStatus (status, levelDb));
    // The level starts at 1 so that a value left unwritten would be noticed. The expected -12.04
    // dB is 20 log10 (0.25), an amplitude of one quarter.
    EXPECT_NEAR (levelDb, -12.04, 0.01);
}

TEST_F (ThreewayGen1Test, PreparingAMeasurementEndsWithTheMeasurementState)
{
    EXPECT_TRUE (model.prepareForMeasurement (-20.0f, 0, false, false));
    // The signal frame is the last one here. The revised kind adds two more frames after it, so
    // the two models need separate tests for the end of this sequence.
    EXPECT_EQ (received().back(), signalFrame (false, false, false, true, false, false, false, false));
}

//==============================================================================
class RevisedThreewayTest : public ThreewayTest<ThreewayGen1_1>
{
protected:
    void deviceReportsPowerSaving (int delayMinutes, int code)
    {
        // Writes straight into the simulated device's parameters without a request, so the
        // received log holds just what the model sends.
        device.getParameters().setValue ("powerSavingGen1", "delay", delayMinutes);
        device.getParameters().setValue ("powerSavingGen1", "code", code);
    }

    static Bytes powerSavingFrame (int delayMinutes, int code)
    {
        return built ([=] (KNetTransaction& t) { KNetRequests::setPowerSavingGen1 (t, addr, delayMinutes, code); });
    }

    // Differs from the write request in the 0x80 added to the third byte: 0x82 reads where 0x02
    // writes.
    static inline const Bytes powerSavingRead{addr, 0x10, 0x82, 0x85};
};

TEST_F (RevisedThreewayTest, TheOptionalGainIsSentAsItsCode)
{
    struct Case
    {
        float dB;
        int stored;
        int code;
    };
    // Exactly 6, 12 and 18 dB give codes 1, 2 and 3, and the other gains here give 0. The model
    // stores the gain cut to a whole number, so 7.5 is stored as 7 and sent as code 0, and NaN is
    // stored as 0.
    for (const auto& c : {Case{12.0f, 12, 2}, Case{7.5f, 7, 0}, Case{6.0f, 6, 1}, Case{18.0f, 18, 3},
                          Case{-6.0f, -6, 0}, Case{std::numeric_limits<float>::quiet_NaN(), 0, 0}})
    {
        clearLogs();
        EXPECT_TRUE (model.setOptionalGain (c.dB, false));
        float stored = -1.0f;
        EXPECT_FALSE (model.getOptionalGain (stored)) << "the getter never reports success";
        EXPECT_FLOAT_EQ (stored, static_cast<float> (c.stored));
        EXPECT_EQ (received(), (std::vector<Bytes>{optionalGainFrame (c.dB)}));
        EXPECT_EQ (static_cast<int> (device.getValue ("optionalGain", "code")), c.code) << c.dB;
    }

    model.setOptionalGain (12.0f, false);
    model.setOptionalGain (18.0f, true);
    float stored = 0.0f;
    model.getOptionalGain (stored);
    EXPECT_FLOAT_EQ (stored, 12.0f) << "noStore";
}

TEST_F (RevisedThreewayTest, NoiseAndFlatPlayWithTheOptionalGainNeutralised)
{
    // Makes the filter rates known, so that the count of 13 requests further down is not raised by
    // reads.
    model.sendAllSettings();
    model.setOptionalGain (12.0f, false);
    clearLogs();

    EXPECT_TRUE (model.setTestSignal (true, false, 0, false, false, false, true, false, false, 0, 0));
    // The neutral gain has to arrive before the signal starts; in the other order the signal would
    // first play with the 12 dB gain in effect.
    EXPECT_EQ (received(), (std::vector<Bytes>{optionalGainFrame (0.0f),
                                               signalFrame (true, false, false, false, false, true, false, false)}));

    clearLogs();
    model.setFlat (true);
    const auto requests = received();
    ASSERT_EQ (requests.size(), 13u) << "delay, level, optional gain and ten neutral filters";
    EXPECT_EQ (requests[2], optionalGainFrame (0.0f));
    float stored = 0.0f;
    model.getOptionalGain (stored);
    EXPECT_FLOAT_EQ (stored, 12.0f);
}

TEST_F (RevisedThreewayTest, PowerSavingIsAReadModifyWriteOfTheDevicesValues)
{
    struct Case
    {
        int delay, sensitivity;
        Bytes sent;
    };
    // A value of -1 keeps what the device reports, here delay 10 and code 0x30. Sensitivity 1
    // gives code 0x10 and 0 gives 0x00, while the cases with 5 and 2 are sent with 0x30. The delay
    // is limited to one byte: 300 becomes 255.
    const Case cases[] = {
        {30, 1, {addr, 0x10, 0x02, 0x85, 0x10, 0x00, 0x1E}},
        {-1, -1, powerSavingFrame (10, 0x30)},
        {-1, 0, powerSavingFrame (10, 0x00)},
        {0, -1, powerSavingFrame (0, 0x30)},
        {5, 5, powerSavingFrame (5, 0x30)},
        {300, 2, powerSavingFrame (255, 0x30)},
    };

    for (const auto& c : cases)
    {
        // Set again for each case, because the previous case's write has changed the values that
        // the next read would return.
        deviceReportsPowerSaving (10, 0x30);
        clearLogs();
        EXPECT_TRUE (model.setPowerSaving (c.delay, c.sensitivity)) << c.delay << " " << c.sensitivity;
        EXPECT_EQ (received(), (std::vector<Bytes>{powerSavingRead, c.sent})) << c.delay << " " << c.sensitivity;
    }

    int delayMinutes = 0, code = 0;
    EXPECT_TRUE (model.getPowerSaving (delayMinutes, code));
    EXPECT_EQ (std::make_pair (delayMinutes, code), std::make_pair (255, 0x30));

    clearLogs();
    // The three failing reads serve the three calls below. With both values given, the write goes
    // out even without the read. With a -1 there is nothing to put in its place, so the call is
    // refused and no write follows, leaving one write among four requests.
    device.failRequests ("readPowerSavingGen1", sim::RequestFault::notAcknowledged, 3);
    EXPECT_TRUE (model.setPowerSaving (20, 1)) << "nothing to keep: it goes out without the read-back";
    EXPECT_FALSE (model.setPowerSaving (-1, 1));
    EXPECT_FALSE (model.setPowerSaving (20, -1));
    EXPECT_EQ (received(),
               (std::vector<Bytes>{powerSavingRead, powerSavingFrame (20, 0x10), powerSavingRead, powerSavingRead}));
    EXPECT_EQ (logs.count ("power saving not read back"), 2);

    device.scriptReply ("readPowerSavingGen1", {0x10, 0x00});
    delayMinutes = 7, code = 7;
    EXPECT_FALSE (model.getPowerSaving (delayMinutes, code));
    EXPECT_EQ (std::make_pair (delayMinutes, code), std::make_pair (7, 7)) << "a short reply is not read";
}

TEST_F (RevisedThreewayTest, TheStatusCarriesNoLevel)
{
    device.scriptReply ("requestStatusGen1", {0x01, 0x02, 0x03, 0x04});
    DeviceModel::StatusBytes status{};
    double levelDb = 1.0;
    EXPECT_TRUE (model.readStatus (status, levelDb));
    // The four reply bytes fill the front of the eight-byte status and the rest stays 0. The level
    // variable keeps its starting value, whereas the other model writes it from the same request.
    EXPECT_EQ (status, (DeviceModel::StatusBytes{1, 2, 3, 4, 0, 0, 0, 0}));
    EXPECT_DOUBLE_EQ (levelDb, 1.0) << "left as it was";

    // The switch is read from the lowest bit of the first byte: 0x01 counts as on, and 0xFE, with
    // all the other bits set, as off.
    device.scriptReply ("requestStatusGen1", {0x01, 0x00, 0x00, 0x00});
    EXPECT_TRUE (model.isStoredSwitchOn());
    device.scriptReply ("requestStatusGen1", {0xFE, 0x00, 0x00, 0x00});
    EXPECT_FALSE (model.isStoredSwitchOn());
}

TEST_F (RevisedThreewayTest, PreparingAMeasurementEndsByRestoringTheCrossover)
{
    model.setCrossover (90, false);
    clearLogs();

    EXPECT_TRUE (model.prepareForMeasurement (-20.0f, 0, false, true));
    const auto requests = received();
    // Stops the test before the size arithmetic below, since size() - 3 on a shorter list would
    // wrap around to a huge unsigned index.
    ASSERT_GE (requests.size(), 3u);
    EXPECT_EQ (requests[requests.size() - 3], signalFrame (false, false, false, true, false, false, false, false));
    EXPECT_EQ (requests[requests.size() - 2], (Bytes{addr, 0x2B, 0x05}));
    EXPECT_EQ (requests.back(), crossoverFrame (90));
    EXPECT_EQ (device.getSignalMode(), 5);
}

TEST_F (RevisedThreewayTest, CopiesNeverTakeTheOptionalGainAndRestoreBringsItBack)
{
    setEveryValue (model);

    for (const bool withCalibration : {true, false})
    {
        ThreewayGen1_1 copy (model, withCalibration);
        float optionalGain = 1.0f;
        copy.getOptionalGain (optionalGain);
        // The variable starts at 1, so the 0 has to come from the copy. Crossover and input
        // selection are copied in both modes, while the sixth notch, -6 dB in the source, arrives
        // only with the calibration.
        EXPECT_FLOAT_EQ (optionalGain, 0.0f);
        int hz = 0;
        EXPECT_EQ (copy.getCrossover (hz), 100);
        EXPECT_EQ (copy.getInputSelect(), 2);
        const auto s = copy.getActiveFilters();
        EXPECT_DOUBLE_EQ (s[9].gain, withCalibration ? -6.0 : 0.0);
    }

    model.backupSettings();
    model.setOptionalGain (18.0f, false);
    model.restoreSettings();
    float optionalGain = 0.0f;
    model.getOptionalGain (optionalGain);
    EXPECT_FLOAT_EQ (optionalGain, 12.0f);
}
} // namespace
