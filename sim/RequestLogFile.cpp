/*
 * Turns frames received by the simulated network into lines of text and appends them to a log
 * file. open() yields a shared log, and attachTo() hands it to the network as its frame observer.
 * From then on each observed frame goes through write(), which has formatLine() build the text.
 * That line holds the hex bytes and, for the requests describe() recognises, a short description
 * taken from the decoded fields.
 */
#include "sim/RequestLogFile.h"

#include "sim/RequestDecoder.h"

namespace sim
{
namespace
{
// Pads each byte to two digits, so the values 5 and 31 give "05 1F".
juce::String hex (Bytes::const_iterator begin, Bytes::const_iterator end)
{
    juce::StringArray parts;

    for (auto it = begin; it != end; ++it)
        parts.add (juce::String::toHexString (static_cast<int> (*it)).paddedLeft ('0', 2).toUpperCase());

    return parts.joinIntoString (" ");
}

/** The names of the fields of decoded that are true, each under its name in the log. */
juce::StringArray namesOfSetFlags (const DecodedRequest& decoded,
                                   std::initializer_list<std::pair<const char*, const char*>> flags)
{
    juce::StringArray names;

    for (const auto& [field, name] : flags)
        if (static_cast<bool> (decoded[field]))
            names.add (name);

    return names;
}

/** What a signal state or an indication asks for; empty for any other request. */
juce::String describe (const Bytes& request)
{
    // Needs at least two bytes, which formatLine() checks first. For 05 05 04 80 the address is
    // 05, the opcode 05 and the payload 04 80; a two-byte request leaves the payload empty.
    SimRequest r;
    r.address = request[0];
    r.opcode = request[1];
    r.payload.assign (request.begin() + 2, request.end());
    const auto decoded = RequestDecoder::decode (r);

    if (decoded.name == "setSignalState")
    {
        auto names = namesOfSetFlags (
            decoded, {{"noise", "noise"}, {"sine", "sine"}, {"measurement", "measurement"}, {"muteAll", "mute-all"}});

        // The first generation's monitors mute all their drivers in the idle mode (6) with the
        // two lowest flags set.
        if (decoded["layout"].toString() == "gen1" && static_cast<int> (decoded["mode"]) == 6 &&
            (static_cast<int> (decoded["flags"]) & 0x03) == 0x03)
            names.add ("mute-all");

        // A set muteAll field already covers the drivers, so they are named singly only without
        // it.
        if (!decoded["muteAll"])
            names.addArray (namesOfSetFlags (
                decoded,
                {{"muteWoofer", "mute-woofer"}, {"muteMiddle", "mute-middle"}, {"muteTweeter", "mute-tweeter"}}));

        return "signal " + (names.isEmpty() ? juce::String ("normal") : names.joinIntoString (" "));
    }

    if (decoded.name == "setIndication")
    {
        auto lights = namesOfSetFlags (decoded, {{"light1", "light1"}, {"light2", "light2"}, {"light3", "light3"}});
        return juce::String ("indication ") + (decoded["soundOn"] ? "sound-on " : "sound-off ") +
               (lights.isEmpty() ? juce::String ("dark") : lights.joinIntoString (" "));
    }

    // The empty text tells formatLine() to leave out the "#" part.
    return {};
}
} // namespace

RequestLogFile::RequestLogFile (std::unique_ptr<juce::FileOutputStream> s) : stream (std::move (s)) {}

std::shared_ptr<RequestLogFile> RequestLogFile::open (const juce::File& file)
{
    auto stream = std::make_unique<juce::FileOutputStream> (file);

    // The stream starts at the end of an existing file and truncate() cuts at the current
    // position, so moving to 0 must come first to drop the old content.
    if (stream->failedToOpen() || !stream->setPosition (0) || stream->truncate().failed())
    {
        juce::Logger::writeToLog ("Request log " + file.getFullPathName() + " cannot be written");
        return nullptr;
    }

    return std::make_shared<RequestLogFile> (std::move (stream));
}

juce::String RequestLogFile::formatLine (const SimNetwork::ReceivedFrame& frame)
{
    const juce::String number (static_cast<juce::int64> (frame.number));

    // A request shorter than two bytes also ends here, logged from its raw bytes, because
    // describe() reads the first two unconditionally.
    if (!frame.crcOk || frame.request.size() < 2)
        return number + ": bad CRC " + hex (frame.bytes.begin(), frame.bytes.end());

    const auto line = number + ": " + hex (frame.request.begin(), frame.request.end());
    const auto described = describe (frame.request);
    return described.isEmpty() ? line : line + " # " + described;
}

void RequestLogFile::attachTo (SimNetwork& network, std::shared_ptr<RequestLogFile> logFile)
{
    // A null result from open() can be passed straight in; the network's observer then stays as it
    // was.
    if (logFile == nullptr)
        return;

    // The lambda's copy of the pointer keeps the file open as long as the network holds the
    // observer.
    network.setFrameObserver ([logFile] (const SimNetwork::ReceivedFrame& frame) { logFile->write (frame); });
}

void RequestLogFile::write (const SimNetwork::ReceivedFrame& frame)
{
    // Called with the network locked, so lines never interleave.
    *stream << formatLine (frame) << "\n";
    stream->flush();
}
} // namespace sim
