/*
 * Holds the simulator's catalogue of models against the program's own tables, so that a simulated
 * device cannot drift from what the program expects of the real model. The expected list comes
 * from DeviceModelTables, and ModelFactory supplies the class and traits each catalogue entry is
 * compared with. Further tests load small JSON catalogues that disagree with the program and must
 * be refused whole. The last ones go on to scenarios, which draw on the catalogue to make devices,
 * and talk to these through the engine.
 */
#include "devices/DeviceModelTables.h"
#include "devices/ModelFactory.h"
#include "network/KNetRequests.h"
#include "sim/SimPersonality.h"
#include "support/SimDevicesFixture.h"

#include <map>
#include <set>

namespace
{
using Bytes = std::vector<uint8_t>;

/** The model numbers the program makes a class for, the TK channels ("TK Monitor") aside: they are
    no node. Q304A has a class but is turned away at discovery. */
juce::StringArray modelsWithAClass()
{
    // Q304A is put in by hand and the loop adds the rest from the program's table. The result is
    // in no particular order, so callers that compare it sort it first.
    juce::StringArray models{"Q304A"};

    // The length is passed along with the pointer, so the name need not end in a zero byte.
    for (const auto model : DeviceModelTables::supportedModels)
        if (model != "TK Monitor")
            models.add (juce::String (model.data(), model.size()));

    return models;
}

// Adds nothing to the fixture; it only gives these tests a suite name of their own.
class SimCatalogueTest : public SimDevicesFixture
{
};

TEST_F (SimCatalogueTest, HoldsEveryModelWithTheProgramsFacts)
{
    auto models = catalogue().getModels();
    // Both lists are sorted the same way, with case respected, so the comparison ignores order but
    // still catches a missing, extra or doubled model.
    models.sort (false);
    auto expected = modelsWithAClass();
    expected.sort (false);
    EXPECT_EQ (models, expected);

    for (const auto& model : expected)
    {
        const auto identity = *catalogue().find (model);
        const auto& traits = ModelFactory::traitsOf (identity.modelClass);
        EXPECT_TRUE (identity.personality.isNotEmpty()) << model;
        EXPECT_EQ (identity.modelClass, ModelFactory::classNameForModelNumber (model)) << model;
        // The node info has to begin with the model and its type, as in "Q201A 2", because the two
        // are compared as one prefix.
        EXPECT_TRUE (identity.nodeInfoText.startsWith (model + " " + identity.type)) << model;
        // A mask of 0 stands for a model without a stored switch, so the mask alone is compared
        // with the program's table.
        EXPECT_EQ (identity.storedSwitch.mask != 0, DeviceModelTables::hasStoredSwitch (model)) << model;
        EXPECT_EQ (identity.optionalGain, DeviceModelTables::hasOptionalGain (model)) << model;
        // Checked in both directions: a model identified by versions needs the text, and a model
        // identified otherwise must not have one.
        EXPECT_EQ (identity.versionsText.isNotEmpty(), traits.identification == ModelTraits::Identification::versions)
            << model << ": the program asks its identity by the versions request";
    }
}

TEST_F (SimCatalogueTest, EveryModelTakesTheFirmwareUpdateOfTheGenerationTheProgramUpdatesItAs)
{
    for (const auto& model : modelsWithAClass())
    {
        const auto identity = *catalogue().find (model);
        const auto firmware = ModelFactory::traitsOf (identity.modelClass).firmware;
        EXPECT_EQ (identity.generation, firmware == ModelTraits::Firmware::secondGeneration ? 2 : 1) << model;

        // The position in the catalogue gives each model an address of its own, counted from 2.
        // Address 1 is the adapter's.
        auto& device = addModel (model, 2 + catalogue().getModels().indexOf (model));
        // Tests for equality, not just presence: a first generation device that had a receiver
        // would fail as well.
        EXPECT_EQ (device.getFirmwareReceiver() != nullptr, firmware == ModelTraits::Firmware::secondGeneration)
            << model << ": takes an upload exactly when the program uploads";

        if (firmware == ModelTraits::Firmware::firstGeneration)
        {
            EXPECT_NE (device.getFlash(), nullptr) << model << ": takes the first generation's flash requests";
        }
    }
}

TEST_F (SimCatalogueTest, AnEntryThatContradictsTheProgramIsRefused)
{
    // The first four entries state something the program's tables deny: a generation, a class, an
    // optional gain and a stored switch. The last one fails by what it leaves out: Q204A has a
    // stored switch, which a scenario further down turns on, and the entry gives none.
    const char* contradicting[] = {
        R"({ "models": { "Q901A": { "type": "9", "personality": "interface", "generation": 1 } } })",
        R"({ "models": { "Q201A": { "type": "2", "personality": "gen2", "class": "TwowayGen1" } } })",
        R"({ "models": { "Q201A": { "type": "2", "personality": "gen2", "optionalGain": true } } })",
        R"({ "models": { "Q201A": { "type": "2", "personality": "gen2", "storedSwitch": { "byte": 0, "mask": 128 } } } })",
        R"({ "models": { "Q204A": { "type": "2", "personality": "gen2" } } })",
    };

    for (const auto* json : contradicting)
    {
        sim::SimCatalogue faulty;
        const auto result = faulty.loadFromJson (json);
        EXPECT_TRUE (result.failed()) << json;
        EXPECT_TRUE (result.getErrorMessage().contains ("program")) << result.getErrorMessage();
        // Loading is all or nothing: after a refusal the catalogue holds no models, not those read
        // before the faulty entry.
        EXPECT_TRUE (faulty.getModels().isEmpty());
    }

    // The counterpart to the refusals: Q901A is accepted once its generation is 2. X1 is unknown
    // to the program, so there is nothing to contradict and even an invented class is kept.
    sim::SimCatalogue agreeing;
    ASSERT_TRUE (
        agreeing
            .loadFromJson (R"({ "models": { "Q901A": { "type": "9", "personality": "interface", "generation": 2,
                                                        "class": "AesEbuDev" },
                                             "X1": { "type": "2", "generation": 1, "class": "Mine" } } })")
            .wasOk());
    EXPECT_EQ (agreeing.find ("X1")->generation, 1) << "a model without a class of the program is what it says";
    EXPECT_EQ (agreeing.find ("X1")->modelClass, "Mine");
}

// One expected line of the table below: every catalogue model of this class must have exactly this
// type and personality.
struct ClassRow
{
    const char* modelClass;
    const char* type;
    const char* personality;
};

TEST_F (SimCatalogueTest, EachClassGetsItsTypeAndPersonality)
{
    const ClassRow rows[] = {
        {"TwowayGen1", "2", "gen1"},
        {"ThreewayGen1", "3", "gen1"},
        {"ThreewayGen1_1", "3", "gen1"},
        {"TwowayGen2", "2", "gen2"},
        {"ThreewayGen2", "3", "gen2"},
        {"SubwooferGen1", "1", "gen1Subwoofer"},
        {"TKSubwooferGen1", "1", "tkSubwoofer"},
        {"SubwooferGen2", "1", "gen2"},
        {"AesEbuDev", "9", "interface"},
        {"AesEbuDevGen2", "9", "interface"},
        {"WooferExtensionGen2", "4", "wooferExtension"},
    };

    std::map<juce::String, int> modelsPerClass;

    for (const auto& model : catalogue().getModels())
    {
        const auto identity = *catalogue().find (model);
        // Looks up the row by class name. The assertion that follows must stay ahead of the
        // comparisons, since they read through the row and a class without one would give the end
        // of the table.
        const auto row = std::find_if (std::begin (rows), std::end (rows),
                                       [&] (const ClassRow& r) { return identity.modelClass == r.modelClass; });
        ASSERT_NE (row, std::end (rows)) << model << " has class " << identity.modelClass;
        EXPECT_EQ (identity.type, row->type) << model;
        EXPECT_EQ (identity.personality, row->personality) << model;
        ++modelsPerClass[identity.modelClass];
    }

    // The loop has already stopped at any class that is not in the table, so equal sizes mean that
    // every row was met by at least one model.
    EXPECT_EQ (modelsPerClass.size(), std::size (rows));
    // Fixed counts for two classes, so a model that moves to another class of the same type and
    // personality is still noticed. Adding a model to either class means changing the number here.
    EXPECT_EQ (modelsPerClass["ThreewayGen1_1"], 11);
    EXPECT_EQ (modelsPerClass["TwowayGen2"], 13);
}

TEST_F (SimCatalogueTest, AFaultyCatalogueIsRefusedWithAReason)
{
    sim::SimCatalogue faulty;
    auto result = faulty.loadFromJson (R"({ "models": { "X1": { "personality": "gen3" } } })");
    EXPECT_TRUE (result.failed());
    // The message has to quote the unknown value, so whoever wrote the catalogue can find it.
    EXPECT_TRUE (result.getErrorMessage().contains ("gen3"));
    EXPECT_TRUE (faulty.getModels().isEmpty());

    // The same catalogue object is loaded again after each refusal, and every attempt is judged by
    // its own result.
    result = faulty.loadFromJson (R"({ "models": { "X1": { "storedSwitch": { "byte": 9, "mask": 1 } } } })");
    EXPECT_TRUE (result.failed());
    result = faulty.loadFromJson (R"({ "models": { "X1": 5 } })");
    EXPECT_TRUE (result.failed());
}

TEST_F (SimCatalogueTest, TheAllModelsScenarioHasOneDeviceOfEveryClassThatIsANode)
{
    sim::Scenario scenario;
    const auto loaded =
        scenario.loadFromFile (sim::Scenario::findDataDirectory().getChildFile ("scenarios/all-models.json"));
    ASSERT_TRUE (loaded.wasOk()) << loaded.getErrorMessage();

    std::set<juce::String> classes;

    // The set drops repeats. With 11 classes from exactly as many devices, no class can appear
    // twice.
    for (const auto& device : scenario.getDevices())
        classes.insert (device.entry.identity.modelClass);

    EXPECT_EQ (classes.size(), 11u) << "every class but the TK channels and the fallback, which are no nodes";
    EXPECT_EQ (classes.size(), scenario.getDevices().size());

    auto allModels = scenario.makeNetwork();
    sim::SimSleeper scenarioSleeper;
    kvnKNetEngine engineOnScenario (allModels, scenarioSleeper, false);
    // Connecting comes first, then discovery, since the loop below demands that every device has
    // an address before it sends a request to it.
    ASSERT_TRUE (engineOnScenario.getLink().connect());
    EXPECT_TRUE (engineOnScenario.discoverNodes());

    for (int i = 0; i < allModels->getNumDevices(); ++i)
    {
        auto& device = allModels->getDevice (i);
        EXPECT_NE (dynamic_cast<sim::SimPersonality*> (&device), nullptr) << device.getModel() << " has a personality";
        ASSERT_TRUE (device.hasAddress());

        KNetTransaction t;
        KNetRequests::requestNameText (t, device.getAddress());
        engineOnScenario.transact (t);
        EXPECT_TRUE (t.isAcknowledged()) << device.getModel();
        // Five bytes of a reply are not data: the address, the acknowledge byte and three at the
        // end. A reply must thus be at least 10 bytes long.
        EXPECT_GE (t.reply.length - 5, 5) << "a name text of at least five bytes";
    }
}

TEST_F (SimCatalogueTest, ScenarioEntriesMayGiveBarcodeSwitchAndPersonality)
{
    sim::Scenario scenario;
    // The first entry leans on the catalogue for everything but its barcode and switch. The second
    // brings its own node info and personality.
    const auto result = scenario.loadFromJson (
        R"({ "devices": [ { "model": "Q204A", "uniqueId": 1, "address": 3, "barcode": "BC-1", "storedSwitchOn": true },
                          { "model": "Q999X", "uniqueId": 2, "nodeInfo": "Q999X 2 1 1 1", "personality": "gen2" } ] })",
        catalogue());
    ASSERT_TRUE (result.wasOk()) << result.getErrorMessage();

    auto made = scenario.makeNetwork();
    EXPECT_EQ (made->getDevice (0).getBarcode(), "BC-1");
    EXPECT_TRUE (made->getDevice (0).getStatus().isStoredSwitchOn());
    EXPECT_NE (dynamic_cast<sim::SimPersonality*> (made->findDeviceByModel ("Q999X")), nullptr);
    EXPECT_EQ (made->findDeviceByModel ("Q204A"), &made->getDevice (0));
    // The second argument picks among devices of the same model, counted from 0. There is one
    // Q204A, so asking for number 1 finds nothing.
    EXPECT_EQ (made->findDeviceByModel ("Q204A", 1), nullptr);

    EXPECT_TRUE (scenario
                     .loadFromJson (R"({ "devices": [ { "model": "Q201A", "uniqueId": 1, "personality": "gen9" } ] })",
                                    catalogue())
                     .failed());
}
} // namespace
