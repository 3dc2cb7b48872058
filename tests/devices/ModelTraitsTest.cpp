/*
 * Checks the fixed properties of the device classes against tables of expected values. Each test
 * loops over class names, gets the traits for a name through ModelFactory and compares them field
 * by field, streaming the name so that a failing row identifies itself. The first table also
 * builds a model per row and so ties the traits of a live object to the factory's list of class
 * names; the other tests look traits up without a model. Names in the tables must match the
 * factory's spelling exactly, because the plain lookup answers a misspelt name with default traits
 * instead of an error.
 */
#include "devices/ModelTraits.h"
#include "devices/ModelFactory.h"

#include <gtest/gtest.h>

namespace
{
using Id = ModelTraits::Identification;
using Fw = ModelTraits::Firmware;
using Kind = ModelTraits::Kind;
using Tone = ModelTraits::PairTone;

// The rows are filled by position, so the order of these fields is part of the table. Swapping two
// neighbouring bools or the two tones here still compiles and changes the meaning of each row.
struct Expected
{
    const char* className;
    Id identification;
    bool statusRecords;
    bool needsWellStatus;
    Fw firmware;
    Kind kind;
    bool delayHeadroom;
    bool countsAsCalibrated;
    Tone asSubwoofer;
    Tone asMonitor;
};

// What the record, the group and the calibration decide for each class.
const Expected table[]{
    {"TwowayGen1", Id::nodeInformation, false, false, Fw::firstGeneration, Kind::monitor, true, true, Tone::none,
     Tone::monitorGen1Tone},
    {"ThreewayGen1", Id::nodeInformation, false, false, Fw::firstGeneration, Kind::monitor, true, true, Tone::none,
     Tone::monitorGen1Tone},
    {"ThreewayGen1_1", Id::nodeInformation, false, false, Fw::firstGeneration, Kind::monitor, true, true, Tone::none,
     Tone::monitorGen1Tone},
    {"TwowayGen2", Id::versions, true, true, Fw::secondGeneration, Kind::monitor, true, true, Tone::none,
     Tone::secondGenerationTone},
    {"ThreewayGen2", Id::versions, true, true, Fw::secondGeneration, Kind::monitor, true, true, Tone::none,
     Tone::secondGenerationTone},
    {"TKMonitorGen1", Id::nodeInformation, false, false, Fw::none, Kind::other, true, true, Tone::none, Tone::none},
    {"SubwooferGen1", Id::nodeInformation, false, false, Fw::none, Kind::subwoofer, true, true, Tone::subwooferGen1Tone,
     Tone::none},
    {"TKSubwooferGen1", Id::nodeInformation, false, false, Fw::none, Kind::subwoofer, true, true, Tone::none,
     Tone::none},
    {"SubwooferGen2", Id::versions, true, true, Fw::secondGeneration, Kind::subwoofer, true, true,
     Tone::secondGenerationTone, Tone::none},
    {"AesEbuDev", Id::versions, true, false, Fw::secondGeneration, Kind::digitalInterface, false, false, Tone::none,
     Tone::none},
    {"AesEbuDevGen2", Id::versions, true, false, Fw::secondGeneration, Kind::digitalInterface, false, false, Tone::none,
     Tone::none},
    {"WooferExtensionGen2", Id::versions, true, true, Fw::secondGeneration, Kind::wooferExtension, true, false,
     Tone::none, Tone::none},
    {"UnKnowDevice", Id::nodeInformation, false, false, Fw::none, Kind::other, false, false, Tone::none, Tone::none},
};

TEST (ModelTraits, EveryClassHasItsRowAndAModelReportsTheTraitsOfItsClass)
{
    // A class added to the factory without a row stops the test here. Only the number is compared,
    // so the names in the table have to stay distinct for this to prove that each class is
    // covered.
    ASSERT_EQ (ModelFactory::getClassNames().size(), static_cast<int> (std::size (table)));

    for (const auto& e : table)
    {
        const auto model = ModelFactory::makeByClassName (e.className);
        // Fatal, because comparing the traits of a model of another class would only produce
        // misleading failures below.
        ASSERT_EQ (model->getClassName(), e.className);
        const auto& t = model->getTraits();

        EXPECT_EQ (t.identification, e.identification) << e.className;
        EXPECT_EQ (t.reportsStatusRecords, e.statusRecords) << e.className;
        EXPECT_EQ (t.indicationNeedsWellStatus, e.needsWellStatus) << e.className;
        EXPECT_EQ (t.firmware, e.firmware) << e.className;
        EXPECT_EQ (t.kind, e.kind) << e.className;
        EXPECT_EQ (t.hasDelayHeadroom, e.delayHeadroom) << e.className;
        EXPECT_EQ (t.countsAsCalibrated, e.countsAsCalibrated) << e.className;
        EXPECT_EQ (t.toneAsSubwoofer, e.asSubwoofer) << e.className;
        EXPECT_EQ (t.toneAsMonitor, e.asMonitor) << e.className;
    }
}

TEST (ModelTraits, ANameThatIsNoClassGetsTheTraitsOfADeviceWithNothingParticular)
{
    // Three ways to be no class: an empty text, a real class in the wrong case, and a text that is
    // not in the table. The second is the telling one: TwowayGen2 has Id::versions and reports
    // status records, so nodeInformation and false show that traitsOf respects case.
    for (const char* name : {"", "twowaygen2", "Q201A"})
    {
        const auto& t = ModelFactory::traitsOf (name);
        EXPECT_EQ (t.identification, Id::nodeInformation) << name;
        EXPECT_FALSE (t.reportsStatusRecords) << name;
        EXPECT_EQ (t.firmware, Fw::none) << name;
        // These two defaults are true, while the UnKnowDevice row above has false for both. A name
        // that is no class is therefore not treated like that class.
        EXPECT_TRUE (t.hasDelayHeadroom) << name;
        EXPECT_TRUE (t.countsAsCalibrated) << name;
    }

    // This lookup folds case, so a lower-case spelling of the kind that got defaults above reaches
    // its class here.
    EXPECT_EQ (ModelFactory::traitsOfClassIgnoringCase ("wooferextensiongen2").kind, Kind::wooferExtension);
}
} // namespace

TEST (ModelTraits, TheSubwooferRulesOfEachClass)
{
    struct Row
    {
        const char* className;
        bool subwoofer;
        bool wooferExtension;
        bool firstGenerationSubwoofer;
        bool selectsInputByAesChannels;
    };

    // The four flags are independent of each other. TKSubwooferGen1 is a subwoofer and selects its
    // input by AES channels, yet is not a firstGenerationSubwoofer; WooferExtensionGen2 does not
    // count as a subwoofer at all.
    const Row rows[]{
        {"TwowayGen1", false, false, false, false},    {"TwowayGen2", false, false, false, false},
        {"TKMonitorGen1", false, false, false, false}, {"SubwooferGen1", true, false, true, true},
        {"TKSubwooferGen1", true, false, false, true}, {"SubwooferGen2", true, false, false, false},
        {"AesEbuDevGen2", false, false, false, false}, {"WooferExtensionGen2", false, true, false, false},
        {"UnKnowDevice", false, false, false, false},
    };

    for (const auto& row : rows)
    {
        const auto& t = ModelFactory::traitsOf (row.className);
        EXPECT_EQ (t.isSubwoofer(), row.subwoofer) << row.className;
        EXPECT_EQ (t.isWooferExtension(), row.wooferExtension) << row.className;
        EXPECT_EQ (t.firstGenerationSubwoofer, row.firstGenerationSubwoofer) << row.className;
        EXPECT_EQ (t.selectsInputByAesChannels, row.selectsInputByAesChannels) << row.className;
    }
}

TEST (ModelTraits, TheGroupPageAndCalibrationRulesOfEachClass)
{
    struct Row
    {
        const char* className;
        // Not to be derived from the firmware trait: AesEbuDev is generation 1 here but has
        // Fw::secondGeneration in the first table, and TKMonitorGen1 is generation 1 with
        // Fw::none. UnKnowDevice and the empty name have 0.
        int generation;
        bool playsMonitor;
        bool tkMonitor;
        bool formsWooferSystem;
        bool digitalGroupInputOnly;
        int mutableDrivers;
        // Empty means that the class has no such level, which is different from 0 dB. The
        // optionals themselves are compared, so a nullopt row fails as soon as the trait holds a
        // number.
        std::optional<float> identificationLevelDb;
    };

    const Row rows[]{
        {"TwowayGen1", 1, true, false, false, false, 2, -50.0f},
        {"ThreewayGen1", 1, true, false, false, false, 3, -50.0f},
        {"ThreewayGen1_1", 1, true, false, false, false, 3, -50.0f},
        {"TwowayGen2", 2, true, false, false, false, 2, -18.0f},
        {"ThreewayGen2", 2, true, false, false, false, 3, -18.0f},
        {"TKMonitorGen1", 1, true, true, false, true, 0, -30.0f},
        {"SubwooferGen1", 1, false, false, true, true, 1, -20.0f},
        {"TKSubwooferGen1", 1, false, false, false, true, 1, -20.0f},
        {"SubwooferGen2", 2, false, false, true, false, 1, -10.0f},
        {"AesEbuDev", 1, false, false, false, true, 0, std::nullopt},
        {"AesEbuDevGen2", 2, false, false, false, true, 0, std::nullopt},
        {"WooferExtensionGen2", 2, false, false, true, false, 2, -18.0f},
        {"UnKnowDevice", 0, false, false, false, false, 0, std::nullopt},
        {"", 0, false, false, false, false, 0, std::nullopt},
    };

    for (const auto& row : rows)
    {
        const auto& t = ModelFactory::traitsOf (row.className);
        EXPECT_EQ (t.generation, row.generation) << row.className;
        EXPECT_EQ (t.playsMonitor(), row.playsMonitor) << row.className;
        EXPECT_EQ (t.isTkMonitor(), row.tkMonitor) << row.className;
        EXPECT_EQ (t.formsWooferSystem, row.formsWooferSystem) << row.className;
        EXPECT_EQ (t.digitalGroupInputOnly, row.digitalGroupInputOnly) << row.className;
        EXPECT_EQ (t.mutableDrivers, row.mutableDrivers) << row.className;
        EXPECT_EQ (t.identificationLevelDb, row.identificationLevelDb) << row.className;
    }
}
