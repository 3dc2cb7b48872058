#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

/** The embedded SVG drawings (device pictures, badges, the adapter and the microphone) as JUCE
    drawables. Each drawing is parsed once, on first use, and handed out as a copy that its user
    may recolour. Message thread only. */
namespace DevicePictureLibrary
{
/** A new copy of the named drawing; nullptr (with one log line per name) when the resource is
    missing or is no SVG JUCE can read. */
std::unique_ptr<juce::Drawable> create (const juce::String& resourceName);
} // namespace DevicePictureLibrary
