// Binding the devices to the active group: every device points at its model there; each group
// holds one model per device, matched by serial text. The setup's owner calls these.

#include "setup/SystemSetup.h"

#include "devices/ModelFactory.h"
#include "network/kvnKNetEngine.h"
#include "setup/ModelCommands.h"

#include <map>
#include <set>

namespace
{
void log (const juce::String& line)
{
    juce::Logger::writeToLog (line);
}

/** First-generation subwoofers outside the group pass their input through to the monitors. */
bool passesThroughOutsideTheGroup (const KNetDevice& device)
{
    return device.getModelTraits().selectsInputByAesChannels;
}
} // namespace

//==============================================================================
void SystemSetup::setActiveGroup (int number)
{
    if (engine == nullptr)
        return;

    auto* group = setupGroups.getGroup (number);

    if (group == nullptr)
    {
        log ("setActiveGroup: there is no group " + juce::String (number));
        return;
    }

    settings.activeGroup = number;
    group->setEngine (engine);

    // The records and models change first, by the setup's owner; the binding's requests follow.
    send (
        [this, group]
        {
            addMissingModels (*group);

            // Each device's serial text once: the first device of each text takes the model.
            std::map<juce::String, KNetDevice*> devicesBySerialText;

            for (auto& device : devices)
                devicesBySerialText.emplace (device->getDisplayModelName(), device.get());

            // The TK channels share their address and its test signal: switched off for one, it is
            // off for every output of that address.
            std::set<int> tkAddressesSilenced;

            for (int i = 0; i < group->getNumMembers(); ++i)
            {
                // A quit ends the binding between two devices; the file names the group.
                if (stopAsked())
                    return;

                auto* model = group->getMember (i);
                model->setEngine (engine);
                const auto found = devicesBySerialText.find (model->getSerialText());

                if (found != devicesBySerialText.end())
                {
                    auto& device = *found->second;
                    const bool silence =
                        !device.isTkMonitor() || tkAddressesSilenced.insert (device.getAddress()).second;
                    bindDeviceToModel (device, *model, silence);
                }
            }
        });

    syncWithNetwork();
}

void SystemSetup::addMissingModels (SpeakerGroup& group)
{
    // Every device must point into the active group: one the group has no model for (a group that
    // was made before the device was found) gets one, outside the group.
    const auto models = SetupGroups::modelsBySerialText (group);

    for (auto& device : devices)
    {
        if (models.count (device->getDisplayModelName()) > 0)
            continue;

        const int before = group.getNumMembers();
        group.addModelForDevice (*device);

        if (group.getNumMembers() == before)
            continue;

        auto* model = group.getMember (group.getNumMembers() - 1);
        device->setModel (model);
        model->setAddress (device->getAddress());
        model->setEngine (engine);
        model->setGroupOn (false);
        ModelCommands::testSignalOff (*model);
    }
}

void SystemSetup::bindDeviceToModel (KNetDevice& device, DeviceModel& model, bool switchTestSignalOff)
{
    // The device keeps its address; only the model takes it, so nothing needs identifying again.
    device.setModel (&model);
    model.setAddress (device.getAddress());

    if (model.isGroupOn())
        engine->broadcastRefresh();
    else if (passesThroughOutsideTheGroup (device))
        model.setPassThrough (true, true);

    if (switchTestSignalOff)
        ModelCommands::testSignalOff (model);

    // The group state: out of the group the device shows "groupoff".
    const juce::String shown = model.isGroupOn() ? device.getLayoutState() : juce::String (DeviceStateCode::groupOff);
    device.setLayoutState (shown);
    ModelCommands::reapplyInputSelect (model);

    // The group state once more after the input selection, which changes nothing the indication
    // depends on: out of the group the state is "groupoff" again and the very same frames would
    // follow, so only an in-group device whose refresh moved its state on is refreshed again.
    if (model.isGroupOn() && device.getLayoutState() != shown)
        device.updateImageName();
}
