/*
 * Finds out whether a microphone serial has a correction file, on disk or with the cloud service,
 * and hands a local file's correction to an adapter node. Each lookup maps the told serial to its
 * stored form, refuses unusable ones, asks one of the two places and then records a serial,
 * falling back to a generic one when nothing was found. That recorded serial is the state shared
 * between threads, and a mutex guards it.
 */
#include "cloud/MicrophoneFiles.h"

#include "network/KNetAdapterNode.h"
#include "setup/MicrophoneCorrectionFile.h"

namespace
{
/** Makes the folder when nothing is there; false (with a log line) when it is no folder after. */
bool createDirectoryIfMissing (const juce::File& folder)
{
    if (!folder.exists())
        folder.createDirectory();

    if (folder.isDirectory())
        return true;

    juce::Logger::writeToLog ("\tCannot create " + folder.getFullPathName() + " directory");
    return false;
}
} // namespace

// The HTTP client is held by reference and must outlive this object.
MicrophoneFiles::MicrophoneFiles (HttpClient& httpClient, CloudServiceUrls serviceUrls, juce::File folder,
                                  CloudTimeouts requestTimeouts)
    : http (httpClient), urls (std::move (serviceUrls)), calibrationFolder (std::move (folder)),
      timeouts (requestTimeouts)
{
}

bool MicrophoneFiles::isUsableSerial (const juce::String& serial)
{
    return serial.isNotEmpty() && serial.length() <= maxSerialLength &&
           serial.containsOnly ("0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
}

// "0100000A" gives the digits "100000", which is in range, so "000000". "204482" is one above the
// last and gives "000001", as does "1234567" by its length alone. A serial without leading digits
// counts as 0 and is out of range.
juce::String MicrophoneFiles::genericSerialFor (const juce::String& serial)
{
    // The leading digits, judged without converting a number that may be long: one with more digits
    // than the range's last, leading zeros aside, lies above it.
    const auto digits = serial.initialSectionContainingOnly ("0123456789").trimCharactersAtStart ("0");
    const auto lastDigits = juce::String (genericRangeLast).length();
    const bool inRange = digits.length() <= lastDigits && digits.getIntValue() >= genericRangeFirst &&
                         digits.getIntValue() <= genericRangeLast;
    return inRange ? genericSerialInRange : genericSerialOutOfRange;
}

juce::File MicrophoneFiles::getFileFor (const juce::String& serial) const
{
    return getMicrophonesFolder().getChildFile (fileNamePrefix + serial + ".txt");
}

juce::String MicrophoneFiles::storedSerialFor (const juce::String& told)
{
    if (told == "0")
        return genericSerialInRange;

    return told == "1" ? juce::String (genericSerialOutOfRange) : told;
}

juce::String MicrophoneFiles::locateMicrophoneFile (const juce::String& mode, const juce::String& serial,
                                                    JobStop cancel)
{
    const auto lookedUp = storedSerialFor (serial);
    juce::String status = noValue;

    // An unknown mode matches neither branch and leaves "NoValue".
    if (mode == modeCloud)
        status = isUsableSerial (lookedUp) ? locateInCloud (lookedUp, cancel) : juce::String (notFoundInCloud);
    else if (mode == modeLocal)
        status = isUsableSerial (lookedUp) ? locateLocally (lookedUp) : juce::String (notFoundLocally);

    // At most 32 characters of the serial reach the log, since its length is unchecked at this
    // point.
    if (!isUsableSerial (lookedUp))
        juce::Logger::writeToLog ("\tMicrophone serial not usable, not looked up: \"" + serial.substring (0, 32) +
                                  "\"");

    // An unanswered cloud request is not a find either, so it too leaves a generic serial behind.
    const bool found = status == foundLocally || status == foundInCloud;
    setMicrophoneSerial (found ? lookedUp : genericSerialFor (lookedUp));
    return status;
}

juce::String MicrophoneFiles::locateInCloud (const juce::String& serial, JobStop cancel)
{
    const auto address = urls.roomCalibrationRoot + microphoneQueryScript;
    const auto reply =
        http.get (address, {{"mic_serial", serial}}, timeouts.serverCheckMs, HttpOptions::cancelledBy (cancel));

    if (!reply.opened)
    {
        juce::Logger::writeToLog ("Using URL " + address + " failed!");
        return noValue;
    }

    // The body must equal the expected word exactly; the status is not looked at, so an error page
    // reads as not found.
    return reply.body == cloudFileExists ? foundInCloud : notFoundInCloud;
}

juce::String MicrophoneFiles::locateLocally (const juce::String& serial)
{
    // The parent comes first, as the microphones folder lies inside it.
    if (!createDirectoryIfMissing (calibrationFolder))
        return notFoundLocally;

    const auto folder = getMicrophonesFolder();

    if (!folder.exists() && !createDirectoryIfMissing (folder))
        return notFoundLocally;

    return getFileFor (serial).existsAsFile() ? foundLocally : notFoundLocally;
}

// The lookup changes the kept serial even when the node's offset stays as it was.
void MicrophoneFiles::checkMicrophoneFile (const juce::String& serial, KNetAdapterNode& node)
{
    if (locateMicrophoneFile (modeLocal, serial) != foundLocally)
        return;

    // The file of the serial as given: the lookup's "0" and "1" mapping does not apply here.
    if (!isUsableSerial (serial))
        return;

    if (const auto correction = MicrophoneCorrectionFile::readCorrection (getFileFor (serial)))
        node.setMicrophoneOffset1 (*correction);
}

juce::String MicrophoneFiles::getMicrophoneSerial() const
{
    // The copy is made under the lock, so a lookup on another thread cannot change the string
    // meanwhile.
    const std::lock_guard<std::mutex> lock (serialLock);
    return microphoneSerial;
}

void MicrophoneFiles::setMicrophoneSerial (const juce::String& serial)
{
    // Held for the assignment only; the disk and network work of a lookup is done before, outside
    // the lock.
    const std::lock_guard<std::mutex> lock (serialLock);
    microphoneSerial = serial;
}
