// Two runs of the program on one simulated network: the setup saved in the first opens in the
// second, and its devices find their nodes again.

#include "network/KNetAdapterNode.h"
#include "support/SetupFilesFixture.h"
#include "support/SimDevicesFixture.h"

#include <gtest/gtest.h>

namespace
{
constexpr int monitorAddress = 5;
constexpr int subwooferAddress = 6;

class SetupFilesSimTest : public SimDevicesFixture
{
protected:
    /** What the supervision does for a device that answers again: the device and its model take
        the address at which the engine's table holds its unique id. */
    static void rebind (SystemSetup& setup, kvnKNetEngine& engine)
    {
        for (int d = 0; d < setup.getNumDevices(); ++d)
        {
            auto* device = setup.getDevice (d);

            for (int a = kvnKNetEngine::firstDeviceAddress; a <= kvnKNetEngine::lastDeviceAddress; ++a)
                if (engine.getNodeId (a) == static_cast<uint32_t> (device->getSerialNumber()))
                {
                    device->setAddress (a);
                    device->setOnline (true);

                    if (auto* model = device->getModel())
                        model->setAddress (a);
                }
        }
    }

    TempFolder kept; // the saved file between the runs
};

TEST_F (SetupFilesSimTest, SetupSavedInOneRunOpensInTheNext)
{
    addModel ("Q201A", monitorAddress);
    addModel ("Q401A", subwooferAddress);
    juce::File saved;
    juce::String adapterVersion;

    {
        // First run: the setup made from the network, a level changed, saved.
        KNetAdapterNode adapter (&engine);
        ASSERT_TRUE (adapter.refresh (true));
        adapterVersion = adapter.getSoftwareVersionText();
        ASSERT_TRUE (adapterVersion.isNotEmpty());

        SetupFilesFixture run (&engine, &adapter);
        auto setup = std::make_unique<SystemSetup>();
        setup->setEngineOnly (&engine);
        setup->addDevice (SetupBuilder::record ("Q201A", uniqueIdFor (monitorAddress), 0));
        setup->addDevice (SetupBuilder::record ("Q401A", uniqueIdFor (subwooferAddress), 1));
        SetupBuilder::addGroups (*setup, {"Stereo", "Movie"});
        rebind (*setup, engine);

        auto* monitorModel = setup->getDevice (0)->getModel();
        ASSERT_TRUE (monitorModel->isOnline());
        ASSERT_TRUE (monitorModel->setLevel (-3.5, false));

        saved = run.setupFile ("Studio.tyr");
        ASSERT_TRUE (run.files.WriteSetup (*setup, saved, false));
        EXPECT_EQ (setup->getSettings().adapterSoftwareVersion, adapterVersion); // copied while online

        // Keep the written file past the first run's temporary folder.
        saved.copyFileTo (kept.child ("Studio.tyr"));
    }

    // The devices lose their addresses (power cycle); the second run finds them anew.
    kvnKNetEngine secondEngine (network, sleeper, false);
    secondEngine.getLink().connect();
    secondEngine.resetNetwork();
    ASSERT_TRUE (secondEngine.discoverNodes());

    KNetAdapterNode adapter (&secondEngine);
    SetupFilesFixture run (&secondEngine, &adapter);
    const auto file = run.setupFile ("Studio.tyr");
    ASSERT_TRUE (kept.child ("Studio.tyr").copyFileTo (file));

    ASSERT_TRUE (run.files.ReadSetup (file)); // the adapter is probed anew when the controller swaps it in

    auto& setup = *run.swap.open;
    ASSERT_EQ (setup.getNumDevices(), 2);
    EXPECT_EQ (setup.getEngine(), &secondEngine);
    EXPECT_EQ (setup.getSettings().adapterSoftwareVersion, adapterVersion);

    rebind (setup, secondEngine);

    for (int d = 0; d < 2; ++d)
    {
        auto* model = setup.getDevice (d)->getModel();
        ASSERT_NE (model, nullptr) << d;
        EXPECT_EQ (model, setup.groups().getGroup (1)->getMember (d)) << d;
        EXPECT_TRUE (model->isOnline()) << d;
        EXPECT_EQ (model->getEngine(), &secondEngine) << d;
    }

    // The stored level reaches the device again.
    auto* monitorModel = setup.getDevice (0)->getModel();
    EXPECT_DOUBLE_EQ (monitorModel->getLevel(), -3.5);
    auto* monitor = network->findDevice (uniqueIdFor (monitorAddress));
    monitor->getParameters().setValue ("level", "levelDb", 0.0);
    EXPECT_TRUE (monitorModel->sendAllSettings());
    EXPECT_NEAR (static_cast<double> (monitor->getValue ("level", "levelDb")), -3.5, 1e-4); // 24-bit gain

    // Shutdown writes it back; the file reads again.
    ASSERT_TRUE (run.files.writeBackToCurrentPath (setup));
    EXPECT_TRUE (run.files.ReadSetup (file));
}
} // namespace
