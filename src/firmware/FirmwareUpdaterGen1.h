#pragma once

#include "firmware/FirmwareImages.h"
#include "firmware/FirmwareProgressSink.h"
#include "firmware/FirmwareStatus.h"
#include "firmware/FirmwareTarget.h"
#include "network/KNetTransaction.h"

#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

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

    /** The node's flash as the update uses it (24-bit addresses, 512-byte sectors). */
    static constexpr uint32_t sectorBytes = 512;
    static constexpr uint32_t confirmByteAddress = 0x000002; ///< read after the handler erase, 0xB7 at the end
    static constexpr uint32_t handlerStart = 0x3C00, handlerEnd = 0x3E00;
    static constexpr uint32_t programStart = 0x4000, programEnd = 0x7C00; ///< its last byte the start byte
    static constexpr uint32_t startByteAddress = programEnd - 1;          ///< 0x00 to write, 0x55 when done
    static constexpr uint32_t storedSettingsAddress = 0x7600;             ///< two sectors
    static constexpr int storedSettingsFlashBytes = 1024;
    static constexpr int storedSettingsBlock = 32;
    static constexpr int blockBytes = 50;        ///< data bytes of one write
    static constexpr uint8_t restoreMark = 0x55; ///< first stored byte of settings worth restoring
    static constexpr uint8_t startByteDone = 0x55, confirmDone = 0xB7, startByteWriting = 0x00;

    /** The barcode text the update writes back: shorter than this ... */
    static constexpr int barcodeCapacity = 750;
    /** ... and within one request with its 8 bytes of framing. */
    static constexpr int maxBarcodeBytes = KNetBuffer::defaultCapacity - 8;

    /** The pause after the restart request and before the DSP steps, and each pass of the wait
        for the restarted node, of which there are at most waitPasses (about a minute). */
    static constexpr int pauseMs = 300;
    static constexpr int waitPasses = 200;

    explicit FirmwareUpdaterGen1 (std::shared_ptr<const FirmwareImages> images = FirmwareImages::installed());
    virtual ~FirmwareUpdaterGen1();

    /** The five fields of a firmware key ("Q207A 3 0013 0300 0300"). */
    struct Key
    {
        juce::String model, type, hardware, micro, dsp;
    };

    /** Splits a key, leading white space removed, at every blank (empty fields kept). False unless
        it has exactly five fields. */
    static bool parseImageName (const juce::String& key, Key& fields);

    FirmwareUpdaterGen1 (const FirmwareUpdaterGen1&) = delete;
    FirmwareUpdaterGen1& operator= (const FirmwareUpdaterGen1&) = delete;

    /** The status of a firmware key (see FirmwareStatus): the image it finds is the one the node
        runs (its key, blanks as "_", occurs in the image name): "Up-to-date", 0; the image is
        embedded: "Update available.", 1; no image, or one that is not embedded: "Up-to-date", -1. */
    int getFirmwareStatus (const juce::String& versionText, juce::String& statusText);

    /** The newest image for the key: the first table row whose text occurs in the upper-cased key
        decides; a row with variants takes the DSP version's fourth character (a DSP version
        shorter than that gets no image). False when none fits; imageName then keeps what the
        caller put there. Does not check that the image exists. */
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

    /** The whole update of the prepared target, on the calling thread. True when it completed and
        the booted node runs the image. */
    virtual bool runUpdate();

    /** The unit's barcode text, which the update writes back; the device record hands it over
        after the preparation. False (the text kept as it was) when it would not fit the request. */
    bool setBarcodeText (const juce::String& text);

    /** The folder where the node's stored settings are kept as "<serial>.bin" before the flash is
        erased; whoever makes the updater knows it. Without a folder the update does not start. */
    void setStoredSettingsFolder (const juce::File& folder);
    juce::File getStoredSettingsFile() const;

    /** "<serial>.unfinished" beside the copy: written before the program area (which holds the
        stored settings) is erased, removed once the settings are back in the node. While it lies
        there the copy holds the node's settings and the node's flash does not: a rerun takes the
        settings from the copy, never from the node, and leaves the copy as it is. */
    juce::File getUnfinishedMarkFile() const;
    static constexpr const char* unfinishedMarkExtension = ".unfinished";
    juce::String getBarcodeText() const;

    /** The last step text. */
    juce::String getStatusText() const;

    const std::array<uint8_t, storedSettingsSize>& getStoredSettings() const { return storedSettings; }

    /** Opens the named image; false when the store has none of that name. */
    bool openImage (const juce::String& name);

    /** Reads the opened image: unscrambles it, reads its HEX text and copies the lower 32 KB into
        the image area (filled either way). False, with the failed flag set, on an error of the
        text; the error code is getLoadError(). */
    bool loadHexImage();
    int getLoadError() const { return loadError; }

    bool hasFailed() const { return failed.load(); }

    /** The image area of the last load: 32768 bytes. */
    const std::vector<uint8_t>& getImage() const { return image; }
    const juce::String& getImageName() const { return imageName; }

    //==============================================================================
    // The steps of the update, each false (with the failed flag set) at the first request that
    // is not acknowledged; the ones that send to the node fail at once while it has no address.
    bool eraseHandlerSector();
    bool writeHandler();
    bool readStoredSettings();
    bool saveStoredSettingsFile();

    /** Takes the settings from the copy of an update that did not finish (getUnfinishedMarkFile);
        false when there is none, or it cannot be read. */
    bool takeKeptStoredSettings();
    bool markUnfinished();
    bool initWriting();
    bool eraseFlash();
    bool writeMicroFlash();
    bool writeDspFlash();
    bool confirmUpdate();
    bool finishUpdate();
    bool eraseStoredSettings();
    bool writeStoredSettings();
    void sendStartApplication();
    void sendBoot();

    /** Forgets the node's address, then looks for the restarted node (presence check, discovery,
        the master level again) until it answers at an address, at most waitPasses times and not
        after the window asked to stop. */
    bool waitForNode();

protected:
    /** Sets the status text and shows it in the progress window, if there is one. */
    void reportStatus (const juce::String& text);

private:
    /** One request to the node at its current address: built by `build` after the address; true
        when acknowledged with at least `dataBytes` bytes of data. */
    bool request (const std::function<void (KNetTransaction&, uint8_t)>& build, int dataBytes = 0);
    bool erase (uint32_t address);
    bool write (uint32_t address, const uint8_t* bytes, int count);
    bool read (uint32_t address, uint8_t* bytes, int count);
    bool writeProgram (uint32_t imageOffset);
    bool fail (const juce::String& why);
    void say (const juce::String& text, bool show);
    void showProgress (double value);
    void broadcastRefresh();
    void pause (int ms);
    bool stopRequested() const;
    bool runSteps();

    /** Writes the saved settings back (with the restore flag) and boots the node; true when it got
        to the boot. */
    bool restoreAndBoot();

    /** The node, booted, is seen again running the image (FirmwareRestartWatch); false, failed,
        with the reason otherwise. */
    bool confirmRestart();

    std::shared_ptr<const FirmwareImages> images;
    std::unique_ptr<juce::InputStream> imageStream;
    std::atomic<bool> failed{false};
    int loadError = 0;
    KNetTransaction transaction;
    std::array<uint8_t, storedSettingsSize> storedSettings;
    mutable std::mutex textLock;
    juce::String statusText;
    juce::String barcodeText;
    juce::String imageName;
    std::vector<uint8_t> image;
    FirmwareTarget target;
    kvnKNetEngine* engine = nullptr;
    FirmwareProgressSink* window = nullptr;
    juce::File storedSettingsFolder;
    bool restore = false;
};
