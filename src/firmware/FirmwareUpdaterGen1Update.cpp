/*
 * Updates one first-generation node over KNet, one request at a time. runSteps rewrites the
 * handler, saves the node's stored settings and then passes two programs through the same flash
 * range: the microcontroller's, followed by a restart, and the DSP's. Afterwards runUpdate
 * confirms, sends the barcode text, restores marked settings, boots the node and watches which
 * firmware comes up. Each flash access ends in request, which uses the shared transaction and
 * looks up the node's address anew. The settings copy and its mark file outlive a failed run for
 * the next one to use.
 */
#include "firmware/FirmwareUpdaterGen1.h"

#include "firmware/FirmwareRestartWatch.h"
#include "network/KNetProtocol.h"
#include "network/kvnKNetEngine.h"
#include "platform/BoundedFileRead.h"
#include "platform/Sleeper.h"

#include <algorithm>
#include <cstring>

namespace
{
constexpr uint8_t opSystem = 0x15;
constexpr uint8_t subErase = 0x30;
constexpr uint8_t subWrite = 0x06;
constexpr uint8_t subBarcode = 0x19;
constexpr uint8_t opRead = 0x07;
constexpr uint8_t opStartApplication = 0x32;
constexpr uint8_t opBoot = 0x1A;
constexpr int replyFraming = 5; // address, acknowledgement, CRC and flag around the data

// Sends the address as three bytes, highest first: 0x012345 goes out as 0x01, 0x23, 0x45. Bits
// above the lowest 24 are dropped.
void putAddress (KNetTransaction& t, uint32_t address)
{
    t.putByte (static_cast<uint8_t> (address >> 16));
    t.putByte (static_cast<uint8_t> (address >> 8));
    t.putByte (static_cast<uint8_t> (address));
}
} // namespace

//==============================================================================
bool FirmwareUpdaterGen1::runUpdate()
{
    juce::Logger::writeToLog ("Update Started");
    failed = false;
    restore = true;

    if (engine == nullptr || target.currentAddress (engine) <= 0)
        return fail ("Node not found!");

    // Asked before the first request: the program erase also destroys the settings in the node, so
    // there must be a place for their copy by then.
    if (getStoredSettingsFile() == juce::File())
        return fail ("No folder for the stored settings!");

    if (!runSteps())
        return false;

    // The node runs the new programs now: whatever the confirmation and the barcode text give,
    // its stored settings go back and it is booted; a failure is told afterwards.
    showProgress (0.75);
    say ("Confirming update...", true);
    broadcastRefresh();
    // Neither confirmUpdate nor finishUpdate calls fail, so their results can wait until the
    // settings are back and the node is booted.
    const bool confirmed = confirmUpdate();

    showProgress (0.8);
    say ("Finishing update...", true);
    broadcastRefresh();
    const bool finished = finishUpdate();

    showProgress (0.85);
    broadcastRefresh();

    // Once the settings are back in the node (or there were none worth keeping), a later update
    // reads them from the node again.
    if (restoreAndBoot())
        getUnfinishedMarkFile().deleteFile();

    // If restoreAndBoot has failed, it has already told its own reason, and that one stands.
    if (!failed && (!confirmed || !finished))
        return fail (confirmed ? "The barcode text was not taken!" : "The update was not confirmed!");

    return !failed && confirmRestart();
}

// Stops at the first step that fails; that step has already called fail, so false is simply passed
// up. The order matters: the settings are saved before eraseFlash, and the DSP program may follow
// only once the node is back from starting the first program, since both use the same flash range.
bool FirmwareUpdaterGen1::runSteps()
{
    struct Row
    {
        double progress; // negative: unchanged
        const char* message;
        bool shown;
        bool (FirmwareUpdaterGen1::*step)();
    };

    const Row beforeRestart[] = {
        {0.1, "Updating firmware handler 1...", false, &FirmwareUpdaterGen1::eraseHandlerSector},
        {-1.0, "Updating firmware handler 2...", false, &FirmwareUpdaterGen1::writeHandler},
        {0.1, "Reading Stored settings...", true, &FirmwareUpdaterGen1::readStoredSettings},
        {0.2, "Init writing (uC)...", true, &FirmwareUpdaterGen1::initWriting},
        {0.25, "Erasing flash (uC)...", true, &FirmwareUpdaterGen1::eraseFlash},
        {0.35, "Writing flash (uC)...", true, &FirmwareUpdaterGen1::writeMicroFlash},
    };

    // A stop asked for is heeded only here, before the first request: the handler erase already
    // changes the node's flash, and a node left halfway has no working firmware.
    if (stopRequested())
        return fail ("Update stopped.");

    for (const auto& row : beforeRestart)
    {
        if (row.progress >= 0.0)
            showProgress (row.progress);

        if (row.step == &FirmwareUpdaterGen1::eraseHandlerSector && window != nullptr)
            window->showStatus ("Initializing...");

        say (row.message, row.shown);

        if (row.step != &FirmwareUpdaterGen1::eraseFlash)
            broadcastRefresh();

        // The erase takes the node's stored settings with the program: from here on the copy is
        // the only place that holds them, until they are written back.
        if (row.step == &FirmwareUpdaterGen1::eraseFlash && !markUnfinished())
            return false;

        if (!(this->*row.step)())
            return false;

        if (row.step == &FirmwareUpdaterGen1::readStoredSettings)
        {
            broadcastRefresh();
            // Settings whose first byte is not restoreMark are not written back. This also applies
            // to settings taken from a kept copy.
            restore = storedSettings[0] == restoreMark;
        }
    }

    showProgress (0.45);
    say ("Updating software (uC)...", true);
    broadcastRefresh();
    // The acknowledgement is not looked at; whether the node came up shows in waitForNode, which
    // needs an answered ping.
    sendStartApplication();

    if (!waitForNode())
        return false;

    showProgress (0.6);
    say ("Init writing (DSP)...", true);
    broadcastRefresh();
    pause (pauseMs);

    if (!initWriting())
        return false;

    showProgress (0.6);
    say ("Erase flash (DSP)...", true);

    // These are the same sectors as before. The mark has been in place since the first erase, so
    // markUnfinished is not called again.
    if (!eraseFlash())
        return false;

    showProgress (0.65);
    say ("Writing flash (DSP)...", true);
    broadcastRefresh();
    return writeDspFlash();
}

// Returns false before the boot is sent if the settings cannot be erased or written. runUpdate
// then leaves the mark file in place, so the next run takes the settings from the copy again.
bool FirmwareUpdaterGen1::restoreAndBoot()
{
    if (restore)
    {
        say ("Erase stored settings...", false);

        if (!eraseStoredSettings())
            return false;

        say ("writeStoredSector", false);
        showProgress (0.9);
        broadcastRefresh();

        if (!writeStoredSettings())
            return false;

        broadcastRefresh();
        showProgress (0.95);
    }

    showProgress (1.0);
    say ("Booting monitor...", true);
    sendBoot();
    return true;
}

// Succeeds only when the node answers with a firmware key that occurs in the image name. The
// lambdas supply the running key, the comparison and the pause; an empty optional means no answer
// yet. Fields A, B, 1, 2, 3 join to "A B 1 2 3" and match an image name containing "A_B_1_2_3".
bool FirmwareUpdaterGen1::confirmRestart()
{
    say (FirmwareRestartWatch::waitingText, true);

    FirmwareRestartWatch::Node node;
    node.running = [this]() -> std::optional<juce::String>
    {
        Key key;

        if (FirmwareRestartWatch::lookForDevice (*engine, target) <= 0 ||
            !engine->queryNodeInfo (static_cast<uint32_t> (target.getSerial()), key.model, key.type, key.hardware,
                                    key.micro, key.dsp))
            return std::nullopt;

        return juce::StringArray (key.model, key.type, key.hardware, key.micro, key.dsp).joinIntoString (" ");
    };
    // The node runs the image when its firmware key, blanks as "_", is in the image's name.
    node.isImage = [this] (const juce::String& key)
    { return key.trim().isNotEmpty() && imageName.contains (key.replaceCharacter (' ', '_')); };
    node.pause = [this] (int ms) { pause (ms); };

    const auto outcome = FirmwareRestartWatch::watch (node);

    if (outcome != FirmwareRestartWatch::Outcome::runsImage)
        return fail (FirmwareRestartWatch::reasonOf (outcome));

    say ("The node runs the new firmware.", false);
    return true;
}

// Makes up to waitPasses attempts to find the node. An address alone is not enough: the node must
// also acknowledge one of two pings, or its address is cleared again before the next pass.
bool FirmwareUpdaterGen1::waitForNode()
{
    showProgress (0.5);
    broadcastRefresh();
    pause (pauseMs);

    // The node restarts without its address: the table forgets it, discovery gives it a new one.
    if (const int address = target.currentAddress (engine); address > 0)
        engine->clearNodeId (address);

    for (int pass = 0; pass < waitPasses; ++pass)
    {
        say ("Waiting node back (uC)...", true);

        if (const int address = FirmwareRestartWatch::lookForDevice (*engine, target); address > 0)
        {
            say ("Node is back (uC)...", true);
            const auto ping = [] (KNetTransaction& t, uint8_t a)
            {
                t.startRequest (a, KNetProtocol::Opcode::ping);
                t.finishRequest();
            };

            if (request (ping) || request (ping))
                return true;

            engine->clearNodeId (address);
        }

        pause (pauseMs);
    }

    return fail ("Node did not come back!");
}

//==============================================================================
bool FirmwareUpdaterGen1::eraseHandlerSector()
{
    // Only the arrival of the reply counts here; the byte read is not used.
    uint8_t byte = 0;

    if (!erase (handlerStart) || !read (confirmByteAddress, &byte, 1))
        return fail ("No Ack received!");

    return true;
}

// Writes the handler and reads each block back. A missing reply ends the loop at once, while a
// mismatch is remembered and told after the last block. The image is indexed by the flash address
// itself, so it must reach at least to handlerEnd.
bool FirmwareUpdaterGen1::writeHandler()
{
    bool differs = false;
    std::array<uint8_t, blockBytes> back{};

    for (uint32_t address = handlerStart; address < handlerEnd; address += blockBytes)
    {
        // The last block may be shorter: 300 bytes in blocks of 128, for example, give counts of
        // 128, 128 and 44.
        const int count = static_cast<int> (std::min<uint32_t> (blockBytes, handlerEnd - address));
        const auto* bytes = image.data() + address;

        if (!write (address, bytes, count) || !read (address, back.data(), count))
            return fail ("No Ack received!");

        if (std::memcmp (bytes, back.data(), static_cast<size_t> (count)) != 0)
            differs = true; // the remaining blocks are still written
    }

    return !differs || fail ("Firmware handler verify failed!");
}

bool FirmwareUpdaterGen1::readStoredSettings()
{
    // After an update that failed past the erase the node's flash holds no settings of its own:
    // those of the copy go back, and the copy stays as it is.
    if (takeKeptStoredSettings())
        return true;

    for (int offset = 0; offset < storedSettingsFlashBytes; offset += storedSettingsBlock)
        if (!read (storedSettingsAddress + static_cast<uint32_t> (offset), storedSettings.data() + offset,
                   storedSettingsBlock))
            return fail ("No Ack received!");

    return saveStoredSettingsFile();
}

bool FirmwareUpdaterGen1::saveStoredSettingsFile()
{
    const auto file = getStoredSettingsFile();

    if (file == juce::File() || !file.getParentDirectory().createDirectory())
        return fail ("Stored settings could not be saved!");

    // Written beside the earlier copy and moved over it: a failed write keeps that copy.
    juce::TemporaryFile temporary (file);

    {
        // The stream lives only in this block, so the file is closed before it is moved; some
        // platforms refuse to move an open file.
        auto out = temporary.getFile().createOutputStream();

        if (out == nullptr || !out->write (storedSettings.data(), storedSettings.size()))
            return fail ("Stored settings could not be saved!");

        out->flush();

        // Buffered data may fail only when it reaches the disk, so the status is asked after the
        // flush.
        if (out->getStatus().failed())
            return fail ("Stored settings could not be saved!");
    }

    if (!temporary.overwriteTargetFileWithTemporary())
        return fail ("Stored settings could not be saved!");

    return true;
}

// Gives true only if the mark exists and the copy yields exactly as many bytes as storedSettings
// holds. Otherwise readStoredSettings turns to the node. The bytes pass through a separate block,
// so an unusable copy leaves storedSettings untouched.
bool FirmwareUpdaterGen1::takeKeptStoredSettings()
{
    const auto mark = getUnfinishedMarkFile();
    const auto copy = getStoredSettingsFile();

    if (mark == juce::File() || !mark.existsAsFile())
        return false;

    juce::MemoryBlock kept;

    if (BoundedFileRead::readFile (copy, storedSettings.size(), kept) != BoundedFileRead::Outcome::ok ||
        kept.getSize() != storedSettings.size())
    {
        juce::Logger::writeToLog ("Firmware update: the stored settings kept in " + copy.getFullPathName() +
                                  " cannot be read; those of the node are read");
        return false;
    }

    std::memcpy (storedSettings.data(), kept.getData(), storedSettings.size());
    juce::Logger::writeToLog ("Firmware update: an earlier update of " + juce::String (target.getSerial()) +
                              " did not finish; its stored settings are taken from " + copy.getFullPathName());
    return true;
}

// Puts the mark in place before the first program erase, and ends the update if that fails.
// Without it, a run after a failed one would read the erased flash and save that over the copy. A
// mark from an earlier run serves as it is: only its existence is tested.
bool FirmwareUpdaterGen1::markUnfinished()
{
    const auto mark = getUnfinishedMarkFile();

    if (mark.existsAsFile() || mark.replaceWithText ("The firmware update of " + juce::String (target.getSerial()) +
                                                     " has not finished: " + getStoredSettingsFile().getFileName() +
                                                     " holds the node's stored settings.\n"))
        return true;

    return fail ("Stored settings could not be saved!");
}

bool FirmwareUpdaterGen1::initWriting()
{
    return write (startByteAddress, &startByteWriting, 1) || fail ("No Ack received!");
}

// The upper bound is included, unlike in writeProgram. With a start of 0x2000, an end of 0x4000
// and sectors of 0x1000, for example, the sectors at 0x2000, 0x3000 and 0x4000 are erased.
bool FirmwareUpdaterGen1::eraseFlash()
{
    for (uint32_t address = programStart; address <= programEnd; address += sectorBytes)
        if (!erase (address))
            return fail ("No Ack received!");

    return true;
}

// Fills the range from programStart up to, but not including, programEnd. eraseFlash must have run
// before, and the image must hold the whole range counted from imageOffset.
bool FirmwareUpdaterGen1::writeProgram (uint32_t imageOffset)
{
    for (uint32_t address = programStart; address < programEnd; address += blockBytes)
    {
        const int count = static_cast<int> (std::min<uint32_t> (blockBytes, programEnd - address));

        if (!write (address, image.data() + imageOffset + (address - programStart), count))
            return fail ("No Ack received!");
    }

    return true;
}

bool FirmwareUpdaterGen1::writeMicroFlash()
{
    return writeProgram (0);
}

// With this offset the position in the image equals the flash address: programStart + (address -
// programStart).
bool FirmwareUpdaterGen1::writeDspFlash()
{
    return writeProgram (programStart);
}

// The chain ends at the first request without a full reply, so confirmDone is written only after
// startByteDone was acknowledged and the start byte could be read. The values read are not
// compared.
bool FirmwareUpdaterGen1::confirmUpdate()
{
    uint8_t byte = 0;
    return write (startByteAddress, &startByteDone, 1) && read (startByteAddress, &byte, 1) &&
           write (confirmByteAddress, &confirmDone, 1) && read (startByteAddress, &byte, 1);
}

// The text goes out as UTF-8 closed by a zero byte: "AB" gives 0x41, 0x42, 0x00. It can be
// captured by reference because request calls the lambda before it returns.
bool FirmwareUpdaterGen1::finishUpdate()
{
    const auto text = getBarcodeText();

    return request (
        [&text] (KNetTransaction& t, uint8_t address)
        {
            t.startRequest (address, opSystem);
            t.putByte (subBarcode);
            t.putByte (0x00);

            for (auto p = text.toRawUTF8(); *p != 0; ++p)
                t.putByte (static_cast<uint8_t> (*p));

            t.putByte (0x00);
            t.finishRequest();
        });
}

bool FirmwareUpdaterGen1::eraseStoredSettings()
{
    return (erase (storedSettingsAddress) && erase (storedSettingsAddress + sectorBytes)) || fail ("No Ack received!");
}

// Uses the same addresses and block size as readStoredSettings, so each block returns to where it
// was read.
bool FirmwareUpdaterGen1::writeStoredSettings()
{
    for (int offset = 0; offset < storedSettingsFlashBytes; offset += storedSettingsBlock)
        if (!write (storedSettingsAddress + static_cast<uint32_t> (offset), storedSettings.data() + offset,
                    storedSettingsBlock))
            return fail ("No Ack received!");

    return true;
}

void FirmwareUpdaterGen1::sendStartApplication()
{
    request (
        [] (KNetTransaction& t, uint8_t address)
        {
            t.startRequest (address, opStartApplication);
            t.finishRequest();
        });
}

void FirmwareUpdaterGen1::sendBoot()
{
    request (
        [] (KNetTransaction& t, uint8_t address)
        {
            t.startRequest (address, opBoot);
            t.finishRequest();
        });
}

//==============================================================================
bool FirmwareUpdaterGen1::request (const std::function<void (KNetTransaction&, uint8_t)>& build, int dataBytes)
{
    // Cleared before the address is known, so that an early return leaves no earlier reply in the
    // shared transaction.
    transaction.clear();
    const int address = engine != nullptr ? target.currentAddress (engine) : 0;

    // Nothing goes to a node without address (nor to address 0).
    if (address <= 0)
        return false;

    build (transaction, static_cast<uint8_t> (address));
    engine->transact (transaction);
    // An acknowledged reply may still be too short: reading 1 byte needs 1 + 5 = 6 bytes, and
    // fewer count as a failure.
    return transaction.isAcknowledged() && transaction.reply.length >= dataBytes + replyFraming;
}

bool FirmwareUpdaterGen1::erase (uint32_t address)
{
    return request (
        [address] (KNetTransaction& t, uint8_t node)
        {
            t.startRequest (node, opSystem);
            t.putByte (subErase);
            putAddress (t, address & ~0xFFu); // the low byte of a sector is always 0
            t.finishRequest();
        });
}

// True means that the node acknowledged the block, not that the flash holds it; only writeHandler
// compares the contents.
bool FirmwareUpdaterGen1::write (uint32_t address, const uint8_t* bytes, int count)
{
    return request (
        [=] (KNetTransaction& t, uint8_t node)
        {
            t.startRequest (node, opSystem);
            t.putByte (subWrite);
            putAddress (t, address);

            for (int i = 0; i < count; ++i)
                t.putByte (bytes[i]);

            t.finishRequest();
        });
}

// The length travels in a single byte, so count must not exceed 255. The caller's buffer changes
// only after a complete reply.
bool FirmwareUpdaterGen1::read (uint32_t address, uint8_t* bytes, int count)
{
    const bool ok = request (
        [=] (KNetTransaction& t, uint8_t node)
        {
            t.startRequest (node, opRead);
            putAddress (t, address);
            t.putByte (static_cast<uint8_t> (count));
            t.finishRequest();
        },
        count);

    // The data begins at index 2, behind the address and the acknowledgement.
    if (ok)
        for (int i = 0; i < count; ++i)
            bytes[i] = transaction.reply.at (2 + i);

    return ok;
}

// The result is always false, so a step can end with "return fail (...)" or "condition || fail
// (...)".
bool FirmwareUpdaterGen1::fail (const juce::String& why)
{
    failed = true;
    say (why, false); // the window keeps the step it showed, and is told the reason beside it
    juce::Logger::writeToLog ("First-generation firmware update of " + juce::String (target.getSerial()) +
                              " failed: " + why);

    // While the mark is there the node's stored settings are only in the copy.
    if (window != nullptr)
        window->showFailure (why, getUnfinishedMarkFile().existsAsFile() ? getStoredSettingsFile() : juce::File());

    return false;
}

void FirmwareUpdaterGen1::say (const juce::String& text, bool show)
{
    if (show)
    {
        reportStatus (text);
        return;
    }

    std::lock_guard<std::mutex> guard (textLock);
    statusText = text;
}

void FirmwareUpdaterGen1::showProgress (double value)
{
    if (window != nullptr)
        window->showProgress (value);
}

void FirmwareUpdaterGen1::broadcastRefresh()
{
    if (engine != nullptr)
        engine->broadcastRefresh();
}

void FirmwareUpdaterGen1::pause (int ms)
{
    if (engine != nullptr)
        engine->getSleeper().sleepMs (ms);
}

bool FirmwareUpdaterGen1::stopRequested() const
{
    return window != nullptr && window->shouldStop();
}
