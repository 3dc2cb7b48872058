#pragma once

#include <juce_core/juce_core.h>

class MainController;

/** The measurement microphone's correction file "KorvanQ801A" + serial + ".txt" in the
    calibration folder's "Microphones", through the controller's MicrophoneFiles: checked at
    start-up, taken from the user's desktop or (when the cloud download lands) downloaded. */
namespace Utils
{
/** Reads the adapter's microphone serial, looks for its file and, when it is missing, fetches it;
    logs the outcome. Nothing is shown to the user. */
void CheckMicFileAtStartup (MainController& controller);

/** Puts the file into the microphones folder from the cloud service. No download is made yet: the
    desktop copy is tried instead. True when the file is in place. */
bool DownloadMicFileFromCloud (MainController& controller, const juce::String& serial);

/** Copies the file of the same name from the user's desktop into the microphones folder, unless
    it is there already (a file in place is never replaced). True when it is in place; false for a
    serial that names no file (see MicrophoneFiles::isUsableSerial). */
bool CopyMicFileFromDesktop (MainController& controller, const juce::String& serial);
} // namespace Utils
