// Two threads on the engine's shared state, as the controller thread and the message thread use
// it. Under ThreadSanitizer (scripts/test.sh) these catch unguarded data; in any build they check
// that what the reader sees is always whole.
#include "support/SimFixture.h"

#include <atomic>
#include <chrono>
#include <cmath>
#include <thread>

namespace
{
class ThreadSafety : public SimFixture
{
};

TEST_F (ThreadSafety, TheNodeTableIsWrittenByDiscoveryWhileAnotherThreadReadsIt)
{
    constexpr int nodes = 40;
    constexpr int rounds = 20;

    // The ids run from 0x0A0001 to 0x0A0028, one unbroken range, so the reader can tell a value
    // that was never stored from a real one by two comparisons.
    for (uint32_t id = 1; id <= nodes; ++id)
        addDevice (0x0A0000 + id);

    std::atomic<bool> done{false};
    std::atomic<int> badReads{0};

    std::thread reader (
        [&]
        {
            while (!done.load())
            {
                for (int address = 0; address < kvnKNetEngine::nodeTableSize; ++address)
                {
                    const auto id = engine.getNodeId (address);

                    // 0 is a valid reading, because the reset in the other thread empties the
                    // table in mid-scan. Anything else outside the range would be a half-written
                    // entry.
                    if (id != 0 && (id < 0x0A0001 || id > 0x0A0000 + nodes))
                        ++badReads;
                }

                (void)engine.getNextAddressCursor();
                (void)engine.getLastAddress();
            }
        });

    for (int round = 0; round < rounds; ++round)
    {
        // The reset has to come first: without it the nodes keep their addresses, discovery finds
        // nothing new and later rounds would write no new entries.
        engine.resetNetwork();
        engine.discoverNodes();
        engine.checkPresence();
    }

    // Set before the join, or the reader would loop for ever and the join never return.
    done = true;
    reader.join();
    EXPECT_EQ (badReads.load(), 0);

    // Counted after the reader is gone. The last round must leave the 40 nodes at one address
    // each, wherever the address cursor has moved to by then.
    int known = 0;

    for (int address = kvnKNetEngine::firstDeviceAddress; address <= kvnKNetEngine::lastDeviceAddress; ++address)
        known += engine.getNodeId (address) != 0 ? 1 : 0;

    EXPECT_EQ (known, nodes);
}

TEST_F (ThreadSafety, TheCaptureBufferIsFilledWhileAnotherThreadReadsTheLevel)
{
    addDevice (0x0C0001, 2);
    engine.setNodeId (2, 0x0C0001);
    network->getAdapter().getMicrophone().setSine (-20.0, 1000.0);
    juce::TemporaryFile wav (".wav");
    engine.setCaptureFilePath (wav.getFile().getFullPathName());

    std::atomic<bool> done{false};
    std::atomic<int> badReads{0};

    std::thread reader (
        [&]
        {
            while (!done.load())
            {
                double peak = 0.0, average = 0.0;
                engine.getCaptureLevel (peak, average);

                // Levels are in dB relative to full scale, so a whole value is finite and at most
                // 0.
                if (!std::isfinite (peak) || !std::isfinite (average) || peak > 0.0 || average > 0.0)
                    ++badReads;

                (void)engine.getCapturedSampleCount();
                // As the measurement window polls: paced, so the capture is never starved.
                std::this_thread::sleep_for (std::chrono::microseconds (100));
            }
        });

    // The second capture starts while the link still holds the result of the first.
    for (int capture = 0; capture < 2; ++capture)
    {
        KNetTransaction t;
        t.startRequest (2, KNetProtocol::Opcode::signalState);
        t.putByte (KNetProtocol::measurementSignalMode);
        t.finishRequest();
        t.expectCaptureStream();
        engine.transact (t);
        EXPECT_TRUE (t.isAcknowledged());
    }

    done = true;
    reader.join();
    EXPECT_EQ (badReads.load(), 0);

    double peak = 0.0, average = 0.0;
    engine.getCaptureLevel (peak, average);
    EXPECT_NEAR (peak, -20.0, 0.5);
}
} // namespace
