#pragma once

#include "devices/sections/SetupBytes.h"

#include <juce_core/juce_core.h>

#include <functional>
#include <optional>
#include <string>
#include <string_view>

/** The text rules shared by the sections of the setup file (device records, groups, device
    models) and by the optimiser result text.

    A setup line is the key with its colon, the value directly after it, then CR LF:
    "Level_Sensitivity:-3.5". Readers split a line at its first colon, take the key without
    tabs and the value without leading white space; a line without a colon gets the key of one
    blank, which no reader knows, so it is skipped.

    Reading takes any bytes: lines end at LF, CR LF or a lone CR; NUL bytes are dropped; bytes
    that are not valid UTF-8 are taken as Latin-1 characters (older files were written in a
    Windows code page); a line longer than maxLineBytes keeps its first maxLineBytes bytes.
*/
namespace SetupText
{
/** The key a reader gives a line that has none: one blank. */
constexpr const char* noKey = " ";

/** The key that ends a device model's section. */
constexpr const char* sectionEndKey = "Data_End";

/** No setup or result line comes near this; longer ones are cut here (and logged), so that a
    corrupt file cannot make a reader hold the whole file as one line. */
constexpr int maxLineBytes = 1 << 20;

/** Writes the UTF-8 bytes of key, then those of value, then CR LF. The colon belongs to the key
    ("Serial:"). The value is written as oneLine() gives it. False when the stream did not take all
    of it (a full disk, a closed file). */
bool writeLine (juce::OutputStream& stream, const juce::String& key, const juce::String& value);

/** The one rule for line breaks in values: each CR and each LF becomes a blank, so that a value is
    always one line of the file (and a name typed over two lines keeps its words apart). */
juce::String oneLine (const juce::String& value);

/** Reads the next line and splits it at its first colon: key = the text before it with every
    tab removed (a blank before the colon stays), value = the rest of the line, later colons
    included, without leading white space. Leading white space of the line (blank and the
    control characters 9 to 13) is removed first. Without a colon: key noKey, value empty.
    Returns false (key noKey, value empty) only when the stream had nothing left to read. */
bool readLine (juce::InputStream& stream, juce::String& key, juce::String& value);

/** Reads the next line of an optimiser result text ("[Level_dB] -2.5") and splits it at the
    first "]" that follows an even number of blanks on the line (a blank works as a quote mark):
    key = the text up to it with every tab removed, followed by "]"; value = the rest of the
    line without leading white space. Without such a "]": key noKey, value empty.
    Returns false (key noKey, value empty) only when the stream had nothing left to read. */
bool readCalibrationTextLine (juce::InputStream& stream, juce::String& key, juce::String& value);

/** Reads lines as readLine() does without making a juce::String of each: the key and the value
    are views of UTF-8 bytes (repaired as textFromBytes() repairs them), valid until the next line
    is read. From a juce::MemoryInputStream (setup files are read from memory) the lines are taken
    from its memory directly. The section readers of a setup file read every line through one. */
class LineReader
{
public:
    /** The next line, split at its first colon; false (key noKey, value empty) only when the
        stream had nothing left to read. */
    bool next (juce::InputStream& stream);

    /** As next(), and false as well when the stream cannot tell that bytes are left
        (hasBytesLeft(): a stream of unknown length, a failed file that still claims bytes). */
    bool nextWhileBytesLeft (juce::InputStream& stream);

    /** The next line's bytes without its ending, NUL bytes dropped and cut at maxLineBytes;
        nothing when the stream had nothing left to read. */
    std::optional<std::string_view> nextRawLine (juce::InputStream& stream);

    std::string_view key{noKey};
    std::string_view value;

private:
    void attach (juce::InputStream& stream);

    std::optional<std::string_view> lineFromStream (juce::InputStream& stream);

    /** The line without its NUL bytes and cut at maxLineBytes (in `raw` when that changes it). */
    std::string_view withoutNulBytes (std::string_view line);

    /** Key and value of a line of ASCII bytes without NUL or tab, at its first colon. */
    void splitPlain (std::string_view line, size_t colon);

    /** Key and value of any line: tabs removed from the key, both repaired as UTF-8. */
    void splitCarefully (std::string_view line);

    juce::InputStream* lastStream = nullptr;
    juce::MemoryInputStream* memory = nullptr;
    std::string raw, keyWithoutTabs, repairedKey, repairedValue;
};

/** The bytes as UTF-8: themselves when they are valid UTF-8, else a copy in `repaired` with every
    byte that is not part of a valid sequence taken as the Latin-1 character of its value. */
std::string_view validUtf8 (std::string_view bytes, std::string& repaired);

/** The text of bytes that are valid UTF-8 (as validUtf8() and LineReader give them). */
juce::String textOfUtf8 (std::string_view utf8);

/** Appends a value to the lines being formed, each CR and each LF as a blank (the rule of oneLine()). */
void appendValue (SetupBytes& lines, std::string_view value);

/** Appends a decimal as formatDecimal() writes it. */
void appendDecimal (SetupBytes& lines, double value);

/** The text of bytes read from a setup or result file: valid UTF-8 as it stands, every other
    byte as the Latin-1 character of that value. Safe for any bytes (juce::String takes UTF-8 on
    trust and may read past the end of a sequence cut short). */
juce::String textFromBytes (const void* data, size_t numBytes);

/** True while the stream can tell that bytes are left. A stream that cannot tell its length
    counts as empty. */
bool hasBytesLeft (juce::InputStream& stream);

using LineHandler = std::function<void (const juce::String& key, const juce::String& value)>;

/** The loop of a section reader: while bytes are left, reads a line with readLine() and hands
    it to the handler, until a line whose key is endKey (which the handler does not get).
    Returns true when endKey ended the loop, false when the stream ended first. */
bool readSection (juce::InputStream& stream, const LineHandler& handleLine, const juce::String& endKey = sectionEndKey);

/** A decimal as the setup file writes it: the shortest general form with up to six significant
    digits and a point ("-999", "0.5", "73.25", "1e-05", "96000", "1.23457e+06").
    NaN is written as "0" and ±infinity as the largest single-precision value ("3.40282e+38"),
    so that every written text reads back as a finite number. */
juce::String formatDecimal (double value);

/** The text a parse function reads: bytes, or the UTF-8 of a juce::String (valid for the call). */
struct TextBytes
{
    TextBytes (std::string_view text) : bytes (text) {}
    TextBytes (const char* text) : bytes (text) {}
    TextBytes (const std::string& text) : bytes (text) {}
    TextBytes (const juce::String& text) : bytes (text.toRawUTF8()) {}

    std::string_view bytes;
};

/** The decimal rule of the setup file and the result texts: every "," is a decimal point; the
    longest leading decimal number (optional white space, sign, digits, point, exponent) is
    read and rounded to single precision. Text without one ("", "abc", "nan", "inf") gives 0;
    a number beyond the single-precision range gives the largest value of its sign
    (±3.40282e+38), one too small for it gives 0. Always finite. */
double parseDecimal (TextBytes text);

/** As parseDecimal(), for a value that must be a number: nothing when the text does not begin
    with one (after white space: "", "abc", "nan", ";"); a zero keeps its sign ("-0.000" gives
    negative zero, so that a negative zero written out reads back bit for bit). */
std::optional<double> parseNumber (TextBytes text);

/** As parseDecimal(), but a comma ends the number ("-1,5" gives -1): the rule of the group
    sensitivity and of microphone correction files. Always finite. */
float parseDecimalPointOnly (TextBytes text);

/** The leading integer: optional white space, optional sign, digits up to the first other
    character ("12.7" gives 12); 0 without digits; beyond the 32-bit range the nearest limit. */
int parseLeadingInt (TextBytes text);

/** The value truncated toward zero ("the value as an integer"); beyond the 32-bit range the
    nearest limit, NaN 0. */
int truncateToInt (double value);

/** A flag value: true unless the text is exactly "0". */
bool parseFlag (TextBytes text);

/** The delay in ms that a phase shift of the given degrees makes at the given frequency:
    0 below 50 Hz and at 0 degrees; degrees / 360 / frequency for positive degrees and
    (degrees + 360) / 360 / frequency for negative ones, times 1000. Degrees and frequency are
    taken in single precision, the quotient formed in double precision and rounded to single
    precision before the multiplication by 1000 (single precision). */
double phaseToDelayMs (int degrees, int frequencyHz);
} // namespace SetupText
