/*
 * Runs the first-generation monitor models against simulated devices and against setup text.
 * exerciseEverything() drives a model through a long series of operations; online, the simulated
 * device must recognise every request, while offline no frame may leave although the values are
 * still stored. Written sections are read into fresh models and written again to prove that
 * nothing is lost. The closing test also covers TKMonitorGen1 and checks that sample rates held in
 * a file survive this round trip.
 */
#include "devices/models/TKMonitorGen1.h"
#include "devices/models/ThreewayGen1.h"
#include "devices/models/ThreewayGen1_1.h"
#include "devices/models/TwowayGen1.h"
#include "support/ModelTesting.h"
#include "support/SimDevicesFixture.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <utility>

namespace
{
/** The first-generation monitor classes by the class name the catalogue gives their models. */
std::unique_ptr<Gen1MonitorModel> makeModel (const juce::String& className)
{
    if (className == "TwowayGen1")
        return std::make_unique<TwowayGen1>();
    if (className == "ThreewayGen1")
        return std::make_unique<ThreewayGen1>();
    if (className == "ThreewayGen1_1")
        return std::make_unique<ThreewayGen1_1>();
    // monitorModels() relies on this null to skip catalogue entries of other classes.
    return nullptr;
}

/** Every operation that may send, with arguments that would send something. */
void exerciseEverything (Gen1MonitorModel& m)
{
    // The filter calls take these by reference and may change them, so a later call can see values
    // left by an earlier one.
    float f = 200.0f, g = -3.0f, q = 2.0f;
    m.setLowShelf (1, f, g, false);
    m.setHighShelf (0, f, g, false);
    m.setNotch (3, f, g, q, false);
    m.getLowShelf (0, f, g);
    m.getHighShelf (1, f, g);
    m.getNotch (2, f, g, q);
    // The offline test expects this -3.0 from getLevel() at the end, so no later call in this
    // function may replace the stored level while the model is offline.
    m.setLevel (-3.0, false);
    m.setDelay (5.0, false);
    m.setVideoDelay (2, false);
    m.setCrossover (60, false);
    m.setInputSelect (0, false, false, true, false);
    m.setInputSelect (4, false, false, true, false);
    m.setTestSignal (true, false, 0, false, false, false, false, false, false, 0, 0);
    m.setTestSignal (false, false, 0, true, false, false, false, false, false, 0, 1000);
    m.setTestSignal (false, false, 0, false, false, false, false, false, false, 0, 0);
    m.setReferenceNoise (true);
    m.setReferenceNoise (false);
    m.setStartupLevel (-10.0);
    m.setOptionalGain (6.0f, false);
    m.setPowerSaving (20, 1);
    int delayMinutes = 0, code = 0;
    m.getPowerSaving (delayMinutes, code);
    DeviceModel::StatusBytes status{};
    double levelDb = 0.0, seconds = 0.0;
    m.readStatus (status, levelDb);
    m.isStoredSwitchOn();
    m.getLatency (seconds);
    m.initializeNode();
    m.setFlat (true);
    m.prepareForMeasurement (-20.0f, 0, true, true);
    m.sendAllSettings();
    m.storeSettingsWithLevelOffset (0, -1.0f);
    m.storeSettings();
    m.factoryReset();
}

class Gen1MonitorModels : public SimDevicesFixture
{
protected:
    /** The catalogue's model numbers of the first-generation monitor classes. */
    std::vector<std::pair<juce::String, juce::String>> monitorModels()
    {
        std::vector<std::pair<juce::String, juce::String>> found;

        for (const auto& number : catalogue().getModels())
        {
            const auto identity = catalogue().find (number);

            // The model is built only to find out whether its class belongs here, and is discarded
            // at once.
            if (identity.has_value() && makeModel (identity->modelClass) != nullptr)
                found.emplace_back (number, identity->modelClass);
        }

        return found;
    }
};

TEST_F (Gen1MonitorModels, EveryModelNumberTalksToItsSimulatedDeviceWithoutAnUnknownRequest)
{
    const auto models = monitorModels();
    // An exact count, asserted before the loop, keeps an empty or shortened catalogue from passing
    // unnoticed.
    ASSERT_EQ (models.size(), 15u) << "two two-way, two three-way and eleven revised three-way model numbers";
    int address = 2;

    for (const auto& [number, className] : models)
    {
        // The simulated device and the model share one address and the unique id derived from it;
        // without that match the model would count as offline and send nothing.
        auto& device = addModel (number, address);
        auto model = makeModel (className);
        ModelTesting::putOnline (*model, engine, uniqueIdFor (address), address);

        exerciseEverything (*model);
        EXPECT_EQ (logs.count ("unknown"), 0) << number << " (" << className << ")";
        // Zero unknown requests would also be true of a silent model, so these two counts prove
        // that requests really arrived.
        EXPECT_GT (device.countRequests ("setShelfGen1"), 0) << number;
        EXPECT_GT (device.countRequests ("storeSettingsGen1"), 0) << number;
        ++address;
    }
}

TEST_F (Gen1MonitorModels, AnOfflineModelSendsNothingAndItsClassNameIsWrittenAndReadBack)
{
    for (const auto* className : {"TwowayGen1", "ThreewayGen1", "ThreewayGen1_1"})
    {
        for (const int address : {0, 9})
        {
            // Address 0, or an address where the engine knows another device.
            auto model = makeModel (className);
            ModelTesting::putOnline (*model, engine, 0x123456, address);
            // Coming after putOnline(), this gives node 9 an id other than the model's 0x123456,
            // so the model at address 9 does not match. The model at address 0 is offline
            // regardless.
            engine.setNodeId (9, 0x654321);
            // Drops whatever the setup sent, so that the check below sees only frames caused by
            // exerciseEverything().
            network->clearReceivedFrames();

            exerciseEverything (*model);
            EXPECT_TRUE (network->getReceivedFrames().empty()) << className << " at " << address;
            EXPECT_EQ (model->getAddress(), address) << "the online test changes nothing";
            EXPECT_DOUBLE_EQ (model->getLevel(), -3.0) << "stored all the same";

            const auto text = ModelTesting::writtenSection (*model);
            EXPECT_TRUE (juce::String (text).startsWith (juce::String ("Class:") + className + "\r\n"));

            auto fresh = makeModel (className);
            EXPECT_TRUE (ModelTesting::readSection (*fresh, text));
            EXPECT_EQ (fresh->getClassName(), className);
            EXPECT_EQ (ModelTesting::writtenSection (*fresh), text) << className;
        }
    }
}
} // namespace

namespace
{
/** The section with every filter's "SR:" line saying `rate`. */
juce::String withEveryRate (const juce::String& section, const juce::String& rate)
{
    // Splitting at the newline leaves the carriage return on each line, so a replaced line has to
    // bring its own for the joined text to keep its CRLF ends.
    juce::StringArray lines;
    lines.addTokens (section, "\n", "");

    for (auto& line : lines)
        if (line.startsWith ("SR:"))
            line = "SR:" + rate + "\r";

    return lines.joinIntoString ("\n");
}

// The first-generation monitors and the TK subwoofer's channels learn a notch's rate from the
// device: while it has not told it, the rate a file held is written back as it was read.
TEST (Gen1MonitorModelFile, ARateTheDeviceHasNotToldIsWrittenBackAsTheFileHeldIt)
{
    // Factories rather than finished models, because each class needs two separate objects: one to
    // write the section and an untouched one to read it.
    const std::pair<const char*, std::function<std::unique_ptr<DeviceModel>()>> models[] = {
        {"TwowayGen1", [] { return makeModel ("TwowayGen1"); }},
        {"ThreewayGen1", [] { return makeModel ("ThreewayGen1"); }},
        {"ThreewayGen1_1", [] { return makeModel ("ThreewayGen1_1"); }},
        {"TKMonitorGen1", [] { return std::make_unique<TKMonitorGen1>(); }},
    };

    for (const auto& [className, make] : models)
    {
        SCOPED_TRACE (className);

        // Every rate of the section as a file holds it, for a device that is not on the bus.
        auto source = make();
        const auto written = juce::String (ModelTesting::writtenSection (*source));
        // 44100 differs from the 0 of an unknown rate, so a model that lost the file's rate would
        // write a different section.
        const auto inFile = withEveryRate (written, "44100").toStdString();
        ASSERT_TRUE (juce::String (inFile).contains ("SR:44100\r\n"));
        ASSERT_FALSE (juce::String (inFile).contains ("SR:0\r\n"));

        auto model = make();
        ASSERT_TRUE (ModelTesting::readSection (*model, inFile));
        EXPECT_EQ (ModelTesting::writtenSection (*model), inFile);
    }
}
} // namespace
