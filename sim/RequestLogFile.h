#pragma once

#include "sim/SimNetwork.h"

#include <juce_core/juce_core.h>

#include <memory>

namespace sim
{
/** Writes every frame the simulated network receives to a text file, one line per frame, flushed
    at once so that another process can follow it while the program runs:
        "12: FF 1F 00 00 08"   frame number, then address, opcode and payload in hex
        "13: bad CRC 7E 01 .." a frame that could not be read, as it arrived
    Signal states and indications carry what they ask for after a "#", so that a test reads the
    identification noise and the lights without decoding:
        "14: 05 05 04 80 .. # signal noise"          (or "mute-all", "normal", "sine" ...)
        "15: 05 2B 03 # indication sound-off light1" (or "sound-on dark" ...)
    The file is started empty. Attach it with attachTo(); it must outlive the attachment (the
    observer holds it shared). */
class RequestLogFile
{
public:
    /** Opens (truncates) the file; nullptr with a log line when it cannot be written. */
    static std::shared_ptr<RequestLogFile> open (const juce::File& file);

    /** The line written for one frame, without the line end. */
    static juce::String formatLine (const SimNetwork::ReceivedFrame& frame);

    /** Makes the network report every frame to this file. */
    static void attachTo (SimNetwork& network, std::shared_ptr<RequestLogFile> logFile);

    void write (const SimNetwork::ReceivedFrame& frame);

    explicit RequestLogFile (std::unique_ptr<juce::FileOutputStream> stream);

private:
    std::unique_ptr<juce::FileOutputStream> stream;
};
} // namespace sim
