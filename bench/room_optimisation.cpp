// One progress tick of the room optimisation window: the interim result "roomfit.txt" (544 rows,
// the optimiser at the last of 16 loudspeakers) read through the controller, the status line made,
// the rows given to the embedded graph and the graph painted at 400 x 200 into an image. Goal: under
// 16.7 ms (one 60 Hz frame), as it runs on the message thread every second.
#include "calibration/FlatResponse.h"
#include "calibration/RoomOptimisationProgress.h"
#include "calibration/ui/FrequencyGraphComponent.h"
#include "common/SimulatedGroup.h"

#include <benchmark/benchmark.h>

namespace
{
constexpr int loudspeakers = 16;
constexpr int graphWidth = 400, graphHeight = 200;

/** The progress file as the optimiser writes it, for the device of this serial text. */
juce::String roomFitText (const juce::String& serialText)
{
    juce::String text = serialText + ".gtd\r\n";
    int i = 0;

    for (const auto frequency : FlatResponse::frequencies())
    {
        const auto measured = -3.25 + (i++ % 13) * 0.5;
        text << juce::String (frequency, 3) << "\t" << measured << "\t-1.5\t" << (measured - 1.5) << "\r\n";
    }

    return text + "END\r\n";
}

void BM_OptimisationProgressTick (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI juce;
    SimulatedGroup group (loudspeakers);
    auto& controller = *group.controller;
    const auto devices = controller.copyDeviceList();
    const auto last = devices.back()->getUniqueIdText();
    juce::File (controller.getCalibrationFolder()).getChildFile ("roomfit.txt").replaceWithText (roomFitText (last));

    FrequencyGraphComponent graph;
    graph.setBounds (0, 0, graphWidth, graphHeight);
    juce::Image image (juce::Image::ARGB, graphWidth, graphHeight, true);
    size_t rows = 0;

    for (auto _ : state)
    {
        juce::String progressText;
        const auto readout = controller.readRoomFitText (nullptr, progressText, true);
        const auto status = RoomOptimisationProgress::roomFitStatus (readout, progressText);

        if (RoomOptimisationProgress::hasOptimiserRows (readout))
            graph.setResponses (readout.rows);

        juce::Graphics g (image);
        graph.paintEntireComponent (g, true);
        rows = readout.rows.size();
        benchmark::DoNotOptimize (status);
    }

    if (rows != static_cast<size_t> (FlatResponse::numRows))
        state.SkipWithError ("wrong row count");

    state.counters["rows"] = (double)rows;
    state.counters["goal_ms"] = 16.7;
}

BENCHMARK (BM_OptimisationProgressTick)->Unit (benchmark::kMillisecond);
} // namespace

BENCHMARK_MAIN();
