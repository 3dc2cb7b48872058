#pragma once

#include "cloud/CloudServiceUrls.h"
#include "cloud/CloudTimeouts.h"
#include "cloud/HttpClient.h"
#include "platform/JobStop.h"

#include <atomic>
#include <mutex>

class KNetAdapterNode;

/** The measurement microphone's correction file: whether it is there, in the microphones folder or
    in the cloud, and the level correction it gives the adapter node.

    The serial of the last lookup is kept (the job files carry it); any thread may look up, the last
    lookup's serial wins. Nothing is thrown: outcomes are status words and log lines. */
class MicrophoneFiles
{
public:
    /** Status words of locateMicrophoneFile. */
    static constexpr const char* foundLocally = "MicFoundLocally";
    static constexpr const char* notFoundLocally = "NotFoundLocally";
    static constexpr const char* foundInCloud = "MicFoundInCloud";
    static constexpr const char* notFoundInCloud = "NotFoundInCloud";
    static constexpr const char* noValue = "NoValue";
    static constexpr const char* exceptionCaught = "ExceptionCatched"; // kept for callers; never given

    static constexpr const char* modeCloud = "cloud";
    static constexpr const char* modeLocal = "local";
    static constexpr const char* cloudFileExists = "MicFileExists";
    static constexpr const char* microphoneQueryScript = "checkmicfile.php";
    static constexpr const char* microphonesFolderName = "Microphones";
    static constexpr const char* fileNamePrefix = "KorvanQ801A";

    /** Serials without a file fall back to one of two generic ones by their number. */
    static constexpr const char* genericSerialInRange = "000000";
    static constexpr const char* genericSerialOutOfRange = "000001";
    static constexpr int genericRangeFirst = 100000;
    static constexpr int genericRangeLast = 204481;

    static constexpr int maxSerialLength = 16; // characters of a serial that may reach a file name or request

    MicrophoneFiles (HttpClient& http, CloudServiceUrls urls, juce::File calibrationFolder,
                     CloudTimeouts timeouts = {});

    /** Looks for the correction file of the serial, mode "local" in the microphones folder (made when
        missing), mode "cloud" with the service. The serial "0" is looked up as "000000", "1" as
        "000001"; a serial that is not 1 to 16 letters and digits is not looked up at all. Sets the
        kept serial: the one looked up when found, else the generic serial of its number. Returns a
        status word; "NoValue" for another mode or when the service did not answer. The cancel flag
        ends the cloud's request. */
    juce::String locateMicrophoneFile (const juce::String& mode, const juce::String& serial, JobStop cancel = {});

    /** When the local correction file of the serial is found, sets the node's first microphone offset
        to the correction it gives; leaves it unchanged when there is none (see MicrophoneCorrectionFile). */
    void checkMicrophoneFile (const juce::String& serial, KNetAdapterNode& node);

    /** The serial the last lookup left; "" before the first. */
    juce::String getMicrophoneSerial() const;

    juce::File getMicrophonesFolder() const { return calibrationFolder.getChildFile (microphonesFolderName); }
    juce::File getFileFor (const juce::String& serial) const;

    /** 1 to 16 characters, each 0-9, A-Z or a-z. */
    static bool isUsableSerial (const juce::String& serial);

    /** The serial a group keeps and a lookup uses for the one the adapter tells: "0" is "000000",
        "1" is "000001", any other as told. */
    static juce::String storedSerialFor (const juce::String& told);

    /** The generic serial of a serial whose file was not found, by its leading decimal number. */
    static juce::String genericSerialFor (const juce::String& serial);

private:
    juce::String locateInCloud (const juce::String& serial, JobStop cancel);
    juce::String locateLocally (const juce::String& serial);
    void setMicrophoneSerial (const juce::String& serial);

    HttpClient& http;
    const CloudServiceUrls urls;
    const juce::File calibrationFolder;
    const CloudTimeouts timeouts;

    mutable std::mutex serialLock;
    juce::String microphoneSerial;
};
