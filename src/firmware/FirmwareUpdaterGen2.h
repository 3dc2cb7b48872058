#pragma once

#include "firmware/FirmwareProgressSink.h"
#include "firmware/FirmwareStatus.h"
#include "firmware/FirmwareTarget.h"
#include "network/KNetTransaction.h"

#include <atomic>
#include <memory>
#include <mutex>

class kvnKNetEngine;

/** The firmware updater of second-generation devices and of the adapter.

    The adapter node holds one from its construction; a device record makes one on first need.
    Callers ask for the firmware status of a version text, look the image up with the name
    preset to "Not available", prepare, and - only when no update of this updater is running -
    mark it running and run the update on the progress window's worker thread.

    The image lookup, the preparation and the update are virtual so that the callers can be
    tested with a scripted updater; the status mapping and the running flag are not.
*/
class FirmwareUpdaterGen2
{
public:
    FirmwareUpdaterGen2();
    virtual ~FirmwareUpdaterGen2();

    FirmwareUpdaterGen2 (const FirmwareUpdaterGen2&) = delete;
    FirmwareUpdaterGen2& operator= (const FirmwareUpdaterGen2&) = delete;

    /** Sets the status text to "Up-to-date.", lets findImageName() change it and copies it to
        statusText. Returns 0 for "Up-to-date.", 1 for "Update available." and 0xFF for any other
        text (no image for the model or hardware, or a version text that cannot be read). */
    uint8_t getFirmwareStatus (const juce::String& versionText, juce::String& statusText);

    /** Chooses the newest image for the model and hardware in the version text and sets the
        status text. False when none fits; imageName then keeps what the caller put there. */
    virtual bool findImageName (const juce::String& versionText, juce::String& imageName);

    /** Keeps the window, the engine and the target (the update asks the engine for the target's
        current address at every step, so it follows a device whose address changes), takes the
        image name, clears progress and failure and opens the image. False when the image cannot be
        opened, and while an update runs (its image is not swapped under it). Sends nothing. */
    virtual bool prepare (const FirmwareTarget& target, const juce::String& imageName, kvnKNetEngine* engine,
                          FirmwareProgressSink* window);

    /** The target prepared last. */
    FirmwareTarget getTarget() const;

    /** The whole update, on the calling thread. The outcome is hasFailed(); the running flag is
        clear when it returns. Callers mark the updater running first (markRunningIfIdle). */
    virtual void runUpdate();

    /** Sets the running flag with progress 0 when it is clear; false when an update already runs.
        The check and the setting are one step, so two starters cannot both run. */
    bool markRunningIfIdle();

    bool isRunning() const { return running.load(); }
    double getProgress() const { return progress.load(); }
    bool hasFailed() const { return failed.load(); }

    /** The status text of the last lookup ("Up-to-date.", "Update available.", "Up-to-date"). */
    juce::String getStatusText() const;

    /** The step the last update reached ("Initializing...", ...). */
    juce::String getMessage() const;
    juce::String getImageName() const;

protected:
    void setStatusText (const juce::String& text);

    /** Progress and step text: kept, and shown in the progress window if there is one. */
    void report (double newProgress, const juce::String& message);

    /** Ends a run: the failure flag as given, the running flag cleared. */
    void finishRun (bool runFailed);

private:
    KNetTransaction transaction;
    mutable std::mutex textLock;
    juce::String statusText;
    juce::String message;
    juce::String imageName;
    std::unique_ptr<juce::InputStream> image;
    FirmwareTarget target; // guarded by textLock: prepared on one thread, read by the worker
    kvnKNetEngine* engine = nullptr;
    FirmwareProgressSink* window = nullptr;
    std::atomic<bool> running{false};
    std::atomic<bool> failed{false};
    std::atomic<double> progress{0.0};
};
