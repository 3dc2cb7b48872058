// Group operations of the live system: activation with the network silenced, stepping, re-sending
// every setting, and deleting, duplicating and renaming groups with their data folders.

#include "controller/MainController.h"
#include "setup/GroupFolder.h"

namespace
{
void log (const juce::String& line)
{
    juce::Logger::writeToLog (line);
}
} // namespace

//==============================================================================
void MainController::closeExtraWindowsOnMessageThread()
{
    // An empty callback means there is nothing to close.
    if (!closeExtraWindows)
        return;

    auto* messageManager = juce::MessageManager::getInstanceWithoutCreating();

    // A call from another thread is only posted, so the caller goes on before the windows are
    // closed. Without a message manager the callback runs at once on the calling thread.
    if (messageManager == nullptr || messageManager->isThisTheMessageThread())
        closeExtraWindows();
    else
        juce::MessageManager::callAsync (closeExtraWindows);
}

// Switches to group number, counted from 1, in silence: level off, pause, new group, its settings
// and mute, then the old level. The caller must not hold the state lock, because applyVolume takes
// it. With 3 groups, 0 and 4 are logged and refused before the sound is touched.
void MainController::activateGroup (int number, bool fromRemote)
{
    closeExtraWindowsOnMessageThread();

    bool valid = false;
    {
        std::lock_guard<StateLock> state (stateLock);
        valid = setup != nullptr && number >= 1 && number <= setup->getGroupCount();
    }

    if (!valid)
    {
        log ("tried to activate invalid group with id: " + juce::String (number));
        return;
    }

    // applyVolume overwrites currentVolume with the off level, so the level to return to is read
    // first.
    const float saved = currentVolume.load();
    applyVolume (offLevelDb);
    {
        // Supervision must not interleave with the binding: the lock is held from the silence to
        // the mute, pause included.
        std::lock_guard<StateLock> state (stateLock);

        // Silenced again under the lock: another thread may have set a level since applyVolume
        // released it.
        if (engine != nullptr)
            engine->setMasterVolume (offLevelDb);

        services.sleeper->sleepMs (groupSilenceMs);
        // The new group must be active before the next two calls: the re-sent settings and the
        // mute read by getGroupMute are then its own.
        setup->setActiveGroup (number);
        resendAllDeviceSettingsLocked();
        setup->muteAll (setup->getGroupMute());
    }
    // Runs after the lock is released, since applyVolume asserts that the caller does not hold it.
    applyVolume (saved);

    if (fromRemote)
        groupChanged.send();
    else
        withMidi (&MidiFeedback::sendGroupFeedback);
}

// From group 1 this asks for group 0, which activateGroup refuses; groupChanged is sent even then.
// It is sent here because activateGroup, called with fromRemote false, gives only MIDI feedback.
void MainController::activatePreviousGroup()
{
    activateGroup (getActiveGroupNumber() - 1, false);
    groupChanged.send();
}

void MainController::activateNextGroup()
{
    activateGroup (getActiveGroupNumber() + 1, false);
    groupChanged.send();
}

void MainController::resendAllDeviceSettings()
{
    stateLock.assertNotHeldByMe ("resendAllDeviceSettings");
    std::lock_guard<StateLock> state (stateLock);
    resendAllDeviceSettingsLocked();
}

void MainController::resendAllDeviceSettingsLocked()
{
    // For callers already inside the lock, such as activateGroup, which must not release it
    // between the silence and the mute.
    stateLock.assertHeldByMe ("resendAllDeviceSettingsLocked");

    if (setup == nullptr || engine == nullptr)
        return;

    for (int i = 0; i < setup->getNumDevices(); ++i)
    {
        engine->broadcastRefresh();
        auto* model = setup->getDevice (i)->getModel();

        // Devices without a model, or whose model is switched off in the group, get no settings.
        if (model != nullptr && model->isGroupOn())
            model->sendAllSettings();
    }
}

//==============================================================================
void MainController::addGroup()
{
    std::lock_guard<StateLock> state (stateLock);

    if (setup != nullptr)
        setup->addGroup();
}

// Removes the active group and its data folder. The disk work runs between two short locks, so
// other threads need not wait for it.
void MainController::deleteActiveGroup()
{
    juce::File folder;
    bool sharedFolder = false;
    {
        std::lock_guard<StateLock> state (stateLock);

        // The last group is never deleted.
        if (setup == nullptr || setup->getGroupCount() <= 1)
            return;

        // Folder and name are those of the active group, so both are read before removeActiveGroup
        // makes another one active.
        folder = setupFiles->getActiveGroupDataFolder (*setup);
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
        std::lock_guard<StateLock> state (stateLock);
        setup->removeActiveGroup();
    }

    networkChanged.send();
}

void MainController::duplicateActiveGroup()
{
    juce::File from, to;
    {
        std::lock_guard<StateLock> state (stateLock);

        if (setup == nullptr)
            return;

        const auto data = SetupFiles::getDataFolderOfSetupFile (setupFiles->getCurrentSetupPath());

        // The same call gives the source name before duplicateGroup and the target name after it,
        // so this order must stay. Without a data folder both files stay empty and nothing is
        // copied.
        if (data != juce::File())
            from = GroupFolder::of (data, setup->getGroupName (0));

        setup->duplicateGroup();

        if (data != juce::File())
            to = GroupFolder::of (data, setup->getGroupName (0));
    }

    if (from.isDirectory() && to != juce::File() && !SetupFiles::copyDirectory (from, to))
        log ("\tCannot copy " + from.getFullPathName() + " to " + to.getFullPathName());

    networkChanged.send();
}

// Checks a new name for the active group and copies its data folder to that name. Returns -1 when
// the name is refused and 0 otherwise, also when there was nothing to copy or the copy failed, so
// 0 does not promise a new folder. newName is in and out: a name without a valid folder is
// replaced by the old one.
int MainController::RenameGroup (juce::String& newName)
{
    log ("RenameGroup START ");

    const bool valid = GroupFolder::hasFolder (newName);
    juce::String old;
    int taken = 0;
    {
        std::lock_guard<StateLock> state (stateLock);

        if (setup == nullptr)
            return 0;

        old = setup->getGroupName (0);

        // An unchanged name is accepted before the validity check counts, so a group can keep a
        // name that names no folder.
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

    // A setup without a file name has no data folder to carry over.
    if (getSetupFileName().isEmpty())
        return 0;

    const auto data = SetupFiles::getDataFolderOfSetupFile (setupFiles->getCurrentSetupPath());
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

    // The folder is copied, not moved: the old one stays on disk.
    log ("\tCopy directory from " + from.getFullPathName() + " to " + to.getFullPathName());
    const bool copied = SetupFiles::copyDirectory (from, to);
    const bool written = WriteSetup (getSetupPath(), false);

    if (!copied || !written)
        log ("Failed to copy directory to with a new name (RenameGroup).");

    return 0;
}

void MainController::relabelDevices()
{
    {
        std::lock_guard<StateLock> state (stateLock);

        if (setup != nullptr)
        {
            // From the stored position: a relabel renames devices, it neither moves them nor
            // changes who plays in the group.
            for (int i = 0; i < setup->getNumDevices(); ++i)
            {
                auto* device = setup->getDevice (i);
                // The returned label is not used; the call is made for its effect on the device.
                device->getPlacementLabel (device->getRing(), device->getIndex(), device->getLayer(), true);
            }
        }
    }

    networkChanged.send();
}
