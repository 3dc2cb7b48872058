#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>

/** Where the knob reader finds an input device of the kernel's input layer and opens it: the seam
    between the reader and /dev/input (LinuxInputEventSource), or a scripted event stream in tests. */
class InputEventSource
{
public:
    virtual ~InputEventSource() = default;

    /** The event node of the first input device with this vendor and product id ("/dev/input/event5"),
        or an empty string when there is none. */
    virtual juce::String find (uint16_t vendorId, uint16_t productId) = 0;

    /** Opens the node for reading its events and writing to it, without blocking. Returns the file
        descriptor, which the caller closes, or -1 with errno telling why (EACCES: not the user's). */
    virtual int open (const juce::String& node) = 0;
};
