#pragma once

#include <juce_core/juce_core.h>

/** Durable replacement of a file: the new bytes go to a temporary file beside the target, which is
    flushed, synced to disk and renamed over the target; then the folder is synced, so that after a
    crash either the old or the new file is there, whole. */
namespace FileReplacement
{
/** True when the target holds exactly these bytes. On failure the target keeps its old content, the
    temporary file is removed and a line is logged. */
bool replaceWithData (const juce::File& target, const void* data, size_t numBytes);

/** The text as UTF-8 without byte-order mark. */
bool replaceWithText (const juce::File& target, const juce::String& text);
} // namespace FileReplacement
