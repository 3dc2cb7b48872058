// Groups (presets): adding, duplicating, naming, activating and removing them. Every device points
// at its model in the active group; each group holds one model per device, matched by serial text.
// The setup's owner calls each of these: they change the group list.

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

SystemSetup::ModelsBySerialText SystemSetup::modelsBySerialText (const SpeakerGroup& group)
{
    ModelsBySerialText models;

    for (int i = 0; i < group.getNumMembers(); ++i)
        models.emplace (group.getMember (i)->getSerialText(), group.getMember (i));

    return models;
}

//==============================================================================
void SystemSetup::addGroup()
{
    if (appendCopyOfActiveGroup())
    {
        pause (newGroupPauseMs);
        activateAppendedGroup();
    }
}

bool SystemSetup::appendCopyOfActiveGroup()
{
    auto* active = getActiveGroup();

    if (active == nullptr)
    {
        addFirstGroup();
        setActiveGroup (getGroupCount());
        routeNewGroup (true);
        return false;
    }

    // A new group takes the active group's settings and members, not its calibration.
    appendGroup (std::make_unique<SpeakerGroup> (*active, false));
    return true;
}

void SystemSetup::activateAppendedGroup()
{
    settings.activeGroup = getGroupCount();
    groups.back()->setEngine (engine);
    nameNewGroup();
    setActiveGroup (getGroupCount());
    routeNewGroup (false);
}

void SystemSetup::duplicateGroup()
{
    if (auto* active = getActiveGroup())
    {
        appendGroup (std::make_unique<SpeakerGroup> (*active, true));
        settings.activeGroup = getGroupCount();
        nameNewGroup();
    }
    else
    {
        addFirstGroup();
    }

    // The records point into the copy at once (its models hold what the bus will hear); the
    // binding's requests are the caller's to send.
    getActiveGroup()->setEngine (engine);
    pointDevicesAtActiveGroup();
}

void SystemSetup::addFirstGroup()
{
    auto* group = appendGroup (std::make_unique<SpeakerGroup>());
    group->setEngine (engine);

    for (auto& device : devices)
    {
        const int before = group->getNumMembers();
        group->addModelForDevice (*device);

        if (group->getNumMembers() > before)
        {
            device->updateImageName();
            device->setModel (group->getMember (group->getNumMembers() - 1));
        }
    }

    settings.activeGroup = getGroupCount();
}

void SystemSetup::routeNewGroup (bool firstGroup)
{
    // The digital routing of a first group and the bass management of every new group.
    if (firstGroup)
        updateDigitalRouting();

    applyBassManagement();
}

void SystemSetup::nameNewGroup()
{
    auto* active = getActiveGroup();

    if (active == nullptr)
        return;

    int k = getGroupCount();
    auto candidate = newGroupNamePrefix + juce::String (k);

    for (int i = 1; i <= getGroupCount(); ++i)
    {
        auto* group = getGroup (i);

        if (group != active && group->getName() == candidate)
        {
            candidate = newGroupNamePrefix + juce::String (++k);
            i = 0; // scan again from the first group
        }
    }

    active->setName (candidate);
}

//==============================================================================
void SystemSetup::setActiveGroup (int number)
{
    if (engine == nullptr)
        return;

    auto* group = getGroup (number);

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
    const auto models = modelsBySerialText (group);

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

//==============================================================================
void SystemSetup::removeActiveGroup()
{
    if (groups.empty())
        return;

    auto removed = takeGroup (settings.activeGroup);

    if (removed == nullptr)
    {
        log ("removeActiveGroup: the active group number " + juce::String (settings.activeGroup) +
             " names no group; nothing removed");
        return;
    }

    if (settings.activeGroup > getGroupCount())
        settings.activeGroup = getGroupCount();

    // No device may be left pointing into the group that goes. Its models stay until the setup
    // goes: a binding of the controller thread may still be sending to them.
    pointDevicesAtActiveGroup();
    retiredGroups.push_back (std::move (removed));
}

void SystemSetup::pointDevicesAtActiveGroup()
{
    auto* group = getActiveGroup();
    const auto models = group != nullptr ? modelsBySerialText (*group) : ModelsBySerialText();

    for (auto& device : devices)
    {
        const auto found = models.find (device->getDisplayModelName());
        device->setModel (found != models.end() ? found->second : nullptr);
    }
}

int SystemSetup::resetNewNameIfTaken (juce::String& name) const
{
    if (!isNameTakenByOtherGroup (name, settings.activeGroup))
        return 0;

    name = getGroupName (0);
    return -1;
}

bool SystemSetup::isNameTakenByOtherGroup (const juce::String& name, int number) const
{
    for (int i = 1; i <= getGroupCount(); ++i)
        if (i != number && getGroup (i)->getName().equalsIgnoreCase (name))
            return true;

    return false;
}
