#include "control/knob/LinuxInputEventSource.h"

#include <algorithm>

#include <fcntl.h>

namespace
{
/** The id in a sysfs id file ("077d\n"); -1 when it holds none. */
int readId (const juce::File& file)
{
    const auto text = file.loadFileAsString().trim();
    return text.isNotEmpty() && text.containsOnly ("0123456789abcdefABCDEF") ? text.getHexValue32() : -1;
}

/** The number of an event node's name ("event12" is 12). */
int eventNumber (const juce::File& entry)
{
    return entry.getFileName().fromFirstOccurrenceOf ("event", false, false).getIntValue();
}
} // namespace

LinuxInputEventSource::LinuxInputEventSource (juce::File classes, juce::File nodes)
    : classFolder (std::move (classes)), nodeFolder (std::move (nodes))
{
}

juce::String LinuxInputEventSource::find (uint16_t vendorId, uint16_t productId)
{
    // The class folder's entries are links to the devices: listed as files, not folders.
    auto entries = classFolder.findChildFiles (juce::File::findFilesAndDirectories, false, "event*",
                                               juce::File::FollowSymlinks::no);
    std::sort (entries.begin(), entries.end(),
               [] (const juce::File& a, const juce::File& b) { return eventNumber (a) < eventNumber (b); });

    for (const auto& entry : entries)
    {
        const auto ids = entry.getChildFile ("device/id");

        if (readId (ids.getChildFile ("vendor")) == vendorId && readId (ids.getChildFile ("product")) == productId)
            return nodeFolder.getChildFile (entry.getFileName()).getFullPathName();
    }

    return {};
}

int LinuxInputEventSource::open (const juce::String& node)
{
    return ::open (node.toRawUTF8(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
}
