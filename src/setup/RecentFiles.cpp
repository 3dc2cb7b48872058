#include "setup/RecentFiles.h"

#include "devices/sections/SetupText.h"
#include "platform/BoundedFileRead.h"
#include "platform/FileReplacement.h"
#include "platform/JobRunner.h"

#include <juce_events/juce_events.h>

#include <mutex>
#include <optional>

namespace
{
/** The first `count` lines of the bytes; any of LF, CR LF or a lone CR ends a line. Lines past
    the end of the bytes are empty. */
juce::StringArray firstLines (const juce::MemoryBlock& bytes, int count)
{
    juce::StringArray lines;
    const auto* data = static_cast<const char*> (bytes.getData());
    const size_t size = bytes.getSize();
    size_t start = 0;

    while (lines.size() < count && start < size)
    {
        size_t end = start;
        while (end < size && data[end] != '\n' && data[end] != '\r')
            ++end;

        lines.add (SetupText::textFromBytes (data + start, end - start));

        if (end < size && data[end] == '\r' && end + 1 < size && data[end + 1] == '\n')
            ++end;

        start = end + 1;
    }

    while (lines.size() < count)
        lines.add ({});

    return lines;
}

bool namesSetupFile (const juce::String& line)
{
    return line.isNotEmpty() && juce::File::isAbsolutePath (line) && juce::File (line).existsAsFile();
}
} // namespace

RecentFiles::RecentFiles (const juce::File& systemFolder, juce::PropertySet& userSettings)
    : listFile (systemFolder.getChildFile (listFileName)), settings (userSettings)
{
}

RecentFiles::ListRead RecentFiles::readList (const juce::File& listFile)
{
    ListRead list;
    juce::MemoryBlock bytes;
    const auto read = BoundedFileRead::readFile (listFile, static_cast<size_t> (maxListFileBytes), bytes);

    if (read == BoundedFileRead::Outcome::tooLarge)
        juce::Logger::writeToLog ("\tThe recent-file list " + listFile.getFullPathName() + " is too large; not read");

    if (read != BoundedFileRead::Outcome::ok)
        return list;

    list.read = true;

    for (const auto& line : firstLines (bytes, numSlots))
        if (namesSetupFile (line))
            list.paths.push_back (line);

    return list;
}

bool RecentFiles::takeList (const ListRead& read)
{
    loading = false;

    if (read.read)
        for (size_t slot = 0; slot < read.paths.size() && slot < slots.size(); ++slot)
            slots[slot] = read.paths[slot];

    const auto added = std::exchange (addedWhileLoading, {});

    for (const auto& path : added)
        moveToTop (path);

    if (!added.isEmpty())
        saveRecentFiles();

    return read.read;
}

bool RecentFiles::loadRecentFiles()
{
    return takeList (readList (listFile));
}

void RecentFiles::loadRecentFilesOn (JobRunner& runner, std::function<void (bool read)> loaded)
{
    loading = true;
    runner.run (
        "Recent files read",
        [file = listFile, owner = std::weak_ptr<int> (alive), this, done = std::move (loaded)] (RunnerJob&) mutable
        {
            auto read = readList (file);
            juce::MessageManager::callAsync (
                [owner, this, read = std::move (read), done = std::move (done)]
                {
                    // Gone before the answer: on the message thread, as this goes.
                    if (owner.expired())
                        return;

                    const bool taken = takeList (read);

                    if (done != nullptr)
                        done (taken);
                });
        });
}

/** The lists handed over for writing: the newest not written yet, and whether a job is under way
    that writes it. Shared by the RecentFiles and its write jobs. */
class RecentFiles::ListWriter
{
public:
    explicit ListWriter (juce::File file) : listFile (std::move (file)) {}

    /** Keeps the text as the next to write; true when a job must be queued to write it. */
    bool hand (const juce::String& text)
    {
        const std::lock_guard<std::mutex> hold (lock);
        pending = text;
        return !std::exchange (queued, true);
    }

    /** Writes what was handed until nothing is left; the job is no longer under way then. */
    void drain()
    {
        for (;;)
        {
            juce::String text;
            {
                const std::lock_guard<std::mutex> hold (lock);

                if (!pending.has_value())
                {
                    queued = false;
                    return;
                }

                text = std::move (*pending);
                pending.reset();
            }

            if (!writeList (listFile, text))
                juce::Logger::writeToLog ("\tThe recent-file list " + listFile.getFullPathName() +
                                          " could not be written");
        }
    }

private:
    const juce::File listFile;
    std::mutex lock;
    std::optional<juce::String> pending;
    bool queued = false;
};

/** Writes the lists handed over; also when asked to end (ten lines: a moment), so that the last
    list is never lost to a quit. A job the runner no longer ran writes as it goes. */
class RecentFiles::WriteJob final : public RunnerJob
{
public:
    explicit WriteJob (std::shared_ptr<ListWriter> toDrain)
        : RunnerJob ("Recent files write"), writer (std::move (toDrain))
    {
    }

    ~WriteJob() override
    {
        if (!performed)
            writer->drain();
    }

private:
    void perform() override
    {
        performed = true;
        writer->drain();
    }

    std::shared_ptr<ListWriter> writer;
    bool performed = false;
};

void RecentFiles::writeOn (JobRunner& runner)
{
    writeRunner = &runner;

    if (writer == nullptr)
        writer = std::make_shared<ListWriter> (listFile);
}

juce::String RecentFiles::listText() const
{
    juce::String text;

    for (const auto& path : slots)
    {
        if (path.isEmpty())
            break;

        text << path << "\r\n";
    }

    return text;
}

bool RecentFiles::saveRecentFiles() const
{
    if (writeRunner == nullptr)
        return writeList (listFile, listText());

    if (writer->hand (listText()))
        writeRunner->run (std::make_unique<WriteJob> (writer));

    return true;
}

bool RecentFiles::writeList (const juce::File& file, const juce::String& text)
{
    // Every save and open stores its path: a list that is already on the disk as it stands is
    // not written (and synced) again.
    juce::MemoryBlock stored;

    if (file.existsAsFile() && file.getSize() == static_cast<juce::int64> (text.getNumBytesAsUTF8()) &&
        BoundedFileRead::readFile (file, static_cast<size_t> (maxListFileBytes), stored) ==
            BoundedFileRead::Outcome::ok &&
        stored.matches (text.toRawUTF8(), text.getNumBytesAsUTF8()))
        return true;

    return FileReplacement::writeBytes (file, text.toRawUTF8(), text.getNumBytesAsUTF8());
}

bool RecentFiles::hasRecentFile (int index, juce::String& path) const
{
    if (index < 0 || index >= numSlots || slots[static_cast<size_t> (index)].isEmpty())
        return false;

    path = slots[static_cast<size_t> (index)];
    return true;
}

bool RecentFiles::addRecentFile (const juce::String& currentSetupPath)
{
    if (currentSetupPath.isEmpty())
        return false;

    moveToTop (currentSetupPath);

    // Saved once the list read is taken in: saved now, the list would lose what it brings.
    if (loading)
    {
        addedWhileLoading.removeString (currentSetupPath);
        addedWhileLoading.add (currentSetupPath);
        return true;
    }

    return saveRecentFiles();
}

void RecentFiles::moveToTop (const juce::String& path)
{
    // The slot it leaves (or the last one) is filled from above; the others keep their order.
    int from = numSlots - 1;

    for (int k = 0; k < numSlots; ++k)
        if (slots[static_cast<size_t> (k)] == path)
        {
            from = k;
            break;
        }

    for (int k = from; k > 0; --k)
        slots[static_cast<size_t> (k)] = slots[static_cast<size_t> (k - 1)];

    slots[0] = path;
}

bool RecentFiles::loadLastUsedSetupPath (juce::String& currentSetupPath) const
{
    juce::Logger::writeToLog ("Get last used setup...");
    currentSetupPath = settings.getValue (lastUsedSetupKey, {});

    if (currentSetupPath.isNotEmpty())
        return true;

    juce::Logger::writeToLog ("No last used setup file.");
    return false;
}

bool RecentFiles::storeLastUsedSetupPath (const juce::String& currentSetupPath)
{
    settings.setValue (lastUsedSetupKey, currentSetupPath);
    addRecentFile (currentSetupPath);
    return true;
}
