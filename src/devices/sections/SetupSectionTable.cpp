/*
 * Turns one list of rows into both directions of a text section: writing walks the rows in order
 * and forms their lines in a buffer, reading looks up each line's key in the same list. The order
 * of the add calls is therefore the order of the lines written, while lines may be read in another
 * order. Blocks are kept in a second list, which their rows refer to by index. A block's element
 * lines are the exception to the lookup: they are taken by position, right after the block's key
 * line.
 */
#include "devices/sections/SetupSectionTable.h"

#include "devices/sections/SetupText.h"

#include <algorithm>
#include <charconv>

namespace
{
constexpr int dashCount = 46;                 // the line under "Class:"
constexpr size_t expectedSectionBytes = 2048; // a model's section, most of a large setup file
constexpr const char* classKey = "Class";
constexpr const char* serialKey = "Serial";
constexpr std::string_view lineEnd{"\r\n"};
} // namespace

const juce::String SetupSectionTable::dashLine = juce::String::repeatedString ("-", dashCount);

namespace
{
/** The UTF-8 bytes of a text: juce::String holds them with a closing NUL and no other. */
std::string_view viewOf (const juce::String& text)
{
    return std::string_view (text.toRawUTF8());
}

} // namespace

SetupSectionTable::LineKeys::LineKeys (std::initializer_list<std::string_view> keysToUse)
{
    jassert (keysToUse.size() <= maxKeys);

    // The assertion stops debug builds only. Elsewhere a fifth key is dropped here, so the array
    // is not overrun and the block has four lines per element, both written and read.
    for (const auto key : keysToUse)
        if (count < maxKeys)
            keys[count++] = key;
}

SetupSectionTable::SetupSectionTable (Frame frameToUse) : frame (frameToUse) {}

SetupSectionTable::SetupSectionTable (const juce::String& classNameToUse, int64_t& serialField)
    : SetupSectionTable (Frame{})
{
    // "Class" is written here and read by whoever chose the class (the group), so it is skipped.
    className = classNameToUse;
    // This row carries no text: appendRows() takes the name from className when it writes the
    // line.
    entries.emplace_back (Entry::Kind::classLine, std::string_view(), writesFollowing, false);
    entries.emplace_back (Entry::Kind::fixedLine, viewOf (dashLine), writesFollowing, false); // the program's text
    add (serialKey, SetupField::serial (serialField));
}

SetupSectionTable& SetupSectionTable::addField (std::string_view key, SetupField field, bool written, bool read)
{
    auto& entry = entries.emplace_back (Entry::Kind::field, key, written, read);
    entry.field.emplace (std::move (field));
    return *this;
}

std::string_view SetupSectionTable::hold (const juce::String& text)
{
    // Rows hold only views, so the characters must not move. A list node stays where it is when
    // more texts are added, whereas a growing vector would move its strings and leave the earlier
    // views dangling.
    return heldTexts.emplace_front (viewOf (text));
}

SetupSectionTable& SetupSectionTable::add (const juce::String& key, SetupField field)
{
    return addField (hold (key), std::move (field), writesFollowing, true);
}

SetupSectionTable& SetupSectionTable::addReadOnly (const juce::String& key, SetupField field)
{
    return addField (hold (key), std::move (field), false, true);
}

SetupSectionTable& SetupSectionTable::addLine (const juce::String& text)
{
    entries.emplace_back (Entry::Kind::fixedLine, hold (text), writesFollowing, false);
    return *this;
}

SetupSectionTable& SetupSectionTable::addBlock (Block block)
{
    // A block that leaves lastAccepted at 0 reads back just what it can write: with lastWritten 4,
    // the numbers 1 to 4 are stored. A block that is only read has lastWritten 0 and must set
    // lastAccepted itself.
    if (block.lastAccepted <= 0)
        block.lastAccepted = block.lastWritten;

    // The key outlives the table: it is kept as the block keeps it.
    auto& entry = entries.emplace_back (Entry::Kind::block, block.key, writesFollowing, true);
    // The index is taken before the push, so it is the place the block is about to get. A pointer
    // would not do, as the vector may move its blocks when it grows.
    entry.block = blocks.size();
    blocks.push_back (std::move (block));
    return *this;
}

SetupSectionTable& SetupSectionTable::writeFollowingOnlyIf (bool condition)
{
    // Each row copies this flag when it is added, so earlier rows keep theirs. A further call
    // replaces the condition rather than adding to it: passing true turns writing on again.
    writesFollowing = condition;
    return *this;
}

SetupSectionTable& SetupSectionTable::withoutClosingBlankLine()
{
    frame.closingBlankLine = false;
    return *this;
}

//==============================================================================
// The lines of a section are formed in one buffer and handed to the stream in one write.

void SetupSectionTable::appendKey (SetupBytes& lines, std::string_view key) const
{
    lines.append (key);
    lines.append (':');

    if (!frame.separator.empty())
        lines.append (frame.separator);
}

void SetupSectionTable::appendKeyLine (SetupBytes& lines, std::string_view key, std::string_view value) const
{
    appendKey (lines, key);
    SetupText::appendValue (lines, value);
    lines.append (lineEnd);
}

template <typename Append> bool SetupSectionTable::writeVia (juce::OutputStream& stream, Append&& append)
{
    if (auto* file = dynamic_cast<SetupBytes*> (&stream))
    {
        append (*file);
        return true;
    }

    SetupBytes lines (expectedSectionBytes);
    append (lines);
    // A table whose rows are all left unwritten forms no bytes; that counts as success and the
    // stream is not called.
    return lines.size() == 0 || stream.write (lines.view().data(), lines.size());
}

bool SetupSectionTable::write (juce::OutputStream& stream) const
{
    // The bytes are those of writeRows() followed by writeEnd(), but an ordinary stream gets them
    // in one write instead of two.
    return writeVia (stream,
                     [this] (SetupBytes& lines)
                     {
                         appendRows (lines);
                         appendEnd (lines);
                     });
}

bool SetupSectionTable::writeRows (juce::OutputStream& stream) const
{
    return writeVia (stream, [this] (SetupBytes& lines) { appendRows (lines); });
}

bool SetupSectionTable::writeEnd (juce::OutputStream& stream) const
{
    return writeVia (stream, [this] (SetupBytes& lines) { appendEnd (lines); });
}

void SetupSectionTable::appendRows (SetupBytes& lines) const
{
    for (const auto& entry : entries)
    {
        if (!entry.isWritten)
            continue;

        switch (entry.kind)
        {
        case Entry::Kind::field:
            appendKey (lines, entry.key);
            entry.field->appendTo (lines);
            lines.append (lineEnd);
            break;

        case Entry::Kind::block:
            appendBlock (lines, blocks[entry.block]);
            break;

        case Entry::Kind::fixedLine:
            lines.append (entry.key);
            lines.append (lineEnd);
            break;

        case Entry::Kind::classLine:
            appendKeyLine (lines, classKey, viewOf (className));
            break;
        }
    }
}

void SetupSectionTable::appendEnd (SetupBytes& lines) const
{
    appendKeyLine (lines, frame.endKey, frame.endValue);

    if (frame.closingBlankLine)
        lines.append (" \r\n"); // the line holding one blank that closes a section
}

void SetupSectionTable::appendBlock (SetupBytes& lines, const Block& block) const
{
    // With lastWritten at its default of 0 the loop does not run, so nothing of the block is
    // written.
    for (int number = block.firstWritten; number <= block.lastWritten; ++number)
    {
        char digits[16];
        const auto end = std::to_chars (digits, digits + sizeof (digits), number).ptr;
        appendKey (lines, block.key);
        lines.append (std::string_view (digits, static_cast<size_t> (end - digits)));
        lines.append (lineEnd);

        for (size_t line = 0; line < block.lineKeys.size(); ++line)
        {
            appendKey (lines, block.lineKeys[line]);
            // Numbers in the file start at 1 and indexes at 0: the lines under number 3 come from
            // index 2.
            appendElementLine (lines, block, number - 1, static_cast<int> (line));
            lines.append (lineEnd);
        }
    }
}

void SetupSectionTable::appendElementLine (SetupBytes& lines, const Block& block, int index, int line) const
{
    // A block without a field function must have writeText set, and readText for reading, since
    // calling an empty std::function throws. Those two get no line number, so they suit a block
    // with one line key.
    if (block.field != nullptr)
    {
        block.field (index, line).appendTo (lines);
        return;
    }

    // Only the text added from here on is searched for line breaks; the CR LF of the lines already
    // formed must stay.
    const auto start = lines.size();
    block.writeText (index, lines);
    lines.blankLineBreaks (start);
}

void SetupSectionTable::readElementLine (const Block& block, int index, int line, std::string_view value) const
{
    if (block.field != nullptr)
        block.field (index, line).readBytes (value);
    else
        block.readText (index, value);
}

//==============================================================================
bool SetupSectionTable::read (juce::InputStream& stream) const
{
    SetupText::LineReader reader;

    // A stream that still claims bytes but delivers none (a failed file) ends the section as well.
    while (reader.nextWhileBytesLeft (stream))
    {
        // The end key is tested before the rows, so a row with the same key would never be
        // reached.
        if (reader.key == frame.endKey)
            return true;

        // False means that a block met the end line and has already consumed it. The section was
        // closed properly, so the result is true, and reading on would run into the next section.
        if (!takeLine (reader.key, reader.value, stream, reader))
            return true;
    }

    return false;
}

bool SetupSectionTable::take (std::string_view key, std::string_view value, juce::InputStream& stream) const
{
    // This reader serves only the element lines of a block, so the stream must stand right behind
    // the line that held the key.
    SetupText::LineReader reader;
    return takeLine (key, value, stream, reader);
}

bool SetupSectionTable::takeLine (std::string_view key, std::string_view value, juce::InputStream& stream,
                                  SetupText::LineReader& reader) const
{
    const auto* entry = findEntry (key);

    // Fixed lines and write-only keys end up here as well as unknown ones, because findEntry()
    // passes over rows that are not read.
    if (entry == nullptr)
        return true;

    if (entry->kind == Entry::Kind::field)
    {
        entry->field->readBytes (value);
        return true;
    }

    // The number is taken before the reader moves on to the element's lines.
    const auto& block = blocks[entry->block];
    // A marker block ignores its value and uses number 1, which is index 0.
    return readBlock (stream, reader, block, block.numberIsMarker ? 1 : SetupText::parseLeadingInt (value));
}

std::vector<std::string_view> SetupSectionTable::getReadKeys() const
{
    // The views point to literals or to texts held by the table, so the result must not outlive
    // either.
    std::vector<std::string_view> keys;

    for (const auto& entry : entries)
        if (entry.isRead)
            keys.push_back (entry.key);

    return keys;
}

const SetupSectionTable::Entry* SetupSectionTable::findEntry (std::string_view key) const
{
    const auto found = std::find_if (entries.begin(), entries.end(),
                                     [key] (const Entry& entry) { return entry.isRead && entry.key == key; });
    return found == entries.end() ? nullptr : &*found;
}

bool SetupSectionTable::readBlock (juce::InputStream& stream, SetupText::LineReader& reader, const Block& block,
                                   int number) const
{
    const bool isInRange = number >= 1 && number <= block.lastAccepted;

    // The lines are consumed even for a number out of range. With lastAccepted 8 and four line
    // keys, number 9 takes four lines and stores none; left in the stream, they would be looked up
    // as keys of the section.
    for (size_t line = 0; line < block.lineKeys.size(); ++line)
    {
        if (!reader.nextWhileBytesLeft (stream))
            break;

        if (reader.key == frame.endKey)
            return false;

        // The position decides which field gets the value, not the key. When a required key is
        // set, a line with another key is dropped but still uses up its position.
        if (isInRange && (block.requiredLineKey.empty() || reader.key == block.requiredLineKey))
            readElementLine (block, number - 1, static_cast<int> (line), reader.value);
    }

    return true;
}
