// The acoustic editor's graph while a filter row's slider is dragged on a second-generation
// monitor (20 active filters): one drag step is the setter on the model, the filter sum over the
// response axis and the corrected curve recomputed, and the graph painted at 900 x 300 into an
// image (goal: under 4 ms, a quarter of a 16.7 ms frame), on the 544-point axis and on a
// 2000-point "toorv.json" axis; and the editor's work after the reader: the curves, the filter
// column and the first paint of graph and column at 900 x 600 (goal: under 16.7 ms), the column made
// beforehand and, for comparison, on its own.

#include "calibration/FlatResponse.h"
#include "calibration/ui/FilterContainerComponent.h"
#include "calibration/ui/FrequencyGraphComponent.h"
#include "devices/DeviceModel.h"
#include "devices/ModelFactory.h"

#include <benchmark/benchmark.h>

namespace
{
constexpr int graphWidth = 900, graphHeight = 300, editorHeight = 600;

ResponseRows logAxisRows (int count)
{
    ResponseRows rows;

    for (int i = 0; i < count; ++i)
    {
        const auto f = 10.0f * std::pow (2400.0f, (float)i / (float)(count - 1));
        rows.push_back ({f, 3.0f * std::sin ((float)i * 0.05f), 0.0f, 0.0f});
    }

    return rows;
}

/** A second-generation two-way monitor's model (offline: the setters store only) with every notch
    in use. */
std::unique_ptr<DeviceModel> monitorWithNotches()
{
    auto model = ModelFactory::makeForModelNumber ("Q201A", 0);

    for (int i = 0; i < 16; ++i)
    {
        ModelValues::Notch notch{80.0f + 150.0f * (float)i, -2.0f - 0.2f * (float)i, 2.0f};
        benchmark::DoNotOptimize (static_cast<DeviceModel&> (*model).setNotch (i, notch));
    }

    return model;
}

void dragSteps (benchmark::State& state, const ResponseRows& rows)
{
    juce::ScopedJuceInitialiser_GUI juce;
    auto model = monitorWithNotches();
    FrequencyGraphComponent graph ([&model] { return model->getActiveFilters(); });
    graph.setWarning ([] {});
    graph.setResponses (rows);
    graph.setBounds (0, 0, graphWidth, graphHeight);
    juce::Image image (juce::Image::ARGB, graphWidth, graphHeight, true);
    int step = 0;

    for (auto _ : state)
    {
        ModelValues::Notch notch{1000.0f + (float)(step++ % 100), -3.0f, 4.0f};
        benchmark::DoNotOptimize (static_cast<DeviceModel&> (*model).setNotch (3, notch));
        graph.updateFilterSum();
        juce::Graphics g (image);
        graph.paintEntireComponent (g, true);
    }

    state.counters["filters"] = (double)model->getActiveFilters().size();
    state.counters["points"] = (double)rows.size();
    state.counters["goal_ms"] = 4.0;
}

void BM_DragStep544Points (benchmark::State& state)
{
    dragSteps (state, FlatResponse::rows());
}

void BM_DragStep2000Points (benchmark::State& state)
{
    dragSteps (state, logAxisRows (2000));
}

/** The drag step's two halves apart: the sum alone, and the paint alone. */
void BM_FilterSum544Points (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI juce;
    auto model = monitorWithNotches();
    FrequencyGraphComponent graph ([&model] { return model->getActiveFilters(); });
    graph.setWarning ([] {});
    graph.setResponses (FlatResponse::rows());

    for (auto _ : state)
        graph.updateFilterSum();
}

void BM_GraphPaint900x300 (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI juce;
    auto model = monitorWithNotches();
    FrequencyGraphComponent graph ([&model] { return model->getActiveFilters(); });
    graph.setWarning ([] {});
    graph.setResponses (FlatResponse::rows());
    graph.setBounds (0, 0, graphWidth, graphHeight);
    juce::Image image (juce::Image::ARGB, graphWidth, graphHeight, true);

    for (auto _ : state)
    {
        juce::Graphics g (image);
        graph.paintEntireComponent (g, true);
    }
}

void BM_EditorCurvesAndFirstPaint (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI juce;
    auto model = monitorWithNotches();
    const auto rows = FlatResponse::rows();
    juce::Image image (juce::Image::ARGB, graphWidth, editorHeight, true);

    for (auto _ : state)
    {
        // The controls exist before the rows are read: made outside the timing.
        state.PauseTiming();
        auto editor = std::make_unique<juce::Component>();
        editor->setBounds (0, 0, graphWidth, editorHeight);
        auto graph = std::make_unique<FrequencyGraphComponent> ([&model] { return model->getActiveFilters(); });
        graph->setWarning ([] {});
        auto column = std::make_unique<FilterContainerComponent> (model->getClassName(), model->getActiveFilters());
        editor->addAndMakeVisible (*graph);
        editor->addAndMakeVisible (*column);
        state.ResumeTiming();

        graph->setResponses (rows);
        graph->refresh();
        graph->setBounds (0, 0, graphWidth, graphHeight);
        column->setBounds (208, 308, 684, 220);
        juce::Graphics g (image);
        editor->paintEntireComponent (g, true);

        state.PauseTiming();
        column.reset();
        graph.reset();
        editor.reset();
        state.ResumeTiming();
    }

    state.counters["goal_ms"] = 16.7;
}

/** For comparison: making the filter column of a 20-filter monitor (60 sliders). */
void BM_FilterColumnOf20Rows (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI juce;
    auto model = monitorWithNotches();
    const auto filters = model->getActiveFilters();

    for (auto _ : state)
    {
        FilterContainerComponent column (model->getClassName(), filters);
        benchmark::DoNotOptimize (column.getNumRows());
    }
}
} // namespace

BENCHMARK (BM_DragStep544Points)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_DragStep2000Points)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_FilterSum544Points)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_GraphPaint900x300)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_EditorCurvesAndFirstPaint)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_FilterColumnOf20Rows)->Unit (benchmark::kMillisecond);

BENCHMARK_MAIN();
