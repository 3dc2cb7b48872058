#pragma once

#include <juce_core/juce_core.h>

#include <functional>

/** Safe saving: a file is replaced as a whole or not at all.

    The writer fills a temporary file beside the target; the file is then flushed, synced to the
    disk once, renamed over the target and the folder synced, so that after a crash or a failed
    write the target holds either its previous content or the new one, never a part. On failure
    the temporary file is removed, the previous target is left untouched and `error` says why.
*/
namespace FileReplacement
{
/** Writes the target through `writer` as above. The writer returns false to abandon the save
    (its own error, which it may add to `error` itself); a failed write to the stream abandons it
    too. True when the target now holds what the writer wrote. */
bool replaceFileAtomically (const juce::File& target, const std::function<bool (juce::OutputStream&)>& writer,
                            juce::String& error);
} // namespace FileReplacement
