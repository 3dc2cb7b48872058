#include "calibration/ReplacementResultFile.h"

#include "devices/results/ResultJson.h"
#include "platform/BoundedFileRead.h"
#include "platform/FileReplacement.h"

#include <cmath>
#include <optional>

namespace
{
void log (const juce::String& line)
{
    juce::Logger::writeToLog (line);
}

const juce::Identifier speakerKey ("speaker");
const juce::Identifier uidKey ("uid");

constexpr unsigned char utf8Bom[] = {0xEF, 0xBB, 0xBF};

struct Span
{
    size_t begin = 0;
    size_t end = 0; // one past the last byte
};

/** Takes the text apart as far as the rewrite needs: the members of the top-level object, of the
    "speaker" value and of its element objects. Anything it does not know (a quote other than '"',
    an unknown character, nesting deeper than the document reader allows) stops it: the caller
    then leaves the file alone. */
class Scanner
{
public:
    explicit Scanner (const std::string& textToScan, size_t start) : text (textToScan), pos (start) {}

    /** The value span of the last member of this name of the object at the current position, which
        is stepped over. False when the text is no object or cannot be scanned. */
    bool findMember (const juce::String& name, std::optional<Span>& found)
    {
        found.reset();
        skipBlanks();

        if (!take ('{'))
            return false;

        skipBlanks();

        if (take ('}'))
            return true;

        for (;;)
        {
            skipBlanks();
            Span key;

            if (!scanString (key))
                return false;

            skipBlanks();

            if (!take (':'))
                return false;

            skipBlanks();
            Span value;
            value.begin = pos;

            if (!skipValue (1))
                return false;

            value.end = pos;

            if (keyText (key) == name)
                found = value; // a later member of the same name wins, as in the document reader

            skipBlanks();

            if (take ('}'))
                return true;

            if (!take (','))
                return false;
        }
    }

    /** The spans of the elements of the array at the current position, which is stepped over. */
    bool listElements (std::vector<Span>& elements)
    {
        skipBlanks();

        if (!take ('['))
            return false;

        skipBlanks();

        if (take (']'))
            return true;

        for (;;)
        {
            skipBlanks();
            Span element;
            element.begin = pos;

            if (!skipValue (1))
                return false;

            element.end = pos;
            elements.push_back (element);
            skipBlanks();

            if (take (']'))
                return true;

            if (!take (','))
                return false;
        }
    }

    bool atObject()
    {
        skipBlanks();
        return pos < text.size() && text[pos] == '{';
    }

    bool atArray()
    {
        skipBlanks();
        return pos < text.size() && text[pos] == '[';
    }

private:
    bool take (char c)
    {
        if (pos < text.size() && text[pos] == c)
        {
            ++pos;
            return true;
        }

        return false;
    }

    void skipBlanks()
    {
        while (pos < text.size() && (text[pos] == ' ' || text[pos] == '\t' || text[pos] == '\n' || text[pos] == '\r'))
            ++pos;
    }

    bool scanString (Span& span)
    {
        span.begin = pos;

        if (!take ('"'))
            return false;

        while (pos < text.size())
        {
            const char c = text[pos++];

            if (c == '"')
            {
                span.end = pos;
                return true;
            }

            if (c == '\\' && pos < text.size())
                ++pos;
        }

        return false;
    }

    bool skipValue (int depth)
    {
        if (depth > ResultJson::maxNestingDepth || pos >= text.size())
            return false;

        const char c = text[pos];

        if (c == '"')
        {
            Span ignored;
            return scanString (ignored);
        }

        if (c == '{' || c == '[')
            return skipContainer (depth);

        const size_t start = pos;

        while (pos < text.size() && isScalarPart (text[pos]))
            ++pos;

        return pos > start;
    }

    bool skipContainer (int depth)
    {
        const char open = text[pos++];
        const char close = open == '{' ? '}' : ']';
        skipBlanks();

        if (take (close))
            return true;

        for (;;)
        {
            skipBlanks();

            if (open == '{')
            {
                Span key;

                if (!scanString (key))
                    return false;

                skipBlanks();

                if (!take (':'))
                    return false;

                skipBlanks();
            }

            if (!skipValue (depth + 1))
                return false;

            skipBlanks();

            if (take (close))
                return true;

            if (!take (','))
                return false;
        }
    }

    static bool isScalarPart (char c)
    {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-' || c == '+' ||
               c == '.';
    }

    juce::String keyText (const Span& key) const
    {
        const auto raw = text.substr (key.begin + 1, key.end - key.begin - 2);

        if (raw.find ('\\') == std::string::npos)
            return juce::String::fromUTF8 (raw.data(), static_cast<int> (raw.size()));

        // An escaped key is read as the document reader reads it.
        juce::var decoded;
        const auto quoted = juce::String::fromUTF8 (text.data() + key.begin, static_cast<int> (key.end - key.begin));

        if (ResultJson::parse ("[" + quoted + "]", decoded).failed() || !decoded.isArray() || decoded.size() != 1)
            return {};

        return decoded[0].toString();
    }

    const std::string& text;
    size_t pos = 0;
};

/** The value at the span as the document reader reads it. */
juce::var valueAt (const std::string& text, const Span& span)
{
    juce::var parsed;
    const auto snippet = juce::String::fromUTF8 (text.data() + span.begin, static_cast<int> (span.end - span.begin));

    if (ResultJson::parse ("[" + snippet + "]", parsed).failed() || !parsed.isArray() || parsed.size() != 1)
        return {};

    return parsed[0];
}

/** False when a number of the document is not finite (1e999): such a file is not touched. */
bool allNumbersFinite (const juce::var& value, int depth)
{
    if (depth > ResultJson::maxNestingDepth)
        return false;

    if (value.isDouble())
        return std::isfinite (static_cast<double> (value));

    if (const auto* list = value.getArray())
    {
        for (const auto& element : *list)
            if (!allNumbersFinite (element, depth + 1))
                return false;

        return true;
    }

    if (auto* object = value.getDynamicObject())
        for (const auto& property : object->getProperties())
            if (!allNumbersFinite (property.value, depth + 1))
                return false;

    return true;
}

/** Which element of "speaker" the document reader's view names: -1 for the single object, the
    index in the array, or nothing. */
std::optional<int> matchingEntry (const juce::var& speaker, const juce::String& oldSerial)
{
    if (const auto* list = speaker.getArray())
    {
        for (int i = 0; i < list->size(); ++i)
            if (ResultJson::isObject (list->getReference (i)) &&
                ReplacementResultFile::uidText (list->getReference (i).getProperty (uidKey, {})) == oldSerial)
                return i;

        return std::nullopt;
    }

    if (ResultJson::isObject (speaker) &&
        ReplacementResultFile::uidText (speaker.getProperty (uidKey, {})) == oldSerial)
        return -1;

    return std::nullopt;
}

std::string quotedJson (const juce::String& text)
{
    return ("\"" + juce::JSON::escapeString (text) + "\"").toStdString();
}
} // namespace

juce::String ReplacementResultFile::uidText (const juce::var& uid)
{
    if (uid.isString())
        return uid.toString();

    if (uid.isInt() || uid.isInt64())
        return juce::String (static_cast<juce::int64> (uid));

    return {};
}

ReplacementResultFile::Outcome ReplacementResultFile::rewriteText (const std::string& text,
                                                                   const juce::String& oldSerial,
                                                                   const juce::String& newSerial,
                                                                   std::string& rewritten, juce::String& reason)
{
    if (oldSerial.isEmpty())
    {
        reason = "no serial to replace";
        return Outcome::unreadable;
    }

    if (!juce::CharPointer_UTF8::isValidString (text.data(), static_cast<int> (text.size())) ||
        text.find ('\0') != std::string::npos)
    {
        reason = "not UTF-8 text";
        return Outcome::unreadable;
    }

    juce::var document;
    const auto parsed =
        ResultJson::parse (juce::String::fromUTF8 (text.data(), static_cast<int> (text.size())), document);

    if (parsed.failed() || !ResultJson::isObject (document) || document.isArray())
    {
        reason = parsed.failed() ? parsed.getErrorMessage() : juce::String ("not a JSON object");
        return Outcome::unreadable;
    }

    if (!allNumbersFinite (document, 0))
    {
        reason = "it holds a number beyond the range of a double";
        return Outcome::unreadable;
    }

    const auto entry = matchingEntry (document.getProperty (speakerKey, {}), oldSerial);

    if (!entry.has_value())
    {
        reason = "no speaker entry names " + oldSerial;
        return Outcome::noMatch;
    }

    // The same entry, found in the text.
    const size_t start =
        text.compare (0, sizeof (utf8Bom), reinterpret_cast<const char*> (utf8Bom), sizeof (utf8Bom)) == 0
            ? sizeof (utf8Bom)
            : 0;
    Scanner top (text, start);
    std::optional<Span> speaker;

    if (!top.findMember ("speaker", speaker) || !speaker.has_value())
    {
        reason = "its \"speaker\" could not be found in the text";
        return Outcome::unreadable;
    }

    Span entrySpan = *speaker;

    if (*entry >= 0)
    {
        std::vector<Span> elements;
        Scanner list (text, speaker->begin);

        if (!list.atArray() || !list.listElements (elements) || static_cast<int> (elements.size()) <= *entry)
        {
            reason = "its \"speaker\" list could not be taken apart";
            return Outcome::unreadable;
        }

        entrySpan = elements[static_cast<size_t> (*entry)];
    }

    std::optional<Span> uid;
    Scanner object (text, entrySpan.begin);

    if (!object.atObject() || !object.findMember ("uid", uid) || !uid.has_value() ||
        uidText (valueAt (text, *uid)) != oldSerial)
    {
        reason = "its \"uid\" could not be found in the text";
        return Outcome::unreadable;
    }

    rewritten = text.substr (0, uid->begin) + quotedJson (newSerial) + text.substr (uid->end);
    return Outcome::rewritten;
}

ReplacementResultFile::Outcome ReplacementResultFile::rewrite (const juce::File& file, const juce::String& oldSerial,
                                                               const juce::String& newSerial)
{
    juce::MemoryBlock data;
    const auto read = BoundedFileRead::readFile (file, static_cast<size_t> (ResultJson::maxDocumentBytes), data);

    if (read != BoundedFileRead::Outcome::ok)
    {
        log ("\t" + file.getFullPathName() + " cannot be read; left as it is");
        return Outcome::unreadable;
    }

    const std::string text (static_cast<const char*> (data.getData()), data.getSize());
    std::string rewritten;
    juce::String reason;
    const auto outcome = rewriteText (text, oldSerial, newSerial, rewritten, reason);

    if (outcome != Outcome::rewritten)
    {
        log ("\t" + file.getFullPathName() + " left as it is: " + reason);
        return outcome;
    }

    juce::String error;

    if (!FileReplacement::writeBytes (file, rewritten.data(), rewritten.size(), &error))
    {
        log ("\t" + file.getFullPathName() + " could not be saved (" + error + "); the previous file is kept");
        return Outcome::saveFailed;
    }

    return Outcome::rewritten;
}
