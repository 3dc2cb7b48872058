#include "network/KNetRequests.h"
#include "sim/SimPersonality.h"
#include "support/SimDevicesFixture.h"

#include <map>
#include <set>

namespace
{
using Bytes = std::vector<uint8_t>;

/** The model numbers the application supports, the TK channels ("TK Monitor") aside: they are no node. */
const juce::StringArray supportedModels{
    "Q603A", "Q603AC", "Q604A", "Q605A", "Q606A", "Q607A", "Q607AC", "Q607CF", "Q607DF", "Q608A", "Q502A", "RAZ503I",
    "Q504A", "Q505A",  "Q401A", "Q402A", "Q403A", "Q404A", "Q405A",  "Q406A",  "Q302A",  "Q303A", "Q305A", "Q201A",
    "Q202A", "Q204A",  "Q206A", "Q207A", "Q210A", "Q901A", "Q901B",  "Q601C",  "R603A",  "Q602A", "Q609A", "Q209A",
    "Q203A", "Q205A",  "Q207B", "Q208A", "R602A", "R601A", "Q701B",  "Q701R",  "Q701",   "Q304A"};

const std::set<juce::String> storedSwitchModels{"Q607CF", "Q607DF", "Q502A", "RAZ503I", "Q504A", "Q505A", "Q402A",
                                                "Q403A",  "Q404A",  "Q405A", "Q302A",   "Q303A", "Q305A", "Q204A",
                                                "Q206A",  "Q207A",  "Q207B", "Q203A",   "Q205A", "Q208A", "Q601C",
                                                "R603A",  "Q602A",  "Q609A", "Q209A",   "Q701B", "Q701R", "Q701"};

const std::set<juce::String> optionalGainModels{"Q207A", "Q606A", "Q607A", "Q603A", "Q603AC", "Q605A", "Q604A",
                                                "R603A", "Q405A", "Q406A", "R602A", "R601A",  "Q207B", "Q208A"};

class SimCatalogueTest : public SimDevicesFixture
{
};

TEST_F (SimCatalogueTest, HoldsEverySupportedModelWithItsTablesFacts)
{
    auto models = catalogue().getModels();
    models.sort (false);
    auto expected = supportedModels;
    expected.sort (false);
    EXPECT_EQ (models, expected);

    for (const auto& model : supportedModels)
    {
        const auto identity = *catalogue().find (model);
        EXPECT_TRUE (identity.personality.isNotEmpty()) << model;
        EXPECT_TRUE (identity.modelClass.isNotEmpty()) << model;
        EXPECT_TRUE (identity.nodeInfoText.startsWith (model + " " + identity.type)) << model;
        EXPECT_EQ (identity.storedSwitch.mask != 0, storedSwitchModels.count (model) == 1) << model;
        EXPECT_EQ (identity.optionalGain, optionalGainModels.count (model) == 1) << model;
        EXPECT_EQ (identity.versionsText.isNotEmpty(), identity.generation == 2 || identity.modelClass == "AesEbuDev")
            << model << ": the second generation and the interfaces are identified by their versions";
    }
}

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
        const auto row = std::find_if (std::begin (rows), std::end (rows),
                                       [&] (const ClassRow& r) { return identity.modelClass == r.modelClass; });
        ASSERT_NE (row, std::end (rows)) << model << " has class " << identity.modelClass;
        EXPECT_EQ (identity.type, row->type) << model;
        EXPECT_EQ (identity.personality, row->personality) << model;
        ++modelsPerClass[identity.modelClass];
    }

    EXPECT_EQ (modelsPerClass.size(), std::size (rows));
    EXPECT_EQ (modelsPerClass["ThreewayGen1_1"], 11);
    EXPECT_EQ (modelsPerClass["TwowayGen2"], 13);
}

TEST_F (SimCatalogueTest, AFaultyCatalogueIsRefusedWithAReason)
{
    sim::SimCatalogue faulty;
    auto result = faulty.loadFromJson (R"({ "models": { "X1": { "personality": "gen3" } } })");
    EXPECT_TRUE (result.failed());
    EXPECT_TRUE (result.getErrorMessage().contains ("gen3"));
    EXPECT_TRUE (faulty.getModels().isEmpty());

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

    for (const auto& device : scenario.getDevices())
        classes.insert (device.entry.identity.modelClass);

    EXPECT_EQ (classes.size(), 11u) << "every class but the TK channels and the fallback, which are no nodes";
    EXPECT_EQ (classes.size(), scenario.getDevices().size());

    auto allModels = scenario.makeNetwork();
    sim::SimSleeper sleeper;
    kvnKNetEngine engineOnScenario (allModels, sleeper, false);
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
        EXPECT_GE (t.reply.length - 5, 5) << "a name text of at least five bytes";
    }
}

TEST_F (SimCatalogueTest, ScenarioEntriesMayGiveBarcodeSwitchAndPersonality)
{
    sim::Scenario scenario;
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
    EXPECT_EQ (made->findDeviceByModel ("Q204A", 1), nullptr);

    EXPECT_TRUE (scenario
                     .loadFromJson (R"({ "devices": [ { "model": "Q201A", "uniqueId": 1, "personality": "gen9" } ] })",
                                    catalogue())
                     .failed());
}
} // namespace
