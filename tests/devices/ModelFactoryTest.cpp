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

TEST (ModelFactory, AModelNumberGivesItsClassWithItsFirstChannelsAndMembership)
{
    for (const auto& c : modelCases)
    {
        const auto model = ModelFactory::makeForModelNumber (c.modelNumber, 2);
        EXPECT_EQ (model->getClassName(), c.className) << c.modelNumber;
        EXPECT_EQ (ModelFactory::classNameForModelNumber (c.modelNumber), c.className) << c.modelNumber;
        EXPECT_EQ (model->isGroupOn(), c.groupOn) << c.modelNumber;

        for (int input = 1; input <= 4; ++input)
            EXPECT_EQ (model->getInputChannel (input), c.channels[static_cast<size_t> (input - 1)])
                << c.modelNumber << " input " << input;

        EXPECT_EQ (model->getEngine(), nullptr);
        EXPECT_EQ (model->getAddress(), 0);
    }
}

TEST (ModelFactory, EverySupportedModelNumberHasAClassOfItsOwn)
{
    for (const auto number : DeviceModelTables::supportedModels)
    {
        const juce::String model (juce::CharPointer_UTF8 (number.data()), number.size());
        EXPECT_NE (ModelFactory::classNameForModelNumber (model), "UnKnowDevice") << model;
    }
}

TEST (ModelFactory, AnOrdinaryDeviceRoutesItsMonitorsToChannelZero)
{
    EXPECT_EQ (ModelFactory::makeForModelNumber ("Q202A", 0)->getInputChannel (1), 0);
    EXPECT_EQ (ModelFactory::makeForModelNumber ("Q302A", 1)->getInputChannel (1), 1);
}

//==============================================================================
// By class name

TEST (ModelFactory, AClassNameIsComparedWithoutRegardToCase)
{
    for (const auto& name : everyClass)
    {
        EXPECT_EQ (ModelFactory::makeByClassName (name)->getClassName(), name);
        EXPECT_EQ (ModelFactory::makeByClassName (name.toUpperCase())->getClassName(), name);
        EXPECT_EQ (ModelFactory::makeByClassName (name.toLowerCase())->getClassName(), name);
    }

    for (const auto* unknown : {"", "TwowayGen3", " TwowayGen2", "TwowayGen2 ", "Twoway"})
        EXPECT_EQ (ModelFactory::makeByClassName (unknown)->getClassName(), "UnKnowDevice") << unknown;
}

TEST (ModelFactory, ACopyIsMadeByTheClassOfItsName)
{
    for (const auto& name : everyClass)
    {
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
    explicit ForeignModel (const char* name) { className = name; }
};

TEST (ModelFactory, AMemberOfAnUnknownClassIsCopiedAsAnUnknownDeviceWithItsBaseFields)
{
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
    ForeignModel source ("SubwooferGen2");
    source.setSerialNumber (5);
    const auto copy = ModelFactory::copyByClassName (source, true);
    EXPECT_EQ (copy->getClassName(), "UnKnowDevice");
    EXPECT_EQ (copy->getSerialNumber(), 5);
}

//==============================================================================
// Every class: offline it sends nothing, and its section names it and reads back.

class EveryModelClass : public SimDevicesFixture
{
protected:
    static constexpr int at = 5;

    /** Every operation that could reach the device. */
    static void exercise (DeviceModel& model)
    {
        float f = 1000.0f, g = -3.0f, q = 2.0f;
        model.sendAllSettings();
        model.setLevel (-3.0, false);
        model.setDelay (2.0, false);
        model.setInputSelect (1, true, false, true, false);
        model.setAesChannels (1, 2, 1, 2, true, false);
        model.setAesChannels8 (1, 2, 1, 2, 1, 2, 1, 2, true, false);
        model.setCrossover (120, false);
        model.setLowShelf (0, f, g, false);
        model.setHighShelf (0, f, g, false);
        model.setNotch (0, f, g, q, false);
        model.setTestSignal (false, false, 0, true, false, false, false, true, true, 0, 85);
        model.prepareForMeasurement (-20.0f, 0, true, true);
        model.prepareWooferSystemMeasurement (-20.0f, 0, true, true, false, false, false);
        model.setVideoDelay (3, false);
        model.setGroupDelayCompensation (1, false);
        model.setPhase (90, false);
        model.setPolarityInverted (true, false);
        model.setLfeRouting (4, 120, true, false, 0, false);
        model.setBassExtensionMode (1, false);
        model.setBassExtensionCrossover (60, false);
        model.setPassThrough (true, false);
        model.setRollOff (1, false);
        model.setMultiChannelAes (1, false);
        model.setReferenceNoise (true);
        model.setStartupLevel (-20.0);
        model.setOptionalGain (2.0f, false);
        model.setPowerSaving (10, 1);
        model.setLedDisabled (true);
        model.storeSettings();
        model.storeSettingsWithLevelOffset (0, -1.0f);
        model.factoryReset();
        model.initializeNode();

        DeviceModel::StatusBytes status{};
        double levelDb = 0.0, latency = 0.0;
        int delayMinutes = 0, sensitivity = 0;
        model.readStatus (status, levelDb);
        model.getLatency (latency);
        model.getPowerSaving (delayMinutes, sensitivity);
        model.getLedDisabled();
    }
};

TEST_F (EveryModelClass, AnOfflineModelSendsNothing)
{
    addModel ("Q201A", at).setAcknowledgeAll (true);

    for (const auto& name : everyClass)
    {
        auto withoutAddress = ModelFactory::makeByClassName (name);
        withoutAddress->setEngine (&engine);
        withoutAddress->setSerialNumber (uniqueIdFor (at));

        auto atAnotherDevicesAddress = ModelFactory::makeByClassName (name);
        ModelTesting::putOnline (*atAnotherDevicesAddress, engine, 0x123456, at);
        atAnotherDevicesAddress->setTkOutput (3);

        network->clearReceivedFrames();

        for (auto* model : {withoutAddress.get(), atAnotherDevicesAddress.get()})
        {
            EXPECT_FALSE (model->isOnline()) << name;
            exercise (*model);
        }

        // The two-way monitor's send-all broadcasts its refresh whether or not its device is there.
        for (const auto& frame : network->getReceivedFrames())
            EXPECT_EQ (frame.request.at (0), kvnKNetEngine::broadcastAddress) << name << " sent while offline";

        EXPECT_EQ (atAnotherDevicesAddress->getAddress(), at) << name << ": the online test changes nothing";
    }
}

TEST_F (EveryModelClass, TheSectionNamesTheClassAndReadsBackToTheSameText)
{
    for (const auto& name : everyClass)
    {
        auto model = ModelFactory::makeByClassName (name);
        model->setSerialNumber (uniqueIdFor (at));
        model->setGroupOn (false);
        const auto written = ModelTesting::writtenSection (*model);
        ASSERT_EQ (written.rfind ("Class:" + name.toStdString() + "\r\n", 0), 0u) << written;

        auto again = ModelFactory::makeByClassName (name);
        auto in = TestStreams::streamOf (written);
        EXPECT_TRUE (again->readSetupSection (in)) << name;
        EXPECT_EQ (again->getSerialNumber(), uniqueIdFor (at)) << name;
        EXPECT_FALSE (again->isGroupOn()) << name;
        EXPECT_EQ (ModelTesting::writtenSection (*again), written) << name;
    }
}
} // namespace
