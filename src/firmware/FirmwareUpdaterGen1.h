#pragma once

#include "firmware/FirmwareProgressSink.h"
#include "firmware/FirmwareStatus.h"
#include "firmware/FirmwareTarget.h"
#include "network/KNetTransaction.h"

#include <array>
#include <atomic>
#include <memory>
#include <mutex>

class kvnKNetEngine;

/** The firmware updater of first-generation devices.

    A device record makes one on first need. The record asks it for the firmware status of its
    version text (model, type, hardware version, micro software version and DSP software version
    joined by single blanks), looks the image up with the name preset to "Not available",
    prepares the update and runs it on the progress window's worker thread.

    The image lookup, the image check, the preparation and the update are virtual so that the
    callers can be tested with a scripted updater; the status mapping is not.
*/
class FirmwareUpdaterGen1
{
public:
    /** Bytes of stored settings the device keeps (saved before an update, written back after). */
    static constexpr int storedSettingsSize = 2048;

    /** What the stored-settings buffer holds when nothing was read into it (erased flash). */
    static constexpr uint8_t erasedByte = 0xFF;

    FirmwareUpdaterGen1();
    virtual ~FirmwareUpdaterGen1();

    FirmwareUpdaterGen1 (const FirmwareUpdaterGen1&) = delete;
    FirmwareUpdaterGen1& operator= (const FirmwareUpdaterGen1&) = delete;

    /** The status of a version text (see FirmwareStatus): the image it finds is the one the node
        runs (its version text, blanks as "_", occurs in the image name): "Up-to-date", 0; the
        image is embedded: "Update available.", 1; no image, or one that is not embedded:
        "Up-to-date", 0xFF. */
    uint8_t getFirmwareStatus (const juce::String& versionText, juce::String& statusText);

    /** The newest image for the model and hardware in the version text. False when none fits;
        imageName then keeps what the caller put there. */
    virtual bool findImageName (const juce::String& versionText, juce::String& imageName);

    /** True when an image of that name is embedded. */
    virtual bool hasImage (const juce::String& imageName) const;

    /** Keeps target, engine and window, clears the abort flag, erases the stored-settings buffer
        and reads the image. False when the image cannot be opened or read. Sends nothing. The
        update asks the engine for the target's address by its serial at every step. */
    virtual bool prepare (const FirmwareTarget& target, const juce::String& imageName, kvnKNetEngine* engine,
                          FirmwareProgressSink* window);

    /** The target prepared last. */
    FirmwareTarget getTarget() const { return target; }

    /** The whole update of the prepared target, on the calling thread. True when it completed. */
    virtual bool runUpdate();

    /** The unit's barcode text; the device record writes it before an update. */
    void setBarcodeText (const juce::String& text);
    juce::String getBarcodeText() const;

    /** The last step text. */
    juce::String getStatusText() const;

    /** Asks a running update to stop at its next step. */
    void requestAbort() { abortRequested = true; }
    bool isAbortRequested() const { return abortRequested.load(); }

    const std::array<uint8_t, storedSettingsSize>& getStoredSettings() const { return storedSettings; }

    /** The image read by the last successful prepare(); empty before. */
    const juce::MemoryBlock& getImage() const { return image; }
    const juce::String& getImageName() const { return imageName; }

protected:
    /** Sets the status text and shows it in the progress window, if there is one. */
    void reportStatus (const juce::String& text);

private:
    KNetTransaction transaction;
    std::array<uint8_t, storedSettingsSize> storedSettings;
    mutable std::mutex textLock;
    juce::String statusText;
    juce::String barcodeText;
    juce::String imageName;
    juce::MemoryBlock image;
    FirmwareTarget target;
    kvnKNetEngine* engine = nullptr;
    FirmwareProgressSink* window = nullptr;
    std::atomic<bool> abortRequested{false};
};
