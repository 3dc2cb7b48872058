/*
 * Checks the USB link on a scripted adapter that plays back queued input reports and records what
 * the link writes and how long it waits for each read. The order is fixed: a test queues write
 * results, reports, time-outs or errors first, then runs one transaction, then looks at the reply,
 * the records and what is left of the script. The scripted tests run the link without its own
 * thread, so that nothing else consumes the script. The tests of reopening and of repeated loss
 * use the simulated network instead, because it can be unplugged and plugged back.
 */
#include "network/kvnUSB.h"
#include "network/KNetFrame.h"
#include "sim/ScriptedTransport.h"
#include "sim/SimMicrophone.h"
#include "sim/SimNetwork.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <numeric>
#include <thread>

namespace
{
using Bytes = std::vector<uint8_t>;

/** A link on a scripted adapter, open. */
class ScriptedLink : public ::testing::Test
{
protected:
    // The transport is declared before the link and so exists when the link is built with it. The
    // records of connecting are dropped, so that the counts in the tests cover only their own
    // traffic.
    ScriptedLink() : transport (std::make_shared<sim::ScriptedTransport>()), link (transport, false)
    {
        link.connect();
        transport->clearRecords();
    }

    /** Puts already framed bytes into the transaction's frame, as the engine does. */
    static void setFrame (KNetTransaction& t, const Bytes& framed)
    {
        // Clearing first removes the request and reply of an earlier use. No CRC or stuffing is
        // added here: the bytes must already be those that go on the wire.
        t.clear();
        t.frame.append (framed.data(), static_cast<int> (framed.size()));
        t.frame.length = static_cast<int> (framed.size());
    }

    static Bytes replyBytes (const KNetTransaction& t)
    {
        // Copies as far as the reply's length, not the whole buffer, so a discarded reply compares
        // equal to an empty one.
        return Bytes (t.reply.getData(), t.reply.getData() + t.reply.length);
    }

    /** One input report: count byte, then the bytes, zero-filled to 64. */
    static Bytes inputReport (uint8_t count, const Bytes& bytes)
    {
        // The count is given apart from the bytes, so it can carry the last-report bit: 0x85
        // stands for five bytes, last report. At most 63 bytes fit behind it, as nothing checks
        // the copy.
        Bytes report (64, 0);
        report[0] = count;
        std::copy (bytes.begin(), bytes.end(), report.begin() + 1);
        return report;
    }

    LogCapture logs;
    std::shared_ptr<sim::ScriptedTransport> transport;
    kvnUSB link;
};

// --- report splitting -------------------------------------------------------------------------

struct SplitCase
{
    int frameLength;
    // One entry per expected report: the number of frame bytes in it, with bit 7 set in the last
    // one.
    std::vector<uint8_t> countBytes;
};

class ReportSplitting : public ScriptedLink, public ::testing::WithParamInterface<SplitCase>
{
};

TEST_P (ReportSplitting, CutsTheFrameInto65ByteReports)
{
    const auto& c = GetParam();
    Bytes framed (static_cast<size_t> (c.frameLength));
    // Counting up from 1 leaves no zero in the frame, so frame bytes cannot be mistaken for the
    // zero fill, and a lost or swapped byte shows in the comparison.
    std::iota (framed.begin(), framed.end(), uint8_t{1});
    framed[0] = 0xFF; // a broadcast, so that nothing is read
    framed[1] = 0x03;

    KNetTransaction t;
    setFrame (t, framed);
    link.transact (t);

    const auto& reports = transport->getWrittenReports();
    ASSERT_EQ (reports.size(), c.countBytes.size());

    Bytes carried;

    for (size_t r = 0; r < reports.size(); ++r)
    {
        // 65 bytes are the report id, the count byte and up to 63 bytes of the frame.
        ASSERT_EQ (reports[r].size(), 65u);
        EXPECT_EQ (reports[r][0], 0x00) << "report id";
        EXPECT_EQ (reports[r][1], c.countBytes[r]);
        // Bit 7 marks the last report and has to be masked off before the count is used: 0xBF is
        // 63 bytes, not 191.
        const int count = reports[r][1] & 0x7F;
        carried.insert (carried.end(), reports[r].begin() + 2, reports[r].begin() + 2 + count);
        EXPECT_TRUE (std::all_of (reports[r].begin() + 2 + count, reports[r].end(), [] (uint8_t b) { return b == 0; }))
            << "zero fill after the frame bytes";
    }

    EXPECT_EQ (carried, framed);
    EXPECT_EQ (t.request.status, 65) << "the last write's result";
    EXPECT_TRUE (transport->getReadTimeouts().empty()) << "a broadcast is not answered";
}

// The cases sit on both sides of a full report. 63 bytes fit into one (0xBF), 64 need a second
// with a single byte (0x3F, 0x81). 126 fill two exactly, and no empty third report follows.
INSTANTIATE_TEST_SUITE_P (kvnUSB, ReportSplitting,
                          ::testing::Values (SplitCase{5, {0x85}}, SplitCase{62, {0xBE}}, SplitCase{63, {0xBF}},
                                             SplitCase{64, {0x3F, 0x81}}, SplitCase{126, {0x3F, 0xBF}},
                                             SplitCase{127, {0x3F, 0x3F, 0x81}}));

// --- reply reading ----------------------------------------------------------------------------

const Bytes pingOf16{0x10, 0x08, 0x7D, 0x5D, 0x84, 0x7E};

/** Sends a ping that is expected to find no adapter, without the lost adapter's report on stdout. */
void pingQuietly (kvnUSB& link)
{
    KNetTransaction t;
    t.frame.append (pingOf16.data(), static_cast<int> (pingOf16.size()));
    t.frame.length = static_cast<int> (pingOf16.size());
    // The test library allows one capture of stdout at a time, so it has to be ended again before
    // this function returns.
    testing::internal::CaptureStdout();
    link.transact (t);
    testing::internal::GetCapturedStdout();
}

struct ReplyCase
{
    const char* name;
    std::vector<Bytes> reports; // empty report: a time-out
    // The flag 0x7E is part of the reply, so a complete one ends with it.
    Bytes expected;
};

class ReplyReading : public ScriptedLink, public ::testing::WithParamInterface<ReplyCase>
{
};

TEST_P (ReplyReading, AssemblesTheReplyFromInputReports)
{
    for (const auto& report : GetParam().reports)
    {
        // An empty report stands for a read that runs out of time, since a real one has at least
        // its count byte.
        if (report.empty())
            transport->queueTimeout();
        else
            transport->queueReport (report);
    }

    KNetTransaction t;
    setFrame (t, pingOf16);
    link.transact (t);

    EXPECT_EQ (replyBytes (t), GetParam().expected);
    // The reply is left positioned at its end, and the byte behind it must be zero so that nothing
    // of an earlier exchange shows there.
    EXPECT_EQ (t.reply.position, t.reply.length);
    EXPECT_EQ (t.reply.at (t.reply.length), 0) << "the bytes after the reply are zero";
}

// A flag ends the reply even if the count byte has no last bit, and bytes behind it are dropped. A
// flag that comes first in a report is data: 82 7E 7E adds both bytes. Without any flag the reply
// is emptied. A count of 0x7F on a report with four bytes behind it takes those four.
INSTANTIATE_TEST_SUITE_P (
    kvnUSB, ReplyReading,
    ::testing::Values (
        ReplyCase{
            "flagEndsTheRead", {{0x85, 0x10, 0x09, 0x11, 0x22, 0x7E, 0x7E, 0x7E}}, {0x10, 0x09, 0x11, 0x22, 0x7E}},
        ReplyCase{"plainCountWithoutLastBit", {{0x05, 0x10, 0x09, 0x11, 0x22, 0x7E}}, {0x10, 0x09, 0x11, 0x22, 0x7E}},
        ReplyCase{"replyOverTwoReports",
                  {{0x03, 0x10, 0x09, 0x41}, {0x83, 0x42, 0x43, 0x7E}},
                  {0x10, 0x09, 0x41, 0x42, 0x43, 0x7E}},
        ReplyCase{
            "flagFirstInAReportIsData", {{0x03, 0x10, 0x09, 0x41}, {0x82, 0x7E, 0x7E}}, {0x10, 0x09, 0x41, 0x7E, 0x7E}},
        ReplyCase{"withoutFlagIsDiscarded", {{0x02, 0x10, 0x09}, {}}, {}}, ReplyCase{"noAnswer", {{}}, {}},
        ReplyCase{"countBeyondTheReportIsHeldToIt", {{0x7F, 0x10, 0x09, 0x33, 0x7E}}, {0x10, 0x09, 0x33, 0x7E}}),
    [] (const auto& paramInfo) { return std::string (paramInfo.param.name); });

TEST_F (ScriptedLink, AReplyLongerThanTheBufferIsDiscardedAndLogged)
{
    // Five full reports and two more bytes make 317, more than the reply holds. The reply starts
    // like an acknowledge (10 09), so the test also shows that bytes already stored are wiped. The
    // reports that no longer fit are still read, or the next exchange would take them for its
    // answer.
    Bytes full (63, 0x55);
    full[0] = 0x10;
    full[1] = 0x09;

    for (int r = 0; r < 5; ++r)
        transport->queueReport (inputReport (63, full));

    transport->queueReport (inputReport (0x82, {0x55, 0x7E}));

    KNetTransaction t;
    setFrame (t, pingOf16);
    link.transact (t);

    EXPECT_EQ (t.reply.length, 0);
    EXPECT_EQ (t.reply.at (1), 0) << "the caller sees no acknowledge";
    EXPECT_EQ (transport->getScriptLength(), 0u) << "the whole reply was read off the adapter";
    EXPECT_EQ (logs.count ("KNet reply discarded"), 1);
}

TEST_F (ScriptedLink, AReportLongerThanTheReportBufferIsReadOnlyAsFarAsItFits)
{
    // The count says 5, so the reply is bytes 1 to 5 of the report: 10 09 41 41 7E. The other 294
    // bytes must neither show in the reply nor be written past the link's buffer.
    Bytes report (300, 0x41);
    report[0] = 0x85;
    report[1] = 0x10;
    report[2] = 0x09;
    report[5] = 0x7E;
    transport->queueReport (report);

    KNetTransaction t;
    setFrame (t, pingOf16);
    link.transact (t);

    EXPECT_EQ (replyBytes (t), (Bytes{0x10, 0x09, 0x41, 0x41, 0x7E}));
}

TEST (kvnUSBThread, StopsPromptlyWhenTheLinkIsDestroyed)
{
    auto transport = std::make_shared<sim::ScriptedTransport>();
    // The second argument starts the thread that opens the adapter. The tests that pass false call
    // connect() themselves.
    auto link = std::make_unique<kvnUSB> (transport, true);
    EXPECT_TRUE (link->isThreadRunning());
    EXPECT_EQ (link->getThreadName(), "ORVUSB");
    link.reset(); // wakes the thread from its 500 ms wait instead of waiting it out
    SUCCEED();
}

TEST (kvnUSBThread, ReopensTheAdapterEachTimeItIsLost)
{
    auto network = std::make_shared<sim::SimNetwork>();
    kvnUSB link (network, true);
    // The thread's own pace, 500 ms an attempt: waited for, never timed.
    const auto waitUntilConnected = [&link]
    {
        // Looks every 10 ms for at most 10 s and returns as soon as the link is open. The long
        // limit costs time only when the test fails.
        for (int look = 0; look < 1000 && !link.isConnected(); ++look)
            std::this_thread::sleep_for (std::chrono::milliseconds (10));

        return link.isConnected();
    };

    ASSERT_TRUE (waitUntilConnected()) << "the thread opens the adapter it finds";

    for (int loss = 1; loss <= 2; ++loss)
    {
        network->unplug();
        // Unplugging alone does not close the link; the failed write of this ping does. The
        // adapter is plugged back only after the check below, so the thread cannot have reopened
        // it in between.
        pingQuietly (link);
        ASSERT_FALSE (link.isConnected());

        network->plugBack();
        EXPECT_TRUE (waitUntilConnected()) << "loss " << loss;
    }
}

TEST_F (ScriptedLink, AnEndlessReplyStopsAfterABoundedNumberOfReports)
{
    // None of these reports holds a flag, so the reply never ends by itself. The link must give up
    // while reports are still queued; otherwise an adapter that keeps sending would hold the
    // caller for ever.
    for (int r = 0; r < 100; ++r)
        transport->queueReport (inputReport (63, Bytes (63, 0x41)));

    KNetTransaction t;
    setFrame (t, pingOf16);
    link.transact (t);

    EXPECT_EQ (t.reply.length, 0);
    EXPECT_LT (transport->getReadTimeouts().size(), 100u);
}

struct TimeoutCase
{
    Bytes framed;
    // The wait in milliseconds of each read, in order; empty if the link does not read at all.
    std::vector<int> timeouts;
};

class ReadTimeouts : public ScriptedLink, public ::testing::WithParamInterface<TimeoutCase>
{
};

// Nothing is queued, so the first read gets no answer and the link must not read a second time.
// One entry therefore means one read.
TEST_P (ReadTimeouts, WaitPerReportAsTheRequestNeeds)
{
    KNetTransaction t;
    setFrame (t, GetParam().framed);
    link.transact (t);
    EXPECT_EQ (transport->getReadTimeouts(), GetParam().timeouts);
}

// An ordinary request waits 60 ms, opcode 0x15 waits 300. Broadcasts are not read back, except
// 0xFE: nodes answer the discovery query, so it waits like an ordinary request.
INSTANTIATE_TEST_SUITE_P (kvnUSB, ReadTimeouts,
                          ::testing::Values (TimeoutCase{pingOf16, {60}},
                                             TimeoutCase{{0x10, 0x15, 0x01, 0x00, 0x00, 0x7E}, {300}},
                                             TimeoutCase{{0xFF, 0xFE, 0xF2, 0xD1, 0x7E}, {60}},
                                             TimeoutCase{{0xFF, 0x03, 0xCC, 0x63, 0x7E}, {}}));

// --- write failures and the closed link ----------------------------------------------------------

TEST_F (ScriptedLink, AFailedFullReportIsReportedAndSendingGoesOn)
{
    // 70 bytes need two reports, 63 + 7, and the failure hits the first. It is printed, the second
    // report still goes out, and the queued answer is read. Only a failure of the last report
    // closes the link.
    transport->queueWriteResult (-1);
    transport->queueReport (inputReport (0x85, {0x10, 0x09, 0x00, 0x00, 0x7E}));

    KNetTransaction t;
    setFrame (t, Bytes (70, 0x10));
    testing::internal::CaptureStdout();
    link.transact (t);
    const auto out = testing::internal::GetCapturedStdout();

    EXPECT_EQ (transport->getWrittenReports().size(), 2u);
    EXPECT_NE (out.find ("Unable to write()"), std::string::npos);
    EXPECT_TRUE (link.isConnected());
    EXPECT_EQ (t.reply.at (1), 0x09);
}

TEST_F (ScriptedLink, AFailedLastReportClosesTheLinkAndReadsNothing)
{
    // This frame fits into one report, which is thus also the last. Its failure closes the link,
    // and the queued answer must stay unread, since the request never got out.
    transport->queueWriteResult (-1);
    transport->queueReport (inputReport (0x85, {0x10, 0x09, 0x00, 0x00, 0x7E}));

    KNetTransaction t;
    setFrame (t, pingOf16);
    testing::internal::CaptureStdout();
    link.transact (t);
    const auto out = testing::internal::GetCapturedStdout();

    EXPECT_FALSE (link.isConnected());
    EXPECT_EQ (t.request.status, -1);
    EXPECT_TRUE (transport->getReadTimeouts().empty());
    EXPECT_NE (out.find ("Second Unable to write()"), std::string::npos);
    EXPECT_EQ (logs.count ("Closing USB connection."), 1);
}

TEST_F (ScriptedLink, AClosedLinkLeavesTheReplyUntouched)
{
    link.disconnect();
    KNetTransaction t;
    setFrame (t, pingOf16);
    // A byte put in beforehand shows that the closed link returns before it touches the reply.
    // Callers therefore still find in it what was there before the call.
    t.reply.putByte (0x42);
    t.reply.length = 1;

    link.transact (t);

    EXPECT_TRUE (transport->getWrittenReports().empty());
    EXPECT_EQ (t.reply.length, 1);
    EXPECT_EQ (t.reply.at (0), 0x42);
}

// --- connecting --------------------------------------------------------------------------------

TEST (kvnUSBConnect, OpensTheFirstListedAdapterAndLogsItsStatus)
{
    // Built before the link, so that it catches everything the link logs from its construction on.
    LogCapture logs;
    auto transport = std::make_shared<sim::ScriptedTransport>();
    kvnUSB link (transport, false);

    EXPECT_TRUE (link.connect());
    EXPECT_EQ (link.getStatusText(), kvnUSB::statusReady);
    EXPECT_EQ (logs.count ("Trying to open USB connection."), 1);
    EXPECT_EQ (logs.count ("USB Device Found\n  type: 1781 0e39\n  path: scripted:adapter\n  serial_number: SCRIPTED"),
               1);
    EXPECT_EQ (logs.count ("USB connection ready"), 1);
}

TEST (kvnUSBConnect, TwoCallersRacingOpenTheAdapterOnce)
{
    // The link's reopening thread and the controller's start-up both connect at about the same
    // time: whichever comes second finds the adapter open and leaves it so.
    LogCapture logs;
    auto transport = std::make_shared<sim::ScriptedTransport>();
    kvnUSB link (transport, false);
    std::atomic<int> waiting{2};
    auto caller = [&]
    {
        // Each caller counts itself in and spins until the other has done so too. Without this
        // meeting point the first thread could be finished before the second starts, and nothing
        // would race.
        --waiting;

        while (waiting.load() > 0)
            std::this_thread::yield();

        for (int attempt = 0; attempt < 3; ++attempt)
            EXPECT_TRUE (link.connect());
    };

    std::thread reopening (caller), startUp (caller);
    reopening.join();
    startUp.join();

    // Six connect() calls return true, but the log must show one attempt and no closing: a caller
    // that finds the link open neither opens it again nor closes it under the other.
    EXPECT_TRUE (link.isConnected());
    EXPECT_EQ (logs.count ("Trying to open USB connection."), 1) << logs.getLines().joinIntoString ("|");
    EXPECT_EQ (logs.count ("USB connection ready"), 1);
    EXPECT_EQ (logs.count ("Closing USB connection."), 0);
}

struct MissingCase
{
    const char* name;
    // The three flags follow the steps of opening: start the library, find the adapter in the
    // list, open it. Each case fails at one step and lets the others succeed.
    bool initSucceeds;
    bool listed;
    bool openable;
};

class MissingAdapter : public ::testing::TestWithParam<MissingCase>
{
};

TEST_P (MissingAdapter, StaysClosedAndSaysSoOncePerLoss)
{
    LogCapture logs;
    auto transport = std::make_shared<sim::ScriptedTransport>();
    transport->initSucceeds = GetParam().initSucceeds;
    transport->listed = GetParam().listed;
    transport->openable = GetParam().openable;
    kvnUSB link (transport, false);

    // Five attempts stand for the link's repeated tries in the background. Their messages must
    // appear once, not five times, or a missing adapter would fill the log.
    for (int attempt = 0; attempt < 5; ++attempt)
        EXPECT_FALSE (link.connect());

    EXPECT_EQ (link.getStatusText(), kvnUSB::statusNotOpened);
    EXPECT_EQ (logs.count ("USB connection could not be opened- will continue trying in the background."), 1);
    EXPECT_EQ (logs.count ("Trying to open USB connection."), 1);
    EXPECT_LE (logs.getLines().size(), 4) << logs.getLines().joinIntoString ("|");

    if (!GetParam().initSucceeds)
    {
        // Each failed start of the library is followed by its exit call, one for each of the five
        // attempts, so retries do not pile up half-started state.
        EXPECT_EQ (transport->exitCalls, 5);
    }
}

INSTANTIATE_TEST_SUITE_P (kvnUSB, MissingAdapter,
                          ::testing::Values (MissingCase{"initFails", false, true, true},
                                             MissingCase{"notListed", true, false, true},
                                             MissingCase{"listedButNotOpenable", true, true, false}),
                          [] (const auto& paramInfo) { return std::string (paramInfo.param.name); });

TEST (kvnUSBConnect, ReconnectsAfterUnplugWithOneLogLinePerLoss)
{
    LogCapture logs;
    auto network = std::make_shared<sim::SimNetwork>();
    kvnUSB link (network, false);
    ASSERT_TRUE (link.connect());

    for (int loss = 1; loss <= 2; ++loss)
    {
        network->unplug();
        // The link learns of the loss only from a failed write, so a request has to be sent before
        // it can report itself closed.
        pingQuietly (link);
        EXPECT_FALSE (link.isConnected());

        for (int attempt = 0; attempt < 4; ++attempt)
            EXPECT_FALSE (link.connect());

        network->plugBack();
        EXPECT_TRUE (link.connect());
        // The first connect() has already logged one success, so messages of a successful opening
        // stand at loss + 1 and those of a loss at loss. Connecting again re-arms the message that
        // the four failed attempts wrote only once.
        EXPECT_EQ (logs.count ("could not be opened"), loss);
        EXPECT_EQ (logs.count ("Closing USB connection."), loss);
        EXPECT_EQ (logs.count ("USB connection ready"), loss + 1);
        EXPECT_EQ (logs.count ("USB Device Found\n  type: 1781 0e39\n  path: sim:knet-adapter"), loss + 1)
            << "the adapter found again is logged before the link is ready";
        EXPECT_EQ (logs.count ("Trying to open USB connection."), loss + 1) << "once per loss, not per attempt";
    }
}

// --- why the adapter is not there ---------------------------------------------------------------

/** A scripted adapter whose open fails as the system's does for a node that is not the user's. */
class DeniedTransport final : public sim::ScriptedTransport
{
public:
    // The system error that the next open fails with. A test changes it between attempts to let
    // the same adapter open later.
    int openErrno = EACCES; // 0: it opens

    std::unique_ptr<HidDevice> openPath (const juce::String& path) override
    {
        if (openErrno == 0)
            return sim::ScriptedTransport::openPath (path);

        // The reason is stored before the null result is returned, because the link can ask for it
        // only after the open has failed.
        error = std::strerror (openErrno);
        return nullptr;
    }

    // The text is not cleared when a later open succeeds. That getOpenProblem() is empty then is
    // the link's own doing.
    juce::String getOpenError() const override { return error; }

private:
    juce::String error;
};

// "Not plugged in" and "plugged in but not the user's" are told apart: the second with the system's
// reason and what to do, logged once while it lasts; the link keeps trying, so the adapter plugged in
// again (now the user's) comes online without a restart.
TEST (kvnUSBConnect, AnAdapterThatCannotBeOpenedIsToldApartFromNoAdapter)
{
    LogCapture logs;
    auto transport = std::make_shared<DeniedTransport>();
    // Starts without an adapter in the list: that state has no reason to show. Once the adapter is
    // listed but does not open, the state changes and the system's text is passed on.
    transport->listed = false;
    kvnUSB link (transport, false);

    EXPECT_FALSE (link.connect());
    EXPECT_EQ (link.getAdapterState(), kvnUSB::AdapterState::notFound);
    EXPECT_EQ (link.getOpenProblem(), "");

    transport->listed = true;
    for (int attempt = 0; attempt < 3; ++attempt)
        EXPECT_FALSE (link.connect());

    EXPECT_EQ (link.getAdapterState(), kvnUSB::AdapterState::cannotOpen);
    EXPECT_EQ (link.getOpenProblem(), "Permission denied");
    const auto told = "The adapter is connected but cannot be opened: Permission denied. Install the program's udev "
                      "rule and plug the adapter in again.";
    EXPECT_EQ (kvnUSB::cannotOpenText ("Permission denied"), told);
    EXPECT_EQ (logs.count (juce::String ("USB Device could not be opened: scripted:adapter - ") + told), 1)
        << logs.getLines().joinIntoString ("|");

    transport->openErrno = 0; // plugged in again with the rule in place
    EXPECT_TRUE (link.connect());
    EXPECT_EQ (link.getAdapterState(), kvnUSB::AdapterState::open);
    EXPECT_EQ (link.getOpenProblem(), "");

    link.disconnect();
    EXPECT_EQ (link.getAdapterState(), kvnUSB::AdapterState::notFound) << "lost: not there until found again";
}

// --- capture edge cases on a scripted stream -----------------------------------------------------

class ScriptedCapture : public ScriptedLink
{
protected:
    const Bytes captureRequest{0x10, 0x05, 0x05, 0x00, 0x00, 0x7E}; // CRC bytes do not matter here

    void queueAcknowledge() { transport->queueReport (inputReport (0x85, {0x10, 0x09, 0x12, 0x34, 0x7E})); }

    // Stream reports have no count byte: all 64 bytes are samples, 32 values of 16 bits, low byte
    // first. The value is made unsigned before the shift so that negative samples split cleanly
    // into two bytes.
    void queueSampleReports (int count, int16_t value)
    {
        Bytes report (64);

        for (size_t i = 0; i < 64; i += 2)
        {
            report[i] = static_cast<uint8_t> (static_cast<uint16_t> (value) & 0xFF);
            report[i + 1] = static_cast<uint8_t> (static_cast<uint16_t> (value) >> 8);
        }

        for (int r = 0; r < count; ++r)
            transport->queueReport (report);
    }

    void queueEndReport (int count)
    {
        const auto end = sim::SimMicrophone::endReport (count);
        transport->queueReport (Bytes (end.begin(), end.end()));
    }

    // Runs one capture over whatever has been queued, so the acknowledge, the samples and the end
    // report must be in the script beforehand. The reply is kept for the test because the
    // transaction ends with this call.
    void capture()
    {
        KNetTransaction t;
        setFrame (t, captureRequest);
        t.expectCaptureStream();
        link.transact (t);
        reply = replyBytes (t);
    }

    juce::TemporaryFile wav{".wav"};
    Bytes reply;
};

TEST_F (ScriptedCapture, AnEndPatternAmongTheFirst1300ReportsIsStoredAsSamples)
{
    link.setCaptureFilePath (wav.getFile().getFullPathName());
    queueAcknowledge();
    // 10 sample reports, the early end pattern and 1300 more make 1311 data reports. The pattern
    // comes as the 11th, too early to end the stream; the one after the 1311 does.
    queueSampleReports (10, 100);
    queueEndReport (10); // too early: samples
    queueSampleReports (1300, 100);
    queueEndReport (1311);

    capture();

    EXPECT_EQ (reply, (Bytes{0x10, 0x09, 0x12, 0x34, 0x7E}));
    // The report that ends the stream is counted too, hence 1312.
    EXPECT_EQ (link.getCaptureDataReports(), 1312);
    // Each of the 1311 reports takes 64 places behind the preamble, and the last 128, two reports'
    // worth, are left out: 83904 - 128 = 83776. The early pattern is the 11th report and so starts
    // 10 * 64 places behind the preamble.
    EXPECT_EQ (link.getCapturedSampleCount(), kvnUSB::preambleLength + 1311 * 64 - 128);
    EXPECT_EQ (link.getCaptureBuffer()[kvnUSB::preambleLength + 10 * 64], 0x053F) << "3F 05 read as a sample";
    EXPECT_TRUE (wav.getFile().existsAsFile());
}

TEST_F (ScriptedCapture, FirstReportWithoutAcknowledgeDrainsTheStreamAndWritesNothing)
{
    link.setCaptureFilePath (wav.getFile().getFullPathName());
    // The second byte is 0x00 where an acknowledge has 0x09. The stream that follows is still read
    // to its end, because samples left in the adapter would be taken for the reply to the next
    // request.
    transport->queueReport (inputReport (0x85, {0x10, 0x00, 0x12, 0x34, 0x7E}));
    queueSampleReports (2000, 5);
    queueEndReport (2000);

    capture();

    // A count equal to the preamble length means that no samples are held.
    EXPECT_EQ (link.getCapturedSampleCount(), kvnUSB::preambleLength);
    EXPECT_EQ (transport->getScriptLength(), 0u) << "the stream was drained";
    EXPECT_FALSE (wav.getFile().existsAsFile());
    EXPECT_EQ (logs.count ("Capture failed"), 1);
}

struct BrokenStream
{
    const char* name;
    // Sample reports that arrive after the acknowledge and before the stream goes wrong.
    int reportsBeforeTrouble;
    // True if the next read fails outright; false if the script simply runs out and reads time
    // out.
    bool readError;
};

class BrokenCaptures : public ScriptedCapture, public ::testing::WithParamInterface<BrokenStream>
{
};

TEST_P (BrokenCaptures, EndAsFailedWithoutFile)
{
    link.setCaptureFilePath (wav.getFile().getFullPathName());
    queueAcknowledge();
    queueSampleReports (GetParam().reportsBeforeTrouble, 1000);

    if (GetParam().readError)
        transport->queueError();

    capture();

    // A capture that breaks off is dropped as a whole: no partial samples are kept, no file is
    // written and the level reads as the floor of -120 dB, the same as before any capture.
    EXPECT_EQ (link.getCapturedSampleCount(), kvnUSB::preambleLength);
    EXPECT_FALSE (wav.getFile().existsAsFile());
    EXPECT_EQ (logs.count ("Capture failed"), 1);

    double peak = 0, average = 0;
    link.getCaptureLevel (peak, average);
    EXPECT_EQ (peak, -120.0);
}

// Two cases stop after 2000 reports, one with a read error and one with silence. 8000 reports
// without an end run past the capture buffer, which must end as a failure and not write beyond it.
// The last case has an acknowledge and nothing after it.
INSTANTIATE_TEST_SUITE_P (kvnUSB, BrokenCaptures,
                          ::testing::Values (BrokenStream{"vanishesMidStream", 2000, true},
                                             BrokenStream{"streamStopsWithoutEndReport", 2000, false},
                                             BrokenStream{"longerThanTheCaptureBuffer", 8000, false},
                                             BrokenStream{"acknowledgedButNoSamples", 0, false}),
                          [] (const auto& paramInfo) { return std::string (paramInfo.param.name); });

TEST_F (ScriptedCapture, AGivingUpCaptureWaitsABoundedNumberOfTimeOuts)
{
    // The first read brings the acknowledge and waits up to 40 ms. From then on each read waits 20
    // ms: five bring samples, and 150 time-outs in a row, 150 * 20 ms = 3 s, end the capture.
    queueAcknowledge();
    queueSampleReports (5, 1);
    capture();

    const auto& timeouts = transport->getReadTimeouts();
    ASSERT_FALSE (timeouts.empty());
    EXPECT_EQ (timeouts.front(), 40) << "while nothing has arrived";
    EXPECT_EQ (timeouts.back(), 20);
    EXPECT_EQ (std::count (timeouts.begin(), timeouts.end(), 20), 5 + 150) << "3 s of 20 ms time-outs";
}

TEST (kvnUSBCapture, LevelIsAtTheFloorBeforeAnyCapture)
{
    // The link is never connected here: the level and the count must be readable at any time, with
    // the floor standing for "nothing captured".
    kvnUSB link (std::make_shared<sim::ScriptedTransport>(), false);
    double peak = 0, average = 0;
    link.getCaptureLevel (peak, average);
    EXPECT_EQ (peak, -120.0);
    EXPECT_EQ (average, -120.0);
    EXPECT_EQ (link.getCapturedSampleCount(), kvnUSB::preambleLength);
}
} // namespace
