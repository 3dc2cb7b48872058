#include "setup/MicrophoneCorrectionFile.h"

#include "devices/sections/SetupNumber.h"
#include "platform/BoundedFileRead.h"
#include "platform/TextDecoding.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>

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
    // Here the point alone is a decimal point. A name of infinity or NaN keeps its value: an
    // infinite frequency is at or above the reference, a NaN is no frequency.
    const auto read = SetupNumber::readDecimal (field.toRawUTF8(), SetupNumber::Point::pointOnly);

    if (read.named.has_value())
        return *read.named;

    constexpr auto largest = static_cast<double> (FLT_MAX);
    const auto value = static_cast<float> (std::clamp (read.value.value_or (0.0), -largest, largest));
    return value == 0.0f ? 0.0 : value;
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
