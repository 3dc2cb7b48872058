/*
 * Fills the place of a missing microphone correction file, first from the cloud service and then
 * from the desktop. The start-up check runs a local lookup and starts a download only when that
 * finds nothing. A download lands in a temporary file, is read as a correction, and only then
 * replaces the real one. When the cloud gives nothing usable and nobody cancelled, the desktop
 * copy is tried.
 */
#include "cloud/MicrophoneFileUtils.h"

#include "cloud/MicrophoneFiles.h"
#include "platform/FileReplacement.h"
#include "platform/PlatformInfo.h"
#include "setup/MicrophoneCorrectionFile.h"

namespace Utils
{
namespace
{
constexpr int httpOk = 200;

/** Downloads the file beside its place and puts it there, as every save is put in place, when it
    reads as a correction file. False when the service gave no usable file or the disk did not take
    it; `answered` tells whether the service answered at all. */
bool fetchFromCloud (HttpClient& http, const juce::String& address, const juce::File& target,
                     const juce::String& serial, int timeoutMs, JobStop cancel, bool& answered)
{
    // The temporary name sits in the target's own folder, so that folder must exist before the
    // download starts.
    const auto received = target.getSiblingFile ("." + target.getFileName() + ".cloud");
    const auto reply = http.download (address, {{"mic_sn", serial}}, received,
                                      static_cast<juce::int64> (MicrophoneCorrectionFile::maxFileBytes), timeoutMs,
                                      HttpOptions::cancelledBy (cancel));
    // Status 0 stands for no answer; a 404 still counts as answered, so the caller does not log
    // the address as failed.
    answered = reply.status != 0;

    if (reply.end == HttpEnd::notWritten)
        HttpClient::logDownloadFailure (address, reply);

    if (!reply.complete || reply.status != httpOk)
        return false;

    // Read before anything is put in place, so a refused file leaves the existing one untouched.
    const bool usable = MicrophoneCorrectionFile::readCorrection (received).has_value();

    if (!usable)
        juce::Logger::writeToLog ("The microphone correction file " + target.getFileName() +
                                  " from the cloud is refused: no correction in it");

    juce::String error;
    // The copy runs only for a usable file, and `error` is filled for the log line below.
    const bool placed = usable && FileReplacement::copyFile (received, target, &error);

    if (usable && !placed)
        juce::Logger::writeToLog ("The microphone correction file " + target.getFullPathName() +
                                  " could not be written: " + error);

    received.deleteFile();
    return placed;
}
} // namespace

void CheckMicFileAtStartup (HttpClient& http, const juce::String& roomCalibrationRoot, MicrophoneFiles& files,
                            const PlatformInfo& platform, const juce::String& serial, JobStop cancel)
{
    // The lookup also sets the serial kept in `files`: this one when found, else a generic one.
    const auto word = files.locateMicrophoneFile (MicrophoneFiles::modeLocal, serial);

    if (word.contains (MicrophoneFiles::foundLocally))
        return;

    juce::Logger::writeToLog (
        "The local microphone correction file doesn't exist, trying to donwload it from Korvan Cloud.");

    if (DownloadMicFileFromCloud (http, roomCalibrationRoot, files, platform.getDesktopFolder(), serial,
                                  micDownloadTimeoutMs, cancel))
        juce::Logger::writeToLog ("Microphone correction file successfully downloaded.");
    else
        juce::Logger::writeToLog ("Microphone correction file could not be downloaded.");
}

bool DownloadMicFileFromCloud (HttpClient& http, const juce::String& roomCalibrationRoot, const MicrophoneFiles& files,
                               const juce::File& desktopFolder, const juce::String& serial, int timeoutMs,
                               JobStop cancel)
{
    // The serial is checked first because it becomes part of a file name and of the request.
    if (!MicrophoneFiles::isUsableSerial (serial) || !files.getMicrophonesFolder().createDirectory().wasOk())
        return false;

    const auto address = roomCalibrationRoot + micDownloadScript;
    bool answered = false;

    if (fetchFromCloud (http, address, files.getFileFor (serial), serial, timeoutMs, cancel, answered))
        return true;

    // A cancelled job stops here, without touching the desktop.
    if (cancel.requested())
        return false;

    if (!answered)
        HttpClient::logFailure (address);

    // Also reached after a refused or unwritten download; a file already in place then makes the
    // result true.
    return CopyMicFileFromDesktop (files, desktopFolder, serial);
}

bool CopyMicFileFromDesktop (const MicrophoneFiles& files, const juce::File& desktopFolder, const juce::String& serial)
{
    if (!MicrophoneFiles::isUsableSerial (serial))
        return false;

    const auto target = files.getFileFor (serial);
    const auto source = desktopFolder.getChildFile (target.getFileName());

    if (target.existsAsFile())
        return true;

    // The path comparison keeps a file from being copied onto itself when both folders are the
    // same.
    if (source.existsAsFile() && !source.getFullPathName().equalsIgnoreCase (target.getFullPathName()))
    {
        if (!target.getParentDirectory().createDirectory().wasOk() || !FileReplacement::copyFile (source, target))
            juce::Logger::writeToLog ("Tried to copy a mic cal file " + serial + " from the desktop failed!");
    }

    // The disk decides the result, so a failed copy gives false unless the file is there anyway.
    return target.existsAsFile();
}

bool CopyMicFileFromDesktop (const MicrophoneFiles& files, const PlatformInfo& platform, const juce::String& serial)
{
    return CopyMicFileFromDesktop (files, platform.getDesktopFolder(), serial);
}
} // namespace Utils
