// Firmware updates on the host side:
// - chunking and framing a 160 KB second-generation image: the host's work per chunk against the
//   3 ms a chunk takes on a full-speed HID link (goal: under 1 %);
// - unscrambling and reading a 140 KB first-generation HEX image against the 0.9 s of fixed waits
//   of a first-generation update (goal: under 1 %);
// - a whole second-generation update on the simulated network whose link costs 1 ms per report:
//   the time taken against the model's time, reports x 1 ms (goal: within 10 %).

#include "firmware/FirmwareHexImage.h"
#include "firmware/FirmwareTarget.h"
#include "firmware/FirmwareUpdaterGen2.h"
#include "network/kvnKNetEngine.h"
#include "sim/Scenario.h"
#include "sim/SimCatalogue.h"
#include "sim/SimFirmwareImages.h"
#include "sim/SimNetwork.h"
#include "sim/SimSleeper.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <thread>

namespace
{
constexpr double chunkOnTheLinkMs = 3.0;   // a chunk's reports and its reply at full speed
constexpr double gen1FixedWaitsMs = 900.0; // the first-generation update's own pauses
constexpr double hostShareGoal = 0.01;
constexpr double latencyGoal = 0.10;

std::vector<uint8_t> imageBytes (size_t size)
{
    std::vector<uint8_t> bytes (size);
    uint32_t state = 0x2545F491u;

    for (auto& b : bytes)
    {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        b = static_cast<uint8_t> (state);
    }

    return bytes;
}

void BM_ChunkAndFrameA160KbImage (benchmark::State& state)
{
    const auto image = imageBytes (160 * 1024);
    KNetTransaction t;
    int64_t chunks = 0;
    double seconds = 0.0;

    for (auto _ : state)
    {
        const auto start = std::chrono::steady_clock::now();
        size_t sent = 0;

        while (sent < image.size())
        {
            const auto count = FirmwareUpdaterGen2::chunkLength (image.data() + sent, image.size() - sent);
            FirmwareUpdaterGen2::buildData (t, 2, image.data() + sent, count);
            t.frameRequest();
            benchmark::DoNotOptimize (t.frame.length);
            sent += static_cast<size_t> (count);
            ++chunks;
        }

        seconds += std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
    }

    const auto perChunkMs = chunks > 0 ? 1000.0 * seconds / static_cast<double> (chunks) : 0.0;
    state.counters["chunks_per_image"] = static_cast<double> (chunks) / static_cast<double> (state.iterations());
    state.counters["host_us_per_chunk"] = 1000.0 * perChunkMs;
    state.counters["host_share"] = perChunkMs / chunkOnTheLinkMs;
    state.counters["goal_share"] = hostShareGoal;
}

void BM_UnscrambleAndReadA140KbHexImage (benchmark::State& state)
{
    // HEX text of 140 KB: the simulator's 32 KB image text, followed by more data records of the
    // upper half of the memory until the text is that long.
    sim::SimFirmwareImages::Tag tag;
    tag.models.add ("Q302A");
    tag.hardware = "0008";
    tag.version = "0300.0300";
    auto text = sim::SimFirmwareImages::makeHexText (tag, 7).upToLastOccurrenceOf (":00000001FF", false, false);
    const auto record = text.upToFirstOccurrenceOf ("\n", true, false);

    while (text.getNumBytesAsUTF8() + record.getNumBytesAsUTF8() < 140 * 1024)
        text += record;

    text += ":00000001FF\r\n";
    const auto scrambled = FirmwareHexImage::scrambleFirmwareImage (reinterpret_cast<const uint8_t*> (text.toRawUTF8()),
                                                                    text.getNumBytesAsUTF8());
    std::vector<uint8_t> work (scrambled.size());
    std::vector<uint8_t> memory (FirmwareHexImage::memorySize);

    double seconds = 0.0;

    for (auto _ : state)
    {
        const auto start = std::chrono::steady_clock::now();
        std::copy (scrambled.begin(), scrambled.end(), work.begin());
        FirmwareHexImage::unscrambleFirmwareImage (work.data(), work.size());
        const auto error = FirmwareHexImage::readHex (work.data(), work.size() / 2, memory.data());

        if (error != FirmwareHexImage::none)
            state.SkipWithError ("the HEX text did not read");

        benchmark::DoNotOptimize (memory.data());
        seconds += std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
    }

    state.counters["hex_kb"] = static_cast<double> (text.getNumBytesAsUTF8()) / 1024.0;
    state.counters["host_share"] = 1000.0 * seconds / static_cast<double> (state.iterations()) / gen1FixedWaitsMs;
    state.counters["fixed_waits_ms"] = gen1FixedWaitsMs;
    state.counters["goal_share"] = hostShareGoal;
}

/** The simulated adapter behind a link that takes 1 ms for every report, each way. */
class SlowLink final : public HidTransport
{
public:
    explicit SlowLink (std::shared_ptr<sim::SimNetwork> networkToUse) : network (std::move (networkToUse)) {}

    bool init() override { return network->init(); }
    void exit() override { network->exit(); }

    std::vector<HidDeviceInfo> enumerate (uint16_t vendorId, uint16_t productId) override
    {
        return network->enumerate (vendorId, productId);
    }

    std::unique_ptr<HidDevice> openPath (const juce::String& path) override
    {
        auto device = network->openPath (path);
        return device != nullptr ? std::make_unique<Device> (std::move (device), *this) : nullptr;
    }

    std::atomic<int64_t> reports{0};

private:
    struct Device final : HidDevice
    {
        Device (std::unique_ptr<HidDevice> inner, SlowLink& owner) : device (std::move (inner)), link (owner) {}

        int write (const uint8_t* report, size_t length) override
        {
            link.oneReport();
            return device->write (report, length);
        }

        int readTimeout (uint8_t* buffer, size_t capacity, int timeoutMs) override
        {
            const auto read = device->readTimeout (buffer, capacity, timeoutMs);

            if (read > 0)
                link.oneReport();

            return read;
        }

        int setNonBlocking (bool nonBlocking) override { return device->setNonBlocking (nonBlocking); }

        std::unique_ptr<HidDevice> device;
        SlowLink& link;
    };

public:
    /** One report's time on the link: 1 ms from when it is sent. */
    void oneReport()
    {
        ++reports;
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds (1);

        while (std::chrono::steady_clock::now() < until)
            std::this_thread::yield();
    }

private:
    std::shared_ptr<sim::SimNetwork> network;
};

void BM_SimulatedUpdateOnA1MsPerReportLink (benchmark::State& state)
{
    constexpr uint32_t uid = 0xB00002;
    const auto images = sim::SimFirmwareImages::makeAll (16 * 1024);
    const juce::String image ("_Q201A_sw1_12_2_5047_hw0_2_0_bin");
    auto network = std::make_shared<sim::SimNetwork>();
    sim::SimCatalogue catalogue;
    catalogue.loadFromFile (sim::Scenario::findDataDirectory().getChildFile ("catalogue.json"));
    auto identity = catalogue.find ("Q201A").value_or (sim::SimDeviceIdentity{});
    identity.versionsText = sim::SimFirmwareImages::outdatedVersionsText (identity.versionsText);
    auto& device = network->addDevice (std::make_unique<sim::SimDevice> (uid, identity, 2));
    auto link = std::make_shared<SlowLink> (network);
    sim::SimSleeper sleeper; // the updater's own waits are no part of the link's time
    kvnKNetEngine engine (link, sleeper, false);
    engine.getLink().connect();
    engine.setNodeId (2, uid);
    FirmwareUpdaterGen2 updater (images);
    double modelMs = 0.0, takenMs = 0.0, linkOnlyMs = 0.0;

    for (auto _ : state)
    {
        const auto reportsBefore = link->reports.load();
        const auto start = std::chrono::steady_clock::now();

        if (!updater.prepare (FirmwareTarget::device (uid), image, &engine, nullptr) || !updater.markRunningIfIdle())
            state.SkipWithError ("the update did not start");

        updater.runUpdate();
        takenMs += std::chrono::duration<double, std::milli> (std::chrono::steady_clock::now() - start).count();
        modelMs += static_cast<double> (link->reports.load() - reportsBefore);

        if (updater.hasFailed())
            state.SkipWithError ("the update failed");

        // The link alone: as many reports without any host work between them, on this machine
        // under the same load (the spin's own overshoot is the link's, not the update's).
        const auto reportsTaken = link->reports.load() - reportsBefore;
        const auto linkStart = std::chrono::steady_clock::now();

        for (int64_t r = 0; r < reportsTaken; ++r)
            link->oneReport();

        linkOnlyMs += std::chrono::duration<double, std::milli> (std::chrono::steady_clock::now() - linkStart).count();
        link->reports -= reportsTaken;

        // The flashed device restarts at its next request; discovery would give it its address back.
        state.PauseTiming();
        KNetTransaction ping;
        ping.startRequest (2, 0x08);
        ping.finishRequest();
        engine.transact (ping);
        device.setAddress (2);
        state.ResumeTiming();
    }

    state.counters["model_ms"] = modelMs / static_cast<double> (state.iterations());
    state.counters["taken_ms"] = takenMs / static_cast<double> (state.iterations());
    state.counters["link_only_ms"] = linkOnlyMs / static_cast<double> (state.iterations());
    state.counters["ratio_to_model"] = modelMs > 0.0 ? takenMs / modelMs : 0.0;
    state.counters["ratio"] = linkOnlyMs > 0.0 ? takenMs / linkOnlyMs : 0.0;
    state.counters["goal_ratio"] = 1.0 + latencyGoal;
}
} // namespace

BENCHMARK (BM_ChunkAndFrameA160KbImage)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_UnscrambleAndReadA140KbHexImage)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_SimulatedUpdateOnA1MsPerReportLink)->Unit (benchmark::kMillisecond)->Iterations (2);

BENCHMARK_MAIN();
