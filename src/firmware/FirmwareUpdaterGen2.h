#pragma once

#include "firmware/FirmwareImages.h"
#include "firmware/FirmwareProgressSink.h"
#include "firmware/FirmwareStatus.h"
#include "firmware/FirmwareTarget.h"
#include "network/KNetTransaction.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>

class kvnKNetEngine;

/** The firmware updater of second-generation devices and of the adapter.

    The adapter node holds one from its construction; a device record makes one on first need.
    Callers ask for the firmware status of a version text, look the image up with the name
    preset to "Not available", prepare, and - only when no update of this updater is running -
    mark it running and run the update on the progress window's worker thread.

    The update: a header request with the image's length and byte sum, seven seconds in which a
    device gets a refresh broadcast every second, then the image in data requests of up to 115
    bytes, each acknowledged, no retry. The node flashes and restarts by itself afterwards, and the
    update succeeds only when it is seen again running the image's build. The
    target's address is asked of the engine's node table before every request, so a device that
    moves is followed; a target without address is never sent anything.
*/
class FirmwareUpdaterGen2
{
public:
    static constexpr uint8_t opSystem = 0x15;
    static constexpr uint8_t subUpload = 0x2F;
    static constexpr uint8_t partHeader = 0x02;
    static constexpr uint8_t partData = 0x03;
    static constexpr int maxChunk = 115;
    static constexpr int waitSeconds = 7;
    static constexpr int secondMs = 1000;
    static constexpr int headerPauseMs = 200;

    explicit FirmwareUpdaterGen2 (std::shared_ptr<const FirmwareImages> images = FirmwareImages::installed());
    virtual ~FirmwareUpdaterGen2();

    FirmwareUpdaterGen2 (const FirmwareUpdaterGen2&) = delete;
    FirmwareUpdaterGen2& operator= (const FirmwareUpdaterGen2&) = delete;

    /** Model, hardware and build of a firmware key or of the adapter's version text. */
    struct Version
    {
        juce::String model, hardware, build;
    };

    /** Splits the text at blanks (double quotes group a field). Fewer than five fields: all empty.
        The adapter ("ORV Adapter ...") has a two-word model, its hardware in field 4 and its build
        as the fourth "."-part of field 5; any other node the model in field 1, the hardware in
        field 3 and the build in field 5. */
    static Version parseVersion (const juce::String& text);

    /** "hw0_2_x" for the hardware "0.2.0" ("0000" reads as "0.0.0"); empty when the hardware does
        not have three parts. */
    static juce::String hardwarePattern (const juce::String& hardware);

    /** Sets the status text to "Up-to-date.", looks the image up with an empty name and maps the
        status text: "Up-to-date." 0, "Update available." 1, anything else -1. */
    int getFirmwareStatus (const juce::String& versionText, juce::String& statusText);

    /** Chooses the newest image for the model and hardware in the version text and sets the
        status text. True only when the image (or the caller's preset name, when the table has no
        row for the model) exists in the store. */
    virtual bool findImageName (const juce::String& versionText, juce::String& imageName);

    /** Keeps the window, the engine and the target, takes the image name, clears the flags and
        opens the image. False when the image cannot be opened, and while an update runs (its image
        is not swapped under it). Sends nothing. */
    virtual bool prepare (const FirmwareTarget& target, const juce::String& imageName, kvnKNetEngine* engine,
                          FirmwareProgressSink* window);

    /** The target prepared last. */
    FirmwareTarget getTarget() const;

    /** The whole update, on the calling thread, up to the node seen again with the image's build.
        The outcome is hasFailed(); the running flag is clear when it returns. Callers mark the
        updater running first (markRunningIfIdle). */
    virtual void runUpdate();

    /** Sets the running flag when it is clear; false when an update already runs. */
    bool markRunningIfIdle();

    bool isRunning() const { return running.load(); }
    double getProgress() const { return progress.load(); }
    bool hasFailed() const { return failed.load(); }

    /** The status text of the last lookup ("Up-to-date.", "Update available.", "Up-to-date"). */
    juce::String getStatusText() const;

    /** The step the last update reached ("Initializing...", ...). */
    juce::String getMessage() const;
    juce::String getImageName() const;

    //==============================================================================
    // The steps, public for the tests

    /** Header request with the image's length and byte sum; false (failed) when not acknowledged
        or when the target has no address. */
    bool sendImageHeader();

    /** The seven-second wait with its broadcasts, then the data (unless the wait failed). */
    void uploadImage();

    /** The image in data requests; the first one not acknowledged ends it, failed. */
    void sendImageData();

    /** The node restarted with the image: it is seen again running the image's build
        (FirmwareRestartWatch); failed, the reason as the message, otherwise. */
    void confirmRestart();

    /** The build an image carries: the last of the four numbers after "sw" in its name
        ("_Q201A_sw1_12_2_5047_hw0_2_0_bin": 5047); 0 when the name has none. */
    static int imageBuild (const juce::String& imageName);

    /** The sum of all image bytes as unsigned bytes, wrapping at 32 bits. */
    uint32_t imageByteSum() const;

    /** The bytes the next data request carries from `data`: one at a time while fewer than 115
        minus the 0x7D and 0x7E bytes taken so far have been taken. */
    static int chunkLength (const uint8_t* data, size_t remaining);

    /** The header request: [address][0x15][0x2F][0x02][length][sum][0 0 0 0], length 19. */
    static void buildHeader (KNetTransaction& t, uint8_t address, uint32_t length, uint32_t sum);

    /** A data request: [address][0x15][0x2F][0x03][bytes], length n + 7. */
    static void buildData (KNetTransaction& t, uint8_t address, const uint8_t* bytes, int count);

protected:
    void setStatusText (const juce::String& text);

    /** The step text: kept, logged with a tab, and shown in the window when `show` is set. */
    void say (const juce::String& text, bool show);
    void setProgress (double value);

    /** Marks the update failed and not running, logs the reason and tells the window. */
    void fail (const juce::String& reason);

    /** Ends a run: the failure flag as given, the running flag cleared. */
    void finishRun (bool runFailed)
    {
        failed = runFailed;
        running = false;
    }

    /** True when the window asks the update to end (which fails it). Looked at only before the
        header: from then on the node expects the image, and the update runs to its end. */
    bool stopRequested() const;

private:
    /** The build the node runs now (the fourth part of its microcontroller version); nothing while
        it does not answer. The adapter is asked at its address once its USB device is back; a
        device is looked for first, as it restarts without its address. */
    std::optional<juce::String> runningBuild();

    int targetAddress() const;
    void pause (int ms) const;

    std::shared_ptr<const FirmwareImages> images;
    KNetTransaction transaction;
    mutable std::mutex textLock;
    juce::String statusText;
    juce::String message;
    juce::String imageName;
    std::unique_ptr<juce::InputStream> imageStream;
    juce::MemoryBlock imageCopy; // only for a stream that does not lie in memory
    const uint8_t* imageData = nullptr;
    size_t imageSize = 0;
    FirmwareTarget target; // guarded by textLock: prepared on one thread, read by the worker
    kvnKNetEngine* engine = nullptr;
    FirmwareProgressSink* window = nullptr;
    std::atomic<bool> running{false};
    std::atomic<bool> failed{false};
    std::atomic<double> progress{0.0};
};
