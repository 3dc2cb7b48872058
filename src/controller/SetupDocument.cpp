// The open setup as a document: read, written, replaced, made new, and the files around it.

#include "controller/SetupDocument.h"

#include "controller/Supervision.h"
#include "platform/JobRunner.h"

namespace
{
void log (const juce::String& line)
{
    juce::Logger::writeToLog (line);
}
} // namespace

SetupDocument::SetupDocument (ControllerContext& contextToUse, AudioState& audioState, Supervision& supervisionToUse,
                              juce::File programLog)
    : context (contextToUse), audio (audioState), supervision (supervisionToUse), logFile (std::move (programLog)),
      openSetup (context), folders (context.platform), recent (folders.getSystemFolder(), context.settings)
{
}

SetupDocument::~SetupDocument() = default;

void SetupDocument::initialise()
{
    setupFiles = std::make_unique<SetupFiles> (
        SetupFiles::Services{openSetup, recent, context.clock, context.sleeper, context.engine.get(),
                             context.adapterNode.get(), context.getVersionText(), folders.getSetupFilesFolder()});
    templateSetup =
        std::make_unique<TemplateSetup> (folders.getTemplateFolder(), folders.getSetupFilesFolder(), *setupFiles);
    oldVersionSetup = std::make_unique<OldVersionSetup> (*setupFiles);
    setupArchive = std::make_unique<SetupArchive> (context.platform.getDesktopFolder(), folders.getSetupFilesFolder(),
                                                   logFile, *setupFiles);
}

//==============================================================================
void SetupDocument::loadLastUsedSetupOn (std::function<void (bool read)> done, std::function<void()> replaced)
{
    context.supervisionEnabled = true;
    context.runOnControllerThread ("network reset", [this] { context.engine->resetNetwork(); });

    const auto file = storedLastUsedSetup();

    if (file == juce::File())
    {
        lastUsedSetupRead (false, done);
        return;
    }

    // The setup may lie on a share that answers slowly or not at all: whether it is there, and
    // the file itself, are read on a worker. A file that is gone is not read (and not logged).
    setupFiles->readSetupOn (
        JobRunner::pages(), file, false,
        [this, done = std::move (done)] (bool read) { lastUsedSetupRead (read, done); },
        [file] { return file.existsAsFile(); }, std::move (replaced));
}

juce::File SetupDocument::storedLastUsedSetup() const
{
    juce::String path;
    return recent.loadLastUsedSetupPath (path) && juce::File::isAbsolutePath (path) ? juce::File (path) : juce::File();
}

void SetupDocument::lastUsedSetupRead (bool read, const std::function<void (bool read)>& done)
{
    // A setup reads only with at least one group: read, it is loaded.
    setupFiles->setSetupLoaded (read);

    if (read)
        context.runOnControllerThread ("stored level", [this] { audio.applyStoredLevel(); });

    if (done != nullptr)
        done (read);
}

void SetupDocument::newSetup()
{
    setupFiles->setCurrentSetupPath ({});
    setupFiles->setSetupLoaded (false);
    context.runOnControllerThread ("new setup", [this] { newSetupNow(); });
}

void SetupDocument::newSetupNow()
{
    audio.applyVolume (AudioState::offLevelDb);
    context.ready = false;
    context.sleeper.sleepMs (newSetupPauseMs);

    supervision.resetCycleCounter();
    context.supervisionEnabled = true;
    audio.clear();

    openSetup.replace (std::make_unique<SystemSetup>());
    context.engine->resetNetwork();
    context.adapterNode->setEngine (context.engine.get());
    context.adapterNode->refresh (false);

    {
        context.getSetup()->addGroup();
    }

    context.ready = true;
    audio.setBassManagementBypass (false, false);
    context.broadcasters.groupChanged.send();
}

juce::String SetupDocument::lastUsedSetupPath() const
{
    const auto file = storedLastUsedSetup();
    return file.existsAsFile() ? file.getFullPathName() : juce::String();
}

bool SetupDocument::readSetupFile (const juce::String& path)
{
    if (!juce::File::isAbsolutePath (path))
    {
        logUnreadablePath();
        return false;
    }

    return setupFiles->ReadSetup (juce::File (path));
}

void SetupDocument::readSetupFileOn (const juce::String& path, std::function<void (bool read)> done)
{
    if (!juce::File::isAbsolutePath (path))
    {
        logUnreadablePath();

        if (done != nullptr)
            done (false);

        return;
    }

    // The file may lie in a folder that answers slowly or not at all: read on a worker.
    setupFiles->readSetupOn (JobRunner::pages(), juce::File (path), false, std::move (done));
}

void SetupDocument::logUnreadablePath()
{
    log ("ReadSetup START");
    log ("\t### File reading FAILED! ###");
    log ("ReadSetup END");
}

bool SetupDocument::writeSetupFile (const juce::String& path, bool duplicateDataFolder, bool byUser)
{
    if (path.isEmpty())
        return true;

    // A setup just read waits for the controller thread to put it in place (at start-up, behind
    // the start-up pause); until then the open setup is the one before it (an empty one at start),
    // while the path already names the file read: written now, that file would lose what it holds.
    if (openSetup.isSwapPending())
    {
        log ("WriteSetup START");
        log ("\tThe setup read from " + path + " is not in place yet: nothing is written");
        log ("WriteSetup END");
        return false;
    }

    if (!juce::File::isAbsolutePath (path) || context.getSetup() == nullptr)
        return false;

    const juce::File file (path);
    auto& setup = *context.getSetup();
    return byUser ? setupFiles->saveByUser (setup, file, duplicateDataFolder)
                  : setupFiles->WriteSetup (setup, file, duplicateDataFolder);
}

juce::StringArray SetupDocument::getReadDamage() const
{
    return setupFiles != nullptr ? setupFiles->getReadDamage() : juce::StringArray();
}

void SetupDocument::importTemplateOn (std::function<void (bool read)> done)
{
    templateSetup->importTemplateSetupOn (JobRunner::pages(), std::move (done));
}

bool SetupDocument::templateExists() const
{
    return templateSetup != nullptr && templateSetup->hasTemplate();
}

bool SetupDocument::importOlderVersion (const juce::String& path)
{
    return juce::File::isAbsolutePath (path) && oldVersionSetup->importOldVersionSetup (juce::File (path));
}

void SetupDocument::importOlderVersionOn (const juce::String& path, std::function<void (bool read)> done)
{
    if (!juce::File::isAbsolutePath (path))
    {
        if (done != nullptr)
            done (false);

        return;
    }

    // As importOldVersionSetup: read as every setup, then always saved in the setup-files folder.
    setupFiles->readSetupOn (JobRunner::pages(), juce::File (path), true, std::move (done));
}

bool SetupDocument::archiveToDesktop (const juce::String& target, const SetupArchive::Stopped& stopped)
{
    return setupArchive->zipSetupToDesktop (target, stopped);
}

//==============================================================================
void SetupDocument::makeApplicationFolders()
{
    folders.createApplicationFolders (context.getVersionText());
}

void SetupDocument::readRecentFiles()
{
    // The list names files that may lie on a share that does not answer: read and written on a
    // worker.
    recent.writeOn (JobRunner::pages());
    recent.loadRecentFilesOn (JobRunner::pages());
}

juce::StringArray SetupDocument::getRecentFiles() const
{
    juce::StringArray list;

    for (int i = 0; i < recentFileCount; ++i)
    {
        juce::String path;
        recent.hasRecentFile (i, path);
        list.add (path);
    }

    return list;
}

bool SetupDocument::hasLoadedSetup() const
{
    return setupFiles != nullptr && setupFiles->isSetupLoaded();
}

juce::String SetupDocument::getSetupPath() const
{
    return setupFiles != nullptr ? setupFiles->getCurrentSetupPath().getFullPathName() : juce::String();
}

juce::String SetupDocument::getSetupFileName() const
{
    const auto path = getSetupPath();
    const auto separator = juce::File::getSeparatorString();
    return path.contains (separator) ? path.fromLastOccurrenceOf (separator, false, false) : path;
}

juce::File SetupDocument::activeGroupDataFolder() const
{
    const auto* setup = context.getSetup();
    return setupFiles != nullptr && setup != nullptr ? setupFiles->getActiveGroupDataFolder (*setup) : juce::File();
}
