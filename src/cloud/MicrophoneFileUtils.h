#pragma once

#include <juce_core/juce_core.h>

class MicrophoneFiles;
class PlatformInfo;

/** The measurement microphone's correction file "KorvanQ801A" + serial + ".txt" in the
    calibration folder's "Microphones", through the microphone files: checked at start-up, taken
    from the user's desktop or (when the cloud download lands) downloaded. */
namespace Utils
{
/** Looks for the file of the microphone serial and, when it is missing, fetches it; logs the
    outcome. Nothing is shown to the user. */
void CheckMicFileAtStartup (MicrophoneFiles& files, const PlatformInfo& platform, const juce::String& serial);

/** Puts the file into the microphones folder from the cloud service. No download is made yet: the
    desktop copy is tried instead. True when the file is in place. */
bool DownloadMicFileFromCloud (MicrophoneFiles& files, const PlatformInfo& platform, const juce::String& serial);

/** Copies the file of the same name from the user's desktop into the microphones folder, unless
    it is there already (a file in place is never replaced). True when it is in place; false for a
    serial that names no file (see MicrophoneFiles::isUsableSerial). */
bool CopyMicFileFromDesktop (const MicrophoneFiles& files, const PlatformInfo& platform, const juce::String& serial);
} // namespace Utils
