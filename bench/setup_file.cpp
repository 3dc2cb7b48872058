// A large setup (124 devices, one of them the TK subwoofer with its eight channel records, and
// 10 groups) saved and opened through the setup files, each file synced to the disk, against a raw
// write and read of the same bytes with the same sync, in order in one run (counter "ratio", goal:
// within 4 times on one core); and the read of the file from memory alone (goal: 50 ms, well inside the 200 ms
// pause before a setup is replaced, which is left out here), and the writing half alone. The
// counter "file_bytes" gives the file's size.
#include "platform/Clock.h"
#include "setup/RecentFiles.h"
#include "setup/SetupFiles.h"
#include "setup/SystemSetup.h"
#include "sim/SimSleeper.h"
#include "tests/support/SetupBuilder.h"

#include <benchmark/benchmark.h>

#include "common/BenchWorkspace.h"
#include "common/Ratio.h"

namespace
{
constexpr int regularDevices = 115; // with the TK subwoofer and its 8 channels: 124
constexpr int groupCount = 10;

/** One of every class the catalogue has, in order. */
const char* const modelNumbers[] = {"Q201A", "Q401A", "Q203A", "Q302A", "Q305A",
                                    "Q207A", "Q502A", "R601A", "Q901A", "Q901B"};

class KeepingSwap final : public SetupSwap
{
public:
    void swapIn (std::unique_ptr<SystemSetup> setup) override { open = std::move (setup); }
    void readEnded() override {}

    std::unique_ptr<SystemSetup> open;
};

std::unique_ptr<SystemSetup> largeSetup()
{
    auto setup = std::make_unique<SystemSetup>();
    setup->setVersion ("4.2.2");

    for (int i = 0; i < regularDevices; ++i)
        setup->addDevice (
            SetupBuilder::record (modelNumbers[static_cast<size_t> (i) % std::size (modelNumbers)], 100000 + i, i));

    SetupBuilder::addTkSubwoofer (*setup, 900001);

    juce::StringArray names;
    for (int g = 1; g <= groupCount; ++g)
        names.add ("Group " + juce::String (g));

    SetupBuilder::addGroups (*setup, names);
    return setup;
}

/** A temporary folder with the setup files, recent list and settings of one benchmark. */
struct Workspace : BenchWorkspace
{
    Workspace() : BenchWorkspace ("orv-bench-setup-") {}

    juce::PropertySet settings;
    RecentFiles recent{folder, settings};
    FixedClock clock{juce::Time (2022, 9, 14, 12, 0, 0, 0, true)};
    sim::SimSleeper sleeper; // the deliberate pause before a read is not measured
    KeepingSwap swap;
    SetupFiles files{SetupFiles::Services{swap, recent, clock, sleeper, nullptr, nullptr, "4.2.2", folder}};
};

juce::MemoryBlock fileBytes (SystemSetup& setup)
{
    juce::MemoryOutputStream out;
    setup.writeToStream (&out, FixedClock (juce::Time (2022, 9, 14, 12, 0, 0, 0, true)), nullptr);
    return out.getMemoryBlock();
}

/** Save and open through the setup files, against the same bytes written with a flush that syncs
    and read back whole: what the disk costs. */
void writeAndReadSetup (benchmark::State& state)
{
    Workspace space;
    auto setup = largeSetup();
    const auto file = space.folder.getChildFile ("Large.tyr");
    const auto bytes = fileBytes (*setup);
    const auto raw = space.folder.getChildFile ("Raw.tyr");

    Ratio::measure (
        state,
        [&]
        {
            if (!space.files.WriteSetup (*setup, file, false) || !space.files.ReadSetup (file))
                state.SkipWithError ("the setup did not write and read");
        },
        [&]
        {
            {
                raw.deleteFile();
                juce::FileOutputStream out (raw);
                out.write (bytes.getData(), bytes.getSize());
                out.flush(); // fsync
            }

            juce::MemoryBlock back;
            raw.loadFileAsData (back);
            benchmark::DoNotOptimize (back.getData());
        },
        4.0);

    state.counters["file_bytes"] = static_cast<double> (file.getSize());
}

void readSetupFromMemory (benchmark::State& state)
{
    BenchWorkspace::QuietLogger logger;
    juce::Logger::setCurrentLogger (&logger);
    auto setup = largeSetup();
    const auto bytes = fileBytes (*setup);

    for (auto _ : state)
    {
        SystemSetup fresh;
        juce::MemoryInputStream in (bytes, false);

        if (!fresh.readFromStream (&in) || fresh.getNumDevices() != regularDevices + 9)
            state.SkipWithError ("the setup did not read");
    }

    state.counters["file_bytes"] = static_cast<double> (bytes.getSize());
    juce::Logger::setCurrentLogger (nullptr);
}

/** The writing half alone: the file formed in memory. */
void writeSetupToMemory (benchmark::State& state)
{
    auto setup = largeSetup();

    for (auto _ : state)
        benchmark::DoNotOptimize (fileBytes (*setup).getSize());
}
} // namespace

BENCHMARK (writeAndReadSetup)->Unit (benchmark::kMillisecond)->UseManualTime();
BENCHMARK (readSetupFromMemory)->Unit (benchmark::kMillisecond);
BENCHMARK (writeSetupToMemory)->Unit (benchmark::kMillisecond);
BENCHMARK_MAIN();
