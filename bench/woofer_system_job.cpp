// The woofer-system job "lowopt_config.txt" as the measurement run writes it after every accepted
// recording: eight woofer extensions with their monitors (goal: under 16.7 ms, one 60 Hz frame),
// and the same text without the disk.
#include "calibration/WooferSystemExchange.h"
#include "devices/ModelFactory.h"
#include "devices/SpeakerGroup.h"
#include "devices/record/KNetDevice.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace
{
constexpr int pairs = 8;

/** Eight woofer extensions, each paired with a monitor, all online, placed and in the group. */
struct WooferSystem
{
    WooferSystem()
    {
        group.setBassExtensionRange (0, 150, 250);
        folder.createDirectory();

        for (int i = 0; i < pairs; ++i)
        {
            auto& extension = add ("R602A", 6020000 + i, 1 + i / 6, i % 6);
            auto& monitor = add ("Q203A", 2030000 + i, 3 + i / 6, i % 6);
            extension.getModel()->setPhaseCalibratedWith (monitor.getDisplayModelName());
            monitor.getModel()->setPhaseCalibratedWith (extension.getDisplayModelName());
            levels[extension.getDisplayModelName()] = -5;
        }
    }

    ~WooferSystem() { folder.deleteRecursively(); }

    KNetDevice& add (const juce::String& modelNumber, int64_t serial, int ring, int index)
    {
        records.push_back (std::make_unique<KNetDevice>());
        auto& record = *records.back();
        const auto section = "Model:" + modelNumber + "\r\nSerial:" + juce::String (serial) + "\r\nData_End: \r\n";
        juce::MemoryInputStream in (section.toRawUTF8(), section.getNumBytesAsUTF8(), false);
        record.readSetupSection (in);
        record.setSerialNumber (serial);
        record.setName (modelNumber + "-" + juce::String (serial));
        models.push_back (ModelFactory::makeForModelNumber (modelNumber, 0));
        models.back()->setGroupOn (true);
        record.setModel (models.back().get());
        record.setOnline (true);
        record.getPlacementLabel (ring, index, KNetDevice::defaultLayer, false);
        list.push_back (&record);
        return record;
    }

    /** The job as the measurement makes it: from copies of the devices and of the group's
        settings (taken under the state lock in the program). */
    WooferSystemExchange::Job job()
    {
        measured.clear();
        copies = WooferSystemExchange::copyDevices (list);
        return {copies, WooferSystemExchange::BassExtension::of (group), "204481", levels, measured, folder};
    }

    std::vector<std::unique_ptr<KNetDevice>> records;
    std::vector<std::unique_ptr<DeviceModel>> models;
    std::vector<KNetDevice*> list;
    std::vector<WooferSystemExchange::Device> copies;
    SpeakerGroup group;
    WooferSystemExchange::LevelsBySerial levels;
    WooferSystemExchange::FlagsBySerial measured;
    juce::File folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                            .getNonexistentChildFile ("orv-bench-woofer-job", "", false);
};

void writeBassWeldConfigEightPairs (benchmark::State& state)
{
    WooferSystem system;

    for (auto _ : state)
    {
        auto job = system.job();
        benchmark::DoNotOptimize (WooferSystemExchange::writeBassWeldConfig (job));
    }
}

void makeBassWeldConfigEightPairs (benchmark::State& state)
{
    WooferSystem system;

    for (auto _ : state)
    {
        auto job = system.job();
        benchmark::DoNotOptimize (WooferSystemExchange::makeBassWeldConfig (job));
    }
}
} // namespace

BENCHMARK (writeBassWeldConfigEightPairs)->Unit (benchmark::kMillisecond);
BENCHMARK (makeBassWeldConfigEightPairs)->Unit (benchmark::kMicrosecond);

BENCHMARK_MAIN();
