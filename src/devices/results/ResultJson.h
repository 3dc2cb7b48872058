#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>
#include <optional>

/** The JSON side of the calibration results: the room-calibration result document whose
    per-device objects the RoomFit reader takes, and the RoomFit2 result files.

    parse() is juce::JSON::parse behind a check that refuses, before parsing, the text that
    JUCE's parser cannot take safely: it calls itself once per level of nesting (a file of
    opening brackets would overflow the stack) and gathers integer digits and exponents in
    fixed-size integers (a 20-digit number would overflow them), it looks each key of an object
    up among the keys before it (a reply of a hundred thousand keys would take minutes), and it
    makes every key name a juce::Identifier, which lives in JUCE's one global pool of names, a
    sorted array into which each new name is inserted (a hundred thousand distinct names spread
    over small objects would take a minute). So the check bounds the keys of each object, the
    keys of the whole document and its distinct key names: any text within maxDocumentBytes
    parses in well under half a second, whatever its shape. Result documents nest five levels
    deep, hold ordinary numbers and at most a few hundred keys of a few dozen names, so nothing
    real is refused.

    The number rules of the result readers: a member is read as a number whether it holds a
    JSON number or a string with a number in it (SetupText::parseDecimal, comma accepted);
    a missing member, null, an object or an array read as 0; true reads as 1. The readers'
    numbers are always finite.
*/
namespace ResultJson
{
/** A result document is a few kilobytes (a woofer-system file with every entry filled is
    under 100 KB). A stream longer than this is refused unread rather than held in memory. */
constexpr int64_t maxDocumentBytes = 16 * 1024 * 1024;

/** Result documents nest five levels deep; deeper text is refused before parsing. */
constexpr int maxNestingDepth = 64;

/** The most keys one object may hold: JUCE's parser looks each new key up among those before it,
    so that the time grows with the square of their count (the largest real reply holds a few
    hundred). */
constexpr int maxObjectKeys = 1024;

/** The most keys the whole document may hold, in all its objects together: each object's keys
    cost the square of their count, and many objects of maxObjectKeys would add up. */
constexpr int maxDocumentKeys = 16384;

/** The most distinct key names the whole document may hold: each new one is inserted into JUCE's
    global pool of names, at a cost that grows with the pool (real documents use a few dozen). */
constexpr int maxKeyNames = 2048;

/** Why parse() refused a text, for callers that say more about one reason than its text does. */
enum class Refusal
{
    none,              // parsed
    notJson,           // empty, not JSON, or no object or array at its top
    tooDeep,           // nested deeper than maxNestingDepth
    tooManyObjectKeys, // an object with more than maxObjectKeys keys
    tooManyKeys,       // more than maxDocumentKeys keys in all
    tooManyKeyNames,   // more than maxKeyNames distinct key names
    badNumber,         // a number that is malformed or has too many digits
};

/** Parses text whose top level is an object or an array, as juce::JSON::parse does (text
    after the top-level value is not looked at; a byte-order mark before it is skipped). Fails,
    with the reason, for text that is empty or not JSON, text nested deeper than maxNestingDepth,
    an object with more than maxObjectKeys keys, a document with more than maxDocumentKeys keys
    or maxKeyNames distinct key names, and numbers with more than 18 significant integer digits
    or more than 9 exponent digits. */
juce::Result parse (const juce::String& text, juce::var& result);

/** parse() above, telling why it failed (Refusal::none when it did not). */
juce::Result parse (const juce::String& text, juce::var& result, Refusal& why);

/** Reads the whole stream and parses it as above. Fails for a stream longer than
    maxDocumentBytes (reading stops there). A UTF-8 or UTF-16 byte-order mark is taken into
    account; other bytes that are not UTF-8 are taken as Latin-1 characters. */
juce::Result parse (juce::InputStream& stream, juce::var& result);

/** The bytes of a document as a file holds them (a byte-order mark stepped over), parsed as above;
    fails for more than maxDocumentBytes. */
juce::Result parse (const juce::MemoryBlock& bytes, juce::var& result);

/** True for a JSON object (juce::var also calls an array an object). */
bool isObject (const juce::var& value);

/** A member's value by the number rules above, in double precision: NaN gives 0; an
    infinite JSON number (1e999) stays infinite for the converters below. */
double numberOf (const juce::var& value);

/** numberOf() rounded to single precision, beyond its range the largest value of its sign. */
float floatOf (const juce::var& value);

/** numberOf() truncated toward zero, beyond the 32-bit range the nearest limit. */
int truncatedIntOf (const juce::var& value);

/** A JSON number (integer or decimal, not a string) that is finite in single precision;
    nothing for any other value. */
std::optional<float> finiteFloatOf (const juce::var& value);

/** A string member's text; empty for every other value. */
juce::String textOf (const juce::var& value);

/** The serial text a speaker's "uid" names, the one rule of every reader of a result: a string
    as it stands; a whole number as its integer text, also when it is written as a decimal
    (1001.0 and 1.001e3 name "1001") as long as a double holds it exactly (up to 2^53); nothing
    for any other value (a fraction, null, a boolean, an object). */
juce::String uidText (const juce::var& uid);
} // namespace ResultJson
