/*
 * Works the controls of four interface and subwoofer dialogs against a simulated network loaded
 * from a scenario file. SetUp brings the network online and puts its devices in the active group;
 * the test then opens a dialog for the controller's device, found with byModel, and reads the
 * outcome from its simulated counterpart, found with simOf. The request logs are searched once at
 * the end for anything a device could not decode.
 */
#include "settings/ui/DQ901SettingsComponent.h"
#include "settings/ui/SubGen1SettingsComponent.h"
#include "settings/ui/SubGen2SettingsComponent.h"

#include "settings/ui/DialogFixture.h"

namespace
{
/** The digital-group scenario: every device placed in the active group, which plays digital. */
class DialogsOnDigitalScenarioTest : public DialogFixture
{
protected:
    void SetUp() override
    {
        sim::Scenario scenario;
        // A fatal failure in SetUp keeps the test body from running, so no test works on a
        // scenario that did not load.
        const auto loaded =
            scenario.loadFromFile (sim::Scenario::findDataDirectory().getChildFile ("scenarios/digital-group.json"));
        ASSERT_TRUE (loaded.wasOk()) << loaded.getErrorMessage();
        // The scenario's network must be in place before startOnline, so that the controller comes
        // up on these devices.
        network = scenario.makeNetwork();
        startOnline();
        discoverAndSync();
        int index = 0;

        for (auto* device : controller->copyDeviceList())
        {
            // The returned label is not used; the call is made for its effect on the device. The
            // index rises with each device, so no two are given the same one.
            device->getPlacementLabel (1, index++, KNetDevice::defaultLayer, false);
            device->setLayoutState (DeviceStateCode::normal);

            if (auto* model = device->getModel())
                model->setGroupOn (true);
        }

        setInputMode (1);
    }

    // A missing model is recorded as a failure, and the first device is returned only because a
    // reference must refer to something; the list must not be empty.
    KNetDevice& byModel (const juce::String& model)
    {
        for (auto* device : controller->copyDeviceList())
            if (device->getModelName() == model)
                return *device;

        ADD_FAILURE() << "no " << model;
        return *controller->copyDeviceList().front();
    }

    sim::SimDevice& simOf (const juce::String& model) { return *network->findDeviceByModel (model); }

    /** Every request any simulated device could not decode, as "<model>: <bytes>". */
    juce::StringArray unknownRequests()
    {
        juce::StringArray found;

        // Only these models are searched, and each must be in the scenario, because simOf
        // dereferences what it finds. A model added to the scenario must be added here too.
        for (const char* model : {"Q901A", "Q901B", "Q401A", "Q402A", "Q502A", "Q203A", "R602A"})
            for (const auto& r : simOf (model).getRequestLog())
                if (!r.known)
                    found.add (juce::String (model) + ": " +
                               juce::String::toHexString (r.bytes().data(), static_cast<int> (r.bytes().size())));

        return found;
    }

    // Picks by the text shown, so a test does not depend on item order. The handler has run when
    // this returns. A text not in the list selects nothing, so the caller has to check the effect.
    static void choose (juce::ComboBox& box, const juce::String& text)
    {
        for (int i = 0; i < box.getNumItems(); ++i)
            if (box.getItemText (i) == text)
                box.setSelectedItemIndex (i, juce::sendNotificationSync);
    }
};
} // namespace

// Every control of the interface and subwoofer dialogs reaches its simulated device as a request
// it decodes and keeps.
TEST_F (DialogsOnDigitalScenarioTest, EveryControlReachesTheDeviceAsAKnownRequest)
{
    {
        auto d = open<DQ901SettingsComponent> (byModel ("Q901A"));
        click (d->getChannelButton (1, false));
        choose (d->getLfeBox(), "LFE in 1A");
        EXPECT_EQ (simOf ("Q901A").getValue ("lfeCrossover", "hz").toString(), "120");
        // A void value means the simulated device holds nothing under that name, so a value that
        // is not void shows that a request arrived and was kept.
        EXPECT_FALSE (simOf ("Q901A").getValue ("inputRouting 1", "c").isVoid());
    }
    {
        auto d = open<DQ901SettingsComponent> (byModel ("Q901B"));
        click (d->getChannelButton (5, true));
        choose (d->getLfeBox(), "LFE in 5B");
        EXPECT_FALSE (simOf ("Q901B").getValue ("aesRouting8 1", "mask").isVoid());
        // Channels count two to a pair, so 5B is 2 * 5 = 10. This reads the controller's model,
        // where the line above reads the simulated device.
        EXPECT_EQ (lfeOf (byModel ("Q901B")), 10);
    }
    {
        auto d = open<SubGen2SettingsComponent> (byModel ("Q402A"));
        // Lets anything posted while the dialog opened run before the first click.
        dispatch();
        click (d->getDigitalAButton());
        choose (d->getLfeBox(), "LFE in B");
        click (d->getPlus10Button());
        choose (d->getCrossoverBox(), "60Hz");
        // Clicked twice to send both states; click waits for the toggle to flip, so the second
        // starts from the new state and restores the first.
        click (d->getHighPassButton());
        click (d->getHighPassButton());
        click (d->getQ901AButton());
        click (d->getQ901BButton());
        EXPECT_EQ (simOf ("Q402A").getValue ("multiChannelAes", "value").toString(), "24");
        EXPECT_FALSE (simOf ("Q402A").getValue ("crossover", "hz").isVoid());
    }
    {
        auto d = open<SubGen1SettingsComponent> (byModel ("Q502A"));
        dispatch();
        choose (d->getLfeBox(), "LFE in 4B");
        click (d->getPassThroughButton());
        choose (d->getCrossoverBox(), "50Hz");
        EXPECT_FALSE (simOf ("Q502A").getValue ("passThrough", "on").isVoid());
        EXPECT_FALSE (simOf ("Q502A").getValue ("lfeChannel", "channel").isVoid());
    }

    // Checked after the last dialog, as the test never clears the logs: one search covers all
    // four.
    EXPECT_TRUE (unknownRequests().isEmpty()) << unknownRequests().joinIntoString ("\n");
}
