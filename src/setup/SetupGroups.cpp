// Groups (presets): adding, duplicating, naming and removing them. Every device points at its
// model in the active group; each group holds one model per device, matched by serial text.
// The setup's owner calls each of these: they change the group list.

#include "setup/SetupGroups.h"

#include "network/kvnKNetEngine.h"
#include "setup/SystemSetup.h"

namespace
{
void log (const juce::String& line)
{
    juce::Logger::writeToLog (line);
}
} // namespace

SpeakerGroup* SetupGroups::getGroup (int number) const
{
    return number >= 1 && number <= getCount() ? groups[static_cast<size_t> (number - 1)].get() : nullptr;
}

SpeakerGroup* SetupGroups::appendGroup (std::unique_ptr<SpeakerGroup> group)
{
    groups.push_back (std::move (group));
    return groups.back().get();
}

std::unique_ptr<SpeakerGroup> SetupGroups::takeGroup (int number)
{
    if (getGroup (number) == nullptr)
        return nullptr;

    const auto position = groups.begin() + (number - 1);
    auto group = std::move (*position);
    groups.erase (position);
    return group;
}

void SetupGroups::clear()
{
    while (!groups.empty())
        groups.pop_back();

    retiredGroups.clear();
}

SetupGroups::ModelsBySerialText SetupGroups::modelsBySerialText (const SpeakerGroup& group)
{
    ModelsBySerialText models;

    for (int i = 0; i < group.getNumMembers(); ++i)
        models.emplace (group.getMember (i)->getSerialText(), group.getMember (i));

    return models;
}

void SetupGroups::pause (int ms) const
{
    if (auto* engine = setup.getEngine())
        engine->pause (ms);
}

//==============================================================================
void SetupGroups::addGroup()
{
    if (appendCopyOfActiveGroup())
    {
        pause (newGroupPauseMs);
        activateAppendedGroup();
    }
}

bool SetupGroups::appendCopyOfActiveGroup()
{
    auto* active = setup.getActiveGroup();

    if (active == nullptr)
    {
        addFirstGroup();
        setup.setActiveGroup (getCount());
        routeNewGroup (true);
        return false;
    }

    // A new group takes the active group's settings and members, not its calibration.
    appendGroup (std::make_unique<SpeakerGroup> (*active, false));
    return true;
}

void SetupGroups::activateAppendedGroup()
{
    setup.getSettings().activeGroup = getCount();
    groups.back()->setEngine (setup.getEngine());
    nameNewGroup();
    setup.setActiveGroup (getCount());
    routeNewGroup (false);
}

void SetupGroups::duplicateGroup()
{
    if (auto* active = setup.getActiveGroup())
    {
        appendGroup (std::make_unique<SpeakerGroup> (*active, true));
        setup.getSettings().activeGroup = getCount();
        nameNewGroup();
    }
    else
    {
        addFirstGroup();
    }

    // The records point into the copy at once (its models hold what the bus will hear); the
    // binding's requests are the caller's to send.
    setup.getActiveGroup()->setEngine (setup.getEngine());
    pointDevicesAtActiveGroup();
}

void SetupGroups::addFirstGroup()
{
    auto* group = appendGroup (std::make_unique<SpeakerGroup>());
    group->setEngine (setup.getEngine());

    for (auto* device : setup.getDevices())
    {
        const int before = group->getNumMembers();
        group->addModelForDevice (*device);

        if (group->getNumMembers() > before)
        {
            device->updateImageName();
            device->setModel (group->getMember (group->getNumMembers() - 1));
        }
    }

    setup.getSettings().activeGroup = getCount();
}

void SetupGroups::routeNewGroup (bool firstGroup)
{
    // The digital routing of a first group and the bass management of every new group.
    if (firstGroup)
        setup.updateDigitalRouting();

    setup.applyBassManagement();
}

void SetupGroups::nameNewGroup()
{
    auto* active = setup.getActiveGroup();

    if (active == nullptr)
        return;

    int k = getCount();
    auto candidate = newGroupNamePrefix + juce::String (k);

    for (int i = 1; i <= getCount(); ++i)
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
void SetupGroups::removeActiveGroup()
{
    if (groups.empty())
        return;

    auto& activeGroup = setup.getSettings().activeGroup;
    auto removed = takeGroup (activeGroup);

    if (removed == nullptr)
    {
        log ("removeActiveGroup: the active group number " + juce::String (activeGroup) +
             " names no group; nothing removed");
        return;
    }

    if (activeGroup > getCount())
        activeGroup = getCount();

    // No device may be left pointing into the group that goes. Its models stay until the setup
    // goes: a binding of the controller thread may still be sending to them.
    pointDevicesAtActiveGroup();
    retiredGroups.push_back (std::move (removed));
}

void SetupGroups::pointDevicesAtActiveGroup()
{
    auto* group = setup.getActiveGroup();
    const auto models = group != nullptr ? modelsBySerialText (*group) : ModelsBySerialText();

    for (auto* device : setup.getDevices())
    {
        const auto found = models.find (device->getDisplayModelName());
        device->setModel (found != models.end() ? found->second : nullptr);
    }
}

int SetupGroups::resetNewNameIfTaken (juce::String& name) const
{
    if (!isNameTakenByOtherGroup (name, setup.getActiveGroupNumber()))
        return 0;

    name = setup.getGroupName (0);
    return -1;
}

bool SetupGroups::isNameTakenByOtherGroup (const juce::String& name, int number) const
{
    for (int i = 1; i <= getCount(); ++i)
        if (i != number && getGroup (i)->getName().equalsIgnoreCase (name))
            return true;

    return false;
}
