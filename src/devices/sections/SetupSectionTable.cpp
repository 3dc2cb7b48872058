#include "devices/sections/SetupSectionTable.h"

#include "devices/sections/SetupText.h"

namespace
{
constexpr int dashCount = 46;          // the line under "Class:"
constexpr size_t expectedEntries = 48; // more than most sections have: they are made for every read and write
const juce::String classKey{"Class"};
const juce::String serialKey{"Serial"};
} // namespace

const juce::String SetupSectionTable::dashLine = juce::String::repeatedString ("-", dashCount);

namespace
{
std::string bytesOf (const juce::String& text)
{
    return std::string (text.toRawUTF8(), text.getNumBytesAsUTF8());
}

std::string_view viewOf (const juce::String& text)
{
    return std::string_view (text.toRawUTF8(), text.getNumBytesAsUTF8());
}

/** Hands the lines formed for the stream to it in one write. */
bool writeLines (juce::OutputStream& stream, const std::string& lines)
{
    return lines.empty() || stream.write (lines.data(), lines.size());
}
} // namespace

SetupSectionTable::SetupSectionTable (Frame frameToUse)
    : frame (std::move (frameToUse)), endKeyBytes (bytesOf (frame.endKey)), endValueBytes (bytesOf (frame.endValue)),
      separatorBytes (bytesOf (frame.separator))
{
    entries.reserve (expectedEntries);
}

SetupSectionTable::SetupSectionTable (juce::String className, int64_t& serialField) : SetupSectionTable (Frame{})
{
    // "Class" is written here and read by whoever chose the class (the group), so it is skipped.
    addWriteOnly (classKey, SetupField::custom ([className] { return className; }, [] (const juce::String&) {}));
    addLine (dashLine);
    add (serialKey, SetupField::serial (serialField));
}

SetupSectionTable& SetupSectionTable::add (const juce::String& key, SetupField field)
{
    entries.push_back ({bytesOf (key), std::move (field), writesFollowing, true});
    return *this;
}

SetupSectionTable& SetupSectionTable::add (const char* key, SetupField field)
{
    entries.push_back ({key, std::move (field), writesFollowing, true});
    return *this;
}

SetupSectionTable& SetupSectionTable::addReadOnly (const juce::String& key, SetupField field)
{
    entries.push_back ({bytesOf (key), std::move (field), false, true});
    return *this;
}

SetupSectionTable& SetupSectionTable::addReadOnly (const char* key, SetupField field)
{
    entries.push_back ({key, std::move (field), false, true});
    return *this;
}

SetupSectionTable& SetupSectionTable::addWriteOnly (const juce::String& key, SetupField field)
{
    entries.push_back ({bytesOf (key), std::move (field), writesFollowing, false});
    return *this;
}

SetupSectionTable& SetupSectionTable::addLine (const juce::String& text)
{
    entries.push_back ({{}, text, writesFollowing, false});
    return *this;
}

SetupSectionTable& SetupSectionTable::addBlock (Block block)
{
    if (block.lastAccepted <= 0)
        block.lastAccepted = block.lastWritten;

    auto key = bytesOf (block.key);
    entries.push_back ({std::move (key), std::move (block), writesFollowing, true});
    return *this;
}

SetupSectionTable& SetupSectionTable::writeFollowingOnlyIf (bool condition)
{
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

void SetupSectionTable::appendKeyLine (std::string& lines, std::string_view key, std::string_view value) const
{
    lines.append (key).append (1, ':').append (separatorBytes);
    SetupText::appendValue (lines, value);
    lines.append ("\r\n");
}

bool SetupSectionTable::write (juce::OutputStream& stream) const
{
    std::string lines;
    appendRows (lines);
    appendEnd (lines);
    return writeLines (stream, lines);
}

bool SetupSectionTable::writeRows (juce::OutputStream& stream) const
{
    std::string lines;
    appendRows (lines);
    return writeLines (stream, lines);
}

bool SetupSectionTable::writeEnd (juce::OutputStream& stream) const
{
    std::string lines;
    appendEnd (lines);
    return writeLines (stream, lines);
}

void SetupSectionTable::appendRows (std::string& lines) const
{
    for (const auto& entry : entries)
    {
        if (!entry.isWritten)
            continue;

        if (const auto* field = std::get_if<SetupField> (&entry.content))
        {
            lines.append (entry.key).append (1, ':').append (separatorBytes);
            field->appendTo (lines);
            lines.append ("\r\n");
        }
        else if (const auto* block = std::get_if<Block> (&entry.content))
        {
            appendBlock (lines, *block);
        }
        else
        {
            lines.append (viewOf (std::get<juce::String> (entry.content))).append ("\r\n");
        }
    }
}

void SetupSectionTable::appendEnd (std::string& lines) const
{
    appendKeyLine (lines, endKeyBytes, endValueBytes);

    if (frame.closingBlankLine)
        lines.append (" \r\n"); // the line holding one blank that closes a section
}

void SetupSectionTable::appendBlock (std::string& lines, const Block& block) const
{
    const auto key = viewOf (block.key);

    for (int number = block.firstWritten; number <= block.lastWritten; ++number)
    {
        lines.append (key).append (1, ':').append (separatorBytes).append (std::to_string (number)).append ("\r\n");

        for (int line = 0; line < block.lineKeys.size(); ++line)
        {
            lines.append (viewOf (block.lineKeys[line])).append (1, ':').append (separatorBytes);
            block.field (number - 1, line).appendTo (lines);
            lines.append ("\r\n");
        }
    }
}

//==============================================================================
bool SetupSectionTable::read (juce::InputStream& stream) const
{
    SetupText::LineReader reader;

    // A stream that still claims bytes but delivers none (a failed file) ends the section as well.
    while (SetupText::hasBytesLeft (stream) && reader.next (stream))
    {
        if (reader.key == endKeyBytes)
            return true;

        if (!takeLine (reader.key, reader.value, stream, reader))
            return true;
    }

    return false;
}

bool SetupSectionTable::take (const juce::String& key, const juce::String& value, juce::InputStream& stream) const
{
    SetupText::LineReader reader;
    return takeLine (viewOf (key), viewOf (value), stream, reader);
}

bool SetupSectionTable::takeLine (std::string_view key, std::string_view value, juce::InputStream& stream,
                                  SetupText::LineReader& reader) const
{
    const auto* entry = findEntry (key);

    if (entry == nullptr)
        return true;

    if (const auto* field = std::get_if<SetupField> (&entry->content))
    {
        field->readBytes (value);
        return true;
    }

    // The number is taken before the reader moves on to the element's lines.
    const auto& block = std::get<Block> (entry->content);
    return readBlock (stream, reader, block, block.numberIsMarker ? 1 : SetupText::parseLeadingIntBytes (value));
}

const SetupSectionTable::Entry* SetupSectionTable::findEntry (std::string_view key) const
{
    for (const auto& entry : entries)
        if (entry.isRead && entry.key == key)
            return &entry;

    return nullptr;
}

bool SetupSectionTable::readBlock (juce::InputStream& stream, SetupText::LineReader& reader, const Block& block,
                                   int number) const
{
    const bool isInRange = number >= 1 && number <= block.lastAccepted;
    const auto requiredKey = viewOf (block.requiredLineKey);

    for (int line = 0; line < block.lineKeys.size() && SetupText::hasBytesLeft (stream); ++line)
    {
        if (!reader.next (stream))
            break;

        if (reader.key == endKeyBytes)
            return false;

        if (isInRange && (requiredKey.empty() || reader.key == requiredKey))
            block.field (number - 1, line).readBytes (reader.value);
    }

    return true;
}
