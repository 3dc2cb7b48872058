#pragma once

#include <juce_core/juce_core.h>

#include <string>

/** The speaker entry of a calibration result ("toorv.json") handed over to a replacement unit: the
    first "uid" of the top-level "speaker" (an array of objects, or one object) that names the old
    serial text gets the new serial text, as a string.

    A "uid" names a serial by the rule every reader of the file shares (ResultJson::uidText).
    Only the uid's own bytes change: every other byte of the file, numbers included, stays exactly
    as it was, so nothing the result holds is rounded or lost. A file that cannot be read safely
    (empty, not UTF-8, not a JSON object, too large or too deep for ResultJson::parse, holding
    numbers that do not fit a double) or that names no such uid is left as it was: a rewrite only
    risks the data. A UTF-8 byte-order mark is skipped and kept. A rewrite goes through
    FileReplacement, so a failed save keeps the previous file.

    The text is taken apart in one pass, without building the document: a result of 100 speakers
    (3.75 MB) is checked and rewritten in a few milliseconds. What the pass accepts is strict
    enough that the document reader (ResultJson::parse) reads the same document from it; what it
    does not know (a single-quoted string, an empty key, text after the top-level object) leaves
    the file alone. */
namespace ReplacementResultFile
{
enum class Outcome
{
    rewritten,  // the uid was replaced and the file saved
    noMatch,    // nothing to replace: the file is as it was
    unreadable, // the file could not be read or taken apart safely: as it was
    saveFailed  // the new text could not be saved: the previous file is as it was
};

/** The text with the uid replaced in `rewritten` (Outcome::rewritten); otherwise noMatch or
    unreadable with the reason, `rewritten` untouched. Never saveFailed. */
Outcome rewriteText (const std::string& text, const juce::String& oldSerial, const juce::String& newSerial,
                     std::string& rewritten, juce::String& reason);

/** Reads the file (bounded), rewrites its text and saves it through a temporary file. */
Outcome rewrite (const juce::File& file, const juce::String& oldSerial, const juce::String& newSerial);

/** A uid value's text when it names a serial: ResultJson::uidText. */
juce::String uidText (const juce::var& uid);
} // namespace ReplacementResultFile
