/*
 * Answers what a path holds with stat calls, and walks a folder tree by descriptor. Both
 * regularEntriesBelow overloads go through collectFrom, which opens the top folder, lets
 * collectBelow recurse and append to shared vectors, then sorts the results once at the end.
 */
#include "platform/FileKind.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

namespace FileKind
{
bool isRegularFile (const juce::File& file)
{
    struct stat info
    {
    };
    // stat follows links, so a link whose target is missing fails here and gives false.
    return ::stat (file.getFullPathName().toRawUTF8(), &info) == 0 && S_ISREG (info.st_mode);
}

namespace
{
// Takes over the descriptor `folder`. `pathInFolder` is empty or ends in "/": "sub/" and "a.txt"
// give "sub/a.txt".
void collectBelow (int folder, const juce::File& path, const juce::String& pathInFolder,
                   std::vector<RegularEntry>& found, std::vector<juce::File>* skipped)
{
    // The stream owns the descriptor from here on.
    auto* stream = ::fdopendir (folder);

    // A failed fdopendir leaves the descriptor with the caller, so it is closed here.
    if (stream == nullptr)
    {
        ::close (folder);
        return;
    }

    while (const auto* entry = ::readdir (stream))
    {
        const char* name = entry->d_name;

        // Following "." would recurse without end, and ".." would climb out of the folder.
        if (std::strcmp (name, ".") == 0 || std::strcmp (name, "..") == 0)
            continue;

        struct stat info
        {
        };

        // A link is described as itself, so it reaches the `skipped` branch. An entry that
        // vanished since readdir is in neither list.
        if (::fstatat (::dirfd (stream), name, &info, AT_SYMLINK_NOFOLLOW) != 0)
            continue;

        const auto nameText = juce::String (juce::CharPointer_UTF8 (name));

        if (S_ISREG (info.st_mode))
            found.push_back (
                {path.getChildFile (nameText), pathInFolder + nameText, static_cast<juce::int64> (info.st_size)});
        else if (S_ISDIR (info.st_mode))
        {
            // O_NOFOLLOW makes the open fail if a link has taken the folder's place since the look
            // above.
            const int child = ::openat (::dirfd (stream), name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);

            if (child >= 0)
                collectBelow (child, path.getChildFile (nameText), pathInFolder + nameText + "/", found, skipped);
        }
        else if (skipped != nullptr)
        {
            skipped->push_back (path.getChildFile (nameText));
        }
    }

    ::closedir (stream);
}

std::vector<RegularEntry> collectFrom (const juce::File& folder, std::vector<juce::File>* skipped)
{
    std::vector<RegularEntry> found;
    // The folder itself may be reached through a link; nothing below it is.
    const int descriptor = ::open (folder.getFullPathName().toRawUTF8(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);

    if (descriptor >= 0)
        collectBelow (descriptor, folder, {}, found, skipped);

    // readdir promises no order.
    std::sort (found.begin(), found.end(), [] (const auto& a, const auto& b) { return a.file < b.file; });

    if (skipped != nullptr)
        std::sort (skipped->begin(), skipped->end());

    return found;
}
} // namespace

std::vector<RegularEntry> regularEntriesBelow (const juce::File& folder)
{
    return collectFrom (folder, nullptr);
}

std::vector<RegularEntry> regularEntriesBelow (const juce::File& folder, std::vector<juce::File>& skipped)
{
    // The walk only appends, so earlier contents would otherwise stay and be sorted in.
    skipped.clear();
    return collectFrom (folder, &skipped);
}

bool isRegularEntry (const juce::File& file)
{
    struct stat info
    {
    };
    return ::lstat (file.getFullPathName().toRawUTF8(), &info) == 0 && S_ISREG (info.st_mode);
}
} // namespace FileKind
