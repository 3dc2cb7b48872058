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

bool GroupOperations::isGroupNumber (int number) const
{
    return number >= 1 && number <= getGroupCount();
}

void GroupOperations::activateGroup (int number, bool fromRemote, std::function<void()> afterwards)
{
    queueActivation (number, fromRemote, std::move (afterwards));
}

bool GroupOperations::queueActivation (int number, bool fromRemote, std::function<void()> afterwards)
{
    closeExtraWindowsOnMessageThread();

    if (!isGroupNumber (number))
    {
        log ("tried to activate invalid group with id: " + juce::String (number));
        return false;
    }

    // The last group asked for wins: an activation still waiting is replaced by this one.
    askedGroup = number;
    auto activate = [this, number, fromRemote, afterwards]
    {
        activateNow (number, fromRemote);

        if (afterwards != nullptr)
            afterwards();
    };

    context.runOnControllerThread ("group activation", std::move (activate), {}, {activationKind, number});

    return true;
}

int GroupOperations::getAskedGroupNumber() const
{
    const int asked = askedGroup.load();
    return asked > 0 ? asked : getActiveGroupNumber();
}

void GroupOperations::nameAskedGroup()
{
    // The controller thread has stopped: this thread is the setup's only user.
    const int asked = askedGroup.exchange (0);
    auto* setup = context.getSetup();

    if (asked > 0 && setup != nullptr && asked <= setup->getGroupCount() && asked != setup->getActiveGroupNumber())
    {
        log ("The group asked for last, " + juce::String (asked) + ", is the one the setup names");
        setup->setActiveGroupNumber (asked);
    }
}

void GroupOperations::activateNow (int number, bool fromRemote)
{
    // The list may have changed since the activation was asked for (or the snapshot it was asked
    // by was behind the setup): the group asked for is the active one again.
    if (!isGroupNumber (number))
    {
        log ("tried to activate invalid group with id: " + juce::String (number));
        int asked = number;
        askedGroup.compare_exchange_strong (asked, 0);
        return;
    }

    // On the controller thread, between two cycles: supervision cannot interleave with the
    // binding.
    const float saved = audio.getVolume();
    audio.applyVolume (AudioState::offLevelDb);

    if (context.engine != nullptr)
        context.engine->setMasterVolume (AudioState::offLevelDb);

    context.sleeper.sleepMs (groupSilenceMs);
    {
        // The devices are bound showing "normal", the state they keep while their settings go
        // out; the group's mute follows at the end. A state left from before (a page's layout
        // state, a solo) would be shown and taken back at once, and a TK output, whose indication
        // is its level, would have its level sent once more.
        auto* setup = context.getSetup();
        setup->states().storeNormalStates();
        setup->setActiveGroup (number);
    }
    resendAllDeviceSettings();
    {
        auto* setup = context.getSetup();
        setup->states().muteAll (setup->getGroupMute());
    }
    audio.applyVolume (saved);

    // This was the last one asked for, unless another waits.
    int asked = number;
    askedGroup.compare_exchange_strong (asked, 0);

    if (fromRemote)
        context.broadcasters.groupChanged.send();
    else
        context.sendMidiFeedback (&MidiFeedback::sendGroupFeedback);
}

void GroupOperations::activatePreviousGroup()
{
    activateThenTell (getAskedGroupNumber() - 1);
}

void GroupOperations::activateNextGroup()
{
    activateThenTell (getAskedGroupNumber() + 1);
}

void GroupOperations::activateThenTell (int number)
{
    // The views are told after the activation, or at once when there is none.
    auto tell = [this] { context.broadcasters.groupChanged.send(); };

    if (!queueActivation (number, false, tell))
        tell();
}

void GroupOperations::stepGroup (int step)
{
    const int n = getAskedGroupNumber();

    if (step < 0 && n >= 2)
        activateThenTell (n - 1);
    else if (step > 0 && n >= 1 && n < getGroupCount())
        activateThenTell (n + 1);
}

void GroupOperations::resendAllDeviceSettings()
{
    if (context.engine == nullptr)
        return;

    // On the controller thread, the bus to itself (the phase run's worker asks for it too: no
    // supervision cycle re-binds a returning device on the models' transactions meanwhile, and no
    // setup is put in place). A model writes what it sends, and the display changes of
    // the pages write the same models, as commands of the same thread (devices are never removed
    // while a setup lives, and a removed group's models stay until the setup goes).
    context.runOnBus ("Resend of all settings",
                      [this]
                      {
                          for (auto* device : context.copyDeviceList())
                          {
                              // A quit, or the stop of the job that asked for it, ends the
                              // resend between two devices.
                              if (ControllerContext::stepShouldEnd())
                                  return;

                              context.engine->broadcastRefresh();

                              if (auto* model = device != nullptr ? device->getModel() : nullptr;
                                  model != nullptr && model->isGroupOn())
                                  model->sendAllSettings();
                          }
                      });
}

//==============================================================================
void GroupOperations::addGroup()
{
    // A copied group is appended, a pause, then it is made active and routed: all on the
    // controller thread, one step after another.
    context.runOnControllerThread ("add group",
                                   [this]
                                   {
                                       bool copied = false;
                                       {
                                           auto* setup = context.getSetup();
                                           copied = setup != nullptr && setup->groups().appendCopyOfActiveGroup();
                                       }

                                       if (copied)
                                       {
                                           context.sleeper.sleepMs (SetupGroups::newGroupPauseMs);
                                           context.getSetup()->groups().activateAppendedGroup();
                                       }

                                       context.broadcasters.networkChanged.send();
                                   });
}

void GroupOperations::deleteActiveGroup (std::function<void()> done)
{
    context.runOnControllerThread (
        "delete group", [this] { deleteActiveGroupNow(); }, std::move (done));
}

void GroupOperations::deleteActiveGroupNow()
{
    juce::File folder;
    bool sharedFolder = false;
    {
        auto* setup = context.getSetup();

        if (setup == nullptr || setup->getGroupCount() <= 1)
            return;

        folder = document.activeGroupDataFolder();
        sharedFolder = setup->groups().isNameTakenByOtherGroup (setup->getGroupName (0), setup->getActiveGroupNumber());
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
        context.getSetup()->removeActiveGroup();
    }

    context.broadcasters.networkChanged.send();
}

void GroupOperations::duplicateActiveGroup (std::function<void()> done)
{
    context.runOnControllerThread (
        "duplicate group", [this] { duplicateActiveGroupNow(); }, std::move (done));
}

void GroupOperations::duplicateActiveGroupNow()
{
    juce::File from, to;
    {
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

    // The copy is made active and bound.
    {
        if (auto* setup = context.getSetup())
            setup->setActiveGroup (setup->getActiveGroupNumber());
    }

    context.broadcasters.networkChanged.send();
}

int GroupOperations::RenameGroup (juce::String& newName)
{
    log ("RenameGroup START ");

    const bool valid = GroupFolder::hasFolder (newName);
    juce::String old;
    int taken = 0;
    {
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
    const bool written = document.writeSetupFile (document.getSetupPath(), false);

    if (!copied || !written)
        log ("Failed to copy directory to with a new name (RenameGroup).");

    return 0;
}

void GroupOperations::renameActiveGroup (const juce::String& newName, RenameDone done)
{
    struct Outcome
    {
        bool ran = false;
        int result = 0;
        juce::String name;
    };

    auto outcome = std::make_shared<Outcome>();
    outcome->name = newName;
    context.runByOwner (
        "rename group",
        [this, outcome]
        {
            outcome->result = RenameGroup (outcome->name);
            outcome->ran = true;
        },
        [outcome, done = std::move (done)]
        {
            if (outcome->ran && done != nullptr)
                done (outcome->result == 0, outcome->name);
        });
}

void GroupOperations::relabelDevices()
{
    {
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

template <typename Read> auto GroupOperations::readSetup (Read read) const
{
    // The setup's owner reads it, or a reader in a turn of its own while no controller thread
    // runs; while it runs, any other thread reads its snapshot (getActiveGroupNumber).
    const auto turn = context.readersTurn();
    return read (context.getSetup());
}

int GroupOperations::getActiveGroupNumber() const
{
    // The keys' group steps and MIDI's group feedback ask while the controller thread may hold the
    // lock for a whole activation: they read the active group that thread handed over last.
    if (const auto viewed = context.viewedSnapshot())
        return viewed->activeGroupNumber;

    return readSetup ([] (const SystemSetup* setup) { return setup != nullptr ? setup->getActiveGroupNumber() : 0; });
}

int GroupOperations::getGroupCount() const
{
    // A view (the keys, MIDI, a page) asks while the controller thread may be in the middle of a
    // whole activation: it reads the groups that thread handed over last.
    if (const auto viewed = context.viewedSnapshot())
        return static_cast<int> (viewed->groups.size());

    return readSetup ([] (const SystemSetup* setup) { return setup != nullptr ? setup->getGroupCount() : 0; });
}

float GroupOperations::getPresetLevel (int which) const
{
    if (const auto viewed = context.viewedSnapshot())
        return viewed->presetLevel (which);

    return readSetup ([which] (const SystemSetup* setup)
                      { return setup != nullptr ? setup->getPresetLevel (which) : SystemSetup::otherPresetLevelDb; });
}
