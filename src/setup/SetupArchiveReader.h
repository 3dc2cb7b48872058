#pragma once

#include <juce_core/juce_core.h>

#include <functional>

/** Unpacks a zip archive from outside (a setup archive read back, the cloud's download) so that
    nothing lands outside the folder meant for it.

    Every entry is checked before anything is written: its name must be a relative path inside
    the target (no "." or ".." or other name of dots alone, no absolute path, no drive, backslashes taken as
   separators), it must not be a symbolic link, and the counts and sizes must stay within the limits below. The entries
    are unpacked into a hidden folder beside the target, which is renamed to the target only when
    all of them were written: a bad archive leaves nothing behind. */
namespace SetupArchiveReader
{
/** True once the work that unpacks was asked to end (a quit); looked at before each entry. */
using Stopped = std::function<bool()>;

/** The reason in error when a stop ended the unpacking. */
constexpr const char* stoppedReason = "the unpacking was stopped";

/** Archives larger than this are no setup archive of ours. */
constexpr juce::int64 maxArchiveBytes = juce::int64 (1) << 30;

/** At most this many entries (a 124-device calibration has about 1,500 files). */
constexpr int maxEntries = 20000;

/** The unpacked bytes of all entries together. */
constexpr juce::int64 maxUnpackedBytes = juce::int64 (2) << 30;

/** The entry count and the unpacked bytes all entries declare stay within maxEntries and
    maxUnpackedBytes (a size declared below 0 does not); false, with the reason in error, otherwise. */
bool withinLimits (const juce::ZipFile& archive, juce::String& error);

/** Writes the entry at index into the file (its folder made): no more bytes than the entry
    declares, and all of them; false, with the reason in error, otherwise. */
bool writeEntry (juce::ZipFile& archive, int index, const juce::File& file, juce::String& error);

/** Unpacks the archive into targetFolder, which must not exist yet (or be an empty folder) and
    whose parent must exist. True when every entry was written; false, with the reason in error and
    a log line, leaving nothing new on the disk, when the archive is not readable, an entry is
    refused or writing failed; false with stoppedReason once `stopped` turned true, leaving what
    was unpacked so far in the hidden unpacking folder, for its owner to remove the next time
    (targetOfStagingName). */
bool extract (juce::InputStream& archive, const juce::File& targetFolder, juce::String& error,
              const Stopped& stopped = {});

/** The name of the folder the hidden unpacking folder of `stagingName` was made for: "<target>"
    of ".<target>.unzip-<hex>"; "" when the name is no unpacking folder's. An extraction killed
    before its rename leaves such a folder; its owner removes it the next time. */
juce::String targetOfStagingName (const juce::String& stagingName);

/** The same for an archive file. */
bool extractFile (const juce::File& archive, const juce::File& targetFolder, juce::String& error,
                  const Stopped& stopped = {});

/** The entry name as a relative path of plain components joined by '/' (a trailing '/' kept for
    folder entries); "" when the name is refused (a name that is not UTF-8 among them). */
juce::String checkedEntryPath (const juce::String& entryName);

/** True when one component of an entry's path may be a file or folder name here: not empty, not
    made of dots alone, no control character or ':', at most 255 bytes. */
bool isPlainComponent (const juce::String& component);

/** True when an entry name's bytes are well-formed UTF-8 (TextDecoding::isUtf8). Check it before
    any other text operation on a name read from an archive: JUCE's string functions read a broken
    sequence, or an overlong zero, past its end. */
bool isUtf8 (const juce::String& entryName);
} // namespace SetupArchiveReader
