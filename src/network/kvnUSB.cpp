#include "network/kvnUSB.h"

#include "network/CaptureWavWriter.h"
#include "network/KNetFrame.h"
#include "network/KNetProtocol.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iostream>

namespace
{
constexpr uint8_t acknowledgeByte = KNetProtocol::acknowledge;
constexpr uint8_t lastReportBit = 0x80; // set on the count byte of a frame's last report
constexpr uint8_t countMask = 0x7F;

// A reply of 256 bytes needs 5 reports, a fully stuffed one 9: anything past 16 reports is
// not a reply any node sends, so the read stops there instead of following a chatty device.
constexpr int maxReportsPerReply = 16;

// Capture stream timing: 40 ms per read while nothing has arrived, 20 ms afterwards. The
// adapter streams without pause once it has started, so 3 s without any report (75 or 150
// time-outs in a row) means the stream is gone and the capture gives up.
constexpr int captureFirstTimeoutMs = 40;
constexpr int captureTimeoutMs = 20;
constexpr int captureGiveUpMs = 3000;
constexpr int captureDrainReports = 5400; // the longest stream the adapter sends
constexpr int earliestEndReport = 1300;   // an end report counts only after this many data reports
constexpr int sampleReportBytes = 64;     // 32 samples of 16 bits
constexpr int droppedTailValues = 128;    // the last 64 frames are not written
constexpr int pulseStart = 10000;         // preamble: 5,000 silent frames,
constexpr int pulseEnd = 10048;           // then 24 frames at the pulse value
constexpr int16_t pulseValue = 28671;

const uint8_t endReportPattern[] = {0x3F, 0x05, 0x00, 0x00, 0x00, 0x00, 0x7E};
constexpr int endReportCountHigh = 13;
constexpr int endReportCountLow = 14;

void log (const juce::String& line)
{
    juce::Logger::writeToLog (line);
}

juce::String hex4 (uint16_t value)
{
    return juce::String::toHexString (static_cast<int> (value)).paddedLeft ('0', 4);
}

} // namespace

const juce::String kvnUSB::statusReady ("USB connection ready");
const juce::String kvnUSB::statusNotOpened ("USB connection could not be opened");

kvnUSB::kvnUSB (std::shared_ptr<HidTransport> transportToUse, bool startOpeningThread)
    : juce::Thread ("ORVUSB"), transport (std::move (transportToUse)),
      captureBuffer (static_cast<size_t> (captureBufferValues), 0)
{
    std::fill (captureBuffer.begin() + pulseStart, captureBuffer.begin() + pulseEnd, pulseValue);

    if (startOpeningThread)
        startThread();
}

kvnUSB::~kvnUSB()
{
    // The thread takes no transfer lock, so it is stopped first (an opening attempt under way is
    // waited for, never killed); then a running transfer is waited for before the adapter is closed.
    signalThreadShouldExit();
    notify();

    if (!waitForThreadToExit (stopTimeoutMs))
    {
        juce::Logger::writeToLog ("USB link: the thread did not stop within " + juce::String (stopTimeoutMs) +
                                  " ms, waiting on");
        waitForThreadToExit (-1);
    }

    std::lock_guard<std::mutex> transfer (transferLock);
    disconnectLocked();
}

void kvnUSB::run()
{
    while (!threadShouldExit())
    {
        // While the adapter is open there is nothing to do until it is lost, which wakes the thread.
        if (connected.load())
        {
            wait (-1);
            continue;
        }

        wait (retryIntervalMs);

        if (threadShouldExit())
            break;

        if (!connected.load())
            connect();
    }
}

juce::String kvnUSB::getStatusText() const
{
    std::lock_guard<std::mutex> open (openLock);
    return statusText;
}

juce::String kvnUSB::cannotOpenText (const juce::String& reason)
{
    return "The adapter is connected but cannot be opened: " + reason +
           ". Install the program's udev rule and plug the adapter in again.";
}

kvnUSB::AdapterState kvnUSB::getAdapterState() const
{
    std::lock_guard<std::mutex> open (openLock);

    if (connected.load())
        return AdapterState::open;

    // Lost since it was opened: not there until the next search says otherwise.
    return adapterState == AdapterState::open ? AdapterState::notFound : adapterState;
}

juce::String kvnUSB::getOpenProblem() const
{
    std::lock_guard<std::mutex> open (openLock);
    return connected.load() ? juce::String() : openProblem;
}

bool kvnUSB::connect()
{
    std::lock_guard<std::mutex> open (openLock);
    // Held too, so that a caller who reconnects an open link never swaps the device under a transfer.
    std::lock_guard<std::mutex> transfer (transferLock);
    return connectLocked();
}

bool kvnUSB::connectLocked()
{
    // The reopening thread and the start-up both connect: an adapter already open stays open.
    if (connected.load() && device != nullptr)
        return true;

    const bool alreadyReported = statusText == statusNotOpened;

    if (!alreadyReported)
        log ("Trying to open USB connection.");

    connected = false;
    device.reset();
    auto state = AdapterState::notFound;
    juce::String problem;

    if (transport == nullptr || !transport->init())
    {
        if (transport != nullptr)
            transport->exit();
    }
    else
    {
        for (const auto& info : transport->enumerate (adapterVendorId, adapterProductId))
        {
            const auto foundLine = "USB Device Found\n  type: " + hex4 (info.vendorId) + " " + hex4 (info.productId) +
                                   "\n  path: " + info.path + "\n  serial_number: " + info.serialNumber;

            if (info.path.isEmpty())
            {
                if (!alreadyReported)
                    log (foundLine);

                continue;
            }

            // The first listed adapter with a path is the one used; when it cannot be opened the
            // link stays closed and the thread tries again at its next attempt.
            auto opened = transport->openPath (info.path);

            // The adapter that is opened is always logged, also when it comes back after a loss. One
            // that is listed but stays unusable is logged once per loss, not every 500 ms.
            if (opened != nullptr || !alreadyReported)
                log (foundLine);

            if (opened == nullptr)
            {
                state = AdapterState::cannotOpen;
                problem = transport->getOpenError();

                if (problem.isEmpty())
                    problem = "no reason given";

                // Logged again when the reason changes (the rule installed, the adapter still root's).
                if (!alreadyReported || adapterState != state || openProblem != problem)
                    log ("USB Device could not be opened: " + info.path + " - " + cannotOpenText (problem));
                break;
            }

            opened->setNonBlocking (true);
            device = std::move (opened);
            state = AdapterState::open;
            connected = true;
            statusText = statusReady;
            log (statusText);
            break;
        }
    }

    adapterState = state;
    openProblem = problem;

    if (!connected.load() && statusText != statusNotOpened)
    {
        statusText = statusNotOpened;
        log (statusText + "- will continue trying in the background.");
    }

    return connected.load();
}

void kvnUSB::disconnect()
{
    std::lock_guard<std::mutex> transfer (transferLock);
    disconnectLocked();
}

void kvnUSB::disconnectLocked()
{
    if (device == nullptr)
        return;

    if (connected.load())
        log ("Closing USB connection.");

    device->cancelPendingInput();
    device.reset();
    connected = false;
    notify(); // the thread starts reopening
}

void kvnUSB::transact (KNetTransaction& transaction)
{
    if (!connected.load())
        return;

    std::lock_guard<std::mutex> transfer (transferLock);
    writeAndRead (transaction);
}

void kvnUSB::writeAndRead (KNetTransaction& transaction)
{
    auto& frame = transaction.frame;
    const auto address = frame.at (0);
    const auto opcode = frame.at (1);
    const bool replyExpected = KNetProtocol::expectsReply (address, opcode);
    const bool captureMode = connected.load() && transaction.expectsCaptureStream();

    if (captureMode)
    {
        reportsReceived = 0;
        dataReportsReceived = 0;
        setSampleIndex (preambleLength);
    }

    transaction.reply.clear();

    if (!connected.load() || device == nullptr)
        return;

    if (frame.length <= 0 || frame.length > frame.capacity)
    {
        log ("KNet frame not sent: its length " + juce::String (frame.length) + " is out of range");
        return;
    }

    const int result = sendFrame (frame);
    transaction.request.status = result;
    frame.status = result;

    if (result <= 0)
        return;

    if (captureMode)
        readCapture (transaction);
    else if (replyExpected)
        readReply (transaction.reply, opcode == slowReplyOpcode ? slowReplyTimeoutMs : replyTimeoutMs);
}

int kvnUSB::sendFrame (const KNetBuffer& frame)
{
    auto writeReport = [this] (const uint8_t* bytes, int count, bool last)
    {
        std::fill_n (outputReport.begin(), reportLength, uint8_t{0});
        outputReport[1] = static_cast<uint8_t> (last ? (lastReportBit | count) : frameBytesPerReport);
        std::memcpy (outputReport.data() + 2, bytes, static_cast<size_t> (count));
        return device->write (outputReport.data(), static_cast<size_t> (reportLength));
    };

    const uint8_t* bytes = frame.getData();
    int remaining = frame.length;

    while (remaining > frameBytesPerReport)
    {
        const int result = writeReport (bytes, frameBytesPerReport, false);

        if (result < 0)
            std::cout << " < waiting..." << std::endl << "Unable to write()" << std::endl;
        else if (result == 0)
            std::cout << "waiting..." << std::endl;

        bytes += frameBytesPerReport;
        remaining -= frameBytesPerReport;
    }

    const int result = writeReport (bytes, remaining, true);

    if (result < 0)
    {
        std::cout << "Second < waiting..." << std::endl << "Second Unable to write()" << std::endl;
        disconnectLocked();
    }
    else if (result == 0)
    {
        std::cout << "Second waiting..." << std::endl;
    }

    return result;
}

void kvnUSB::readReply (KNetBuffer& reply, int timeoutMs)
{
    reply.clear();

    for (int reports = 0; reports < maxReportsPerReply; ++reports)
    {
        const int bytesRead = device->readTimeout (inputReport.data(), inputReport.size(), timeoutMs);

        if (bytesRead <= 0 || copyReplyReport (reply, bytesRead))
            break;
    }

    reply.length = reply.position;

    // A reply longer than the buffer, or one that stopped before its flag, is discarded whole,
    // so the caller sees no acknowledge rather than a cut frame. (A flag that arrived first in a
    // report was copied as data, but it still ends the frame: no stuffed byte equals 0x7E.)
    if (reply.hasOverflowed())
    {
        log ("KNet reply discarded: " + juce::String (reply.position) + " bytes do not fit the " +
             juce::String (reply.capacity) + "-byte reply buffer");
        reply.clear();
    }
    else if (reply.length > 0 && reply.at (reply.length - 1) != KNetFrame::flag)
    {
        log ("KNet reply discarded: " + juce::String (reply.length) + " bytes arrived without the closing flag");
        reply.clear();
    }
}

bool kvnUSB::copyReplyReport (KNetBuffer& reply, int bytesRead)
{
    // The adapter may mark its last report with bit 7 of the count; the count is also held to
    // what the report really carries, so stale bytes of an earlier report are never copied.
    const int count = std::min (inputReport[0] & countMask, bytesRead - 1);

    for (int i = 1; i <= count; ++i)
    {
        reply.putByte (inputReport[static_cast<size_t> (i)]);

        if (i + 1 < bytesRead && inputReport[static_cast<size_t> (i + 1)] == KNetFrame::flag)
        {
            reply.putByte (KNetFrame::flag);
            return true;
        }
    }

    return false;
}

kvnUSB::StreamRead kvnUSB::readStreamReport (int& bytesRead, bool anyArrived)
{
    const int timeoutMs = anyArrived ? captureTimeoutMs : captureFirstTimeoutMs;
    const int maxTimeouts = captureGiveUpMs / timeoutMs;

    for (int timeouts = 0; timeouts < maxTimeouts; ++timeouts)
    {
        const int result = device->readTimeout (inputReport.data(), inputReport.size(), timeoutMs);

        if (result > 0)
        {
            bytesRead = result;
            ++reportsReceived;
            return StreamRead::report;
        }

        if (result < 0)
            return StreamRead::failed;
    }

    return StreamRead::gaveUp;
}

void kvnUSB::readCapture (KNetTransaction& transaction)
{
    if (!readCaptureFirstReport (transaction.reply))
        return;

    for (;;)
    {
        int bytesRead = 0;
        const auto outcome = readStreamReport (bytesRead, true);

        if (outcome != StreamRead::report)
        {
            failCapture (outcome == StreamRead::failed ? "the adapter reported a read error"
                                                       : "the stream stopped before its end report");
            return;
        }

        const int dataReports = ++dataReportsReceived;

        if (dataReports > earliestEndReport && bytesRead >= endReportCountLow + 1 &&
            std::memcmp (inputReport.data(), endReportPattern, sizeof (endReportPattern)) == 0)
        {
            finishCapture();
            return;
        }

        if (!storeSamples (bytesRead))
        {
            failCapture ("the stream is longer than the capture buffer");
            drainCapture();
            return;
        }
    }
}

bool kvnUSB::readCaptureFirstReport (KNetBuffer& reply)
{
    int bytesRead = 0;
    const auto outcome = readStreamReport (bytesRead, false);

    if (outcome != StreamRead::report)
    {
        failCapture (outcome == StreamRead::failed ? "the adapter reported a read error"
                                                   : "no answer to the capture request");
        return false;
    }

    if (bytesRead < 3 || inputReport[2] != acknowledgeByte)
    {
        failCapture ("the capture request was not acknowledged");
        drainCapture();
        return false;
    }

    const int count = std::min (inputReport[0] & countMask, bytesRead - 1);

    for (int i = 1; i <= count; ++i)
    {
        reply.putByte (inputReport[static_cast<size_t> (i)]);

        if (i >= 4 && inputReport[static_cast<size_t> (i)] == KNetFrame::flag)
            break;
    }

    reply.length = reply.position;
    return true;
}

void kvnUSB::drainCapture()
{
    for (int reports = 0; reports < captureDrainReports; ++reports)
        if (device->readTimeout (inputReport.data(), inputReport.size(), captureTimeoutMs) <= 0)
            break;
}

void kvnUSB::failCapture (const juce::String& why)
{
    // A capture that ends without its end report writes no file and keeps no samples:
    // the sample index goes back to the preamble, which every caller reads as a failure.
    log ("Capture failed: " + why);
    setSampleIndex (preambleLength);
}

void kvnUSB::setSampleIndex (int values)
{
    std::lock_guard<std::mutex> capture (captureLock);
    sampleIndex = values;
    levelMeter.rescan (captureBuffer, values, channelCount);
}

bool kvnUSB::storeSamples (int bytesRead)
{
    std::lock_guard<std::mutex> capture (captureLock);
    const int samples = std::min (bytesRead, sampleReportBytes) / 2;
    int index = sampleIndex.load();

    if (index + samples * channelCount > captureBufferValues)
        return false;

    for (int s = 0; s < samples; ++s)
    {
        const auto low = inputReport[static_cast<size_t> (2 * s)];
        const auto high = inputReport[static_cast<size_t> (2 * s + 1)];
        captureBuffer[static_cast<size_t> (index)] = static_cast<int16_t> (static_cast<uint16_t> (low | (high << 8)));
        captureBuffer[static_cast<size_t> (index + 1)] = 0;
        index += channelCount;
    }

    sampleIndex = index;
    levelMeter.append (captureBuffer, index, channelCount);
    return true;
}

void kvnUSB::finishCapture()
{
    const int reportsSent = (inputReport[endReportCountHigh] << 8) | inputReport[endReportCountLow];
    const int dataReports = dataReportsReceived.load() - 1; // the end report itself is not counted

    writeWavFile();

    if (reportsSent != dataReports)
    {
        log ("Capture report count mismatch: the adapter sent " + juce::String (reportsSent) + " reports, " +
             juce::String (dataReports) + " arrived");
        setSampleIndex (failedCaptureSampleIndex);
    }
}

void kvnUSB::writeWavFile()
{
    std::lock_guard<std::mutex> capture (captureLock);
    const int samples = std::max (0, sampleIndex.load() - droppedTailValues);
    sampleIndex = samples;
    levelMeter.rescan (captureBuffer, samples, channelCount);

    const int frames = samples / channelCount;
    juce::String error;

    if (!CaptureWavWriter::write (getCaptureFilePath(), captureBuffer.data(), frames * channelCount, channelCount,
                                  sampleRate, error))
        log ("Capture not written: " + error);
}

void kvnUSB::setCaptureFilePath (const juce::String& path)
{
    std::lock_guard<std::mutex> guard (pathLock);
    captureFilePath = path;
}

juce::String kvnUSB::getCaptureFilePath() const
{
    std::lock_guard<std::mutex> guard (pathLock);
    return captureFilePath;
}

std::vector<int16_t> kvnUSB::getCaptureBuffer() const
{
    std::lock_guard<std::mutex> capture (captureLock);
    return captureBuffer;
}

void kvnUSB::getCaptureLevel (double& peakDb, double& averageDb) const
{
    const auto level = levelMeter.getLevel();
    peakDb = level.peakDb;
    averageDb = level.averageDb;
}
