#include "sim/RequestLogFile.h"

namespace sim
{
namespace
{
juce::String hex (Bytes::const_iterator begin, Bytes::const_iterator end)
{
    juce::StringArray parts;

    for (auto it = begin; it != end; ++it)
        parts.add (juce::String::toHexString (static_cast<int> (*it)).paddedLeft ('0', 2).toUpperCase());

    return parts.joinIntoString (" ");
}
} // namespace

RequestLogFile::RequestLogFile (std::unique_ptr<juce::FileOutputStream> s) : stream (std::move (s)) {}

std::shared_ptr<RequestLogFile> RequestLogFile::open (const juce::File& file)
{
    auto stream = std::make_unique<juce::FileOutputStream> (file);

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

    if (!frame.crcOk || frame.request.size() < 2)
        return number + ": bad CRC " + hex (frame.bytes.begin(), frame.bytes.end());

    return number + ": " + hex (frame.request.begin(), frame.request.end());
}

void RequestLogFile::attachTo (SimNetwork& network, std::shared_ptr<RequestLogFile> logFile)
{
    if (logFile == nullptr)
        return;

    network.setFrameObserver ([logFile] (const SimNetwork::ReceivedFrame& frame) { logFile->write (frame); });
}

void RequestLogFile::write (const SimNetwork::ReceivedFrame& frame)
{
    // Called with the network locked, so lines never interleave.
    *stream << formatLine (frame) << "\n";
    stream->flush();
}
} // namespace sim
