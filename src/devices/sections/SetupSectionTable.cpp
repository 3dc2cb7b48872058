#include "devices/sections/SetupSectionTable.h"

#include "devices/sections/SetupText.h"

#include <charconv>
#include <cstring>

namespace
{
constexpr int dashCount = 46;          // the line under "Class:"
constexpr size_t expectedEntries = 48; // more than most sections have: they are made for every read and write
constexpr size_t expectedBlocks = 4;
constexpr size_t expectedSectionBytes = 2048; // a model's section, most of a large setup file
constexpr int minSlotBits = 6;                // the key check's table: 64 slots, twice the keys of most sections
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

template <typename Word> Word wordAt (const char* bytes)
{
    Word word = 0;
    std::memcpy (&word, bytes, sizeof (word));
    return word;
}

/** Whether two keys are equal, compared in place a word at a time (every line's key is compared
    with a few others). */
bool sameKey (std::string_view a, std::string_view b)
{
    const size_t size = a.size();

    if (size != b.size())
        return false;

    const char *x = a.data(), *y = b.data();

    if (size >= sizeof (uint64_t))
    {
        // Whole words, then the last word (which may overlap the one before it).
        const size_t last = size - sizeof (uint64_t);

        for (size_t i = 0; i < last; i += sizeof (uint64_t))
            if (wordAt<uint64_t> (x + i) != wordAt<uint64_t> (y + i))
                return false;

        return wordAt<uint64_t> (x + last) == wordAt<uint64_t> (y + last);
    }

    if (size >= sizeof (uint32_t))
    {
        const size_t last = size - sizeof (uint32_t);
        return wordAt<uint32_t> (x) == wordAt<uint32_t> (y) &&
               wordAt<uint32_t> (x + last) == wordAt<uint32_t> (y + last);
    }

    for (size_t i = 0; i < size; ++i)
        if (x[i] != y[i])
            return false;

    return true;
}

/** The first seven bytes of a key with its length: equal keys have equal signatures. */
uint64_t signatureOf (std::string_view key)
{
    constexpr uint64_t firstSevenBytes = (1ULL << 56) - 1;
    uint64_t head = 0;

    if (key.size() >= sizeof (head))
        std::memcpy (&head, key.data(), sizeof (head)); // one load for most keys
    else if (!key.empty())
        std::memcpy (&head, key.data(), key.size());

    return (head & firstSevenBytes) ^ (static_cast<uint64_t> (key.size()) << 56);
}

/** The slot of a signature among 2^bits slots (Fibonacci hashing). */
size_t slotOf (uint64_t signature, int bits)
{
    constexpr uint64_t goldenRatio = 0x9E3779B97F4A7C15ULL;
    return static_cast<size_t> ((signature * goldenRatio) >> (64 - bits));
}
} // namespace

SetupSectionTable::LineKeys::LineKeys (std::initializer_list<std::string_view> keysToUse)
{
    jassert (keysToUse.size() <= maxKeys);

    for (const auto key : keysToUse)
        if (count < maxKeys)
            keys[count++] = key;
}

std::vector<SetupSectionTable::Entry>& SetupSectionTable::spareEntries()
{
    thread_local std::vector<Entry> spare;
    return spare;
}

SetupSectionTable::SetupSectionTable (Frame frameToUse) : frame (frameToUse)
{
    entries.swap (spareEntries());
    entries.reserve (expectedEntries);
    blocks.reserve (expectedBlocks);
}

SetupSectionTable::SetupSectionTable (const juce::String& classNameToUse, int64_t& serialField)
    : SetupSectionTable (Frame{})
{
    // "Class" is written here and read by whoever chose the class (the group), so it is skipped.
    className = classNameToUse;
    entries.emplace_back (Entry::Kind::classLine, std::string_view(), writesFollowing, false);
    entries.emplace_back (Entry::Kind::fixedLine, viewOf (dashLine), writesFollowing, false); // the program's text
    add (serialKey, SetupField::serial (serialField));
}

SetupSectionTable::~SetupSectionTable()
{
    entries.clear();
    auto& spare = spareEntries();

    if (entries.capacity() > spare.capacity())
        spare.swap (entries);
}

SetupSectionTable& SetupSectionTable::addField (std::string_view key, SetupField field, bool written, bool read)
{
    auto& entry = entries.emplace_back (Entry::Kind::field, key, written, read);
    entry.field.emplace (std::move (field));
    return *this;
}

std::string_view SetupSectionTable::hold (const juce::String& text)
{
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
    if (block.lastAccepted <= 0)
        block.lastAccepted = block.lastWritten;

    // The key outlives the table: it is kept as the block keeps it.
    auto& entry = entries.emplace_back (Entry::Kind::block, block.key, writesFollowing, true);
    entry.block = blocks.size();
    blocks.push_back (std::move (block));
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

void SetupSectionTable::appendKey (SetupLines& lines, std::string_view key) const
{
    lines.append (key);
    lines.append (':');

    if (!frame.separator.empty())
        lines.append (frame.separator);
}

void SetupSectionTable::appendKeyLine (SetupLines& lines, std::string_view key, std::string_view value) const
{
    appendKey (lines, key);
    SetupText::appendValue (lines, value);
    lines.append (lineEnd);
}

template <typename Append> bool SetupSectionTable::writeVia (juce::OutputStream& stream, Append&& append)
{
    if (auto* file = dynamic_cast<SetupLines*> (&stream))
    {
        append (*file);
        return true;
    }

    SetupLines lines (expectedSectionBytes);
    append (lines);
    return lines.size() == 0 || stream.write (lines.view().data(), lines.size());
}

bool SetupSectionTable::write (juce::OutputStream& stream) const
{
    return writeVia (stream,
                     [this] (SetupLines& lines)
                     {
                         appendRows (lines);
                         appendEnd (lines);
                     });
}

bool SetupSectionTable::writeRows (juce::OutputStream& stream) const
{
    return writeVia (stream, [this] (SetupLines& lines) { appendRows (lines); });
}

bool SetupSectionTable::writeEnd (juce::OutputStream& stream) const
{
    return writeVia (stream, [this] (SetupLines& lines) { appendEnd (lines); });
}

void SetupSectionTable::appendRows (SetupLines& lines) const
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

void SetupSectionTable::appendEnd (SetupLines& lines) const
{
    appendKeyLine (lines, frame.endKey, frame.endValue);

    if (frame.closingBlankLine)
        lines.append (" \r\n"); // the line holding one blank that closes a section
}

void SetupSectionTable::appendBlock (SetupLines& lines, const Block& block) const
{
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
            appendElementLine (lines, block, number - 1, static_cast<int> (line));
            lines.append (lineEnd);
        }
    }
}

void SetupSectionTable::appendElementLine (SetupLines& lines, const Block& block, int index, int line) const
{
    if (block.field != nullptr)
    {
        block.field (index, line).appendTo (lines);
        return;
    }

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
    auto lookup = startLookup();

    // A stream that still claims bytes but delivers none (a failed file) ends the section as well.
    while (reader.nextWhileBytesLeft (stream))
    {
        if (sameKey (reader.key, frame.endKey))
            return true;

        if (!takeLine (reader.key, reader.value, stream, reader, lookup))
            return true;
    }

    return false;
}

bool SetupSectionTable::take (std::string_view key, std::string_view value, juce::InputStream& stream) const
{
    SetupText::LineReader reader;
    Lookup lookup; // one line: the search from the first entry finds the first of its key
    lookup.keysAreUnique = false;
    return takeLine (key, value, stream, reader, lookup);
}

bool SetupSectionTable::takeLine (std::string_view key, std::string_view value, juce::InputStream& stream,
                                  SetupText::LineReader& reader, Lookup& lookup) const
{
    const auto* entry = findEntry (key, lookup);

    if (entry == nullptr)
        return true;

    if (entry->kind == Entry::Kind::field)
    {
        entry->field->readBytes (value);
        return true;
    }

    // The number is taken before the reader moves on to the element's lines.
    const auto& block = blocks[entry->block];
    return readBlock (stream, reader, block, block.numberIsMarker ? 1 : SetupText::parseLeadingIntBytes (value));
}

SetupSectionTable::Lookup SetupSectionTable::startLookup() const
{
    // A key read by two entries goes to the first of them: the search then always starts at the
    // first entry. Tables have no such keys. The check puts the read keys into a table of at
    // least twice as many slots by their signatures (first bytes and length), and compares whole
    // keys only where two signatures meet.
    Lookup lookup;
    int bits = minSlotBits;

    while ((size_t{1} << bits) < 2 * entries.size())
        ++bits;

    thread_local std::vector<uint32_t> slots; // the entry's index + 1; 0 for a free slot
    slots.assign (size_t{1} << bits, 0);
    const auto lastSlot = slots.size() - 1;

    for (size_t i = 0; i < entries.size(); ++i)
    {
        if (!entries[i].isRead)
            continue;

        const auto key = entries[i].key;
        const auto signature = signatureOf (key);
        auto slot = slotOf (signature, bits);

        for (; slots[slot] != 0; slot = (slot + 1) & lastSlot)
        {
            const auto other = entries[slots[slot] - 1].key;

            if (signatureOf (other) == signature && other == key)
            {
                lookup.keysAreUnique = false;
                return lookup;
            }
        }

        slots[slot] = static_cast<uint32_t> (i + 1);
    }

    return lookup;
}

const SetupSectionTable::Entry* SetupSectionTable::findEntry (std::string_view key, Lookup& lookup) const
{
    // With keys that are unique, the entry after the one found last (or that block again) is
    // tried first and the search goes round from there: the first entry of the key is the only one.
    const size_t start = lookup.keysAreUnique && lookup.next < entries.size() ? lookup.next : 0;

    for (size_t n = 0; n < entries.size(); ++n)
    {
        const size_t i = start + n < entries.size() ? start + n : start + n - entries.size();
        const auto& entry = entries[i];

        if (entry.isRead && sameKey (entry.key, key))
        {
            // A block's key comes again for its next element.
            lookup.next = entry.kind == Entry::Kind::block ? i : i + 1;
            return &entry;
        }
    }

    return nullptr;
}

bool SetupSectionTable::readBlock (juce::InputStream& stream, SetupText::LineReader& reader, const Block& block,
                                   int number) const
{
    const bool isInRange = number >= 1 && number <= block.lastAccepted;

    for (size_t line = 0; line < block.lineKeys.size(); ++line)
    {
        if (!reader.nextWhileBytesLeft (stream))
            break;

        if (sameKey (reader.key, frame.endKey))
            return false;

        if (isInRange && (block.requiredLineKey.empty() || sameKey (reader.key, block.requiredLineKey)))
            readElementLine (block, number - 1, static_cast<int> (line), reader.value);
    }

    return true;
}
