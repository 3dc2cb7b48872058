// The setup section of a group of 124 members (the members cycle through every model class),
// written and read, against writing and reading the same bytes plainly.
//   build/bench_group_section --benchmark_format=json
// writeGroupSection, readGroupSection: the group's own writer and reader (every member's section
//   through its class); time per section, "section_bytes", "bytes_per_second", "allocations" per
//   pass and "ratio_to_plain": the time of a pass over the time of the plain pass of the same bytes.
// writePlainLines: the same lines written as prepared key and value texts (no fields, no formats);
// readPlainLines: the same bytes split into key and value by the setup file's line rule (no
//   fields, no models).

#include "devices/ModelFactory.h"
#include "devices/SpeakerGroup.h"
#include "devices/sections/SetupText.h"

#include <benchmark/benchmark.h>

#include "common/AllocationCounter.h"

#include <chrono>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace
{
constexpr int groupMembers = 124; // the addresses a network has for devices and TK channels together

/** The group: members of every class in order, each with a serial of its own and a few values. */
std::unique_ptr<SpeakerGroup> makeGroup()
{
    const auto classes = ModelFactory::getClassNames();
    juce::MemoryOutputStream models;

    for (int i = 0; i < groupMembers; ++i)
    {
        auto model = ModelFactory::makeByClassName (classes[i % classes.size()]);
        model->setTkOutput (1 + i % 8); // a TK channel without its output would only log
        model->setSerialNumber (0x100000 + i);
        model->setLevel (-0.5 * i, false);
        model->setDelay (0.25 * i, false);

        for (int notch = 0; notch < 4; ++notch)
        {
            float frequency = 100.0f * (notch + 1) + i, gain = -3.0f, q = 2.5f;
            model->setNotch (notch, frequency, gain, q, false);
        }

        model->writeSetupSection (models);
    }

    const auto text = "Group_Name:Benchmark\r\nGroup_Nodes:" + juce::String (groupMembers) + "\r\n \r\n" +
                      models.toString() + "Group_End:\r\n \r\n";
    juce::MemoryInputStream in (text.toRawUTF8(), text.getNumBytesAsUTF8(), false);
    return SpeakerGroup::readFrom (in, nullptr);
}

SpeakerGroup& benchmarkGroup()
{
    static const auto group = makeGroup();
    return *group;
}

const std::string& sectionText()
{
    static const std::string text = []
    {
        juce::MemoryOutputStream out;
        benchmarkGroup().writeSetupSection (out);
        return out.toString().toStdString();
    }();
    return text;
}

/** The section's lines as the plain writer takes them: key with its colon, and value. */
const std::vector<std::pair<juce::String, juce::String>>& sectionLines()
{
    static const auto lines = []
    {
        std::vector<std::pair<juce::String, juce::String>> split;
        const auto& text = sectionText();
        juce::MemoryInputStream in (text.data(), text.size(), false);
        juce::String key, value;

        while (SetupText::hasBytesLeft (in) && SetupText::readLine (in, key, value))
            split.emplace_back (key == SetupText::noKey ? juce::String (" ") : key + ":", value);

        return split;
    }();
    return lines;
}

void writePlainOnce (juce::MemoryOutputStream& out)
{
    for (const auto& [key, value] : sectionLines())
        SetupText::writeLine (out, key, value);
}

size_t readPlainOnce()
{
    const auto& text = sectionText();
    juce::MemoryInputStream in (text.data(), text.size(), false);
    juce::String key, value;
    size_t lines = 0;

    while (SetupText::hasBytesLeft (in) && SetupText::readLine (in, key, value))
        ++lines;

    return lines;
}

void writeGroupOnce (juce::MemoryOutputStream& out)
{
    benchmarkGroup().writeSetupSection (out);
}

void readGroupOnce()
{
    const auto& text = sectionText();
    juce::MemoryInputStream in (text.data(), text.size(), false);
    auto group = SpeakerGroup::readFrom (in, nullptr);
    benchmark::DoNotOptimize (group);
}

/** Seconds per pass of a plain operation, measured once over enough passes to be steady. */
template <typename Pass> double secondsPerPass (Pass pass)
{
    using Clock = std::chrono::steady_clock;
    constexpr auto minimumTime = std::chrono::milliseconds (200);
    int passes = 0;
    const auto start = Clock::now();

    while (Clock::now() - start < minimumTime)
    {
        pass();
        ++passes;
    }

    return std::chrono::duration<double> (Clock::now() - start).count() / passes;
}

double plainWriteSeconds()
{
    static const double seconds = secondsPerPass (
        []
        {
            juce::MemoryOutputStream out (sectionText().size());
            writePlainOnce (out);
            benchmark::DoNotOptimize (out.getData());
        });
    return seconds;
}

double plainReadSeconds()
{
    static const double seconds = secondsPerPass ([] { benchmark::DoNotOptimize (readPlainOnce()); });
    return seconds;
}

void report (benchmark::State& state, uint64_t allocationsBefore, double plainSeconds,
             std::chrono::steady_clock::duration elapsed)
{
    const auto bytes = static_cast<double> (sectionText().size());
    const auto passes = static_cast<double> (state.iterations());
    state.SetBytesProcessed (static_cast<int64_t> (state.iterations()) * static_cast<int64_t> (bytes));
    state.counters["section_bytes"] = bytes;
    state.counters["members"] = groupMembers;
    state.counters["allocations"] = static_cast<double> (AllocationCounter::count() - allocationsBefore) / passes;

    if (plainSeconds > 0.0)
        state.counters["ratio_to_plain"] = std::chrono::duration<double> (elapsed).count() / passes / plainSeconds;
}

template <typename Pass> void run (benchmark::State& state, Pass pass, double plainSeconds)
{
    const auto allocationsBefore = AllocationCounter::count();
    const auto start = std::chrono::steady_clock::now();

    for (auto _ : state)
        pass();

    report (state, allocationsBefore, plainSeconds, std::chrono::steady_clock::now() - start);
}

void writeGroupSection (benchmark::State& state)
{
    const double plain = plainWriteSeconds();
    run (
        state,
        []
        {
            juce::MemoryOutputStream out (sectionText().size());
            writeGroupOnce (out);
            benchmark::DoNotOptimize (out.getData());
        },
        plain);
}

void writePlainLines (benchmark::State& state)
{
    run (
        state,
        []
        {
            juce::MemoryOutputStream out (sectionText().size());
            writePlainOnce (out);
            benchmark::DoNotOptimize (out.getData());
        },
        0.0);
}

void readGroupSection (benchmark::State& state)
{
    const double plain = plainReadSeconds();
    run (
        state, [] { readGroupOnce(); }, plain);
}

void readPlainLines (benchmark::State& state)
{
    run (
        state, [] { benchmark::DoNotOptimize (readPlainOnce()); }, 0.0);
}
} // namespace

BENCHMARK (writeGroupSection)->Unit (benchmark::kMicrosecond);
BENCHMARK (writePlainLines)->Unit (benchmark::kMicrosecond);
BENCHMARK (readGroupSection)->Unit (benchmark::kMicrosecond);
BENCHMARK (readPlainLines)->Unit (benchmark::kMicrosecond);

BENCHMARK_MAIN();
