// The room-calibration job files as a measurement run writes them: adding the 100th speaker to a
// "toroomfit.json" of 99 (read, parse, reorder, durable save; goal: under 16.7 ms, one 60 Hz frame),
// the same work without the disk, and a whole run of 100 speakers at 3 positions into both job files.
#include "calibration/RoomCalibrationJobFiles.h"

#include <benchmark/benchmark.h>

namespace
{
constexpr int speakers = 100;
constexpr int positions = 3;

juce::Time fixedTime()
{
    return juce::Time (2022, 9, 4, 9, 5, 3, 0, true);
}

JobDevice speaker (int i)
{
    JobDevice device;
    device.serialText = juce::String (100000 + i);
    device.name = "Speaker " + juce::String (i);
    device.model = i % 10 == 0 ? "Q750A" : "Q203A";
    device.type = i % 10 == 0 ? "1" : "2";
    device.className = i % 10 == 0 ? "SubwooferGen2" : "TwowayGen2";
    device.firmwareVersion = "1.2.3";
    device.barcode = "BC" + juce::String (i);
    device.calibrationGroupId = (i * 7) % 50; // pairs spread over the list
    device.groupDelayCompensation = 2;
    return device;
}

const JobHeader header{"Studio A.tyr", "Main", "Mix room", 5.5, 4.25, 2.75, "204481", "4.2.2"};

/** A calibration folder of its own, removed at the end. */
struct Folder
{
    Folder() { folder.createDirectory(); }
    ~Folder() { folder.deleteRecursively(); }
    juce::File folder =
        juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("orv-bench-", "", false);
};

void addHundredthSpeaker (benchmark::State& state)
{
    Folder folder;
    RoomCalibrationJobFiles files (folder.folder, &fixedTime);

    for (int i = 0; i < speakers - 1; ++i)
        files.writeRoomFitRequest (header, speaker (i), 0, -10.5);

    const auto ninetyNine = files.getRoomFitFile().loadFileAsString();
    const auto last = speaker (speakers - 1);

    for (auto _ : state)
    {
        state.PauseTiming();
        files.getRoomFitFile().replaceWithText (ninetyNine);
        state.ResumeTiming();

        benchmark::DoNotOptimize (files.writeRoomFitRequest (header, last, 0, -10.5));
    }
}

/** The same without the disk: parse the file of 99, add the entry, reorder, write the text. */
void addHundredthSpeakerInMemory (benchmark::State& state)
{
    Folder folder;
    RoomCalibrationJobFiles files (folder.folder, &fixedTime);

    for (int i = 0; i < speakers - 1; ++i)
        files.writeRoomFitRequest (header, speaker (i), 0, -10.5);

    const auto ninetyNine = files.getRoomFitFile().loadFileAsString();
    const auto last = speaker (speakers - 1);

    for (auto _ : state)
    {
        auto request = RoomCalibrationJobFiles::parseRoomFitRequest (ninetyNine);
        RoomCalibrationJobFiles::updateRoomFitRequest (*request, last, 0, -10.5);
        benchmark::DoNotOptimize (RoomCalibrationJobFiles::toJsonText (juce::var (request.get())));
    }
}

void wholeRun (benchmark::State& state)
{
    Folder folder;
    RoomCalibrationJobFiles files (folder.folder, &fixedTime);

    for (auto _ : state)
    {
        state.PauseTiming();
        files.getRoomFitFile().deleteFile();
        files.getRoomOptFile().deleteFile();
        state.ResumeTiming();

        for (int position = 0; position < positions; ++position)
        {
            for (int i = 0; i < speakers; ++i)
            {
                const auto device = speaker (i);
                files.writeRoomFitRequest (header, device, position, -10.5);
                files.writeRoomOptInput (header, device, device, position, -10.5);
            }
        }
    }
}
} // namespace

BENCHMARK (addHundredthSpeaker)->Unit (benchmark::kMillisecond);
BENCHMARK (addHundredthSpeakerInMemory)->Unit (benchmark::kMillisecond);
BENCHMARK (wholeRun)->Unit (benchmark::kMillisecond);
BENCHMARK_MAIN();
