#pragma once

#include <juce_core/juce_core.h>

#include <memory>

/** The firmware images the program carries, found by their exact names
    ("_Q201A_sw1_12_2_5047_hw0_2_0_bin", ...).

    No image is embedded yet: every lookup finds nothing, so no update is ever offered and a
    preparation always fails. The updaters reach images only through here.
*/
namespace FirmwareImages
{
/** True when an image of this name is embedded. */
bool exists (const juce::String& name);

/** A stream over the named image's bytes, or nullptr when there is no such image. */
std::unique_ptr<juce::InputStream> open (const juce::String& name);
} // namespace FirmwareImages
