#include "setup/MicrophoneCorrectionFile.h"

#include "devices/sections/SetupText.h"
#include "platform/BoundedFileRead.h"
#include "platform/TextDecoding.h"

#include <cmath>
#include <cstring>
#include <limits>

namespace
{
/** The text's lines, one at a time, broken at LF, CR LF or a lone CR; empty past the end. */
class LineReader
{
public:
    explicit LineReader (const juce::String& textToRead) : text (textToRead.getCharPointer()) {}

    juce::String next()
    {
        const auto start = text;

        while (!text.isEmpty() && *text != '\n' && *text != '\r')
            ++text;

        const juce::String line (start, text);

        if (*text == '\r')
            ++text;
        if (*text == '\n')
            ++text;

        return line;
    }

private:
    juce::String::CharPointerType text;
};

/** The fields of a trimmed line, split at every blank (two blanks give an empty field). */
juce::StringArray splitAtBlanks (const juce::String& line)
{
    juce::StringArray fields;
    int start = 0;

    for (int i = 0; i <= line.length(); ++i)
    {
        if (i == line.length() || line[i] == ' ')
        {
            fields.add (line.substring (start, i));
            start = i + 1;
        }
    }

    return fields;
}

} // namespace

double MicrophoneCorrectionFile::readNumber (const juce::String& field)
{
    // Through the one guarded reader of numbers in outside text, as the setup file and the result
    // readers read theirs (JUCE's own reader overflows an int on an exponent of many digits); here
    // the point alone is a decimal point. Only the C library's words for the values that are no
    // finite number are looked for first.
    auto rest = field.trimStart();
    const bool negative = rest.startsWithChar ('-');

    if (negative || rest.startsWithChar ('+'))
        rest = rest.substring (1);

    if (rest.startsWithIgnoreCase ("nan"))
        return std::numeric_limits<double>::quiet_NaN();

    if (rest.startsWithIgnoreCase ("inf"))
        return negative ? -std::numeric_limits<double>::infinity() : std::numeric_limits<double>::infinity();

    return SetupText::parseDecimalPointOnly (field);
}

std::optional<float> MicrophoneCorrectionFile::readCorrectionFromText (const juce::String& text)
{
    LineReader lines (text);

    for (int i = 0; i < headerLines; ++i)
        lines.next();

    for (int i = 0; i < tableLinesRead; ++i)
    {
        const auto line = lines.next().trim();

        if (line.isEmpty())
            continue;

        const auto fields = splitAtBlanks (line);

        if (!(readNumber (fields[0]) >= referenceFrequencyHz))
            continue;

        const auto value = static_cast<float> (readNumber (fields[correctionField]));

        if (std::isfinite (value) && value > -correctionLimitDb && value < correctionLimitDb)
            return value;

        return std::nullopt;
    }

    return std::nullopt;
}

std::optional<float> MicrophoneCorrectionFile::readCorrection (const juce::File& file)
{
    juce::MemoryBlock bytes;
    const auto outcome = BoundedFileRead::readFile (file, maxFileBytes, bytes);
    const auto name = file.getFullPathName();

    switch (outcome)
    {
    case BoundedFileRead::Outcome::ok:
        break;
    case BoundedFileRead::Outcome::missing:
        juce::Logger::writeToLog ("\tMicrophone file not found: " + name);
        return std::nullopt;
    case BoundedFileRead::Outcome::tooLarge:
        juce::Logger::writeToLog ("\tMicrophone file larger than 1 MiB, not read: " + name);
        return std::nullopt;
    case BoundedFileRead::Outcome::unreadable:
        juce::Logger::writeToLog ("\tMicrophone file cannot be read: " + name);
        return std::nullopt;
    }

    if (bytes.getSize() == 0)
    {
        juce::Logger::writeToLog ("\tMicrophone file is empty: " + name);
        return std::nullopt;
    }

    // A byte of value 0 never stands in a text file: the file is something else (a picture, a
    // recording, random bytes).
    if (std::memchr (bytes.getData(), 0, bytes.getSize()) != nullptr)
    {
        juce::Logger::writeToLog ("\tMicrophone file is not a text file: " + name);
        return std::nullopt;
    }

    return readCorrectionFromText (TextDecoding::fromBytes (bytes));
}
