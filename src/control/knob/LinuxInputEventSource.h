#pragma once

#include "control/knob/InputEventSource.h"

/** The input devices of a Linux machine: each event node's ids are read from sysfs
    (<classFolder>/eventN/device/id/vendor and .../product, four hex digits), its node is
    <nodeFolder>/eventN. The folders are given so that tests can lay out a machine of their own. */
class LinuxInputEventSource final : public InputEventSource
{
public:
    explicit LinuxInputEventSource (juce::File classFolder = juce::File ("/sys/class/input"),
                                    juce::File nodeFolder = juce::File ("/dev/input"));

    /** The lowest-numbered matching event node. */
    juce::String find (uint16_t vendorId, uint16_t productId) override;

    int open (const juce::String& node) override;

private:
    juce::File classFolder;
    juce::File nodeFolder;
};
