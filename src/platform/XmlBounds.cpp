/*
 * Measures how deep XML elements nest by jumping from one '<' to the next and looking at what
 * follows it. Comments, CDATA sections and processing instructions are passed over whole, an
 * opening tag raises the depth, and a closing or self-closing tag lowers it. The scan fails at the
 * first element beyond the limit or at a '<!' that opens neither a comment nor CDATA. It does not
 * judge whether the XML is well formed.
 */
#include "platform/XmlBounds.h"

#include <cstring>

namespace
{
/** Scans XML bytes for the depth of their elements. */
class Scanner
{
public:
    Scanner (const char* textToScan, size_t numBytes) : text (textToScan), end (textToScan + numBytes) {}

    juce::Result run (int maxDepth)
    {
        int depth = 0;

        while ((at = static_cast<const char*> (std::memchr (at, '<', static_cast<size_t> (end - at)))) != nullptr)
        {
            ++at;

            // Comments and CDATA sections also begin with '!', so they must be tested before the
            // bare '!', which refuses the text.
            if (startsWith ("!--"))
                skipPast ("-->");
            else if (startsWith ("![CDATA["))
                skipPast ("]]>");
            else if (startsWith ("?"))
                skipPast ("?>");
            else if (startsWith ("!"))
                return juce::Result::fail ("it holds a document type declaration");
            else if (startsWith ("/"))
            {
                // Held at zero, because a negative depth after stray closing tags would let later
                // elements nest beyond the limit uncounted.
                depth = juce::jmax (0, depth - 1);
                skipTag();
            }
            else
            {
                // Counted before the tag is known to close itself: with a limit of 2, <a><b><c/>
                // is refused at c.
                if (++depth > maxDepth)
                    return juce::Result::fail ("its elements are nested deeper than " + juce::String (maxDepth));

                if (skipTag())
                    --depth; // "<name ... />" closes itself
            }

            if (at >= end)
                break;
        }

        return juce::Result::ok();
    }

private:
    bool startsWith (const char* marker) const
    {
        const auto length = std::strlen (marker);
        // The length is compared first, so that memcmp never reads past the end.
        return static_cast<size_t> (end - at) >= length && std::memcmp (at, marker, length) == 0;
    }

    void skipPast (const char* marker)
    {
        const auto length = std::strlen (marker);

        for (; static_cast<size_t> (end - at) >= length; ++at)
        {
            if (std::memcmp (at, marker, length) == 0)
            {
                at += length;
                return;
            }
        }

        // An unclosed comment or section takes up the rest of the text, and run() then stops
        // without a failure.
        at = end;
    }

    /** Steps past the tag's '>' (quoted values may hold one); true when the tag closed itself. */
    bool skipTag()
    {
        char quote = 0;
        char previous = 0;

        for (; at < end; ++at)
        {
            const char c = *at;

            if (quote != 0)
            {
                if (c == quote)
                    quote = 0;
            }
            else if (c == '"' || c == '\'')
            {
                quote = c;
            }
            else if (c == '>')
            {
                ++at;
                // Only the character right before '>' counts: <a/> closes itself, <a/ > does not.
                return previous == '/';
            }

            previous = c;
        }

        return false;
    }

    const char* text;
    const char* end;
    // Initialised from text, so it must stay declared after it.
    const char* at = text;
};
} // namespace

juce::Result XmlBounds::check (const char* text, size_t numBytes, int maxDepth)
{
    if (text == nullptr)
        return numBytes == 0 ? juce::Result::ok() : juce::Result::fail ("no text");

    return Scanner (text, numBytes).run (maxDepth);
}
