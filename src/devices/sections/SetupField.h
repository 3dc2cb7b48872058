#pragma once

#include "devices/sections/SetupBytes.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <variant>

/** One value of a device model's setup section, bound to the model's field: the text it is
    written as and the rule by which a value text is read back into the field.

    Writing: decimals as SetupText::formatDecimal writes them (up to six significant digits),
    integers and whole numbers in decimal digits, flags as "1" or "0", texts as they are. Reading: the rules of the
   setup file (SetupText), any text giving a defined value.
*/
class SetupField
{
public:
    /** Written as a decimal, read with the comma rule (SetupText::parseDecimal). */
    static SetupField decimal (double& field);
    static SetupField decimal (float& field);

    /** Written as a decimal, read with a point only: a comma ends the number ("Group_Sensitivity"). */
    static SetupField pointDecimal (float& field);

    /** Written and read as a whole number ("Video_Delay": whole milliseconds): written as the
        integer the reader gives back (truncated toward zero, within 32 bits), read as the leading
        integer of the value ("12.9" reads 12). */
    static SetupField wholeNumber (double& field);

    /** Written and read as an integer (the leading integer of the value: "12.7" reads 12). */
    static SetupField integer (int& field);

    /** Written as an integer, read with the comma rule and truncated toward zero. */
    static SetupField integerFromDecimal (int& field);

    /** A value the model learns from the device again (a sample rate): reading sets the field to
        0 and keeps the value's leading integer in kept; written as the field once it is learnt,
        and as the kept value until then, so that a file read and written again holds what it held. */
    static SetupField integerResetOnRead (int& field, int& kept);

    /** The serial: written as an integer, read as a 32-bit leading integer widened to 64 bits. */
    static SetupField serial (int64_t& field);

    /** Written as "1" or "0"; read as true unless the value is exactly "0". */
    static SetupField flag (bool& field);

    /** Written and read as the text itself. */
    static SetupField text (juce::String& field);

    /** Anything else: the writer gives the value text, the reader takes it. */
    static SetupField custom (std::function<juce::String()> writer, std::function<void (const juce::String&)> reader);

    /** The same without a juce::String for each value, for a section's long runs of lines: the
        writer appends the value text to the line being formed, the reader takes its UTF-8 bytes. */
    static SetupField customBytes (std::function<void (SetupBytes&)> writer,
                                   std::function<void (std::string_view)> reader);

    juce::String write() const;
    void read (const juce::String& value) const;

    /** The same without a juce::String for each value: write() appended to a line being formed
        (a text's CRs and LFs as blanks), and read() from UTF-8 bytes. */
    void appendTo (SetupBytes& lines) const;
    void readBytes (std::string_view value) const;

private:
    enum class Format
    {
        decimal,
        pointDecimal,
        wholeNumber,
        integer,
        integerFromDecimal,
        serial,
        flag,
        text,
        custom
    };

    using Target = std::variant<double*, float*, int*, int64_t*, bool*, juce::String*>;

    SetupField (Format formatToUse, Target targetToUse) : format (formatToUse), target (targetToUse) {}

    /** The writer and reader of a custom field, shared by its copies: a field is made for every
        key each time a section is read or written, and most fields have none. */
    struct Custom
    {
        std::function<void (SetupBytes&)> writer;
        std::function<void (std::string_view)> reader;
    };

    /** The value text as it stands, without the line-break rule. */
    void appendRaw (SetupBytes& lines) const;

    Format format;
    Target target;
    std::shared_ptr<const Custom> customFunctions;
};
