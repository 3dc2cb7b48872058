#pragma once

#include <juce_core/juce_core.h>

/** What kind of thing stands at a path, asked of the file system directly (juce::File::existsAsFile
    says yes to devices and fifos too). */
namespace FileKind
{
/** A regular file, or a link to one. */
bool isRegularFile (const juce::File& file);

/** A regular file at the path itself: a link is not followed. */
bool isRegularEntry (const juce::File& file);
} // namespace FileKind
