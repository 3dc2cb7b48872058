// Reading a 10,000-line setup section: SetupText::readLine (what every section reader uses)
// against a plain split of the same text at line ends and first colons, and against JUCE's
// own line split. Each reports lines per second.
#include "devices/sections/SetupText.h"

#include <benchmark/benchmark.h>

#include <string>
#include <string_view>

namespace
{
constexpr int sectionLines = 10000;

/** A model section as the setup file holds it: short keys, decimals, a few texts. */
const std::string& sectionText()
{
    // Built on the first call and kept for the life of the program. Each benchmark asks for the
    // text ahead of its timed loop, so the building is not measured, and views or streams may
    // point into it without a copy.
    static const std::string text = []
    {
        static const char* const keys[] = {"Level_Sensitivity:",
                                           "Time-of-flight_Compensation:",
                                           "Notch_Frequency:",
                                           "Notch_Gain:",
                                           "Notch_Q:",
                                           "Group_ON:",
                                           "Input:",
                                           "Group_Name:"};
        juce::MemoryOutputStream out;
        SetupText::writeLine (out, "Class:", "TwowayGen2");
        SetupText::writeLine (out, juce::String::repeatedString ("-", 46), {});

        for (int i = 2; i < sectionLines - 1; ++i)
        {
            // Every eighth line pairs Group_Name with a text that holds a colon itself, such as
            // "Studio A: left 7", so splitting at the last colon would give a wrong key. The other
            // lines get decimals: i = 10 gives -3.7 under Notch_Frequency.
            const auto value =
                i % 8 == 7 ? juce::String ("Studio A: left ") + juce::String (i) : SetupText::formatDecimal (-0.37 * i);
            SetupText::writeLine (out, keys[i % 8], value);
        }

        SetupText::writeLine (out, "Data_End:", {});
        return out.toString().toStdString();
    }();
    return text;
}

void reportLines (benchmark::State& state, int64_t linesPerPass)
{
    // linesPerPass is the count of one pass, so it is multiplied by the passes. The kIsRate flag
    // then divides the total by the measured time.
    state.SetItemsProcessed (state.iterations() * linesPerPass);
    state.counters["lines_per_second"] =
        benchmark::Counter (static_cast<double> (state.iterations() * linesPerPass), benchmark::Counter::kIsRate);
}

void readLineOverSection (benchmark::State& state)
{
    const auto& text = sectionText();
    int64_t lines = 0;

    for (auto _ : state)
    {
        // The false makes the stream read the text in place, so no pass pays for a copy of the
        // section.
        juce::MemoryInputStream stream (text.data(), text.size(), false);
        juce::String key, value;
        // Reset in each pass, so that after the loop it holds the lines of one pass, as
        // reportLines expects.
        lines = 0;

        while (SetupText::hasBytesLeft (stream))
        {
            SetupText::readLine (stream, key, value);
            benchmark::DoNotOptimize (value);
            ++lines;
        }
    }

    reportLines (state, lines);
}

void plainSplitOverSection (benchmark::State& state)
{
    // Line and key are views into the static text. This loop allocates no strings and does not
    // extract the value.
    const std::string_view text = sectionText();
    int64_t lines = 0;

    for (auto _ : state)
    {
        lines = 0;

        for (size_t start = 0; start < text.size();)
        {
            auto end = text.find ('\n', start);
            // A last line without a line end runs to the end of the text. The start then moves
            // past the size, which ends the loop.
            if (end == std::string_view::npos)
                end = text.size();

            auto line = text.substr (start, end - start);
            if (!line.empty() && line.back() == '\r')
                line.remove_suffix (1);

            const auto colon = line.find (':');
            // A line without a colon gives an empty key. In a line starting "Notch_Q:" the colon
            // is at 7, so the key is the first 7 characters.
            auto key = line.substr (0, colon == std::string_view::npos ? 0 : colon);
            benchmark::DoNotOptimize (key);
            ++lines;
            start = end + 1;
        }
    }

    reportLines (state, lines);
}

void juceStringArrayOverSection (benchmark::State& state)
{
    // Converted once before timing, so the loop measures the split and not the conversion.
    const auto text = juce::String (sectionText());
    int64_t lines = 0;

    for (auto _ : state)
    {
        const auto split = juce::StringArray::fromLines (text);
        lines = 0;

        for (const auto& line : split)
        {
            // Without a colon the key is the whole line and the value is empty, unlike the plain
            // split above, where the key is empty.
            const auto key = line.upToFirstOccurrenceOf (":", false, false);
            const auto value = line.fromFirstOccurrenceOf (":", false, false).trimStart();
            benchmark::DoNotOptimize (key);
            benchmark::DoNotOptimize (value);
            ++lines;
        }
    }

    reportLines (state, lines);
}
} // namespace

BENCHMARK (readLineOverSection)->Unit (benchmark::kMillisecond);
BENCHMARK (plainSplitOverSection)->Unit (benchmark::kMillisecond);
BENCHMARK (juceStringArrayOverSection)->Unit (benchmark::kMillisecond);

BENCHMARK_MAIN();
