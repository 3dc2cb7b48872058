#include "setup/SetupFiles.h"

#include "devices/sections/SetupText.h"
#include "network/KNetAdapterNode.h"
#include "platform/BoundedFileRead.h"
#include "platform/Clock.h"
#include "platform/FileKind.h"
#include "platform/FileReplacement.h"
#include "platform/JobRunner.h"
#include "platform/Sleeper.h"
#include "setup/GridSize.h"
#include "setup/GroupFolder.h"
#include "setup/OldVersionSetup.h"
#include "setup/SetupNames.h"
#include "setup/SystemSetup.h"

#include <juce_events/juce_events.h>

namespace
{
void log (const juce::String& line)
{
    juce::Logger::writeToLog (line);
}

/** A grid size the grid cannot have (a damaged or hand-edited file) is brought into the grid's
    range of rings, not kept as read (a huge number reads as the largest integer). */
void keepGridSizeInRange (SystemSetup& setup)
{
    const int read = setup.getGridSize();
    const int kept = GridSize::clampRings (read);

    if (kept == read)
        return;

    log ("	GridSize " + juce::String (read) + " lies outside 1 to " + juce::String (GridSize::maxRings) + ": " +
         juce::String (kept) + " is used");
    setup.setGridSize (kept);
}

/** Where the original of a converted older-version setup is kept: "<name>.v3.tyr" beside it, or
    "<name>.v3(2).tyr" and so on when that name is taken already. */
juce::File keptOriginalPath (const juce::File& setupFile)
{
    const auto name = SetupFileName::nameOf (setupFile);
    const auto kept = setupFile.getSiblingFile (name + SetupFiles::keptOlderOriginalSuffix +
                                                setupFile.getFileName().substring (name.length()));
    return kept.exists() ? kept.getNonexistentSibling (true) : kept;
}
} // namespace

SetupFiles::SetupFiles (Services servicesToUse) : services (std::move (servicesToUse)) {}

//==============================================================================
bool SetupFiles::ReadSetup (const juce::File& path)
{
    return readSetup (path, false);
}

bool SetupFiles::importCopy (const juce::File& path)
{
    return readSetup (path, true);
}

bool SetupFiles::readSetup (const juce::File& path, bool alwaysCopy)
{
    newestReadTaken = ++readsStarted;
    return takeRead (readFile (path, services.versionText, services.engine), alwaysCopy);
}

SetupFiles::FileRead SetupFiles::readFile (const juce::File& path, const juce::String& versionText,
                                           kvnKNetEngine* engine)
{
    log ("ReadSetup START");
    FileRead read;
    read.path = path;

    if (path == juce::File() || !path.exists() || path.isDirectory())
        return read;

    log ("\tOpening " + path.getFullPathName());
    juce::MemoryBlock bytes;

    if (!loadSetupBytes (path, bytes))
    {
        log ("\t### File opening FAILED! ###");
        log ("ReadSetup END");
        return read;
    }

    log ("\tFile opening ok.");
    read.setup = readSetupFrom (bytes, versionText, engine, read.complete);

    if (!read.complete)
    {
        log ("\t### File reading FAILED! ###");
        log ("ReadSetup END");
    }

    return read;
}

bool SetupFiles::takeRead (FileRead read, bool alwaysCopy)
{
    bool result = false;
    readDamage.clear();

    if (read.setup != nullptr)
    {
        readDamage = read.setup->getReadDamage();

        // A file that did not read, or read in part, stays as it is: a save over it keeps its
        // original beside it.
        if (!read.complete || !readDamage.isEmpty())
            damagedFiles.addIfNotAlreadyThere (normalisedSetupPath (read.path));

        if (read.complete)
            result = openReadSetup (std::move (read.setup), read.path, alwaysCopy);
    }

    services.swap.readEnded();
    return result;
}

void SetupFiles::readSetupOn (JobRunner& runner, const juce::File& path, bool alwaysCopy,
                              std::function<void (bool read)> done, std::function<bool()> before,
                              std::function<void()> replaced)
{
    auto& registry = runner.getRegistry();
    const int stopsAtStart = registry.getStopsOfAll();
    const int number = ++readsStarted;
    auto answer = [owner = std::weak_ptr<int> (alive), this, &registry, stopsAtStart, number, alwaysCopy,
                   done = std::move (done), replaced = std::move (replaced)] (const std::shared_ptr<FileRead>& read)
    {
        // On the message thread, as this object goes: gone, or a quit under way, nothing opens.
        if (owner.expired())
            return;

        if (registry.getStopsOfAll() != stopsAtStart)
        {
            log ("\tThe program is closing: the setup read from " + read->path.getFullPathName() + " is not opened");
            return;
        }

        // Nothing was read (the step before the read said so): nothing opens, and no read is put
        // in place.
        if (read->skipped)
        {
            if (done != nullptr)
                done (false);

            return;
        }

        // Two reads under way (a second file chosen while the first one's folder was slow): the
        // one chosen last stays open, whichever ends first.
        if (number < newestReadTaken)
        {
            log ("\tA setup chosen later is open: the one read from " + read->path.getFullPathName() +
                 " is not opened");

            if (replaced != nullptr)
                replaced();

            return;
        }

        newestReadTaken = number;

        const bool opened = takeRead (std::move (*read), alwaysCopy);

        if (done != nullptr)
            done (opened);
    };

    runner.run ("Setup read",
                [path, versionText = services.versionText, engine = services.engine, before = std::move (before),
                 answer = std::move (answer)] (RunnerJob& job)
                {
                    auto read = std::make_shared<FileRead>();
                    read->path = path;
                    read->skipped = before != nullptr && !before();

                    if (!read->skipped)
                        *read = readFile (path, versionText, engine);

                    if (job.shouldExit())
                    {
                        log ("\tThe read of " + path.getFullPathName() + " was stopped: nothing is opened");
                        return;
                    }

                    juce::MessageManager::callAsync ([answer, read] { answer (read); });
                });
}

bool SetupFiles::openReadSetup (std::unique_ptr<SystemSetup> setup, const juce::File& path, bool alwaysCopy)
{
    const bool converted = OldVersionSetup::importOldLayout (*setup);

    if (!converted)
        keepGridSizeInRange (*setup);

    auto& opened = *setup;
    services.swap.swapIn (std::move (setup));
    setupLoaded = true;
    readInPart = false;

    if (converted || alwaysCopy)
    {
        saveCopy (opened, path, converted);
        log ("\tSetup File reading ok.");
        log ("ReadSetup END");
        return true;
    }

    log (readDamage.isEmpty() ? "\tSetup File reading ok." : "\tSetup File read in part.");
    log ("ReadSetup END");
    currentSetupPath = path;
    readInPart = !readDamage.isEmpty();
    services.recentFiles.storeLastUsedSetupPath (currentSetupPath.getFullPathName());
    return true;
}

void SetupFiles::saveCopy (SystemSetup& setup, const juce::File& path, bool converted)
{
    if (converted)
        log ("\tConverting ORVv3 setup file for ORVv4.");

    // The copy takes the data folder of the file it was read from, not that of the setup open
    // before; WriteSetup duplicates the data folder of the current path.
    currentSetupPath = path;

    if (services.setupFilesFolder == juce::File())
    {
        log ("\tNo setup-files folder: the copy of " + path.getFullPathName() + " is not saved");
        return;
    }

    const auto copy = services.setupFilesFolder.getChildFile (path.getFileName());

    if (converted && !keepOlderOriginal (normalisedSetupPath (copy)))
    {
        // Without a path no later save (the one at shutdown included) writes over the original.
        currentSetupPath = juce::File();
        return;
    }

    // A copy that could not be saved is still the setup's path: no later save (the one at shutdown
    // included) writes over the file it was read from.
    if (!saveByUser (setup, copy, true))
        currentSetupPath = normalisedSetupPath (copy);
}

bool SetupFiles::keepOlderOriginal (const juce::File& target)
{
    if (!target.existsAsFile() || !OldVersionSetup::isOlderVersionFile (target))
        return true;

    const auto kept = keptOriginalPath (target);
    juce::String error;

    if (!FileReplacement::copyFile (target, kept, &error))
    {
        log ("	The older setup " + target.getFullPathName() + " could not be kept as " + kept.getFullPathName() +
             " (" + error + "): the converted setup is not saved over it");
        return false;
    }

    log ("	The older setup is kept as " + kept.getFullPathName());
    return true;
}

bool SetupFiles::readsAsSetup (const juce::File& path)
{
    juce::MemoryBlock bytes;
    bool complete = false;

    if (loadSetupBytes (path, bytes))
        readSetupFrom (bytes, {}, nullptr, complete);

    return complete;
}

std::unique_ptr<SystemSetup> SetupFiles::readSetupFrom (const juce::MemoryBlock& bytes, const juce::String& versionText,
                                                        kvnKNetEngine* engine, bool& complete)
{
    // The read touches nothing of the open setup nor the network: the swap does that, between two
    // supervision cycles.
    auto setup = std::make_unique<SystemSetup>();
    setup->setVersion (versionText);
    setup->setEngineOnly (engine);

    juce::MemoryInputStream stream (bytes, false);
    complete = setup->readFromStream (&stream);
    return setup;
}

bool SetupFiles::loadSetupBytes (const juce::File& path, juce::MemoryBlock& bytes)
{
    return BoundedFileRead::readFile (path, static_cast<size_t> (maxSetupFileBytes), bytes) ==
           BoundedFileRead::Outcome::ok;
}

//==============================================================================
bool SetupFiles::WriteSetup (SystemSetup& setup, const juce::File& path, bool duplicateDataFolder)
{
    if (path == juce::File())
        return false;

    if (readInPart && normalisedSetupPath (path) == normalisedSetupPath (currentSetupPath))
    {
        log ("WriteSetup: the setup was read in part from " + currentSetupPath.getFullPathName() +
             "; the file stays as it is until the setup is saved");
        return true;
    }

    return writeSetup (setup, normalisedSetupPath (path), duplicateDataFolder);
}

bool SetupFiles::saveByUser (SystemSetup& setup, const juce::File& path, bool duplicateDataFolder)
{
    if (path == juce::File())
        return false;

    const auto target = normalisedSetupPath (path);

    if (damagedFiles.contains (target) && !keepDamagedOriginal (target))
        return false;

    return writeSetup (setup, target, duplicateDataFolder);
}

juce::File SetupFiles::keptDamagedOriginalOf (const juce::File& setupFile)
{
    const auto kept = setupFile.getSiblingFile (setupFile.getFileName() + keptDamagedSuffix);
    return kept.exists() ? kept.getNonexistentSibling (true) : kept;
}

bool SetupFiles::keepDamagedOriginal (const juce::File& target)
{
    if (!target.existsAsFile())
    {
        damagedFiles.removeFirstMatchingValue (target);
        return true;
    }

    const auto kept = keptDamagedOriginalOf (target);
    juce::String error;

    if (!FileReplacement::copyFile (target, kept, &error))
    {
        log ("\tThe damaged setup " + target.getFullPathName() + " could not be kept as " + kept.getFullPathName() +
             " (" + error + "): it is not saved over");
        return false;
    }

    log ("\tThe damaged setup is kept as " + kept.getFullPathName());
    damagedFiles.removeFirstMatchingValue (target);
    return true;
}

bool SetupFiles::writeSetup (SystemSetup& setup, const juce::File& target, bool duplicateDataFolder)
{
    log ("WriteSetup START");

    // The data folder this save makes, removed again when the save fails: it would belong to a
    // file that was never written.
    juce::File madeDataFolder;
    const auto failed = [&madeDataFolder] (const juce::String& why)
    {
        if (madeDataFolder != juce::File())
            madeDataFolder.deleteRecursively (false);

        log (why);
        log ("WriteSetup END");
        return false;
    };

    if (duplicateDataFolder)
    {
        const auto oldFolder = getDataFolderOfSetupFile (currentSetupPath);
        const auto newFolder = getDataFolderOfSetupFile (target);
        log ("\tDuplicating data folder: " + oldFolder.getFullPathName() + " to " + newFolder.getFullPathName());

        if (oldFolder != newFolder && oldFolder.isDirectory())
        {
            if (!newFolder.exists() && !newFolder.isSymbolicLink())
                madeDataFolder = newFolder;

            if (!copyDirectory (oldFolder, newFolder))
                return failed ("\tThe data folder could not be copied: " + target.getFullPathName() +
                               " is not written");
        }
    }

    log ("\tOpening file for writing: " + target.getFullPathName());

    juce::String error;
    const bool written = FileReplacement::write (
        target,
        [this, &setup] (juce::OutputStream& stream)
        { return setup.writeToStream (&stream, services.clock, services.adapter); },
        &error);

    if (!written)
        return failed ("\tFailed to open file for writing: " + target.getFullPathName() + " (" + error + ")");

    // Only now that the file and its data folder are there does the setup go by the new name.
    currentSetupPath = target;
    services.recentFiles.storeLastUsedSetupPath (target.getFullPathName());
    setupLoaded = true;
    readInPart = false; // the file now holds the open setup
    log ("\tWriting completed.");
    log ("WriteSetup END");
    return true;
}

bool SetupFiles::openLastUsedSetup()
{
    juce::String stored;

    if (!services.recentFiles.loadLastUsedSetupPath (stored) || !juce::File::isAbsolutePath (stored))
        return false;

    return ReadSetup (juce::File (stored));
}

bool SetupFiles::writeBackToCurrentPath (SystemSetup& setup)
{
    return currentSetupPath != juce::File() && WriteSetup (setup, currentSetupPath, false);
}

juce::File SetupFiles::normalisedSetupPath (const juce::File& path)
{
    const auto folder = juce::File::createLegalPathName (path.getParentDirectory().getFullPathName());
    const auto name = SetupFileName::nameOf (path);
    const auto extension = path.getFileName().substring (name.length());
    return juce::File (folder).getChildFile (name.trim() + extension);
}

//==============================================================================
juce::File SetupFiles::getDataFolderOfSetupFile (const juce::File& setupFile)
{
    return SetupFileName::dataFolderOf (setupFile);
}

juce::File SetupFiles::getSetupFolder() const
{
    return currentSetupPath == juce::File() ? juce::File() : currentSetupPath.getParentDirectory();
}

juce::File SetupFiles::getActiveGroupDataFolder (const SystemSetup& setup) const
{
    const auto* group = setup.getActiveGroup();

    if (currentSetupPath == juce::File() || group == nullptr)
        return {};

    // A group name becomes one folder name inside the data folder, never a way out of it.
    return GroupFolder::of (getDataFolderOfSetupFile (currentSetupPath), group->getName());
}

bool SetupFiles::copyDirectory (const juce::File& from, const juce::File& to)
{
    if (from == juce::File() || !from.isDirectory() || to == juce::File() || to == from || to.isAChildOf (from))
        return false;

    // Regular files only, as the setup's archive takes them: a link may lead to a device that never
    // ends (/dev/zero) or anywhere outside the folder, and opening a FIFO blocks until someone
    // writes into it.
    std::vector<juce::File> skipped;
    const auto entries = FileKind::regularEntriesBelow (from, skipped);

    for (const auto& entry : skipped)
        log ("\tNot copied, no regular file: " + entry.getFullPathName());

    // Every file of the tree in one batch: their data synced in one pass, each folder once.
    FileReplacement::Batch batch;
    bool copiedAll = to.createDirectory().wasOk();

    for (const auto& entry : entries)
    {
        const auto target = to.getChildFile (entry.pathInFolder);
        copiedAll =
            target.getParentDirectory().createDirectory().wasOk() && batch.copyFile (entry.file, target) && copiedAll;
    }

    copiedAll = batch.commit().empty() && copiedAll;

    if (!copiedAll)
        log ("Cannot doublicate " + to.getFullPathName() + " directory!");

    return copiedAll;
}

juce::String SetupFiles::readFirstLine (const juce::File& path)
{
    juce::MemoryBlock head;

    if (path == juce::File() || BoundedFileRead::readStart (path, static_cast<size_t> (maxFirstLineBytes), head) !=
                                    BoundedFileRead::Outcome::ok)
        return {};

    const auto* data = static_cast<const char*> (head.getData());
    size_t end = 0;

    while (end < head.getSize() && data[end] != '\n' && data[end] != '\r')
        ++end;

    return SetupText::textFromBytes (data, end);
}
