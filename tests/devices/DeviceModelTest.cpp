/*
 * Tests what the base of the device models does by itself, mostly through ProbeModel, a model with
 * next to nothing of its own. Covered are the text section it writes and reads, the number rules,
 * the filter list, copying, and the setters. A setter stores its value first, then sends it, and
 * returns true only for an acknowledged request, so a false result does not mean that nothing was
 * stored. The online tests pair a model with a simulated device by engine, address and serial
 * number. TwowayGen2 stands in where a class with a longer filter list or more operations is
 * needed.
 */
#include "devices/DeviceModel.h"
#include "common/TestStreams.h"
#include "devices/InertModel.h"
#include "devices/models/TwowayGen2.h"
#include "support/ModelFixture.h"
#include "support/ModelTesting.h"

#include <gtest/gtest.h>

namespace
{
/** The base alone: every operation a class must give does the least it can (InertModel), the
    level, delay and calibration level read their fields, and the crossover follows the setter
    convention with a request of its own. */
class ProbeModel final : public InertModel
{
public:
    // Written as the section's Class line. The copying constructor below leaves it out, so a copy
    // has an empty class name, and a test relies on that.
    ProbeModel() { className = "ProbeModel"; }
    // Adds nothing to the base, so that the tests of copying see just what the base carries over.
    ProbeModel (const ProbeModel& other, bool copyCalibration) : InertModel (other, copyCalibration) {}

    int getInputSelect() override { return inputSelect; }
    int getAesChannel (int input) override { return getInputChannel (input); }
    void setFlat (bool shouldBeFlat) override { flat = shouldBeFlat; }
    // The comma stores the level and then yields false, because nothing is sent.
    bool setLevel (double dB, bool) override { return level = dB, false; }
    double getLevel() override { return level; }
    void setCalibrationLevel (double dB) override { calibrationLevel = dB; }
    double getCalibrationLevel() override { return calibrationLevelOrZero(); }
    double getDelay() override { return delay; }
    int getCrossover (int& hz) override { return hz = crossover; }

    // Stores unless told not to, then sends and returns the acknowledgement. The storing comes
    // first, so the value stays even when the device is offline or does not answer. The frequency
    // goes out in one byte, 90 as 0x00 0x5A; above 255 the upper bits would be lost.
    bool setCrossover (int hz, bool noStore) override
    {
        if (!noStore)
            crossover = hz;

        return link.transactBytes (0x3B, {0x00, static_cast<uint8_t> (hz)});
    }

    /** Fields the tests set directly. */
    void setAll()
    {
        // All but the input channels show up in the section text of the first test. The fractions
        // are exact in binary, so they are written without rounding.
        level = -3.5;
        calibrationLevel = -12.25;
        delay = 1.5;
        videoDelay = 40.0;
        groupSensitivity = -2.0f;
        groupDelayCompensation = 1;
        calibrationGroupId = 3;
        subwooferGroupId = 4;
        calibrationStatusFlag = 1;
        inputSelect = 3;
        groupOn = false;
        setSerialNumber (1193046);
        setInputChannels (1, 2, 3, 0);
    }

    // These getters give the tests fields of the base as they are stored, to compare after reading
    // or copying.
    double getVideoDelayField() const { return videoDelay; }
    double getDelayField() const { return delay; }
    float getRateFlatness() const { return rateFlatness; }
    float getRateCorrelated() const { return rateCorrelated; }
    int getGroupDelayCompensationField() const { return groupDelayCompensation; }

    // Public, so that a test can compare the stored value with what a setter returned and sent.
    int crossover = 85;
};

using ModelTesting::writtenSection;

//==============================================================================
TEST (DeviceModelSection, TheBaseWritesExactlyItsFifteenLines)
{
    ProbeModel model;
    model.setAll();

    // The text is compared as a whole, which fixes the order of the lines, the CR LF ends and the
    // number format: 40.0 is written as 40 and a false Group_ON as 0. A new key in the base has to
    // be added here.
    EXPECT_EQ (writtenSection (model), "Class:ProbeModel\r\n"
                                       "----------------------------------------------\r\n"
                                       "Serial:1193046\r\n"
                                       "Level_Sensitivity:-3.5\r\n"
                                       "Calibration_Level:-12.25\r\n"
                                       "Time-of-flight_Compensation:1.5\r\n"
                                       "Video_Delay:40\r\n"
                                       "Group_Sensitivity:-2\r\n"
                                       "GroupDelayCompensation:1\r\n"
                                       "CalibrationGroupID:3\r\n"
                                       "SubwooferGroupID:4\r\n"
                                       "CalibrationStatusFlag:1\r\n"
                                       "Input:3\r\n"
                                       "Group_ON:0\r\n"
                                       "Data_End:\r\n");
}

TEST (DeviceModelSection, TheBaseReadsWhatItWroteInAnyOrder)
{
    ProbeModel source;
    source.setAll();
    const auto text = writtenSection (source);

    juce::StringArray lines;
    lines.addLines (juce::String (text));
    lines.removeEmptyStrings();
    // Counted from 0, these are Level_Sensitivity and CalibrationStatusFlag. Data_End must stay
    // last, because reading stops there.
    std::swap (lines.getReference (3), lines.getReference (11)); // a shuffled section

    ProbeModel copy;
    EXPECT_TRUE (ModelTesting::readSection (copy, lines.joinIntoString ("\r\n").toStdString() + "\r\n"));
    // Writing uses its own fixed order, so the shuffled input comes out as the original text.
    EXPECT_EQ (writtenSection (copy), text);
}

// Shared by the tests of both line readers: a line without its end, and the key and value it has
// to split into.
struct LineCase
{
    const char* line;
    const char* expectedKey;
    const char* expectedValue;
};

TEST (DeviceModelSection, TheLineReaderSplitsAtTheFirstColon)
{
    const LineCase cases[] = {
        {"Name: a:b", "Name", "a:b"},          // later colons stay in the value
        {"\t Name:\t value", "Name", "value"}, // white space before the key and after the colon goes
        {"Na\tme :v", "Name ", "v"},           // tabs leave the key, a blank before the colon stays
        {"no colon here", " ", ""},            // a key no reader knows
        {"Serial:", "Serial", ""},
    };

    for (const auto& c : cases)
    {
        ProbeModel model;
        auto stream = TestStreams::streamOf (std::string (c.line) + "\r\n");
        juce::String key, value;
        // True says that a line was read, not that it made sense: the line without a colon gives
        // it as well, with a blank as its key.
        EXPECT_TRUE (model.readSetupLine (stream, key, value)) << c.line;
        EXPECT_EQ (key, c.expectedKey) << c.line;
        EXPECT_EQ (value, c.expectedValue) << c.line;
    }
}

// The key ends at the first closing bracket, so "[Model] Q201A ]x" keeps its second bracket in the
// value. The blank after the key is dropped. The reader is static and needs no model, and the
// lines end in LF alone here.
TEST (DeviceModelSection, TheCalibrationLineReaderKeepsTheBracketsOfTheKey)
{
    const LineCase cases[] = {
        {"[Level_dB] -3.5", "[Level_dB]", "-3.5"},
        {"[Model] Q201A ]x", "[Model]", "Q201A ]x"}, // a bracket in the value stays there
        {"no bracket", " ", ""},
    };

    for (const auto& c : cases)
    {
        auto stream = TestStreams::streamOf (std::string (c.line) + "\n");
        juce::String key, value;
        EXPECT_TRUE (DeviceModel::readCalibrationTextLine (stream, key, value)) << c.line;
        EXPECT_EQ (key, c.expectedKey) << c.line;
        EXPECT_EQ (value, c.expectedValue) << c.line;
    }
}

// The same text "-3,5" shows two rules: the level takes the comma as a decimal point and gives
// -3.5, while the group sensitivity stops at whole numbers and gives -3. Video delay and serial
// number lose their fractions, 12.9 to 12 and 42.9 to 42. The level of 7 after Data_End must not
// be read, so -3.5 stays.
TEST (DeviceModelSection, CommonKeysFollowTheirOwnNumberRules)
{
    ProbeModel model;
    EXPECT_TRUE (ModelTesting::readSection (model, "Level_Sensitivity:-3,5\r\n"
                                                   "Group_Sensitivity:-3,5\r\n"
                                                   "Video_Delay:12.9\r\n"
                                                   "Calibration_Level:-999\r\n"
                                                   "Time-of-flight_Compensation:abc\r\n"
                                                   "Group_ON:no\r\n"
                                                   "Serial:42.9\r\n"
                                                   "Unknown_Key:5\r\n"
                                                   "Data_End:\r\n"
                                                   "Level_Sensitivity:7\r\n"));
    EXPECT_DOUBLE_EQ (model.getLevel(), -3.5);
    EXPECT_FLOAT_EQ (model.getGroupSensitivity(), -3.0f);
    EXPECT_DOUBLE_EQ (model.getVideoDelayField(), 12.0);
    EXPECT_DOUBLE_EQ (model.getCalibrationLevel(), 0.0) << "-999 means none";
    EXPECT_DOUBLE_EQ (model.getDelayField(), 0.0) << "unparsable numbers read as 0";
    EXPECT_TRUE (model.isGroupOn()) << "on unless exactly \"0\"";
    EXPECT_EQ (model.getSerialNumber(), 42);
    EXPECT_EQ (model.getGroupDelayCompensationField(), 2) << "a missing key keeps the constructor's value";
}

TEST (DeviceModelSection, ASectionWithoutDataEndReadsWhatItHasAndReturnsFalse)
{
    ProbeModel model;
    // The last line has no line end and is still taken. A false result therefore means that the
    // end mark was missing, not that the model is unchanged.
    EXPECT_FALSE (ModelTesting::readSection (model, "Level_Sensitivity:-6\r\nGroup_ON:0"));
    EXPECT_DOUBLE_EQ (model.getLevel(), -6.0);
    EXPECT_FALSE (model.isGroupOn());
}

TEST (DeviceModelStatics, PhaseBecomesDelay)
{
    struct Case
    {
        int degrees, frequency;
        double ms;
    };
    // The delay is the phase's share of one period. At 100 Hz a period is 10 ms, so 90 degrees
    // give 2.5 ms; -90 counts as 270 and gives 7.5, never a negative delay. At 50 Hz half a turn
    // is 10 ms, while 49 Hz gives no delay.
    const Case cases[] = {{90, 100, 2.5}, {-90, 100, 7.5}, {0, 100, 0.0}, {90, 49, 0.0}, {180, 50, 10.0}};

    for (const auto& c : cases)
        EXPECT_NEAR (DeviceModel::phaseToDelayMs (c.degrees, c.frequency), c.ms, 1e-6)
            << c.degrees << " " << c.frequency;

    EXPECT_DOUBLE_EQ (DeviceModel::parseDecimal ("-3,5"), -3.5);
    // A number too large for a double is cut to the largest float instead of becoming infinite.
    EXPECT_DOUBLE_EQ (DeviceModel::parseDecimal ("1e999"), 3.4028234663852886e38);
}

//==============================================================================
TEST (DeviceModelFilters, TheDefaultListHoldsTwentyNotchesAtTheirPositions)
{
    ProbeModel model;
    const auto filters = model.getFilters();
    ASSERT_EQ (filters.size(), 20u);

    // The frequency follows from the position: 0 Hz at position 0 and 1000 Hz at position 10.
    // These two are measured at 1000 Hz below, where the first does nothing and the second gives
    // its full -10 dB.
    for (int p = 0; p < 20; ++p)
    {
        const auto& f = filters[static_cast<size_t> (p)];
        EXPECT_EQ (f.index, p);
        EXPECT_EQ (f.type, "NOTCH");
        EXPECT_EQ (f.kind, "DEVICE");
        EXPECT_DOUBLE_EQ (f.frequency, 100.0 * p);
        EXPECT_DOUBLE_EQ (f.gain, -10.0);
        EXPECT_DOUBLE_EQ (f.q, 10.0);
        EXPECT_DOUBLE_EQ (f.sampleRate, 48000.0);
    }

    EXPECT_NEAR (filters[0].getMagnitudeDb (1000.0f), 0.0f, 1e-4f) << "at 0 Hz the section is flat";
    EXPECT_NEAR (filters[10].getMagnitudeDb (1000.0f), -10.0f, 0.01f);
}

TEST (DeviceModelFilters, SetFilterComputesAndReplacesTheSectionAtItsIndex)
{
    ProbeModel model;
    FilterSection section;
    section.index = 5;
    section.frequency = 250.0;
    section.gain = 6.0;
    section.q = 2.0;
    section.sampleRate = 48000.0;

    // The section is handed over with frequency, gain and q but no coefficients. Measured at its
    // own frequency, the stored one must give the whole 6 dB, which shows that setFilter worked
    // them out.
    EXPECT_TRUE (model.setFilter (section));
    const auto stored = model.getFilters()[5];
    EXPECT_DOUBLE_EQ (stored.frequency, 250.0);
    EXPECT_NEAR (stored.getMagnitudeDb (250.0f), 6.0f, 0.01f) << "coefficients computed";

    // Valid positions are 0 to 19, so 20 is the first one beyond the end. A refused section
    // neither lengthens the list nor throws.
    section.index = 20;
    EXPECT_FALSE (model.setFilter (section)) << "a position outside the list is dropped";
    section.index = -1;
    EXPECT_FALSE (model.setFilter (section));
    EXPECT_EQ (model.getFilters().size(), 20u);

    // ProbeModel adds no sections when copied, so even position 0 lies outside the list.
    ProbeModel copy (model, true);
    section.index = 0;
    EXPECT_FALSE (copy.setFilter (section)) << "a copy starts with an empty list";
}

TEST (DeviceModelFilters, AChangedSectionStaysWithItsOwnModel)
{
    // Models of a class start from one list; a change to one never shows in another, old or new.
    ProbeModel changed, other;
    // The others exist before the change and the fresh models are made after it. Both have to be
    // looked at, since a shared list could leak the change either way.
    TwowayGen2 changedTwoway, otherTwoway;
    const auto before = other.getFilters()[5].frequency;
    const auto twowayBefore = otherTwoway.getFilters()[25].frequency;

    for (DeviceModel* model : {static_cast<DeviceModel*> (&changed), static_cast<DeviceModel*> (&changedTwoway)})
    {
        // Position 25 lies beyond the base's twenty sections, so it tests the longer list of forty
        // that TwowayGen2 brings.
        const int position = model == &changed ? 5 : 25;
        auto section = model->getFilters()[static_cast<size_t> (position)];
        // Set explicitly, because setFilter goes by the index inside the section, not by the place
        // it was read from.
        section.index = position;
        section.frequency = 4321.0;
        ASSERT_TRUE (model->setFilter (section));
        EXPECT_DOUBLE_EQ (model->getFilters()[static_cast<size_t> (position)].frequency, 4321.0);
    }

    ProbeModel fresh;
    TwowayGen2 freshTwoway;
    EXPECT_DOUBLE_EQ (other.getFilters()[5].frequency, before);
    EXPECT_DOUBLE_EQ (fresh.getFilters()[5].frequency, before);
    EXPECT_DOUBLE_EQ (otherTwoway.getFilters()[25].frequency, twowayBefore);
    EXPECT_DOUBLE_EQ (freshTwoway.getFilters()[25].frequency, twowayBefore);
    EXPECT_EQ (freshTwoway.getFilters().size(), 40u);

    // The calibrated copy has positions 0 to 23, so the section changed at 25 is not among them,
    // and section 5 is compared instead.
    TwowayGen2 copy (changedTwoway, true), plainCopy (changedTwoway, false);
    EXPECT_EQ (copy.getFilters().size(), 24u) << "a calibrated copy takes the first 24 sections";
    EXPECT_DOUBLE_EQ (copy.getFilters()[5].frequency, changedTwoway.getFilters()[5].frequency);
    EXPECT_EQ (plainCopy.getFilters().size(), 20u) << "a plain copy lists the class's own sections";
}

TEST (DeviceModelFilters, InputChannelsOutsideOneToEightAreZero)
{
    ProbeModel model;
    // Inputs are counted from 1, so the first argument is read back with getInputChannel (1) and
    // the fourth with 4. Input 5 is a valid number but was not set here, so it gives 0, like 0 and
    // 9, which are out of range.
    model.setInputChannels (5, 6, 7, 8);
    EXPECT_EQ (model.getInputChannel (1), 5);
    EXPECT_EQ (model.getInputChannel (4), 8);
    EXPECT_EQ (model.getInputChannel (5), 0);
    EXPECT_EQ (model.getInputChannel (0), 0);
    EXPECT_EQ (model.getInputChannel (9), 0);
}

//==============================================================================
class DeviceModelOnline : public ModelFixture
{
};

TEST_F (DeviceModelOnline, CopiesKeepTheDeviceAndTakeCalibrationOnlyWhenAsked)
{
    ProbeModel source;
    source.setAll();
    // The source is online and flat, so there is an address, an online state and a flat state that
    // the copy must not take over.
    connect (source);
    source.setFlat (true);

    // Both kinds of copy have to meet the same expectations down to the flat state. Only the six
    // values after that depend on the flag; without calibration they are 0, and the status flag is
    // -1.
    for (const bool withCalibration : {true, false})
    {
        ProbeModel copy (source, withCalibration);
        EXPECT_EQ (copy.getEngine(), &engine);
        EXPECT_EQ (copy.getSerialNumber(), source.getSerialNumber());
        EXPECT_EQ (copy.getAddress(), 0) << "the owner gives the copy its address";
        EXPECT_FALSE (copy.isOnline());
        EXPECT_EQ (copy.getClassName(), "") << "the concrete class sets it";
        EXPECT_FALSE (copy.isGroupOn());
        EXPECT_EQ (copy.getInputSelect(), 3);
        EXPECT_EQ (copy.getInputChannel (3), 3);
        EXPECT_EQ (copy.getGroupDelayCompensationField(), 1);
        EXPECT_EQ (copy.getCalibrationGroupId(), 3);
        EXPECT_EQ (copy.getSubwooferGroupId(), 4);
        EXPECT_FLOAT_EQ (copy.getRateFlatness(), -1.0f);
        EXPECT_FLOAT_EQ (copy.getRateCorrelated(), -1.0f);
        EXPECT_TRUE (copy.getFilters().empty());
        EXPECT_FALSE (copy.isFlat());

        EXPECT_DOUBLE_EQ (copy.getLevel(), withCalibration ? -3.5 : 0.0);
        EXPECT_DOUBLE_EQ (copy.getCalibrationLevel(), withCalibration ? -12.25 : 0.0);
        EXPECT_DOUBLE_EQ (copy.getDelayField(), withCalibration ? 1.5 : 0.0);
        EXPECT_DOUBLE_EQ (copy.getVideoDelayField(), withCalibration ? 40.0 : 0.0);
        EXPECT_FLOAT_EQ (copy.getGroupSensitivity(), withCalibration ? -2.0f : 0.0f);
        EXPECT_EQ (copy.getCalibrationStatusFlag(), withCalibration ? 1 : -1);

        copy.setSerialNumber (deviceId);
        // A fresh copy has address 0 and sends nothing. With the device's id and address it is
        // online at once, since the engine came with the copy.
        copy.setAddress (deviceAddress);
        EXPECT_TRUE (copy.setCrossover (80, false)) << "the copy sends through its own transaction";
    }
}

TEST_F (DeviceModelOnline, AnOnlineSetterSendsAndReportsTheAcknowledgement)
{
    ProbeModel model;
    connect (model);

    EXPECT_TRUE (model.setCrossover (90, false));
    EXPECT_EQ (model.crossover, 90);
    // Exactly one frame: the address, the opcode and the two data bytes.
    EXPECT_EQ (received(), (std::vector<Bytes>{{deviceAddress, 0x3B, 0x00, 90}}));

    device->setAcknowledgeAll (false); // the device no longer knows the request
    EXPECT_FALSE (model.setCrossover (100, false));
    EXPECT_EQ (model.crossover, 100) << "the stored value stays as set";
    // The unacknowledged request did go out, so two frames have arrived. The false result above
    // speaks of the missing answer, not of the sending.
    EXPECT_EQ (received().size(), 2u);
}

TEST_F (DeviceModelOnline, AnOfflineSetterStoresAndSendsNothing)
{
    ProbeModel model;
    // Engine and id but no address, so the model is offline and its setters only store.
    model.setEngine (&engine);
    model.setSerialNumber (deviceId);

    EXPECT_FALSE (model.setCrossover (95, false)) << "address 0";
    EXPECT_EQ (model.crossover, 95);
    EXPECT_FALSE (model.setCrossover (70, true));
    EXPECT_EQ (model.crossover, 95) << "noStore keeps the stored value";

    // The other way round: address and id but no engine. The query has to cope with having no
    // engine to ask.
    ProbeModel noEngine;
    noEngine.setAddress (deviceAddress);
    noEngine.setSerialNumber (deviceId);
    EXPECT_FALSE (noEngine.isOnline());
    // Looks at every frame on the network, not just at those for one device, so a request to a
    // wrong address would show too.
    EXPECT_TRUE (network->getReceivedFrames().empty());
}

TEST_F (DeviceModelOnline, AnotherIdAtTheAddressKeepsTheModelOfflineWhileItIsThere)
{
    ProbeModel model;
    connect (model);
    // The engine's table now has another id at the model's address. The model compares that entry
    // with its own serial number at each query, so it goes offline and comes back without being
    // told.
    engine.setNodeId (deviceAddress, 0x222222);

    EXPECT_FALSE (model.setCrossover (90, false));
    EXPECT_FALSE (model.isOnline());
    EXPECT_EQ (model.getAddress(), deviceAddress) << "a pure query: the record's presence check drops addresses";
    EXPECT_TRUE (received().empty());

    engine.setNodeId (deviceAddress, deviceId); // the device answers at the same address again
    EXPECT_TRUE (model.isOnline());
}

TEST_F (DeviceModelOnline, AFreeEntryIsNoDeviceEvenForAModelWithoutId)
{
    ProbeModel model;
    model.setEngine (&engine);
    // Comparing the two ids alone would call this model online, 0 against 0, so an id of 0 has to
    // be ruled out separately.
    model.setAddress (9); // nothing there: the table holds 0, as does the model's serial

    EXPECT_FALSE (model.isOnline());
    EXPECT_EQ (model.getAddress(), 9) << "the query changes nothing";
}
} // namespace

//==============================================================================
// The value-type overloads forward to the named operations.

namespace
{
TEST (ModelValues, ShelfNotchAndRoutingReachTheNamedOperations)
{
    TwowayGen2 twoway;
    // Called through the base, so that the value-type overloads are found even where the derived
    // class has functions of the same name, which would hide them.
    DeviceModel& model = twoway;

    DeviceModel::Notch notch{1000.0f, -30.0f, 4.0f};
    // The notch is passed by reference and its gain may be limited in place, so the stored values
    // are compared with the notch after the call, not with the -30 it started from.
    EXPECT_FALSE (model.setNotch (2, notch)) << "offline: stored, not sent";
    const auto stored = model.getNotch (2);
    EXPECT_FLOAT_EQ (stored.frequencyHz, 1000.0f);
    EXPECT_FLOAT_EQ (stored.gainDb, notch.gainDb) << "the limited gain is written back and stored";
    EXPECT_FLOAT_EQ (stored.q, notch.q);

    DeviceModel::Shelf shelf{200.0f, 9.0f};
    (void)model.setLowShelf (0, shelf, DeviceModel::Storage::noStore);
    // The shelf is written back too, even with noStore: the caller sees the limited gain, while
    // the stored shelf keeps its 0 dB.
    EXPECT_LE (shelf.gainDb, 9.0f);
    EXPECT_FLOAT_EQ (model.getLowShelf (0).gainDb, 0.0f) << "noStore keeps the stored shelf";

    (void)model.setInputSelect (DeviceModel::InputRouting{2, false, false}, false);
    // The number in the routing is stored although the model is offline, just as with the plain
    // setters.
    EXPECT_EQ (model.getInputSelect(), 2);

    EXPECT_FALSE (model.setTestSignal (DeviceModel::SignalState::whiteNoise().withMutedWoofer()))
        << "an offline device takes no signal";
}
} // namespace
