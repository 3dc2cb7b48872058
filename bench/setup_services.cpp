// The file work around an accepted calibration of 124 devices (about 1,500 files, the recordings
// the largest): CopyRoomFitFiles into the group's data folder against a plain synced copy of the
// same files, and the setup archive (zipSetupToDesktop) against one plain synced write of the
// same bytes, each pair in order in one run (counter "ratio", goal for both: within 1.5 times).
// Real time, as the disk is what is measured; the counter "bytes" gives the bytes moved per run.
// Each copy of CopyRoomFitFiles goes through a temporary file renamed over the old one (a failed
// copy keeps the old file), the copies' data synced in one pass and the folder once; the plain
// copy overwrites each file in place and syncs it.
#include "platform/Clock.h"
#include "platform/FileReplacement.h"
#include "setup/CalibrationFolder.h"
#include "setup/RecentFiles.h"
#include "setup/SetupArchive.h"
#include "setup/SetupFiles.h"
#include "setup/SystemSetup.h"
#include "sim/SimSleeper.h"
#include "tests/support/SetupBuilder.h"

#include <benchmark/benchmark.h>

#include "common/Ratio.h"

namespace
{
constexpr int deviceCount = 124;

/** The files one device leaves after a room calibration, with their typical sizes. */
struct DeviceFile
{
    const char* suffix;
    size_t bytes;
};

constexpr DeviceFile deviceFiles[] = {
    {".wav", 96 * 1024}, {"_1.wav", 96 * 1024}, {".gra", 8 * 1024},  {".tt", 12 * 1024},
    {".gtd", 8 * 1024},  {"_1.gtd", 8 * 1024},  {".txt", 2 * 1024},  {"_res.txt", 1024},
    {".json", 4 * 1024}, {"_WS.txt", 1024},     {"_Main.txt", 1024}, {"_lev.json", 512},
}; // 12 a device: 1,488 files

class QuietLogger final : public juce::Logger
{
    void logMessage (const juce::String&) override {}
};

class KeepingSwap final : public SetupSwap
{
public:
    void swapIn (std::unique_ptr<SystemSetup> setup) override { open = std::move (setup); }
    void readEnded() override {}

    std::unique_ptr<SystemSetup> open;
};

/** A setup file with one group, a calibration folder full of a calibration's files, and the
    group's data folder holding a copy of them. */
struct Workspace
{
    Workspace()
    {
        juce::Logger::setCurrentLogger (&logger);
        calibration.createDirectory();
        setupFolder.createDirectory();
        juce::Random random (1);

        for (int d = 0; d < deviceCount; ++d)
            for (const auto& file : deviceFiles)
            {
                juce::MemoryBlock bytes (file.bytes);
                random.fillBitsRandomly (bytes.getData(), bytes.getSize());
                const auto name = juce::String (100000 + d) + file.suffix;
                calibration.getChildFile (name).replaceWithData (bytes.getData(), bytes.getSize());
                totalBytes += static_cast<int64_t> (file.bytes);
            }

        setup->setVersion ("4.2.2");
        SetupBuilder::fill (*setup, {"Q201A", "Q401A"}, {"Group_1"});
        files.WriteSetup (*setup, setupFolder.getChildFile ("Studio.tyr"), false);
        log.replaceWithText ("ORV4 starting...\n");
        copier.CopyRoomFitFiles (*setup);
    }

    ~Workspace()
    {
        root.deleteRecursively();
        juce::Logger::setCurrentLogger (nullptr);
    }

    QuietLogger logger;
    juce::File root = juce::File::getSpecialLocation (juce::File::tempDirectory)
                          .getNonexistentChildFile ("orv-bench-services", "", false);
    juce::File calibration = root.getChildFile ("DSP");
    juce::File setupFolder = root.getChildFile ("Setup Files");
    juce::File log = root.getChildFile ("orv4.log");
    juce::File plain = root.getChildFile ("plain");
    juce::PropertySet settings;
    RecentFiles recent{root, settings};
    FixedClock clock{juce::Time (2022, 9, 14, 12, 0, 0, 0, true)};
    sim::SimSleeper sleeper;
    KeepingSwap swap;
    SetupFiles files{SetupFiles::Services{swap, recent, clock, sleeper, nullptr, nullptr, "4.2.2", setupFolder}};
    std::unique_ptr<SystemSetup> setup = std::make_unique<SystemSetup>();
    CalibrationFolder copier{calibration, root.getChildFile ("Tools"), files};
    SetupArchive archive{root, setupFolder, log, files};
    int64_t totalBytes = 0;
};

Workspace& workspace()
{
    static Workspace shared;
    return shared;
}

/** Every file copied as a plain copy does it: the destination deleted, then written anew and
    flushed to the disk (the sync every save of the program makes). */
void plainSyncedCopy (Workspace& w)
{
    w.plain.createDirectory();

    for (const auto& source : w.calibration.findChildFiles (juce::File::findFiles, false))
    {
        const auto target = w.plain.getChildFile (source.getFileName());
        target.deleteFile();
        juce::FileInputStream in (source);
        juce::FileOutputStream out (target);
        out.writeFromInputStream (in, -1);
        out.flush();
    }
}

void BM_CopyRoomFitFiles (benchmark::State& state)
{
    auto& w = workspace();
    Ratio::measure (
        state, [&w] { w.copier.CopyRoomFitFiles (*w.setup); }, [&w] { plainSyncedCopy (w); }, 1.5);
    state.counters["bytes"] = static_cast<double> (w.totalBytes);
}

/** The same without any sync (juce::File::copyFileTo), for scale: the disk's own cost. */
void BM_PlainUnsyncedCopy (benchmark::State& state)
{
    auto& w = workspace();
    w.plain.createDirectory();

    for (auto _ : state)
        for (const auto& source : w.calibration.findChildFiles (juce::File::findFiles, false))
            source.copyFileTo (w.plain.getChildFile (source.getFileName()));

    state.counters["bytes"] = static_cast<double> (w.totalBytes);
}

/** The archive against the same files read and written one after another into one replaced file. */
void BM_ZipSetup (benchmark::State& state)
{
    auto& w = workspace();
    const auto sources = w.setupFolder.getChildFile ("_Studio").findChildFiles (juce::File::findFiles, true);

    Ratio::measure (
        state, [&w] { benchmark::DoNotOptimize (w.archive.zipSetupToDesktop ("SetupDir")); },
        [&]
        {
            FileReplacement::write (w.root.getChildFile ("plain.bin"),
                                    [&sources] (juce::OutputStream& out)
                                    {
                                        for (const auto& source : sources)
                                        {
                                            juce::FileInputStream in (source);
                                            out.writeFromInputStream (in, -1);
                                        }
                                        return true;
                                    });
        },
        1.5);

    state.counters["bytes"] = static_cast<double> (w.setupFolder.getChildFile ("setup.zip").getSize());
}
} // namespace

BENCHMARK (BM_CopyRoomFitFiles)->Unit (benchmark::kMillisecond)->UseManualTime();
BENCHMARK (BM_PlainUnsyncedCopy)->Unit (benchmark::kMillisecond)->UseRealTime();
BENCHMARK (BM_ZipSetup)->Unit (benchmark::kMillisecond)->UseManualTime();

BENCHMARK_MAIN();
