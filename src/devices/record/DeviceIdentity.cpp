#include "devices/record/DeviceIdentity.h"

#include "devices/DeviceModelTables.h"
#include "devices/sections/SetupText.h"
#include "network/KNetProtocol.h"
#include "network/kvnKNetEngine.h"

#include <algorithm>
#include <initializer_list>
#include <string>

namespace
{
constexpr int firstDataByte = 2;       // reply data start after the address and the acknowledge
constexpr int minimumFrameLength = 5;  // address, acknowledge, CRC, flag
constexpr int versionsFieldCount = 5;  // type, model, micro, hardware and DSP software
constexpr int microVersionDspPart = 3; // "1.4.0.2047": the fourth "."-separated part is the DSP version

/** A text a node sent as an identity field: printable ASCII only. */
bool isReadableField (const juce::String& text)
{
    for (auto p = text.getCharPointer(); !p.isEmpty(); ++p)
        if (*p < 0x20 || *p > 0x7E)
            return false;

    return true;
}
} // namespace

/** The five identity texts a node reports. */
struct DeviceIdentity::Reported
{
    juce::String model, type, hardware, micro, dsp;

    /** Printable ASCII only: anything else is a garbled reply. */
    bool isReadable() const
    {
        const std::initializer_list<const juce::String*> fields{&model, &type, &hardware, &micro, &dsp};
        return model.isNotEmpty() &&
               std::all_of (fields.begin(), fields.end(), [] (const juce::String* f) { return isReadableField (*f); });
    }
};

void DeviceIdentity::take (const Reported& reported)
{
    modelName = reported.model;
    type = reported.type;
    hardwareVersion = reported.hardware;
    microVersion = reported.micro;
    dspVersion = reported.dsp;
}

void DeviceIdentity::takeReported (const DeviceIdentity& queried)
{
    take ({queried.modelName, queried.type, queried.hardwareVersion, queried.microVersion, queried.dspVersion});
}

void DeviceIdentity::log (const juce::String& text) const
{
    juce::Logger::writeToLog ("Device " + juce::String (serial) + ": " + text);
}

bool DeviceIdentity::queryNodeInformation (kvnKNetEngine* engine)
{
    Reported read;

    if (engine == nullptr ||
        !engine->queryNodeInfo (uniqueId(), read.model, read.type, read.hardware, read.micro, read.dsp))
    {
        log ("no node information");
        return false;
    }

    // A reply that runs out before its type is cut short.
    if (!read.isReadable() || read.type.isEmpty())
    {
        log ("node information cannot be read");
        return false;
    }

    take (read);
    return true;
}

bool DeviceIdentity::queryVersions (kvnKNetEngine* engine, int address)
{
    Reported read;
    int fields = 0;

    if (engine == nullptr || address <= 0 ||
        !engine->queryVersions (address, read.model, read.type, read.hardware, read.micro, read.dsp, &fields))
    {
        log ("no versions at address " + juce::String (address));
        return false;
    }

    // A firmware that adds fields after the first five is still identified by those five.
    if (fields > versionsFieldCount)
        log ("versions reply of " + juce::String (fields) + " fields; the fields after the first " +
             juce::String (versionsFieldCount) + " are not used");

    if (fields < versionsFieldCount || !read.isReadable())
    {
        log ("versions reply of " + juce::String (fields) + " fields cannot be read");
        return false;
    }

    if (const auto fixedType = DeviceModelTables::typeFromVersionsIdentification (read.model); fixedType.isNotEmpty())
        read.type = fixedType;

    const auto microParts = juce::StringArray::fromTokens (read.micro.trimStart(), ".", "");

    if (microParts.size() > microVersionDspPart)
        read.dsp = microParts[microVersionDspPart];

    take (read);
    return true;
}

bool DeviceIdentity::takeNameText (const KNetBuffer& reply, bool acknowledged)
{
    const bool isFrame = reply.length >= minimumFrameLength && reply.length <= reply.capacity;
    const int dataEnd = isFrame ? reply.length - KNetProtocol::frameTailLength : -1;
    const int textBytes = dataEnd - firstDataByte;

    if (!acknowledged || textBytes < minNameTextBytes)
    {
        log ("no name text");
        return false;
    }

    // A longer text is cut: the record keeps its first 99 bytes. Control characters (line breaks
    // included) never reach the record, so the barcode cannot break a line of the setup file.
    std::string printable;

    for (int p = firstDataByte; p < firstDataByte + std::min (textBytes, maxNameTextBytes); ++p)
        if (const auto byte = reply.at (p); byte >= 0x20 && byte != 0x7F)
            printable.push_back (static_cast<char> (byte));

    barcode = SetupText::textFromBytes (printable.data(), printable.size()).trim();
    return true;
}

void DeviceIdentity::rebuildVersionText()
{
    versionText = juce::StringArray (modelName, type, hardwareVersion, microVersion, dspVersion).joinIntoString (" ");
}

juce::String DeviceIdentity::uniqueIdText() const
{
    juce::String text (serial);

    if (isTkMonitor())
    {
        const int pair = static_cast<int> (tkOutput * 0.5 + 0.5);
        text << "_TK_" << pair << (tkOutput % 2 != 0 ? "A" : "B");
    }

    return text;
}
