// The open setup as a document: read, written, replaced, made new, and the files around it.

#include "controller/SetupDocument.h"

#include "controller/Supervision.h"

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
      folders (context.platform), recent (folders.getSystemFolder(), context.settings)
{
}

SetupDocument::~SetupDocument() = default;

void SetupDocument::initialise()
{
    setupFiles = std::make_unique<SetupFiles> (
        SetupFiles::Services{*this, recent, context.clock, context.sleeper, context.engine.get(),
                             context.adapterNode.get(), context.getVersionText(), folders.getSetupFilesFolder()});
    templateSetup =
        std::make_unique<TemplateSetup> (folders.getTemplateFolder(), folders.getSetupFilesFolder(), *setupFiles);
    oldVersionSetup = std::make_unique<OldVersionSetup> (*setupFiles);
    setupArchive = std::make_unique<SetupArchive> (context.platform.getDesktopFolder(), folders.getSetupFilesFolder(),
                                                   logFile, *setupFiles);
}

//==============================================================================
void SetupDocument::loadLastUsedSetup()
{
    context.supervisionEnabled = true;
    context.runOnControllerThread ("network reset", [this] { context.engine->resetNetwork(); });

    const auto path = loadLastUsedSetupPath();
    const bool read = path.isNotEmpty() && ReadSetup (path);

    // A setup reads only with at least one group: read, it is loaded.
    setupFiles->setSetupLoaded (read);

    if (read)
        context.runOnControllerThread ("stored level", [this] { audio.applyStoredLevel(); });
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

    replaceSetup (std::make_unique<SystemSetup>());
    context.engine->resetNetwork();
    context.adapterNode->setEngine (context.engine.get());
    context.adapterNode->refresh (false);

    {
        std::lock_guard<StateLock> state (context.stateLock);
        context.getSetup()->addGroup();
    }

    context.ready = true;
    audio.setBassManagementBypass (false, false);
    context.broadcasters.groupChanged.send();
}

void SetupDocument::replaceSetup (std::unique_ptr<SystemSetup> replacement)
{
    replacement->setVersion (context.getVersionText());
    replacement->setAdapterNode (context.adapterNode.get());
    replacement->setEngine (context.engine.get());
    replacement->setKnobTransport (context.knobTransport);
    replacement->setPause ([&contextToUse = context] (int ms) { contextToUse.pauseOutsideStateLock (ms); });

    // A setup that enables the knob reads it from the moment it is open.
    if (replacement->isPowerMateEnabled())
        replacement->createPowerMate();

    std::unique_ptr<SystemSetup> old;
    {
        std::lock_guard<StateLock> state (context.stateLock);
        old = std::move (context.setup);
        context.setup = std::move (replacement);
        ++setupGeneration;

        if (old != nullptr)
            old->clear();
    }
    // The old setup's devices and groups go after the lock is released: views copied the list
    // under the lock and are refreshed by the change that follows.
    old.reset();
}

juce::String SetupDocument::loadLastUsedSetupPath() const
{
    juce::String path;

    if (!recent.loadLastUsedSetupPath (path) || !juce::File::isAbsolutePath (path) || !juce::File (path).existsAsFile())
        return {};

    return path;
}

bool SetupDocument::ReadSetup (const juce::String& path)
{
    if (!juce::File::isAbsolutePath (path))
    {
        log ("ReadSetup START");
        log ("\t### File reading FAILED! ###");
        log ("ReadSetup END");
        return false;
    }

    return setupFiles->ReadSetup (juce::File (path));
}

bool SetupDocument::WriteSetup (const juce::String& path, bool duplicateDataFolder)
{
    if (path.isEmpty())
        return true;

    if (!juce::File::isAbsolutePath (path) || context.getSetup() == nullptr)
        return false;

    return setupFiles->WriteSetup (*context.getSetup(), juce::File (path), duplicateDataFolder);
}

bool SetupDocument::importTemplateSetup()
{
    return templateSetup->importTemplateSetup();
}

bool SetupDocument::hasTemplateSetup() const
{
    return templateSetup != nullptr && templateSetup->hasTemplate();
}

bool SetupDocument::importOldVersionSetup (const juce::String& path)
{
    return juce::File::isAbsolutePath (path) && oldVersionSetup->importOldVersionSetup (juce::File (path));
}

bool SetupDocument::zipSetupToDesktop (const juce::String& target)
{
    return setupArchive->zipSetupToDesktop (target);
}

//==============================================================================
void SetupDocument::swapIn (std::unique_ptr<SystemSetup> replacement)
{
    // A std::function is copied: the setup travels in a shared holder.
    auto holder = std::make_shared<std::unique_ptr<SystemSetup>> (std::move (replacement));
    context.runOnControllerThread ("setup swap", [this, holder] { swapInNow (std::move (*holder)); });
}

void SetupDocument::swapInNow (std::unique_ptr<SystemSetup> replacement)
{
    if (replacement == nullptr)
        return;

    context.ready = false;

    // Counted offline, so that the next supervision cycle probes it anew.
    context.adapterNode->setEngine (context.engine.get());
    context.adapterNode->refresh (false);

    replaceSetup (std::move (replacement));
    context.ready = true;
}

void SetupDocument::readEnded()
{
    context.runOnControllerThread ("setup read", [this] { context.broadcasters.groupChanged.send(); });
}

//==============================================================================
void SetupDocument::createApplicationFolders()
{
    folders.createApplicationFolders (context.getVersionText());
}

void SetupDocument::loadRecentFiles()
{
    recent.loadRecentFiles();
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

bool SetupDocument::isSetupLoaded() const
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

juce::String SetupDocument::getSystemFolder() const
{
    return folders.getSystemFolder().getFullPathName();
}

juce::String SetupDocument::getSetupFilesFolder() const
{
    return folders.getSetupFilesFolder().getFullPathName();
}

juce::String SetupDocument::getCalibrationFolder() const
{
    return folders.getCalibrationFolder().getFullPathName();
}

juce::String SetupDocument::getMicrophonesFolder() const
{
    return getCalibrationFolder() + juce::File::getSeparatorString() + "Microphones";
}

juce::File SetupDocument::getActiveGroupDataFolder() const
{
    const auto* setup = context.getSetup();
    return setupFiles != nullptr && setup != nullptr ? setupFiles->getActiveGroupDataFolder (*setup) : juce::File();
}
