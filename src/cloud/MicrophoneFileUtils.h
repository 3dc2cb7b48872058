#pragma once

#include "cloud/HttpClient.h"
#include "platform/JobStop.h"

#include <atomic>

class MicrophoneFiles;
class PlatformInfo;

/** The measurement microphone's correction file "KorvanQ801A" + serial + ".txt" in the
    calibration folder's "Microphones": checked at start-up, downloaded from the cloud service or
    taken from the user's desktop. */
namespace Utils
{
static constexpr const char* micDownloadScript = "micDownload.php";
static constexpr int micDownloadTimeoutMs = 10000;

/** Looks for the file of the microphone serial and, when it is missing, fetches it from the
    calibration root (then the desktop); logs the outcome. Nothing is shown to the user. The cancel
    flag ends the request. */
void CheckMicFileAtStartup (HttpClient& http, const juce::String& roomCalibrationRoot, MicrophoneFiles& files,
                            const PlatformInfo& platform, const juce::String& serial, JobStop cancel = {});

/** GET calibration root + "micDownload.php" with "mic_sn" = serial. A whole reply at status 200 that
    reads as a correction file (not empty, at most 1 MiB, a correction line in it) takes the place of
    the file; anything else leaves it as it was and tries the desktop copy ("Using URL <address>
    failed!" when the service did not answer, a log line for a refused file). True when the file is
    in place afterwards; false for a serial that names no file. The cancel flag ends the request. */
bool DownloadMicFileFromCloud (HttpClient& http, const juce::String& roomCalibrationRoot, const MicrophoneFiles& files,
                               const juce::File& desktopFolder, const juce::String& serial,
                               int timeoutMs = micDownloadTimeoutMs, JobStop cancel = {});

/** Copies the file of the same name from the desktop folder into the microphones folder, unless
    it is there already (a file in place is never replaced). True when it is in place; false for a
    serial that names no file (see MicrophoneFiles::isUsableSerial). */
bool CopyMicFileFromDesktop (const MicrophoneFiles& files, const juce::File& desktopFolder, const juce::String& serial);

/** The same from the platform's desktop. */
bool CopyMicFileFromDesktop (const MicrophoneFiles& files, const PlatformInfo& platform, const juce::String& serial);
} // namespace Utils
