/*
 * Sends a signal-state request through the engine to a simulated network and checks what the
 * capture leaves behind: the stored sample count, the WAV file and the level. The fixture sets the
 * signal, the report count and the file path first, because the stream starts with the request.
 * Each test then bends one condition, such as a dropped report, a refusal or an unusable path, and
 * calls the same helper. The sample count doubles as the status: it holds the full length, a
 * failure marker, or just the preamble length when no stream was taken.
 */
#include "support/SimFixture.h"

#include <cmath>

namespace
{
using Bytes = std::vector<uint8_t>;

constexpr int reports = sim::SimMicrophone::defaultSampleReports;
// A report carries 64 values, and the last 128 values, two reports' worth, are left out of the
// stored count.
constexpr int capturedValues = kvnUSB::preambleLength + reports * 64 - 128;

/** A device at address 2, the microphone recording a -20 dBFS 1 kHz sine, the capture file set. */
class Capture : public SimFixture
{
protected:
    Capture() : device (addDevice (0x0C0001, 2))
    {
        engine.setNodeId (2, 0x0C0001);
        microphone().setSine (-20.0, 1000.0);
        microphone().setSampleReportCount (reports);
        engine.setCaptureFilePath (wav.getFile().getFullPathName());
    }

    sim::SimMicrophone& microphone() { return network->getAdapter().getMicrophone(); }

    /** Sends the measurement signal-state request; true when it was acknowledged. */
    bool capture (uint8_t address = 2)
    {
        KNetTransaction t;
        t.startRequest (address, KNetProtocol::Opcode::signalState);
        t.putByte (KNetProtocol::measurementSignalMode);
        t.putByte (0x00);
        t.finishRequest();
        // The stream must be announced before transact runs, since the samples arrive as part of
        // the same transaction.
        t.expectCaptureStream();
        engine.transact (t);
        return t.isAcknowledged();
    }

    static int readLE (const juce::MemoryBlock& file, size_t offset, int size)
    {
        // The highest byte is taken first, from the end: 80 BB 00 00 gives 0xBB80, which is 48000.
        int value = 0;

        for (int i = size - 1; i >= 0; --i)
            value = (value << 8) | static_cast<uint8_t> (file[offset + static_cast<size_t> (i)]);

        return value;
    }

    static int16_t sampleOf (const juce::MemoryBlock& file, int frame, int channel)
    {
        // After the 44-byte header a frame takes four bytes: frame 5025, channel 1 starts at 44 +
        // 20100 + 2 = 20146. The cast gives samples above 32767 their negative sign back.
        return static_cast<int16_t> (readLE (file, 44 + static_cast<size_t> (frame * 4 + channel * 2), 2));
    }

    // A unique path for each test, deleted with the fixture; no file exists there until a capture
    // writes one, which the refusal test relies on.
    juce::TemporaryFile wav{".wav"};
    sim::SimDevice& device;
};

TEST_F (Capture, AFullCaptureIsWrittenAsAStereoWavFile)
{
    ASSERT_TRUE (capture());
    EXPECT_EQ (device.getSignalMode(), 5);
    EXPECT_EQ (engine.getCapturedSampleCount(), capturedValues);
    EXPECT_EQ (network->getQueuedReports(), 0);

    juce::MemoryBlock file;
    ASSERT_TRUE (wav.getFile().loadFileAsData (file));

    const int frames = capturedValues / 2;
    const int dataBytes = frames * 4;
    ASSERT_EQ (file.getSize(), static_cast<size_t> (44 + dataBytes));
    EXPECT_EQ (juce::String (static_cast<const char*> (file.getData()), 4), "RIFF");
    // The RIFF size leaves out its own eight bytes, so it is the 44-byte header minus 8 plus the
    // data.
    EXPECT_EQ (readLE (file, 4, 4), 36 + dataBytes);
    EXPECT_EQ (juce::String (static_cast<const char*> (file.getData()) + 8, 8), "WAVEfmt ");
    EXPECT_EQ (readLE (file, 16, 4), 16);
    EXPECT_EQ (readLE (file, 20, 2), 1) << "PCM";
    EXPECT_EQ (readLE (file, 22, 2), 2) << "channels";
    EXPECT_EQ (readLE (file, 24, 4), 48000);
    EXPECT_EQ (readLE (file, 28, 4), 192000);
    EXPECT_EQ (readLE (file, 32, 2), 4);
    EXPECT_EQ (readLE (file, 34, 2), 16);
    EXPECT_EQ (juce::String (static_cast<const char*> (file.getData()) + 36, 4), "data");
    EXPECT_EQ (readLE (file, 40, 4), dataBytes);

    for (int frame = 0; frame < 5000; frame += 499)
        EXPECT_EQ (sampleOf (file, frame, 0), 0) << "silence before the pulse, frame " << frame;

    for (int frame = 5000; frame < 5024; ++frame)
    {
        EXPECT_EQ (sampleOf (file, frame, 0), 28671);
        EXPECT_EQ (sampleOf (file, frame, 1), 28671);
    }

    EXPECT_EQ (sampleOf (file, 5024, 0), 0);

    // Microphone sample 0 lands in frame 5025, right after the preamble; the bound keeps 5025 + n
    // inside the file.
    for (int n = 0; n < frames - 5025; n += 97)
    {
        EXPECT_EQ (sampleOf (file, 5025 + n, 0), microphone().sampleAt (n)) << "microphone sample " << n;
        EXPECT_EQ (sampleOf (file, 5025 + n, 1), 0) << "the right channel is silent";
    }

    double peak = 0, average = 0;
    engine.getCaptureLevel (peak, average);
    // The RMS of a sine is its peak divided by the root of two, 3.01 dB lower: -20 becomes -23.01.
    EXPECT_NEAR (peak, -20.0, 0.01);
    EXPECT_NEAR (average, -23.01, 0.05) << "RMS of a sine";
}

TEST_F (Capture, SilenceReadsAtTheFloorAndTheAdapterCanBeAddressedToo)
{
    microphone().setSilence();
    ASSERT_TRUE (capture (1));

    double peak = 0, average = 0;
    engine.getCaptureLevel (peak, average);
    EXPECT_EQ (engine.getCapturedSampleCount(), capturedValues);
    EXPECT_EQ (peak, -120.0);
    EXPECT_EQ (average, -120.0);
}

struct StreamFault
{
    const char* name;
    // The cases that only shift the end count pass -1 here, which matches no report.
    int droppedReport;
    int endCountError;
};

class MiscountedCaptures : public Capture, public ::testing::WithParamInterface<StreamFault>
{
};

TEST_P (MiscountedCaptures, WriteTheFileButReportFailure)
{
    microphone().dropReport (GetParam().droppedReport);
    microphone().setEndCountError (GetParam().endCountError);

    // The return value only tells whether the request was acknowledged, so it is not checked; the
    // failure shows in the sample count.
    capture();

    EXPECT_EQ (engine.getCapturedSampleCount(), kvnUSB::failedCaptureSampleIndex);
    EXPECT_TRUE (wav.getFile().existsAsFile());
    EXPECT_EQ (logs.count ("Capture report count mismatch"), 1);
    EXPECT_EQ (network->getQueuedReports(), 0);
}

INSTANTIATE_TEST_SUITE_P (kvnUSB, MiscountedCaptures,
                          ::testing::Values (StreamFault{"droppedReport", 1234, 0},
                                             StreamFault{"countOneTooHigh", -1, 1},
                                             StreamFault{"countOneTooLow", -1, -1}),
                          [] (const auto& paramInfo) { return std::string (paramInfo.param.name); });

TEST_F (Capture, ARefusedCaptureDrainsTheStreamAndWritesNothing)
{
    microphone().setRefuseCapture (true);

    EXPECT_FALSE (capture());
    EXPECT_EQ (engine.getCapturedSampleCount(), kvnUSB::preambleLength);
    EXPECT_FALSE (wav.getFile().existsAsFile());
    // The stream has to be read away even after a refusal, or its reports would be taken for the
    // next reply.
    EXPECT_EQ (network->getQueuedReports(), 0);
}

TEST_F (Capture, AnUnansweredCaptureFailsWithoutWaitingForever)
{
    device.injectReplyFault (sim::ReplyFault::silent, 1);

    EXPECT_FALSE (capture());
    EXPECT_EQ (engine.getCapturedSampleCount(), kvnUSB::preambleLength);
    // The wait is bounded: 3000 / 40 allows 75 reads before the request fails.
    EXPECT_EQ (network->countReads (40), 3000 / 40);
}

TEST_F (Capture, AFileThatCannotBeOpenedIsLoggedAndTheSamplesStay)
{
    // The random number makes an existing folder of this name very unlikely, so opening the file
    // fails at its parent.
    const auto missing = juce::File::getSpecialLocation (juce::File::tempDirectory)
                             .getChildFile ("orv-no-such-folder-" + juce::String (juce::Random().nextInt64()))
                             .getChildFile ("capture.wav");
    engine.setCaptureFilePath (missing.getFullPathName());

    ASSERT_TRUE (capture());
    EXPECT_FALSE (missing.existsAsFile());
    EXPECT_EQ (logs.count ("Capture not written"), 1);
    EXPECT_EQ (engine.getCapturedSampleCount(), capturedValues);
}

TEST_F (Capture, ASecondCaptureOverwritesTheFirstFile)
{
    ASSERT_TRUE (capture());
    microphone().setSampleReportCount (2000);
    ASSERT_TRUE (capture());

    const int values = kvnUSB::preambleLength + 2000 * 64 - 128;
    EXPECT_EQ (engine.getCapturedSampleCount(), values);
    // The size is compared exactly, so bytes left from a longer first recording would fail here.
    EXPECT_EQ (wav.getFile().getSize(), 44 + (values / 2) * 4) << "cut to the new size";
}
} // namespace
