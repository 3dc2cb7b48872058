#pragma once

#include "devices/SetupField.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <functional>
#include <variant>
#include <vector>

/** A device model's section of the setup file, described once: the keys of the class in their
    write order, each bound to its field with its format, and the positional blocks. The same
    description writes the section and reads it back.

    Frame (the same for every class):
        "Class:" class name
        46 dashes, nothing after them
        "Serial:" serial
        the class's keys and blocks, in the order they were added
        "Data_End:" with nothing after it
        a line holding one blank (unless the table says otherwise)
    Every line is the key with its colon, the value directly after it, then CR LF.

    Reading takes lines until "Data_End" or the end of the stream, keys compared exactly and in
    any order; "Class" and unknown keys (the dash line included) are skipped. A key that is
    missing leaves its field as it was. The result is true when "Data_End" ended the section.

    A positional block is a key whose value is an element number n, followed by a fixed number of
    lines that belong to element n whatever their keys ("Notch:" 3, then "Frequency:", "Gain:",
    "Q_Value:", "SR:"). A number outside the block's range consumes the same lines and stores
    nothing. A "Data_End" line met among them ends the section: a block cut short never swallows
    the lines of the next section.
*/
class SetupSectionTable
{
public:
    /** The dash line under the class line. */
    static const juce::String dashLine;

    struct Block
    {
        juce::String key;                  // the number line's key, without colon: "Notch"
        juce::StringArray lineKeys;        // the keys written for the element's lines: "Frequency", "Gain" ...
        int firstWritten = 1;              // the element numbers written, first ...
        int lastWritten = 0;               // ... and last
        int lastAccepted = 0;              // numbers 1 .. lastAccepted are stored when read (0: lastWritten)
        juce::String requiredLineKey = {}; // when set, a consumed line with another key stores nothing

        /** The field of line `line` (0-based) of element `index` (the number minus 1). */
        std::function<SetupField (int index, int line)> field;
    };

    SetupSectionTable (juce::String className, int64_t& serial);

    /** A key written and read (without its colon: "Level_Sensitivity"). */
    SetupSectionTable& add (const juce::String& key, SetupField field);

    /** A key only read: another spelling of a key, or a value no writer writes. */
    SetupSectionTable& addReadOnly (const juce::String& key, SetupField field);

    SetupSectionTable& addBlock (Block block);

    /** The keys and blocks added after this call are written only when the condition holds
        (they are read in any case). */
    SetupSectionTable& writeFollowingOnlyIf (bool condition);

    /** The section ends with "Data_End:" without the line holding one blank. */
    SetupSectionTable& withoutClosingBlankLine();

    bool write (juce::OutputStream& stream) const;
    bool read (juce::InputStream& stream) const;

private:
    struct Entry
    {
        juce::String key;
        std::variant<SetupField, Block> content;
        bool isWritten = true;
        bool isRead = true;
    };

    const Entry* findEntry (const juce::String& key) const;
    void writeBlock (juce::OutputStream& stream, const Block& block) const;

    /** Consumes the element lines of a block; false when a "Data_End" line was among them. */
    bool readBlock (juce::InputStream& stream, const Block& block, const juce::String& numberText) const;

    juce::String className;
    int64_t& serial;
    std::vector<Entry> entries;
    bool writesFollowing = true;
    bool closingBlankLine = true;
};
