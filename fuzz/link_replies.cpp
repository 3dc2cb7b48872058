// Feeds arbitrary HID input report sequences to the USB link: through reply assembly and
// unstuffing (a ping, a versions and a node-information exchange) or through capture mode.
//
// Input: byte 0 chooses the road (bit 0 set: capture). Then records, each starting with a
// header byte h:
//   0xFF        the read fails
//   0xFE        the read times out
//   0xFD r      the next report is read (r + 1) * 16 times (long capture streams)
//   other       a report of h % 65 bytes follows (missing bytes read as 0)

#include "fuzz/common/FuzzStateFolder.h"
#include "network/kvnKNetEngine.h"
#include "platform/TemporaryNames.h"
#include "sim/ScriptedTransport.h"
#include "sim/SimSleeper.h"

#include <cstdint>
#include <cstdlib>

namespace
{
constexpr uint8_t readError = 0xFF;
constexpr uint8_t readTimeout = 0xFE;
constexpr uint8_t repeatNext = 0xFD;
constexpr int maxReportLength = 65;
constexpr int repeatUnit = 16;
constexpr uint32_t fuzzedNodeId = 0x123456;
constexpr int fuzzedNodeAddress = 0x10;

class QuietLogger final : public juce::Logger
{
    void logMessage (const juce::String&) override {}
};

struct Harness
{
    Harness()
    {
        juce::Logger::setCurrentLogger (&logger);
        transport->keepRecords = false;
        engine.getLink().connect();
        engine.setNodeId (fuzzedNodeAddress, fuzzedNodeId);
        engine.setCaptureFilePath (captureFile.getFullPathName());
    }

    ~Harness()
    {
        captureFile.deleteFile();
        engine.getLink().disconnect();
        juce::Logger::setCurrentLogger (nullptr);
    }

    const juce::File captureFile = FuzzStateFolder::get().getChildFile ("capture.wav");

    QuietLogger logger;
    std::shared_ptr<sim::ScriptedTransport> transport = std::make_shared<sim::ScriptedTransport>();
    sim::SimSleeper sleeper;
    kvnKNetEngine engine{transport, sleeper, false};
};

void script (sim::ScriptedTransport& transport, const uint8_t* data, size_t size)
{
    size_t p = 0;
    int repeat = 1;

    while (p < size)
    {
        const auto header = data[p++];

        if (header == readError)
            transport.queueError();
        else if (header == readTimeout)
            transport.queueTimeout();
        else if (header == repeatNext)
            repeat = p < size ? (data[p++] + 1) * repeatUnit : 1;
        else
        {
            std::vector<uint8_t> report (static_cast<size_t> (header % maxReportLength), 0);

            for (auto& byte : report)
                byte = p < size ? data[p++] : 0;

            for (int r = 0; r < repeat; ++r)
                transport.queueReport (report);

            repeat = 1;
        }
    }
}

void check (bool condition)
{
    if (!condition)
        std::abort();
}

void checkReply (const KNetTransaction& t)
{
    check (t.reply.length >= 0 && t.reply.length <= t.reply.capacity);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    static Harness harness;

    if (size == 0)
        return 0;

    auto& engine = harness.engine;
    TemporaryNames::countFrom (0); // the capture is written through a temporary file beside it
    harness.transport->clearScript();
    script (*harness.transport, data + 1, size - 1);

    KNetTransaction t;

    if ((data[0] & 1) != 0)
    {
        t.startRequest (fuzzedNodeAddress, KNetProtocol::Opcode::signalState);
        t.putByte (KNetProtocol::measurementSignalMode);
        t.finishRequest();
        t.expectCaptureStream();
        engine.transact (t);
        checkReply (t);

        const int samples = engine.getCapturedSampleCount();
        check (samples >= kvnUSB::preambleLength - 128 && samples <= kvnUSB::captureBufferValues);

        double peak = 0, average = 0;
        engine.getCaptureLevel (peak, average);
        check (peak >= -120.0 && peak <= 0.0 && average >= -120.0 && average <= 0.0);
        return 0;
    }

    t.startRequest (fuzzedNodeAddress, 0x08);
    t.finishRequest();
    engine.transact (t);
    checkReply (t);

    juce::String model, type, hardware, micro, dsp;
    engine.queryVersions (fuzzedNodeAddress, model, type, hardware, micro, dsp);
    engine.queryNodeInfo (fuzzedNodeId, model, type, hardware, micro, dsp);
    check (model.length() <= KNetBuffer::defaultCapacity);
    return 0;
}
