#include "calibration/ReplacementResultFile.h"

#include "devices/results/ResultJson.h"
#include "devices/sections/SetupText.h"
#include "platform/BoundedFileRead.h"
#include "platform/FileReplacement.h"

#include <cmath>
#include <cstring>
#include <optional>
#include <string_view>
#include <vector>

namespace
{
void log (const juce::String& line)
{
    juce::Logger::writeToLog (line);
}

constexpr std::string_view utf8Bom ("\xEF\xBB\xBF");

// The document reader's limits on numbers (see ResultJson::parse).
constexpr int maxIntegerDigits = 18;
constexpr int maxExponentDigits = 9;

// A number below 10^307 is finite whatever its digits; only larger ones are read in full.
constexpr long long surelyFiniteDecimalExponent = 307;

struct Span
{
    size_t begin = 0;
    size_t end = 0; // one past the last byte
};

/** A member of "speaker" as the pass found it: whether it is an object, and its last "uid". */
struct Entry
{
    bool isObject = false;
    std::optional<Span> uid;
};

/** One pass over the text that checks it as the document reader would read it (the grammar of
    juce::JSON::parse behind ResultJson's limits: nesting, digits of numbers) and notes what the
    rewrite needs: the entries of the top-level "speaker" and their "uid" values. Where the reader
    is lax the pass is strict (a single-quoted string, an empty key, text after the object, bytes
    that are not UTF-8): such a file is left alone. Numbers must be finite. */
class ResultScan
{
public:
    explicit ResultScan (std::string_view textToScan) : text (textToScan) {}

    /** True when the text from `start` on is one object that the reader takes. */
    bool run (size_t start)
    {
        pos = start;
        skipBlanks();

        if (!take ('{'))
            return fail (pos < text.size() && text[pos] == '[' ? "not a JSON object" : "no JSON object");

        if (!object (1, noEntry, true))
            return false;

        skipBlanks();
        return pos == text.size() || fail ("text follows the object");
    }

    juce::String reason;
    bool speakerFound = false;
    std::vector<Entry> entries;

private:
    static constexpr size_t noEntry = static_cast<size_t> (-1);

    enum class Role
    {
        plain,
        speaker, // the top-level "speaker"
        entry    // an element of the top-level "speaker" array
    };

    bool fail (const char* why)
    {
        if (reason.isEmpty())
            reason = why;

        return false;
    }

    bool atEnd() const { return pos >= text.size(); }

    bool take (char c)
    {
        if (pos < text.size() && text[pos] == c)
        {
            ++pos;
            return true;
        }

        return false;
    }

    static bool isBlank (char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
    static bool isDigit (char c) { return c >= '0' && c <= '9'; }

    void skipBlanks()
    {
        while (pos < text.size() && isBlank (text[pos]))
            ++pos;
    }

    bool value (int depth, Role role)
    {
        skipBlanks();

        if (atEnd())
            return fail ("the text ends inside a value");

        const char c = text[pos];

        if (c == '{' || c == '[')
        {
            if (depth + 1 > ResultJson::maxNestingDepth)
                return fail ("nested too deeply");

            ++pos;

            if (c == '[')
            {
                if (role == Role::entry)
                    entries.push_back ({false, std::nullopt});

                return array (depth + 1, role == Role::speaker);
            }

            // The object of "speaker" itself, or one of its elements: its "uid" is noted.
            size_t entry = noEntry;

            if (role != Role::plain)
            {
                entries.push_back ({true, std::nullopt});
                entry = entries.size() - 1;
            }

            return object (depth + 1, entry, false);
        }

        if (role == Role::entry)
            entries.push_back ({false, std::nullopt});

        if (c == '"')
        {
            Span ignored;
            return string (ignored);
        }

        if (c == '-')
        {
            ++pos;
            skipBlanks(); // as the reader does
            return number();
        }

        if (isDigit (c))
            return number();

        for (const auto* word : {"true", "false", "null"})
        {
            if (text.compare (pos, std::strlen (word), word) == 0)
            {
                pos += std::strlen (word);
                return true;
            }
        }

        return fail ("a value that is not JSON");
    }

    bool object (int depth, size_t entry, bool top)
    {
        for (;;)
        {
            skipBlanks();

            if (take ('}'))
                return true; // also after a last ',', as the reader allows

            Span key;

            if (atEnd() || text[pos] != '"')
                return fail ("a member name that is not in double quotes");

            if (!string (key))
                return false;

            if (key.end - key.begin == 2)
                return fail ("an empty member name");

            skipBlanks();

            if (!take (':'))
                return fail ("a member without ':'");

            if (top && keyIs (key, "speaker"))
            {
                speakerFound = true;
                entries.clear();

                if (!value (depth, Role::speaker))
                    return false;
            }
            else if (entry != noEntry && keyIs (key, "uid"))
            {
                skipBlanks();
                Span uid{pos, pos};

                if (!value (depth, Role::plain))
                    return false;

                uid.end = pos;
                entries[entry].uid = uid; // a later "uid" wins, as in the reader
            }
            else if (!value (depth, Role::plain))
            {
                return false;
            }

            skipBlanks();

            if (take ('}'))
                return true;

            if (!take (','))
                return fail ("a member not followed by ',' or '}'");
        }
    }

    bool array (int depth, bool speakerList)
    {
        if (speakerList)
            entries.clear();

        for (;;)
        {
            skipBlanks();

            if (take (']'))
                return true;

            if (!value (depth, speakerList ? Role::entry : Role::plain))
                return false;

            skipBlanks();

            if (take (']'))
                return true;

            if (!take (','))
                return fail ("an element not followed by ',' or ']'");
        }
    }

    /** A string in double quotes at the position: any escape the reader takes ("\u" with four hex
        digits, not 0), raw characters that are UTF-8. */
    bool string (Span& span)
    {
        span.begin = pos++;

        for (;;)
        {
            while (pos < text.size())
            {
                const auto c = static_cast<unsigned char> (text[pos]);

                if (c == '"' || c == '\\' || c >= 0x80)
                    break;

                ++pos;
            }

            if (atEnd())
                return fail ("a string that does not end");

            const auto c = static_cast<unsigned char> (text[pos]);

            if (c == '"')
            {
                span.end = ++pos;
                return true;
            }

            if (c == '\\')
            {
                if (++pos >= text.size())
                    return fail ("a string that does not end");

                if (text[pos] == 'u')
                {
                    if (!unicodeEscape())
                        return false;
                }
                else if (static_cast<unsigned char> (text[pos]) < 0x80)
                {
                    ++pos; // an escaped character that is UTF-8 is checked as one below
                }

                continue;
            }

            if (!utf8Character())
                return fail ("not UTF-8 text");
        }
    }

    bool unicodeEscape()
    {
        ++pos; // the 'u'
        int code = 0;

        for (int i = 0; i < 4; ++i, ++pos)
        {
            if (atEnd())
                return fail ("a string that does not end");

            const int digit = juce::CharacterFunctions::getHexDigitValue (static_cast<juce::juce_wchar> (text[pos]));

            if (digit < 0)
                return fail ("a \\u escape without four hex digits");

            code = code * 16 + digit;
        }

        return code != 0 || fail ("a \\u0000 escape");
    }

    /** One character of two to four bytes, strictly UTF-8 (no overlong form, no surrogate). */
    bool utf8Character()
    {
        const auto length = SetupText::validSequenceLength (text.substr (pos));

        if (length < 2)
            return false;

        pos += length;
        return true;
    }

    /** A number at its first digit, as the reader takes it: digits, a fraction, an exponent with
        digits; at most 18 integer and 9 exponent digits that count; finite. */
    bool number()
    {
        if (atEnd() || !isDigit (text[pos]))
            return fail ("a '-' without a number");

        const size_t start = pos;
        long long integerDigits = 0;

        for (; pos < text.size() && isDigit (text[pos]); ++pos)
            if (integerDigits > 0 || text[pos] != '0')
                ++integerDigits;

        if (integerDigits > maxIntegerDigits)
            return fail ("a number with too many digits");

        bool isDecimal = false;

        if (take ('.'))
        {
            isDecimal = true;

            while (pos < text.size() && isDigit (text[pos]))
                ++pos;
        }

        long long exponent = 0;

        if (pos < text.size() && (text[pos] == 'e' || text[pos] == 'E'))
        {
            isDecimal = true;
            ++pos;
            const bool negative = take ('-');

            if (!negative)
                take ('+');

            const size_t digitsStart = pos;
            int counted = 0;

            for (; pos < text.size() && isDigit (text[pos]); ++pos)
            {
                if (counted > 0 || text[pos] != '0')
                {
                    if (++counted > maxExponentDigits)
                        return fail ("a number with too many exponent digits");

                    exponent = exponent * 10 + (text[pos] - '0');
                }
            }

            if (pos == digitsStart)
                return fail ("a number with an empty exponent");

            exponent = negative ? -exponent : exponent;
        }

        if (!isDecimal || integerDigits + exponent <= surelyFiniteDecimalExponent)
            return true;

        // Large enough to overflow: read as the reader reads it (which takes any exponent above
        // 309 as infinite, even of a zero).
        auto digits = juce::CharPointer_UTF8 (text.data() + start);
        return std::isfinite (juce::CharacterFunctions::readDoubleValue (digits)) ||
               fail ("it holds a number beyond the range of a double");
    }

    /** Whether the key (a span with its quotes) reads as the name. */
    bool keyIs (const Span& key, std::string_view name) const
    {
        const auto raw = text.substr (key.begin + 1, key.end - key.begin - 2);

        if (raw.find ('\\') == std::string_view::npos)
            return raw == name;

        // An escaped key is read as the document reader reads it.
        juce::var decoded;
        const auto quoted = juce::String::fromUTF8 (text.data() + key.begin, static_cast<int> (key.end - key.begin));

        return ResultJson::parse ("[" + quoted + "]", decoded).wasOk() && decoded.isArray() && decoded.size() == 1 &&
               decoded[0].toString() == juce::String::fromUTF8 (name.data(), static_cast<int> (name.size()));
    }

    const std::string_view text;
    size_t pos = 0;
};

/** The value at the span as the document reader reads it. */
juce::var valueAt (std::string_view text, const Span& span)
{
    juce::var parsed;
    const auto snippet = juce::String::fromUTF8 (text.data() + span.begin, static_cast<int> (span.end - span.begin));

    if (ResultJson::parse ("[" + snippet + "]", parsed).failed() || !parsed.isArray() || parsed.size() != 1)
        return {};

    return parsed[0];
}

/** The span of the uid to replace: the first entry of "speaker" whose uid names the old serial. */
ReplacementResultFile::Outcome findUid (std::string_view text, const juce::String& oldSerial, Span& uid,
                                        juce::String& reason)
{
    using Outcome = ReplacementResultFile::Outcome;

    if (oldSerial.isEmpty())
    {
        reason = "no serial to replace";
        return Outcome::unreadable;
    }

    if (text.find ('\0') != std::string_view::npos)
    {
        reason = "not UTF-8 text";
        return Outcome::unreadable;
    }

    ResultScan scan (text);

    if (!scan.run (text.substr (0, utf8Bom.size()) == utf8Bom ? utf8Bom.size() : 0))
    {
        reason = scan.reason;
        return Outcome::unreadable;
    }

    for (const auto& entry : scan.entries)
    {
        if (entry.isObject && entry.uid.has_value() &&
            ReplacementResultFile::uidText (valueAt (text, *entry.uid)) == oldSerial)
        {
            uid = *entry.uid;
            return Outcome::rewritten;
        }
    }

    reason = "no speaker entry names " + oldSerial;
    return Outcome::noMatch;
}

std::string quotedJson (const juce::String& text)
{
    return ("\"" + juce::JSON::escapeString (text) + "\"").toStdString();
}
} // namespace

juce::String ReplacementResultFile::uidText (const juce::var& uid)
{
    return ResultJson::uidText (uid);
}

ReplacementResultFile::Outcome ReplacementResultFile::rewriteText (const std::string& text,
                                                                   const juce::String& oldSerial,
                                                                   const juce::String& newSerial,
                                                                   std::string& rewritten, juce::String& reason)
{
    Span uid;
    const auto outcome = findUid (text, oldSerial, uid, reason);

    if (outcome == Outcome::rewritten)
        rewritten = text.substr (0, uid.begin) + quotedJson (newSerial) + text.substr (uid.end);

    return outcome;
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

    const std::string_view text (static_cast<const char*> (data.getData()), data.getSize());
    Span uid;
    juce::String reason;
    const auto outcome = findUid (text, oldSerial, uid, reason);

    if (outcome != Outcome::rewritten)
    {
        log ("\t" + file.getFullPathName() + " left as it is: " + reason);
        return outcome;
    }

    // The text around the uid is written as it was read, without another copy of it.
    const auto replacement = quotedJson (newSerial);
    const auto write = [] (juce::OutputStream& out, std::string_view bytes)
    { return bytes.empty() || out.write (bytes.data(), bytes.size()); };
    juce::String error;

    if (!FileReplacement::write (
            file,
            [&] (juce::OutputStream& out) {
                return write (out, text.substr (0, uid.begin)) && write (out, replacement) &&
                       write (out, text.substr (uid.end));
            },
            &error))
    {
        log ("\t" + file.getFullPathName() + " could not be saved (" + error + "); the previous file is kept");
        return Outcome::saveFailed;
    }

    return Outcome::rewritten;
}
