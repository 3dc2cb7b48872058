#pragma once

#include "devices/sections/SetupField.h"
#include "devices/sections/SetupText.h"

#include <juce_core/juce_core.h>

#include <array>
#include <cstdint>
#include <forward_list>
#include <functional>
#include <initializer_list>
#include <optional>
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

    /** How the section is closed and how its lines are joined. The texts must outlive the table
        (they are literals). */
    struct Frame
    {
        std::string_view endKey = SetupText::sectionEndKey; ///< the key of the line that ends the section
        std::string_view endValue;    ///< what its line carries after the colon (and the separator)
        std::string_view separator;   ///< between a key's colon and its value: "" in sections, " " in the header
        bool closingBlankLine = true; ///< a line holding one blank after the end line
    };

    /** The keys of a block's element lines, at most four ("Frequency", "Gain", "Q_Value", "SR"),
        held in place: texts that outlive the table (literals). */
    class LineKeys
    {
    public:
        static constexpr size_t maxKeys = 4;

        LineKeys() = default;
        LineKeys (std::initializer_list<std::string_view> keysToUse);

        size_t size() const { return count; }
        std::string_view operator[] (size_t index) const { return keys[index]; }

    private:
        std::array<std::string_view, maxKeys> keys{};
        size_t count = 0;
    };

    /** The keys are texts that outlive the table (literals). */
    struct Block
    {
        std::string_view key;                  // the number line's key, without colon: "Notch"
        LineKeys lineKeys;                     // the keys written for the element's lines: "Frequency", "Gain" ...
        int firstWritten = 1;                  // the element numbers written, first ...
        int lastWritten = 0;                   // ... and last
        int lastAccepted = 0;                  // numbers 1 .. lastAccepted are stored when read (0: lastWritten)
        std::string_view requiredLineKey = {}; // when set, a consumed line with another key stores nothing
        bool numberIsMarker = false;           // the number line only marks the block: its lines go to element 1

        /** The field of line `line` (0-based) of element `index` (the number minus 1). */
        std::function<SetupField (int index, int line)> field;

        /** Instead of fields, for a block whose element is one line holding a text of its own
            (the coefficient lines): the writer and the reader of that text, no field made for
            each line. */
        std::function<void (int index, SetupBytes& lines)> writeText;
        std::function<void (int index, std::string_view text)> readText;
    };

    /** A table without rows yet, with this frame. */
    explicit SetupSectionTable (Frame frame);

    /** A device model's table: the model frame with its class name and serial rows. */
    SetupSectionTable (const juce::String& className, int64_t& serial);

    SetupSectionTable (SetupSectionTable&&) = default;
    SetupSectionTable& operator= (SetupSectionTable&&) = default;

    /** A key written and read (without its colon: "Level_Sensitivity"). A key given as a
        `const char*` must outlive the table (a literal); it is not copied. */
    SetupSectionTable& add (const juce::String& key, SetupField field);
    SetupSectionTable& add (const char* key, SetupField field)
    {
        return addField (key, std::move (field), writesFollowing, true);
    }

    /** A key only read: another spelling of a key, or a value no writer writes. */
    SetupSectionTable& addReadOnly (const juce::String& key, SetupField field);
    SetupSectionTable& addReadOnly (const char* key, SetupField field)
    {
        return addField (key, std::move (field), false, true);
    }

    /** A key only written: a value the reader takes from elsewhere (or never). */
    SetupSectionTable& addWriteOnly (const char* key, SetupField field)
    {
        return addField (key, std::move (field), writesFollowing, false);
    }

    /** A fixed line written as it stands (a dash line, a line holding one blank); never read. */
    SetupSectionTable& addLine (const juce::String& text);

    SetupSectionTable& addBlock (Block block);

    /** The keys and blocks added after this call are written only when the condition holds
        (they are read in any case). */
    SetupSectionTable& writeFollowingOnlyIf (bool condition);

    /** The section ends with its end line without the line holding one blank. */
    SetupSectionTable& withoutClosingBlankLine();

    /** The rows, the end line and (per frame) the closing blank line. False when the stream
        failed to take any of them. A SetupBytes stream takes them in place. */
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
    bool take (std::string_view key, std::string_view value, juce::InputStream& stream) const;

    /** The keys the table reads, in the order they were added (block keys included). */
    std::vector<std::string_view> getReadKeys() const;

private:
    /** One row: a key bound to a field, a block (by its place in `blocks`), a fixed line or the
        class line. */
    struct Entry
    {
        enum class Kind : uint8_t
        {
            field,
            block,
            fixedLine,
            classLine
        };

        Entry (Kind kindToUse, std::string_view keyToUse, bool written, bool read)
            : key (keyToUse), kind (kindToUse), isWritten (written), isRead (read)
        {
        }

        std::string_view key; // in UTF-8, as lines are compared and written, or a fixed line's text
        std::optional<SetupField> field;
        size_t block = 0;
        Kind kind;
        bool isWritten;
        bool isRead;
    };

    /** The entry that reads the key: the first of them (the keys of a table are unique). */
    const Entry* findEntry (std::string_view key) const;
    bool takeLine (std::string_view key, std::string_view value, juce::InputStream& stream,
                   SetupText::LineReader& reader) const;

    /** The key's bytes: a view of a literal (its length taken where it is written), else a copy the
        table holds. */
    SetupSectionTable& addField (std::string_view key, SetupField field, bool written, bool read);

    /** A text of the table's own, kept as long as the table. */
    std::string_view hold (const juce::String& text);

    /** A line "key:" + separator + value, formed in `lines`. */
    void appendKeyLine (SetupBytes& lines, std::string_view key, std::string_view value) const;
    void appendKey (SetupBytes& lines, std::string_view key) const;
    void appendRows (SetupBytes& lines) const;
    void appendEnd (SetupBytes& lines) const;
    void appendBlock (SetupBytes& lines, const Block& block) const;

    /** Forms lines in the stream itself when it is a SetupBytes (a whole file being formed), else
        in a buffer of their own handed to the stream in one write. */
    template <typename Append> static bool writeVia (juce::OutputStream& stream, Append&& append);

    void appendElementLine (SetupBytes& lines, const Block& block, int index, int line) const;
    void readElementLine (const Block& block, int index, int line, std::string_view value) const;

    /** Consumes the element lines of a block; false when an end line was among them. */
    bool readBlock (juce::InputStream& stream, SetupText::LineReader& reader, const Block& block, int number) const;

    Frame frame;
    juce::String className;                   // of a model's table
    std::forward_list<std::string> heldTexts; // keys and lines given as juce::String; each stays in place
    std::vector<Entry> entries;
    std::vector<Block> blocks;
    bool writesFollowing = true;
};
