#pragma once

#include "network/HidTransport.h"

#include <cstdint>
#include <deque>
#include <vector>

namespace sim
{
/** A HID transport that plays a script: each read returns the next scripted report, time-out or
    error, and every written report is kept. When the script is used up, reads time out at once.
    Tests and the fuzz targets feed the link byte sequences that no well-behaved adapter sends. */
class ScriptedTransport : public HidTransport
{
public:
    static const juce::String devicePath;

    using Bytes = std::vector<uint8_t>;

    bool init() override { return initSucceeds; }
    void exit() override { ++exitCalls; }
    std::vector<HidDeviceInfo> enumerate (uint16_t vendorId, uint16_t productId) override;
    std::unique_ptr<HidDevice> openPath (const juce::String& path) override;

    /** The next read returns these bytes (the report as read, without report id). */
    void queueReport (Bytes report);
    void queueTimeout();
    void queueError();
    void clearScript();
    size_t getScriptLength() const { return script.size(); }

    /** Results of the next writes, in order; after them every write succeeds. */
    void queueWriteResult (int result);

    const std::vector<Bytes>& getWrittenReports() const { return written; }
    const std::vector<int>& getReadTimeouts() const { return readTimeouts; }
    void clearRecords();

    bool initSucceeds = true;
    bool listed = true;
    bool openable = true;
    bool keepRecords = true;
    int exitCalls = 0;

    int write (const uint8_t* report, size_t length);
    int read (uint8_t* buffer, size_t capacity, int timeoutMs);

private:
    struct ScriptedRead
    {
        int result = 0; // > 0: report, 0: time-out, -1: error
        Bytes report;
    };

    std::deque<ScriptedRead> script;
    std::deque<int> writeResults;
    std::vector<Bytes> written;
    std::vector<int> readTimeouts;
};
} // namespace sim
