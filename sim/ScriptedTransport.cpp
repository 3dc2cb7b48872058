/*
 * Plays queued results back to whoever reads from an opened device and records what is written to
 * it. Opening hands out a device that only forwards to the transport, so all opened devices share
 * one script and one set of records, and the transport must outlive them. Reads and writes draw on
 * separate queues, which no lock guards.
 */
#include "sim/ScriptedTransport.h"

#include "network/kvnUSB.h"
#include "sim/SimWire.h"

#include <algorithm>

namespace sim
{
namespace
{
class ScriptedDevice final : public HidDevice
{
public:
    explicit ScriptedDevice (ScriptedTransport& transportToUse) : transport (transportToUse) {}

    int write (const uint8_t* report, size_t length) override { return transport.write (report, length); }

    int readTimeout (uint8_t* buffer, size_t capacity, int timeoutMs) override
    {
        return transport.read (buffer, capacity, timeoutMs);
    }

    int setNonBlocking (bool) override { return 0; }

private:
    ScriptedTransport& transport;
};
} // namespace

const juce::String ScriptedTransport::devicePath ("scripted:adapter");

std::vector<HidDeviceInfo> ScriptedTransport::enumerate (uint16_t vendorId, uint16_t productId)
{
    if (!listed || vendorId != kvnUSB::adapterVendorId || productId != kvnUSB::adapterProductId)
        return {};

    return {SimWire::adapterListing (devicePath, "SCRIPTED")};
}

std::unique_ptr<HidDevice> ScriptedTransport::openPath (const juce::String& path)
{
    if (!openable || path != devicePath)
        return nullptr;

    return std::make_unique<ScriptedDevice> (*this);
}

void ScriptedTransport::queueReport (Bytes report)
{
    // Braced initialisers are evaluated left to right, so the size is taken before the report is
    // moved out. An empty report gets result 0 and so reads as a time-out.
    script.push_back ({static_cast<int> (report.size()), std::move (report)});
}

void ScriptedTransport::queueTimeout()
{
    script.push_back ({0, {}});
}

void ScriptedTransport::queueError()
{
    script.push_back ({-1, {}});
}

void ScriptedTransport::clearScript()
{
    script.clear();
    writeResults.clear();
}

void ScriptedTransport::queueWriteResult (int result)
{
    writeResults.push_back (result);
}

void ScriptedTransport::clearRecords()
{
    written.clear();
    readTimeouts.clear();
}

int ScriptedTransport::write (const uint8_t* report, size_t length)
{
    // Recorded before the scripted result is looked at, so a write scripted to fail is kept too.
    if (keepRecords)
        written.emplace_back (report, report + length);

    if (writeResults.empty())
        return static_cast<int> (length);

    const int result = writeResults.front();
    writeResults.pop_front();
    return result;
}

int ScriptedTransport::read (uint8_t* buffer, size_t capacity, int timeoutMs)
{
    if (keepRecords)
        readTimeouts.push_back (timeoutMs);

    if (script.empty())
        return 0;

    auto next = std::move (script.front());
    script.pop_front();

    if (next.result <= 0)
        return next.result;

    // A report longer than the buffer is cut to its capacity and the rest is dropped, not kept for
    // the next read.
    const auto count = std::min (capacity, next.report.size());
    std::copy_n (next.report.begin(), count, buffer);
    return static_cast<int> (count);
}
} // namespace sim
