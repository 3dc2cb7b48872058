#include "setup/RecentFiles.h"

#include "devices/sections/SetupText.h"
#include "platform/BoundedFileRead.h"
#include "platform/FileReplacement.h"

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

bool RecentFiles::loadRecentFiles()
{
    juce::MemoryBlock bytes;
    const auto read = BoundedFileRead::readFile (listFile, static_cast<size_t> (maxListFileBytes), bytes);

    if (read == BoundedFileRead::Outcome::tooLarge)
        juce::Logger::writeToLog ("\tThe recent-file list " + listFile.getFullPathName() + " is too large; not read");

    if (read != BoundedFileRead::Outcome::ok)
        return false;

    int slot = 0;

    for (const auto& line : firstLines (bytes, numSlots))
        if (namesSetupFile (line))
            slots[static_cast<size_t> (slot++)] = line;

    return true;
}

bool RecentFiles::saveRecentFiles() const
{
    juce::String text;

    for (const auto& path : slots)
    {
        if (path.isEmpty())
            break;

        text << path << "\r\n";
    }

    // Every save and open stores its path: a list that is already on the disk as it stands is
    // not written (and synced) again.
    juce::MemoryBlock stored;

    if (listFile.existsAsFile() && listFile.getSize() == static_cast<juce::int64> (text.getNumBytesAsUTF8()) &&
        BoundedFileRead::readFile (listFile, static_cast<size_t> (maxListFileBytes), stored) ==
            BoundedFileRead::Outcome::ok &&
        stored.matches (text.toRawUTF8(), text.getNumBytesAsUTF8()))
        return true;

    return FileReplacement::writeBytes (listFile, text.toRawUTF8(), text.getNumBytesAsUTF8());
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

    // The slot it leaves (or the last one) is filled from above; the others keep their order.
    int from = numSlots - 1;

    for (int k = 0; k < numSlots; ++k)
        if (slots[static_cast<size_t> (k)] == currentSetupPath)
        {
            from = k;
            break;
        }

    for (int k = from; k > 0; --k)
        slots[static_cast<size_t> (k)] = slots[static_cast<size_t> (k - 1)];

    slots[0] = currentSetupPath;
    return saveRecentFiles();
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
