/*
 * Writes and reads one section of a setup file from a table of keyed entries. The add calls build
 * the table in the order write() puts out its lines, while read() looks up each line by key, so
 * entries may arrive in another order. An entry is a single field or a numbered block, whose
 * number line is followed by a fixed run of lines. The serial is handled outside the table in both
 * directions.
 */
#include "devices/SetupSectionTable.h"

#include "devices/SetupText.h"

namespace
{
constexpr int dashCount = 46; // the line under "Class:"
const juce::String classKey{"Class"};
const juce::String serialKey{"Serial"};
const juce::String blankLineKey{" "}; // the line that closes a section

void writeKeyLine (juce::OutputStream& stream, const juce::String& key, const juce::String& value)
{
    SetupText::writeLine (stream, key + ":", value);
}
} // namespace

const juce::String SetupSectionTable::dashLine = juce::String::repeatedString ("-", dashCount);

SetupSectionTable::SetupSectionTable (juce::String name, int64_t& serialField)
    : className (std::move (name)), serial (serialField)
{
}

SetupSectionTable& SetupSectionTable::add (const juce::String& key, SetupField field)
{
    entries.push_back ({key, std::move (field), writesFollowing, true});
    return *this;
}

SetupSectionTable& SetupSectionTable::addReadOnly (const juce::String& key, SetupField field)
{
    entries.push_back ({key, std::move (field), false, true});
    return *this;
}

SetupSectionTable& SetupSectionTable::addBlock (Block block)
{
    // Without a limit of its own, a block accepts the numbers it writes. With lastWritten 4 and
    // lastAccepted 8, blocks 5 to 8 are never written but are taken when read.
    if (block.lastAccepted <= 0)
        block.lastAccepted = block.lastWritten;

    auto key = block.key;
    entries.push_back ({std::move (key), std::move (block), writesFollowing, true});
    return *this;
}

SetupSectionTable& SetupSectionTable::writeFollowingOnlyIf (bool condition)
{
    // Holds for entries added from here on, until the next call; those already in the table keep
    // their flag, and reading is not affected.
    writesFollowing = condition;
    return *this;
}

SetupSectionTable& SetupSectionTable::withoutClosingBlankLine()
{
    closingBlankLine = false;
    return *this;
}

//==============================================================================
bool SetupSectionTable::write (juce::OutputStream& stream) const
{
    writeKeyLine (stream, classKey, className);
    SetupText::writeLine (stream, dashLine, {});
    writeKeyLine (stream, serialKey, SetupField::serial (serial).write());

    for (const auto& entry : entries)
    {
        if (!entry.isWritten)
            continue;

        if (const auto* field = std::get_if<SetupField> (&entry.content))
            writeKeyLine (stream, entry.key, field->write());
        else
            writeBlock (stream, std::get<Block> (entry.content));
    }

    writeKeyLine (stream, SetupText::sectionEndKey, {});

    // This line follows the section end, where read() returns, so read() leaves it in the stream.
    if (closingBlankLine)
        SetupText::writeLine (stream, blankLineKey, {});

    return true;
}

void SetupSectionTable::writeBlock (juce::OutputStream& stream, const Block& block) const
{
    // Block numbers count from 1 in the file and from 0 in the field callback: block 3 asks for
    // field (2, line).
    for (int number = block.firstWritten; number <= block.lastWritten; ++number)
    {
        writeKeyLine (stream, block.key, juce::String (number));

        for (int line = 0; line < block.lineKeys.size(); ++line)
            writeKeyLine (stream, block.lineKeys[line], block.field (number - 1, line).write());
    }
}

//==============================================================================
bool SetupSectionTable::read (juce::InputStream& stream) const
{
    juce::String key, value;

    // A stream that still claims bytes but delivers none (a failed file) ends the section as well.
    while (SetupText::hasBytesLeft (stream) && SetupText::readLine (stream, key, value))
    {
        if (key == SetupText::sectionEndKey)
            return true;

        if (key == serialKey)
        {
            SetupField::serial (serial).read (value);
            continue;
        }

        const auto* entry = findEntry (key);

        if (entry == nullptr)
            continue;

        // When readBlock() returns false it has already consumed the section end, so reading on
        // would run into whatever follows the section.
        if (const auto* field = std::get_if<SetupField> (&entry->content))
            field->read (value);
        else if (!readBlock (stream, std::get<Block> (entry->content), value))
            return true;
    }

    // The stream ran out before a section end; fields read so far keep their new values.
    return false;
}

const SetupSectionTable::Entry* SetupSectionTable::findEntry (const juce::String& key) const
{
    for (const auto& entry : entries)
        if (entry.isRead && entry.key == key)
            return &entry;

    return nullptr;
}

bool SetupSectionTable::readBlock (juce::InputStream& stream, const Block& block, const juce::String& numberText) const
{
    const int number = SetupText::parseLeadingInt (numberText);
    // A block with a number out of range still has its lines consumed below, otherwise read()
    // would look them up as entries of the section.
    const bool isInRange = number >= 1 && number <= block.lastAccepted;
    juce::String key, value;

    for (int line = 0; line < block.lineKeys.size() && SetupText::hasBytesLeft (stream); ++line)
    {
        if (!SetupText::readLine (stream, key, value))
            break;

        if (key == SetupText::sectionEndKey)
            return false;

        // Lines are matched to fields by position, not by key. If the block names a required key,
        // a line with another key is not stored but still uses up its position.
        if (isInRange && (block.requiredLineKey.isEmpty() || key == block.requiredLineKey))
            block.field (number - 1, line).read (value);
    }

    return true;
}
