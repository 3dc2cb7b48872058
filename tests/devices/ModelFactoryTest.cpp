/*
 * Tests how ModelFactory chooses a class, by model number, by class name or from an existing model
 * to be copied. Model numbers must match exactly, while class names may differ in case when a
 * model is made but not when it is copied. Whatever finds no match becomes an UnKnowDevice, never
 * a null pointer, so the tests use each result directly. The list of class names is checked
 * against the factory first, and the tests by name then walk through it.
 */
#include "devices/ModelFactory.h"
#include "common/TestStreams.h"
#include "devices/DeviceModelTables.h"
#include "devices/models/TwowayGen2.h"
#include "support/ModelTesting.h"
#include "support/SimDevicesFixture.h"

#include <gtest/gtest.h>

#include <array>

namespace
{
// The comparison below is exact in order and spelling, so a new class must be added here at the
// same place as in the factory. The last name is the fallback for whatever is not recognised.
const juce::StringArray everyClass{"TwowayGen1",    "ThreewayGen1",  "ThreewayGen1_1", "TwowayGen2",
                                   "ThreewayGen2",  "TKMonitorGen1", "SubwooferGen1",  "TKSubwooferGen1",
                                   "SubwooferGen2", "AesEbuDev",     "AesEbuDevGen2",  "WooferExtensionGen2",
                                   "UnKnowDevice"};

TEST (ModelFactory, KnowsEveryClassOnce)
{
    EXPECT_EQ (ModelFactory::getClassNames(), everyClass);
}

//==============================================================================
// By model number

struct ModelCase
{
    const char* modelNumber;
    const char* className;
    std::array<int, 4> channels; // inputs 1 to 4 after the factory, for a device whose tkChannelInput is 2
    bool groupOn;
};

// tkChannelInput 2 tells the rows that route by it from those that route a fixed channel or none.
const ModelCase modelCases[]{
    {"Q302A", "TwowayGen1", {2, 0, 0, 0}, true},          {"Q303A", "TwowayGen1", {2, 0, 0, 0}, true},
    {"Q305A", "ThreewayGen1", {2, 0, 0, 0}, true},        {"Q607CF", "ThreewayGen1", {2, 0, 0, 0}, true},
    {"Q207A", "ThreewayGen1_1", {2, 0, 0, 0}, true},      {"Q304A", "ThreewayGen1_1", {2, 0, 0, 0}, true},
    {"Q608A", "ThreewayGen1_1", {2, 0, 0, 0}, true},      {"Q201A", "TwowayGen2", {0, 0, 0, 0}, true},
    {"Q202A", "TwowayGen2", {2, 0, 0, 0}, true},          {"Q701", "TwowayGen2", {2, 0, 0, 0}, true},
    {"R603A", "TwowayGen2", {2, 0, 0, 0}, true},          {"Q203A", "ThreewayGen2", {2, 0, 0, 0}, true},
    {"Q207B", "ThreewayGen2", {2, 0, 0, 0}, true},        {"Q502A", "SubwooferGen1", {3, 3, 3, 3}, true},
    {"Q505A", "SubwooferGen1", {3, 3, 3, 3}, true},       {"RAZ503I", "TKSubwooferGen1", {3, 3, 3, 3}, true},
    {"TK Monitor", "TKMonitorGen1", {0, 0, 0, 0}, true},  {"Q401A", "SubwooferGen2", {3, 0, 0, 0}, true},
    {"Q406A", "SubwooferGen2", {3, 0, 0, 0}, true},       {"Q901A", "AesEbuDev", {0, 0, 0, 0}, true},
    {"Q901B", "AesEbuDevGen2", {0, 0, 0, 0}, true},       {"R602A", "WooferExtensionGen2", {2, 0, 0, 0}, true},
    {"R601A", "WooferExtensionGen2", {2, 0, 0, 0}, true}, {"q201a", "UnKnowDevice", {0, 0, 0, 0}, false},
    {"Q201A ", "UnKnowDevice", {0, 0, 0, 0}, false},      {"", "UnKnowDevice", {0, 0, 0, 0}, false},
    {"Q999Z", "UnKnowDevice", {0, 0, 0, 0}, false},
};

// Q201A gets no channel although Q202A of the same class gets 2, so the routing hangs on the model
// number and not on the class. The rows for q201a and for Q201A with a blank behind it show that
// case and blanks count.
TEST (ModelFactory, AModelNumberGivesItsClassWithItsFirstChannelsAndMembership)
{
    for (const auto& c : modelCases)
    {
        // The object made and the name looked up must agree, or callers that only ask for the name
        // would expect another class.
        const auto model = ModelFactory::makeForModelNumber (c.modelNumber, 2);
        EXPECT_EQ (model->getClassName(), c.className) << c.modelNumber;
        EXPECT_EQ (ModelFactory::classNameForModelNumber (c.modelNumber), c.className) << c.modelNumber;
        EXPECT_EQ (model->isGroupOn(), c.groupOn) << c.modelNumber;

        // Inputs count from 1 and the array from 0, hence the - 1.
        for (int input = 1; input <= 4; ++input)
            EXPECT_EQ (model->getInputChannel (input), c.channels[static_cast<size_t> (input - 1)])
                << c.modelNumber << " input " << input;

        // A model fresh from the factory has no engine and address 0, so it is offline until it
        // gets both.
        EXPECT_EQ (model->getEngine(), nullptr);
        EXPECT_EQ (model->getAddress(), 0);
    }
}

TEST (ModelFactory, EverySupportedModelNumberHasAClassOfItsOwn)
{
    // Ties the table of supported models to the factory: a number added to the table without a
    // class fails here.
    for (const auto number : DeviceModelTables::supportedModels)
    {
        // The length is passed along with the pointer, so the text need not end in a zero.
        const juce::String model (juce::CharPointer_UTF8 (number.data()), number.size());
        EXPECT_NE (ModelFactory::classNameForModelNumber (model), "UnKnowDevice") << model;
    }
}

TEST (ModelFactory, AnOrdinaryDeviceRoutesItsMonitorsToChannelZero)
{
    // Channels 0 and 1 are passed through as they are; 0 is a channel like the others here and is
    // not replaced by a default.
    EXPECT_EQ (ModelFactory::makeForModelNumber ("Q202A", 0)->getInputChannel (1), 0);
    EXPECT_EQ (ModelFactory::makeForModelNumber ("Q302A", 1)->getInputChannel (1), 1);
}

//==============================================================================
// By class name

TEST (ModelFactory, AClassNameIsComparedWithoutRegardToCase)
{
    for (const auto& name : everyClass)
    {
        // Whatever the case of the request, the model bears the name as the list spells it.
        EXPECT_EQ (ModelFactory::makeByClassName (name)->getClassName(), name);
        EXPECT_EQ (ModelFactory::makeByClassName (name.toUpperCase())->getClassName(), name);
        EXPECT_EQ (ModelFactory::makeByClassName (name.toLowerCase())->getClassName(), name);
    }

    // Only case is forgiven. A blank before or behind the name, or a mere beginning of it, leads
    // to the fallback.
    for (const auto* unknown : {"", "TwowayGen3", " TwowayGen2", "TwowayGen2 ", "Twoway"})
        EXPECT_EQ (ModelFactory::makeByClassName (unknown)->getClassName(), "UnKnowDevice") << unknown;
}

TEST (ModelFactory, ACopyIsMadeByTheClassOfItsName)
{
    for (const auto& name : everyClass)
    {
        // The serial number and the membership are set on the source, so the copy can only have
        // them from there. Both must come across whether or not the calibration is copied.
        auto source = ModelFactory::makeByClassName (name);
        source->setSerialNumber (4711);
        source->setGroupOn (false);

        for (const bool copyCalibration : {false, true})
        {
            const auto copy = ModelFactory::copyByClassName (*source, copyCalibration);
            EXPECT_EQ (copy->getClassName(), name);
            EXPECT_EQ (copy->getSerialNumber(), 4711);
            EXPECT_FALSE (copy->isGroupOn());
            EXPECT_NE (copy.get(), source.get());
        }
    }
}

/** A model whose class name is none of the system's. */
class ForeignModel final : public TwowayGen2
{
public:
    // The name is set after the base constructor has run and replaces the one given there. The
    // object stays a TwowayGen2 in type, so name and type can be made to disagree.
    explicit ForeignModel (const char* name) { className = name; }
};

TEST (ModelFactory, AMemberOfAnUnknownClassIsCopiedAsAnUnknownDeviceWithItsBaseFields)
{
    // The name differs from TwowayGen2 in one letter's case. makeByClassName would accept it, but
    // the copy does not, and only what every model has, such as serial number, membership and
    // inputs, is carried over.
    ForeignModel source ("Twowaygen2"); // a name compared exactly when copying
    source.setSerialNumber (99);
    source.setGroupOn (false);
    source.setInputChannels (2, 1, 0, 0);
    source.setLevel (-6.0, false);

    for (const bool copyCalibration : {false, true})
    {
        const auto copy = ModelFactory::copyByClassName (source, copyCalibration);
        EXPECT_EQ (copy->getClassName(), "UnKnowDevice");
        EXPECT_EQ (copy->getSerialNumber(), 99);
        EXPECT_FALSE (copy->isGroupOn());
        EXPECT_EQ (copy->getInputChannel (1), 2);
    }
}

TEST (ModelFactory, AnObjectThatIsNotOfItsNamedClassIsCopiedAsAnUnknownDevice)
{
    // The name is known this time, but the object is a TwowayGen2. The factory must look at the
    // type as well, because a copy made by name alone would treat the source as a SubwooferGen2,
    // which it is not.
    ForeignModel source ("SubwooferGen2");
    source.setSerialNumber (5);
    const auto copy = ModelFactory::copyByClassName (source, true);
    EXPECT_EQ (copy->getClassName(), "UnKnowDevice");
    EXPECT_EQ (copy->getSerialNumber(), 5);
}

// Every class: offline it sends nothing, and its section names it and reads back: the typed suite
// EveryModel (models/EveryModelTest.cpp).
} // namespace
