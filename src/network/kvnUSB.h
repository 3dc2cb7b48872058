#pragma once

#include "network/CaptureLevelMeter.h"
#include "network/HidTransport.h"
#include "network/KNetTransaction.h"

#include <juce_core/juce_core.h>

#include <array>
#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

/** The USB link to the KNet adapter, a HID device.

    The thread "ORVUSB" only (re)opens the adapter, every 500 ms while it is missing. Every
    transfer runs on the caller's thread: the framed request (the transaction's `frame`) is cut
    into 65-byte output reports, and the reply frame is read back from the input reports into
    the transaction's `reply`. A transaction marked to expect the capture stream (the measurement
    signal state, see KNetTransaction::expectCaptureStream) makes the link record the measurement
    microphone instead: the streamed samples go into the capture buffer and then into a WAV file,
    written through the safe-save path.

    The adapter is reached only through the HidTransport seam.
*/
class kvnUSB : public juce::Thread
{
public:
    static constexpr uint16_t adapterVendorId = 0x1781;
    static constexpr uint16_t adapterProductId = 0x0E39;

    static constexpr int reportLength = 65;        // report id 0x00, count byte, 63 frame bytes
    static constexpr int frameBytesPerReport = 63; // frame bytes one output report carries
    static constexpr int reportBufferSize = 255;   // input and output report buffers
    static constexpr int retryIntervalMs = 500;    // the thread's pause between two opening attempts
    static constexpr int stopTimeoutMs = 1000;     // an opening attempt under way at the end: logged after this

    static constexpr int replyTimeoutMs = 60;        // per input report of a reply
    static constexpr int slowReplyTimeoutMs = 300;   // per input report of a reply to opcode 0x15
    static constexpr uint8_t slowReplyOpcode = 0x15; // the request whose node takes longer to answer

    static constexpr int captureBufferValues = 480000;      // 16-bit values, both channels counted
    static constexpr int preambleLength = 10050;            // index at which captured samples start
    static constexpr int failedCaptureSampleIndex = 200000; // sample index after a count mismatch
    static constexpr int channelCount = 2;
    static constexpr int sampleRate = 48000;

    /** The connection status texts. */
    static const juce::String statusReady;
    static const juce::String statusNotOpened;

    /** Where the last search for the adapter ended. */
    enum class AdapterState
    {
        notFound,   // no adapter is listed (not plugged in), or the HID library cannot be used
        cannotOpen, // one is listed but opening it failed (getOpenProblem says why)
        open
    };

    /** What the user reads when the adapter is there but cannot be opened: "The adapter is
        connected but cannot be opened: <reason>. Install the program's udev rule and plug the
        adapter in again." */
    static juce::String cannotOpenText (const juce::String& reason);

    /** Makes the link; the adapter is not opened here. With startThread the thread's first
        opening attempt comes 500 ms later; without it, callers (tests) call connect() themselves. */
    explicit kvnUSB (std::shared_ptr<HidTransport> transport, bool startOpeningThread = true);
    ~kvnUSB() override;

    /** Until asked to exit: while the adapter is not connected, wait 500 ms and open it; while it
        is, sleep until it is lost. */
    void run() override;

    /** Searches for the adapter and opens the first one listed; returns the connected flag. An
        adapter already open is kept as it is. */
    bool connect();

    /** Closes the adapter when it is open. */
    void disconnect();

    bool isConnected() const noexcept { return connected.load(); }

    /** The last connection status: empty, statusReady or statusNotOpened. */
    juce::String getStatusText() const;

    /** Where the last search ended: no adapter, an adapter that cannot be opened, or open. The link
        keeps trying while it is not open, so an adapter plugged in again (once the udev rule gives
        it to the user) comes online without a restart. */
    AdapterState getAdapterState() const;

    /** Why the listed adapter could not be opened, in the system's words ("Permission denied");
        empty unless the state is cannotOpen. */
    juce::String getOpenProblem() const;

    /** Sends the framed request (transaction.frame) and reads the reply or the capture.
        When not connected nothing happens and the reply stays untouched. */
    void transact (KNetTransaction& transaction);

    /** Where the next capture's WAV file is written. */
    void setCaptureFilePath (const juce::String& path);
    juce::String getCaptureFilePath() const;

    /** The sample index after the last capture: values stored, both channels counted.
        Callers take more than 200,000 as a capture that succeeded. */
    int getCapturedSampleCount() const noexcept { return sampleIndex.load(); }

    /** Peak and average (RMS) level of the last capture in dBFS, both -120 at the floor. Kept up
        to date as the samples are stored: reading it never waits for a scan. */
    void getCaptureLevel (double& peakDb, double& averageDb) const;

    /** Data reports (the end report included) received by the last capture. */
    int getCaptureDataReports() const noexcept { return dataReportsReceived.load(); }

    /** A copy of the capture buffer: preamble first, then the left-channel samples interleaved with 0. */
    std::vector<int16_t> getCaptureBuffer() const;

private:
    enum class StreamRead
    {
        report, // a report arrived
        gaveUp, // too many time-outs in a row
        failed  // the device reported an error
    };

    bool connectLocked();
    void disconnectLocked();
    void writeAndRead (KNetTransaction& transaction);
    int sendFrame (const KNetBuffer& frame);
    void readReply (KNetBuffer& reply, int timeoutMs);
    bool copyReplyReport (KNetBuffer& reply, int bytesRead);
    void readCapture (KNetTransaction& transaction);
    bool readCaptureFirstReport (KNetBuffer& reply);
    StreamRead readStreamReport (int& bytesRead, bool anyArrived);
    void drainCapture();
    void failCapture (const juce::String& why);
    bool storeSamples (int bytesRead);
    void finishCapture();
    void writeWavFile();
    void setSampleIndex (int values);

    std::shared_ptr<HidTransport> transport;

    juce::String statusText;
    AdapterState adapterState = AdapterState::notFound; // under the open lock
    juce::String openProblem;                           // under the open lock
    std::unique_ptr<HidDevice> device;
    std::atomic<bool> connected{false};

    std::atomic<int> reportsReceived{0};
    std::atomic<int> dataReportsReceived{0};
    std::atomic<int> sampleIndex{preambleLength};

    std::vector<int16_t> captureBuffer;
    CaptureLevelMeter levelMeter; // written with the capture lock held, read by any thread
    juce::String captureFilePath;

    std::array<uint8_t, reportBufferSize> inputReport{};
    std::array<uint8_t, reportBufferSize> outputReport{};

    std::mutex transferLock;     // one write-and-read at a time
    mutable std::mutex openLock; // searching and opening the adapter
    mutable std::mutex pathLock;
    mutable std::mutex captureLock; // the capture buffer: written by a capture, read by getCaptureBuffer

    JUCE_DECLARE_NON_COPYABLE (kvnUSB)
};
