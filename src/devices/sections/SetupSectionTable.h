#pragma once

#include "devices/sections/SetupField.h"
#include "devices/sections/SetupText.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

/** A section of the setup file, described once: its rows in write order (keys bound to fields
    with their formats, fixed lines, positional blocks) and its frame (the end key, the text between
    a key's colon and its value). The same description writes the section and reads it back. The
    device record's section, each device model's, the group's own rows and the file's header are
    all tables of this kind.

    Every line is the key with its colon, the separator, the value, then CR LF; a value never breaks
    its line (SetupText::writeLine: each CR or LF in it is written as a blank).

    The model frame (the constructor with class name and serial), the same for every class:
        "Class:" class name
        46 dashes, nothing after them
        "Serial:" serial
        the class's keys and blocks, in the order they were added
        "Data_End:" with nothing after it
        a line holding one blank (unless the table says otherwise)

    Reading takes lines until the end key or the end of the stream, keys compared exactly and in
    any order; fixed lines, write-only keys and unknown keys are skipped. A key that is missing
    leaves its field as it was. The result is true when the end key ended the section.

    A positional block is a key whose value is an element number n, followed by a fixed number of
    lines that belong to element n whatever their keys ("Notch:" 3, then "Frequency:", "Gain:",
    "Q_Value:", "SR:"). A number outside the block's range consumes the same lines and stores
    nothing. An end line met among them ends the section: a block cut short never swallows the
    lines of the next section.
*/
class SetupSectionTable
{
public:
    /** The dash line under the class line. */
    static const juce::String dashLine;

    /** How the section is closed and how its lines are joined. */
    struct Frame
    {
        juce::String endKey = "Data_End"; ///< the key of the line that ends the section
        juce::String endValue;            ///< what its line carries after the colon (and the separator)
        juce::String separator;           ///< between a key's colon and its value: "" in sections, " " in the header
        bool closingBlankLine = true;     ///< a line holding one blank after the end line
    };

    struct Block
    {
        juce::String key;                  // the number line's key, without colon: "Notch"
        juce::StringArray lineKeys;        // the keys written for the element's lines: "Frequency", "Gain" ...
        int firstWritten = 1;              // the element numbers written, first ...
        int lastWritten = 0;               // ... and last
        int lastAccepted = 0;              // numbers 1 .. lastAccepted are stored when read (0: lastWritten)
        juce::String requiredLineKey = {}; // when set, a consumed line with another key stores nothing
        bool numberIsMarker = false;       // the number line only marks the block: its lines go to element 1

        /** The field of line `line` (0-based) of element `index` (the number minus 1). */
        std::function<SetupField (int index, int line)> field;
    };

    /** A table without rows yet, with this frame. */
    explicit SetupSectionTable (Frame frame);

    /** A device model's table: the model frame with its class name and serial rows. */
    SetupSectionTable (juce::String className, int64_t& serial);

    /** A key written and read (without its colon: "Level_Sensitivity"). */
    SetupSectionTable& add (const juce::String& key, SetupField field);
    SetupSectionTable& add (const char* key, SetupField field);

    /** A key only read: another spelling of a key, or a value no writer writes. */
    SetupSectionTable& addReadOnly (const juce::String& key, SetupField field);
    SetupSectionTable& addReadOnly (const char* key, SetupField field);

    /** A key only written: a value the reader takes from elsewhere (or never). */
    SetupSectionTable& addWriteOnly (const juce::String& key, SetupField field);

    /** A fixed line written as it stands (a dash line, a line holding one blank); never read. */
    SetupSectionTable& addLine (const juce::String& text);

    SetupSectionTable& addBlock (Block block);

    /** The keys and blocks added after this call are written only when the condition holds
        (they are read in any case). */
    SetupSectionTable& writeFollowingOnlyIf (bool condition);

    /** The section ends with its end line without the line holding one blank. */
    SetupSectionTable& withoutClosingBlankLine();

    /** The rows, the end line and (per frame) the closing blank line. False when the stream
        failed to take any of them. */
    bool write (juce::OutputStream& stream) const;

    /** The rows only, for a section that writes more of its own before its end (the group's
        members). False when the stream failed. */
    bool writeRows (juce::OutputStream& stream) const;

    /** The end line and (per frame) the closing blank line. False when the stream failed. */
    bool writeEnd (juce::OutputStream& stream) const;

    bool read (juce::InputStream& stream) const;

    /** Takes one line of a reader that runs its own loop: the field of its key (a block key also
        takes the lines of its element from the stream); other keys change nothing. False when an
        end line was met among a block's lines: the section ends there. */
    bool take (const juce::String& key, const juce::String& value, juce::InputStream& stream) const;

    const Frame& getFrame() const { return frame; }

private:
    struct Entry
    {
        std::string key;                                       // UTF-8, as lines are compared and written
        std::variant<SetupField, Block, juce::String> content; // a juce::String is a fixed line
        bool isWritten = true;
        bool isRead = true;
    };

    const Entry* findEntry (std::string_view key) const;
    bool takeLine (std::string_view key, std::string_view value, juce::InputStream& stream,
                   SetupText::LineReader& reader) const;

    /** A line "key:" + separator + value, formed in `lines`. */
    void appendKeyLine (std::string& lines, std::string_view key, std::string_view value) const;
    void appendRows (std::string& lines) const;
    void appendEnd (std::string& lines) const;
    void appendBlock (std::string& lines, const Block& block) const;

    /** Consumes the element lines of a block; false when an end line was among them. */
    bool readBlock (juce::InputStream& stream, SetupText::LineReader& reader, const Block& block, int number) const;

    Frame frame;
    std::string endKeyBytes, endValueBytes, separatorBytes;
    std::vector<Entry> entries;
    bool writesFollowing = true;
};
