#include "sim/SimPowerMate.h"

#include <cstring>

namespace sim
{
const juce::String SimPowerMate::knobPath ("sim-powermate");

namespace
{
constexpr uint8_t buttonHeld = 1;
constexpr uint8_t turnUp = 0x01;
constexpr uint8_t turnDown = 0xFF; // -1 as a signed byte

class KnobHandle final : public HidDevice
{
public:
    KnobHandle (SimPowerMate& knobToUse, int generationToUse) : knob (knobToUse), generation (generationToUse) {}

    int write (const uint8_t*, size_t) override { return knob.isLive (generation) ? 0 : -1; }

    int readTimeout (uint8_t* buffer, size_t capacity, int) override
    {
        return knob.read (buffer, capacity, generation);
    }

    int setNonBlocking (bool) override { return knob.isLive (generation) ? 0 : -1; }

private:
    SimPowerMate& knob;
    int generation;
};
} // namespace

std::vector<HidDeviceInfo> SimPowerMate::enumerate (uint16_t vendor, uint16_t product)
{
    std::lock_guard<std::mutex> guard (lock);

    if (!plugged || vendor != vendorId || product != productId)
        return {};

    HidDeviceInfo info;
    info.path = knobPath;
    info.vendorId = vendorId;
    info.productId = productId;
    return {info};
}

std::unique_ptr<HidDevice> SimPowerMate::openPath (const juce::String& path)
{
    std::lock_guard<std::mutex> guard (lock);

    if (!plugged || path != knobPath)
        return nullptr;

    ++opens;
    return std::make_unique<KnobHandle> (*this, generation);
}

void SimPowerMate::queueTurn (int steps)
{
    for (int i = 0; i < std::abs (steps); ++i)
        queueReport ({0, steps > 0 ? turnUp : turnDown, 0, 0, 0, 0, 0});
}

void SimPowerMate::queuePress (int reports)
{
    for (int i = 0; i < reports; ++i)
        queueReport ({buttonHeld, 0, 0, 0, 0, 0, 0});
}

void SimPowerMate::queueReport (Bytes report)
{
    std::lock_guard<std::mutex> guard (lock);
    queue.push_back ({static_cast<int> (report.size()), std::move (report)});
}

void SimPowerMate::queueReadError()
{
    std::lock_guard<std::mutex> guard (lock);
    queue.push_back ({-1, {}});
}

void SimPowerMate::setEndless (bool shouldStream)
{
    std::lock_guard<std::mutex> guard (lock);
    endless = shouldStream;
}

void SimPowerMate::unplug()
{
    std::lock_guard<std::mutex> guard (lock);
    plugged = false;
    ++generation;
    queue.clear();
}

void SimPowerMate::plugBack()
{
    std::lock_guard<std::mutex> guard (lock);
    plugged = true;
}

bool SimPowerMate::isPlugged() const
{
    std::lock_guard<std::mutex> guard (lock);
    return plugged;
}

int SimPowerMate::getOpenCount() const
{
    std::lock_guard<std::mutex> guard (lock);
    return opens;
}

int SimPowerMate::getReadCount() const
{
    std::lock_guard<std::mutex> guard (lock);
    return reads;
}

int SimPowerMate::getQueuedReads() const
{
    std::lock_guard<std::mutex> guard (lock);
    return static_cast<int> (queue.size());
}

bool SimPowerMate::isLive (int handleGeneration) const
{
    std::lock_guard<std::mutex> guard (lock);
    return plugged && handleGeneration == generation;
}

int SimPowerMate::read (uint8_t* buffer, size_t capacity, int handleGeneration)
{
    std::lock_guard<std::mutex> guard (lock);
    ++reads;

    if (!plugged || handleGeneration != generation)
        return -1;

    if (queue.empty())
    {
        if (!endless)
            return 0;

        queue.push_back ({reportLength, {0, turnUp, 0, 0, 0, 0, 0}});
    }

    auto next = std::move (queue.front());
    queue.pop_front();

    if (next.result <= 0)
        return next.result;

    const auto count = std::min (capacity, next.report.size());

    if (count > 0)
        std::memcpy (buffer, next.report.data(), count);

    return static_cast<int> (count);
}

void SimPowerMate::applyScenario (const juce::var& settings)
{
    if (!settings.isObject())
        return;

    if (!static_cast<bool> (settings.getProperty ("plugged", true)))
        unplug();

    queueTurn (juce::jlimit (-1024, 1024, static_cast<int> (settings.getProperty ("turns", 0))));
    queuePress (juce::jlimit (0, 64, static_cast<int> (settings.getProperty ("presses", 0))));
    setEndless (settings.getProperty ("endless", false));
}
} // namespace sim
