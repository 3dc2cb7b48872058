#include "devices/sections/SetupSectionTable.h"

#include "devices/sections/SetupText.h"

namespace
{
constexpr int dashCount = 46; // the line under "Class:"
const juce::String classKey{"Class"};
const juce::String serialKey{"Serial"};
const juce::String blankLineKey{" "}; // the line that closes a section
} // namespace

const juce::String SetupSectionTable::dashLine = juce::String::repeatedString ("-", dashCount);

SetupSectionTable::SetupSectionTable (Frame frameToUse) : frame (std::move (frameToUse)) {}

SetupSectionTable::SetupSectionTable (juce::String className, int64_t& serialField) : SetupSectionTable (Frame{})
{
    // "Class" is written here and read by whoever chose the class (the group), so it is skipped.
    addWriteOnly (classKey, SetupField::custom ([className] { return className; }, [] (const juce::String&) {}));
    addLine (dashLine);
    add (serialKey, SetupField::serial (serialField));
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

SetupSectionTable& SetupSectionTable::addWriteOnly (const juce::String& key, SetupField field)
{
    entries.push_back ({key, std::move (field), writesFollowing, false});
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

    auto key = block.key;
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
bool SetupSectionTable::writeKeyLine (juce::OutputStream& stream, const juce::String& key,
                                      const juce::String& value) const
{
    return SetupText::writeLine (stream, key + ":" + frame.separator, value);
}

bool SetupSectionTable::write (juce::OutputStream& stream) const
{
    const bool rowsWritten = writeRows (stream);
    return writeEnd (stream) && rowsWritten;
}

bool SetupSectionTable::writeRows (juce::OutputStream& stream) const
{
    bool written = true;

    for (const auto& entry : entries)
    {
        if (!entry.isWritten)
            continue;

        if (const auto* field = std::get_if<SetupField> (&entry.content))
            written = writeKeyLine (stream, entry.key, field->write()) && written;
        else if (const auto* block = std::get_if<Block> (&entry.content))
            written = writeBlock (stream, *block) && written;
        else
            written = SetupText::writeLine (stream, std::get<juce::String> (entry.content), {}) && written;
    }

    return written;
}

bool SetupSectionTable::writeEnd (juce::OutputStream& stream) const
{
    bool written = writeKeyLine (stream, frame.endKey, frame.endValue);

    if (frame.closingBlankLine)
        written = SetupText::writeLine (stream, blankLineKey, {}) && written;

    return written;
}

bool SetupSectionTable::writeBlock (juce::OutputStream& stream, const Block& block) const
{
    bool written = true;

    for (int number = block.firstWritten; number <= block.lastWritten; ++number)
    {
        written = writeKeyLine (stream, block.key, juce::String (number)) && written;

        for (int line = 0; line < block.lineKeys.size(); ++line)
            written = writeKeyLine (stream, block.lineKeys[line], block.field (number - 1, line).write()) && written;
    }

    return written;
}

//==============================================================================
bool SetupSectionTable::read (juce::InputStream& stream) const
{
    juce::String key, value;

    // A stream that still claims bytes but delivers none (a failed file) ends the section as well.
    while (SetupText::hasBytesLeft (stream) && SetupText::readLine (stream, key, value))
    {
        if (key == frame.endKey)
            return true;

        if (!take (key, value, stream))
            return true;
    }

    return false;
}

bool SetupSectionTable::take (const juce::String& key, const juce::String& value, juce::InputStream& stream) const
{
    const auto* entry = findEntry (key);

    if (entry == nullptr)
        return true;

    if (const auto* field = std::get_if<SetupField> (&entry->content))
    {
        field->read (value);
        return true;
    }

    return readBlock (stream, std::get<Block> (entry->content), value);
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
    const int number = block.numberIsMarker ? 1 : SetupText::parseLeadingInt (numberText);
    const bool isInRange = number >= 1 && number <= block.lastAccepted;
    juce::String key, value;

    for (int line = 0; line < block.lineKeys.size() && SetupText::hasBytesLeft (stream); ++line)
    {
        if (!SetupText::readLine (stream, key, value))
            break;

        if (key == frame.endKey)
            return false;

        if (isInRange && (block.requiredLineKey.isEmpty() || key == block.requiredLineKey))
            block.field (number - 1, line).read (value);
    }

    return true;
}
