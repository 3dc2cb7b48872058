/*
 * Binds a setup value to a model field by pairing a format with a raw pointer, so the model must
 * outlive the SetupField and its copies. Writing passes through appendRaw, which handles custom
 * and whole-number formats first and otherwise chooses by the pointer's type. Reading goes through
 * readBytes, which chooses by format, because formats sharing a pointer type parse differently.
 * The juce::String forms wrap these two byte paths. The factories keep format and pointer type
 * matched; a mismatch would make std::get throw.
 */
#include "devices/sections/SetupField.h"

#include "devices/sections/SetupText.h"

#include <charconv>

namespace
{
template <typename Integer> void appendInteger (SetupBytes& lines, Integer value)
{
    // The longest 64-bit integer takes 20 characters with its sign, so the conversion always fits
    // and its error code needs no check.
    char digits[24];
    const auto end = std::to_chars (digits, digits + sizeof (digits), value).ptr;
    lines.append (std::string_view (digits, static_cast<size_t> (end - digits)));
}
} // namespace

SetupField SetupField::decimal (double& field)
{
    return {Format::decimal, &field};
}

SetupField SetupField::decimal (float& field)
{
    return {Format::decimal, &field};
}

SetupField SetupField::pointDecimal (float& field)
{
    return {Format::pointDecimal, &field};
}

SetupField SetupField::wholeNumber (double& field)
{
    return {Format::wholeNumber, &field};
}

SetupField SetupField::integer (int& field)
{
    return {Format::integer, &field};
}

SetupField SetupField::integerFromDecimal (int& field)
{
    return {Format::integerFromDecimal, &field};
}

SetupField SetupField::integerResetOnRead (int& field, int& kept)
{
    // Zero in field means not learnt yet. Reading "48000" leaves kept at 48000 and field at 0, so
    // writing gives 48000 again; once field becomes 44100, that is written instead. Both
    // references are captured, so both must outlive the SetupField.
    return customBytes ([&field, &kept] (SetupBytes& lines) { appendInteger (lines, field != 0 ? field : kept); },
                        [&field, &kept] (std::string_view value)
                        {
                            kept = SetupText::parseLeadingInt (value);
                            field = 0;
                        });
}

SetupField SetupField::serial (int64_t& field)
{
    return {Format::serial, &field};
}

SetupField SetupField::flag (bool& field)
{
    return {Format::flag, &field};
}

SetupField SetupField::text (juce::String& field)
{
    return {Format::text, &field};
}

SetupField SetupField::custom (std::function<juce::String()> writer, std::function<void (const juce::String&)> reader)
{
    return customBytes (
        [writer = std::move (writer)] (SetupBytes& lines)
        {
            if (writer != nullptr)
            {
                // The local string keeps the UTF-8 bytes alive while the view on them is appended.
                const auto text = writer();
                lines.append (std::string_view (text.toRawUTF8(), text.getNumBytesAsUTF8()));
            }
        },
        [reader = std::move (reader)] (std::string_view value)
        {
            if (reader != nullptr)
                reader (SetupText::textOfUtf8 (value));
        });
}

SetupField SetupField::customBytes (std::function<void (SetupBytes&)> writer,
                                    std::function<void (std::string_view)> reader)
{
    // The null pointer only fills the variant: both appendRaw and readBytes handle the custom
    // format without touching the target.
    SetupField field (Format::custom, static_cast<int*> (nullptr));
    field.customFunctions = std::make_shared<const Custom> (Custom{std::move (writer), std::move (reader)});
    return field;
}

juce::String SetupField::write() const
{
    SetupBytes text;
    // Uses the raw form, so CRs and LFs in a text survive here, unlike in appendTo.
    appendRaw (text);
    return SetupText::textOfUtf8 (text.view());
}

void SetupField::read (const juce::String& value) const
{
    readBytes (std::string_view (value.toRawUTF8(), value.getNumBytesAsUTF8()));
}

void SetupField::appendTo (SetupBytes& lines) const
{
    // Marks where this value begins, so that blanking leaves the line breaks of earlier lines in
    // the buffer alone.
    const auto start = lines.size();
    appendRaw (lines);

    // Only these two formats can bring in line breaks; the others write numbers or a flag digit.
    if (format == Format::text || format == Format::custom)
        lines.blankLineBreaks (start);
}

void SetupField::appendRaw (SetupBytes& lines) const
{
    if (format == Format::custom)
    {
        if (customFunctions->writer != nullptr)
            customFunctions->writer (lines);

        return;
    }

    // The value the reader's leading integer gives back: a decimal's digits would switch to the
    // exponent form at a million ("1e+06"), which reads as 1.
    if (format == Format::wholeNumber)
    {
        appendInteger (lines, SetupText::truncateToInt (*std::get<double*> (target)));
        return;
    }

    // Whole numbers must have returned by now: their double pointer would otherwise select the
    // decimal branch.
    std::visit (
        [&lines] (auto* field)
        {
            using Field = std::remove_pointer_t<decltype (field)>;

            if constexpr (std::is_same_v<Field, bool>)
            {
                lines.append (*field ? '1' : '0');
            }
            else if constexpr (std::is_same_v<Field, juce::String>)
            {
                lines.append (std::string_view (field->toRawUTF8(), field->getNumBytesAsUTF8()));
            }
            else if constexpr (std::is_floating_point_v<Field>)
            {
                SetupText::appendDecimal (lines, static_cast<double> (*field));
            }
            else
            {
                appendInteger (lines, *field);
            }
        },
        target);
}

void SetupField::readBytes (std::string_view value) const
{
    switch (format)
    {
    case Format::decimal:
        // Decimal is the one format bound to either of two types, so the pointer held decides
        // whether the parsed double is narrowed to float.
        if (auto* d = std::get_if<double*> (&target))
            **d = SetupText::parseDecimal (value);
        else
            *std::get<float*> (target) = static_cast<float> (SetupText::parseDecimal (value));
        break;

    case Format::pointDecimal:
        *std::get<float*> (target) = SetupText::parseDecimalPointOnly (value);
        break;

    case Format::wholeNumber:
        *std::get<double*> (target) = SetupText::parseLeadingInt (value);
        break;

    case Format::integer:
        *std::get<int*> (target) = SetupText::parseLeadingInt (value);
        break;

    case Format::integerFromDecimal:
        *std::get<int*> (target) = SetupText::truncateToInt (SetupText::parseDecimal (value));
        break;

    case Format::serial:
        *std::get<int64_t*> (target) = SetupText::parseLeadingInt (value);
        break;

    case Format::flag:
        *std::get<bool*> (target) = SetupText::parseFlag (value);
        break;

    case Format::text:
        *std::get<juce::String*> (target) = SetupText::textOfUtf8 (value);
        break;

    case Format::custom:
        if (customFunctions->reader != nullptr)
            customFunctions->reader (value);
        break;
    }
}
