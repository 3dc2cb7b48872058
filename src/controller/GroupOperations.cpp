// Group operations of the live system: activation with the network silenced, stepping, re-sending
// every setting, and deleting, duplicating and renaming groups with their data folders.

#include "controller/GroupOperations.h"

#include "controller/SetupDocument.h"
#include "setup/GroupFolder.h"

namespace
{
void log (const juce::String& line)
{
    juce::Logger::writeToLog (line);
}
} // namespace

GroupOperations::GroupOperations (ControllerContext& contextToUse, AudioState& audioState, SetupDocument& setupDocument)
    : context (contextToUse), audio (audioState), document (setupDocument)
{
}

//==============================================================================
void GroupOperations::closeExtraWindowsOnMessageThread()
{
    if (!closeExtraWindows)
        return;

    auto* messageManager = juce::MessageManager::getInstanceWithoutCreating();

    if (messageManager == nullptr || messageManager->isThisTheMessageThread())
        closeExtraWindows();
    else
        juce::MessageManager::callAsync (closeExtraWindows);
}

void GroupOperations::activateGroup (int number, bool fromRemote)
{
    closeExtraWindowsOnMessageThread();

    bool valid = false;
    {
        std::lock_guard<StateLock> state (context.stateLock);
        auto* setup = context.getSetup();
        valid = setup != nullptr && number >= 1 && number <= setup->getGroupCount();
    }

    if (!valid)
    {
        log ("tried to activate invalid group with id: " + juce::String (number));
        return;
    }

    const float saved = audio.getVolume();
    audio.applyVolume (AudioState::offLevelDb);
    {
        // Supervision must not interleave with the binding: the lock is held from the silence to
        // the mute, pause included.
        std::lock_guard<StateLock> state (context.stateLock);
        auto* setup = context.getSetup();

        if (context.engine != nullptr)
            context.engine->setMasterVolume (AudioState::offLevelDb);

        context.sleeper.sleepMs (groupSilenceMs);
        setup->setActiveGroup (number);
        resendAllDeviceSettingsLocked();
        setup->muteAll (setup->getGroupMute());
    }
    audio.applyVolume (saved);

    if (fromRemote)
        context.broadcasters.groupChanged.send();
    else
        context.sendMidiFeedback (&MidiFeedback::sendGroupFeedback);
}

void GroupOperations::activatePreviousGroup()
{
    activateGroup (getActiveGroupNumber() - 1, false);
    context.broadcasters.groupChanged.send();
}

void GroupOperations::activateNextGroup()
{
    activateGroup (getActiveGroupNumber() + 1, false);
    context.broadcasters.groupChanged.send();
}

void GroupOperations::stepGroup (int step)
{
    const int n = getActiveGroupNumber();

    if (step < 0 && n >= 2)
        activateGroup (n - 1, false);
    else if (step > 0 && n >= 1 && n < getGroupCount())
        activateGroup (n + 1, false);
    else
        return;

    context.broadcasters.groupChanged.send();
}

void GroupOperations::resendAllDeviceSettings()
{
    if (!context.stateLock.assertNotHeldByMe ("resendAllDeviceSettings"))
        return;

    std::lock_guard<StateLock> state (context.stateLock);
    resendAllDeviceSettingsLocked();
}

void GroupOperations::resendAllDeviceSettingsLocked()
{
    context.stateLock.assertHeldByMe ("resendAllDeviceSettingsLocked");
    auto* setup = context.getSetup();

    if (setup == nullptr || context.engine == nullptr)
        return;

    for (int i = 0; i < setup->getNumDevices(); ++i)
    {
        context.engine->broadcastRefresh();
        auto* model = setup->getDevice (i)->getModel();

        if (model != nullptr && model->isGroupOn())
            model->sendAllSettings();
    }
}

//==============================================================================
void GroupOperations::addGroup()
{
    std::lock_guard<StateLock> state (context.stateLock);

    if (auto* setup = context.getSetup())
        setup->addGroup();
}

void GroupOperations::deleteActiveGroup()
{
    juce::File folder;
    bool sharedFolder = false;
    {
        std::lock_guard<StateLock> state (context.stateLock);
        auto* setup = context.getSetup();

        if (setup == nullptr || setup->getGroupCount() <= 1)
            return;

        folder = document.getActiveGroupDataFolder();
        sharedFolder = setup->isNameTakenByOtherGroup (setup->getGroupName (0), setup->getActiveGroupNumber());
    }

    if (folder != juce::File() && folder.exists())
    {
        // Two groups of one name (a file may hold them) share the folder: the other keeps it.
        if (sharedFolder)
            log ("\tThe data folder " + folder.getFullPathName() + " is another group's too: kept");
        else if (!GroupFolder::deleteTree (folder))
            log ("\tCannot delete " + folder.getFullPathName() + " directory");
    }

    {
        std::lock_guard<StateLock> state (context.stateLock);
        context.getSetup()->removeActiveGroup();
    }

    context.broadcasters.networkChanged.send();
}

void GroupOperations::duplicateActiveGroup()
{
    juce::File from, to;
    {
        std::lock_guard<StateLock> state (context.stateLock);
        auto* setup = context.getSetup();

        if (setup == nullptr)
            return;

        const auto data = SetupFiles::getDataFolderOfSetupFile (document.getSetupFiles().getCurrentSetupPath());

        if (data != juce::File())
            from = GroupFolder::of (data, setup->getGroupName (0));

        setup->duplicateGroup();

        if (data != juce::File())
            to = GroupFolder::of (data, setup->getGroupName (0));
    }

    if (from.isDirectory() && to != juce::File() && !SetupFiles::copyDirectory (from, to))
        log ("\tCannot copy " + from.getFullPathName() + " to " + to.getFullPathName());

    context.broadcasters.networkChanged.send();
}

int GroupOperations::RenameGroup (juce::String& newName)
{
    log ("RenameGroup START ");

    const bool valid = GroupFolder::hasFolder (newName);
    juce::String old;
    int taken = 0;
    {
        std::lock_guard<StateLock> state (context.stateLock);
        auto* setup = context.getSetup();

        if (setup == nullptr)
            return 0;

        old = setup->getGroupName (0);

        if (newName == old)
            return 0;

        if (valid)
            taken = setup->resetNewNameIfTaken (newName);
    }

    // A name that can name no folder is refused like a taken one: the group keeps its own.
    if (!valid)
    {
        log ("\tGroup name is not valid: " + newName.quoted());
        newName = old;
        return -1;
    }

    if (taken != 0)
    {
        log ("\tGroup name exists already: " + newName);
        return -1;
    }

    if (document.getSetupFileName().isEmpty())
        return 0;

    const auto data = SetupFiles::getDataFolderOfSetupFile (document.getSetupFiles().getCurrentSetupPath());
    const auto from = GroupFolder::of (data, old);
    const auto to = GroupFolder::of (data, newName);

    if (to == juce::File())
    {
        log ("\tGroup name gives no data folder: " + newName.quoted());
        newName = old;
        return -1;
    }

    if (from == juce::File() || !from.isDirectory())
    {
        log ("\tNOT directory.");
        return 0;
    }

    log ("\tCopy directory from " + from.getFullPathName() + " to " + to.getFullPathName());
    const bool copied = SetupFiles::copyDirectory (from, to);
    const bool written = document.WriteSetup (document.getSetupPath(), false);

    if (!copied || !written)
        log ("Failed to copy directory to with a new name (RenameGroup).");

    return 0;
}

void GroupOperations::relabelDevices()
{
    {
        std::lock_guard<StateLock> state (context.stateLock);

        if (auto* setup = context.getSetup())
        {
            // From the stored position: a relabel renames devices, it neither moves them nor
            // changes who plays in the group.
            for (int i = 0; i < setup->getNumDevices(); ++i)
            {
                auto* device = setup->getDevice (i);
                device->getPlacementLabel (device->getRing(), device->getIndex(), device->getLayer(), true);
            }
        }
    }

    context.broadcasters.networkChanged.send();
}

int GroupOperations::getActiveGroupNumber() const
{
    const auto* setup = context.getSetup();
    return setup != nullptr ? setup->getActiveGroupNumber() : 0;
}

int GroupOperations::getGroupCount() const
{
    const auto* setup = context.getSetup();
    return setup != nullptr ? setup->getGroupCount() : 0;
}

float GroupOperations::getPresetLevel (int which) const
{
    const auto* setup = context.getSetup();
    return setup != nullptr ? setup->getPresetLevel (which) : SystemSetup::otherPresetLevelDb;
}
