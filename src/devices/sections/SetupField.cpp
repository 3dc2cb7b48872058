#include "devices/sections/SetupField.h"

#include "devices/sections/SetupText.h"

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

SetupField SetupField::integerResetOnRead (int& field)
{
    return {Format::integerResetOnRead, &field};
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
    SetupField field (Format::custom, static_cast<int*> (nullptr));
    field.customWriter = std::move (writer);
    field.customReader = std::move (reader);
    return field;
}

juce::String SetupField::write() const
{
    if (format == Format::custom)
        return customWriter != nullptr ? customWriter() : juce::String();

    return std::visit (
        [] (auto* field) -> juce::String
        {
            using Field = std::remove_pointer_t<decltype (field)>;

            if constexpr (std::is_same_v<Field, bool>)
                return *field ? "1" : "0";
            else if constexpr (std::is_same_v<Field, juce::String>)
                return *field;
            else if constexpr (std::is_floating_point_v<Field>)
                return SetupText::formatDecimal (static_cast<double> (*field));
            else
                return juce::String (*field);
        },
        target);
}

void SetupField::read (const juce::String& value) const
{
    switch (format)
    {
    case Format::decimal:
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

    case Format::integerResetOnRead:
        *std::get<int*> (target) = 0;
        break;

    case Format::serial:
        *std::get<int64_t*> (target) = SetupText::parseLeadingInt (value);
        break;

    case Format::flag:
        *std::get<bool*> (target) = SetupText::parseFlag (value);
        break;

    case Format::text:
        *std::get<juce::String*> (target) = value;
        break;

    case Format::custom:
        if (customReader != nullptr)
            customReader (value);
        break;
    }
}
