/*
 * Runs the device demonstration against a simulated network, from finding the nodes to a group
 * that is saved as text and read back. The order of calls is fixed: discoverAndIdentify fills the
 * records, buildAndActivateGroup makes a group from them, and after that settings can be sent or
 * the section written, read again and compared. The simulated devices log the requests they
 * receive, so the tests can judge what arrived as well as what the demo reports.
 */
#include "app/DeviceCoreDemo.h"
#include "devices/DeviceModel.h"
#include "devices/ModelFactory.h"
#include "network/kvnKNetEngine.h"
#include "sim/Scenario.h"
#include "sim/SimNetwork.h"
#include "sim/SimSleeper.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <set>

namespace
{
/** The demonstration on the scenario with one device of every class that is a node. */
class DeviceCoreDemoTest : public ::testing::Test
{
protected:
    // The members are built in the order of their declaration, so the sleeper and the network
    // exist before the engine that uses them, and the demo comes after the engine. loadAllModels
    // is static because it runs while the object is still under construction.
    DeviceCoreDemoTest() : network (loadAllModels()), engine (network, sleeper, false) { engine.getLink().connect(); }

    static std::shared_ptr<sim::SimNetwork> loadAllModels()
    {
        sim::Scenario scenario;
        const auto loaded =
            scenario.loadFromFile (sim::Scenario::findDataDirectory().getChildFile ("scenarios/all-models.json"));
        // EXPECT is used because the ASSERT macros return without a value, which a function with a
        // result does not allow.
        EXPECT_TRUE (loaded.wasOk()) << loaded.getErrorMessage();
        return scenario.makeNetwork();
    }

    void clearDeviceLogs()
    {
        for (int i = 0; i < network->getNumDevices(); ++i)
            network->getDevice (i).clearRequestLog();
    }

    LogCapture logs;
    sim::SimSleeper sleeper;
    std::shared_ptr<sim::SimNetwork> network;
    kvnKNetEngine engine;
    DeviceCoreDemo demo{engine};
    juce::TemporaryFile sectionFile{".txt"};
};

TEST_F (DeviceCoreDemoTest, EveryNodeIsIdentifiedAndTheTkSubwooferBringsItsOutputs)
{
    // One simulated device stands for itself and for its outputs, so there are tkOutputs more
    // records than nodes on the network.
    ASSERT_EQ (demo.discoverAndIdentify(), network->getNumDevices() + DeviceCoreDemo::tkOutputs);

    std::set<juce::String> models;
    int output = 0;

    for (const auto& record : demo.getRecords())
    {
        models.insert (record->getModelName());
        EXPECT_GE (record->getAddress(), kvnKNetEngine::firstDeviceAddress) << record->getModelName();

        if (record->isTkMonitor())
        {
            // Counting up while comparing demands that the outputs appear in order from 1 without
            // gaps. Odd outputs take channel input 1 and even ones input 2, so output 3 has input
            // 1 and output 4 has input 2.
            EXPECT_EQ (record->getTkOutput(), ++output);
            EXPECT_EQ (record->getTkChannelInput(), output % 2 != 0 ? 1 : 2);
        }
    }

    EXPECT_EQ (output, DeviceCoreDemo::tkOutputs);

    // A set counts a name as 0 or 1, so this asks whether the model was found, not whether it was
    // found once.
    for (int i = 0; i < network->getNumDevices(); ++i)
        EXPECT_EQ (models.count (network->getDevice (i).getModel()), 1u) << network->getDevice (i).getModel();
}

TEST_F (DeviceCoreDemoTest, AGroupOfEveryClassWorksEndToEnd)
{
    demo.discoverAndIdentify();
    demo.buildAndActivateGroup();
    auto& group = demo.getGroup();
    ASSERT_EQ (group.getNumMembers(), static_cast<int> (demo.getRecords().size()));

    std::set<juce::String> classes;

    for (int i = 0; i < group.getNumMembers(); ++i)
    {
        auto& record = *demo.getRecords()[static_cast<size_t> (i)];
        auto* member = group.getMember (i);
        // Member i must be the very model object of record i, not an equal copy, so the group
        // keeps the order of the records.
        EXPECT_EQ (record.getModel(), member);
        EXPECT_EQ (member->getClassName(), ModelFactory::classNameForModelNumber (record.getModelName()));
        EXPECT_TRUE (member->isOnline()) << member->getClassName();
        EXPECT_EQ (member->getTkOutput(), record.isTkMonitor() ? record.getTkOutput() : 0);
        classes.insert (member->getClassName());
    }

    EXPECT_EQ (classes.size(), 12u) << "every class but the fallback";

    // Drops what discovery and activation sent, so that the checks below see the requests of
    // sendAllSettings alone.
    clearDeviceLogs();
    demo.sendAllSettings();

    for (int i = 0; i < network->getNumDevices(); ++i)
    {
        const auto& device = network->getDevice (i);
        int addressed = 0;

        for (const auto& entry : device.getRequestLog())
        {
            // Broadcasts are in the logs too, but they do not show that this device was addressed,
            // so they are left out of the count. The check for more than 0 afterwards keeps a
            // device with no requests of its own from passing unnoticed.
            if (entry.request.address == kvnKNetEngine::broadcastAddress)
                continue;

            ++addressed;
            EXPECT_TRUE (entry.known && entry.acknowledged) << device.getModel() << ": " << entry.name;
        }

        EXPECT_GT (addressed, 0) << device.getModel() << " received its settings";
    }

    auto* tk = network->findDeviceByModel ("RAZ503I");
    ASSERT_NE (tk, nullptr);
    std::set<int> outputs;

    // The set drops repeated levels for the same output; a missing or an unexpected output number
    // still makes the comparison fail.
    for (const auto& entry : tk->findRequests ("setTkLevel"))
        outputs.insert (static_cast<int> (entry.fields["output"]));

    EXPECT_EQ (outputs, (std::set<int>{1, 2, 3, 4, 5, 6, 7, 8})) << "each channel reached its own output";
    EXPECT_EQ (logs.count ("nothing sent"), 0);

    ASSERT_TRUE (demo.writeSection (sectionFile.getFile()));
    ASSERT_TRUE (demo.readSectionBack (sectionFile.getFile()));
    ASSERT_NE (demo.getRereadGroup(), nullptr);
    EXPECT_EQ (demo.getRereadGroup()->getNumMembers(), group.getNumMembers());

    const auto comparison = demo.compareRereadWithWritten();
    EXPECT_TRUE (comparison.isEqual()) << comparison.firstDifference << " (first-generation rates included)";
}

TEST_F (DeviceCoreDemoTest, ASectionThatCannotBeWrittenOrReadIsReported)
{
    demo.discoverAndIdentify();
    demo.buildAndActivateGroup();
    const auto folder = sectionFile.getFile().getParentDirectory().getChildFile ("no such folder");

    EXPECT_FALSE (demo.writeSection (folder.getChildFile ("group.txt")));
    EXPECT_FALSE (demo.readSectionBack (folder.getChildFile ("group.txt")));
    // After a failed read there is no reread group, and a comparison without one must not count as
    // equal.
    EXPECT_EQ (demo.getRereadGroup(), nullptr);
    EXPECT_FALSE (demo.compareRereadWithWritten().isEqual());

    // This file can be opened, but its section ends after the first line, so the failure has to
    // come from reading the contents.
    ASSERT_TRUE (sectionFile.getFile().replaceWithText ("Group_Name:cut short\r\n"));
    EXPECT_FALSE (demo.readSectionBack (sectionFile.getFile()));
}

TEST_F (DeviceCoreDemoTest, AChangedLineIsADifference)
{
    demo.discoverAndIdentify();
    demo.buildAndActivateGroup();
    ASSERT_TRUE (demo.writeSection (sectionFile.getFile()));
    const auto text = sectionFile.getFile().loadFileAsString();
    // The altered section is still well-formed and reads without complaint; the change shows only
    // in the comparison. Had the text to replace been absent, the file would stay as written and
    // the expected count of 1 would fail.
    ASSERT_TRUE (sectionFile.getFile().replaceWithText (text.replace ("VolumePreset1:-40", "VolumePreset1:-41")));
    ASSERT_TRUE (demo.readSectionBack (sectionFile.getFile()));

    const auto comparison = demo.compareRereadWithWritten();
    EXPECT_EQ (comparison.differingLines, 1);
    EXPECT_TRUE (comparison.firstDifference.contains ("VolumePreset1:-41")) << comparison.firstDifference;
}
} // namespace
