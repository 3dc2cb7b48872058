#pragma once

#include "firmware/FirmwareImages.h"

#include <optional>

namespace sim
{
/** The firmware images of the simulated network, of our own making, under the names of the image
    tables. A second-generation image is raw bytes: a tag "KFW|<models>|<hardware>|<version>|"
    (models "/"-separated, hardware as the table's pattern, version dot-separated) and a payload
    of deterministic bytes. A first-generation image is the Intel HEX text of a 32 KB image that
    starts with the same tag, in the scrambled form the first-generation loader reads.

    tools/fwimage writes them to files; the simulator installs them (install()) for `--sim` and the
    tests, so the program alone carries none. */
namespace SimFirmwareImages
{
/** Payload of a second-generation image: small, so that a simulated update is quick. */
constexpr size_t defaultGen2Payload = 4096;

struct Tag
{
    juce::StringArray models;
    juce::String hardware;
    juce::String version;

    bool fits (const juce::String& model) const { return models.contains (model); }

    /** The build: the last "."-part of the version. */
    int build() const;
};

/** The tag at the start of an image, or nothing when the bytes carry none. */
std::optional<Tag> readTag (const void* data, size_t size);

/** The second-generation image of this table row's name, `payloadBytes` after the tag. */
juce::MemoryBlock makeGen2Image (const juce::String& name, size_t payloadBytes);

/** The scrambled HEX image of this first-generation name. */
juce::MemoryBlock makeGen1Image (const juce::String& name);

/** The unscrambled HEX text of a 32 KB image that starts with `tag` (records of 32 bytes). */
juce::String makeHexText (const Tag& tag, uint32_t seed);

/** A versions text ("TYPE-2;MODEL-Q201A;MCU-1.4.0;HW-hw0_1_x;DSP-2.7.0") made older than the
    image for its model: the hardware its image's row names ("0.2.0") and the image's version with
    the build one lower. A model without an image keeps its text. */
juce::String outdatedVersionsText (const juce::String& versionsText);

/** A first-generation node-information text ("Q302A 2 0003 0105 0212") made older than the image
    for its model: the hardware its table row names and micro and DSP versions one release before
    the image's ("Q302A 2 0008 0200 0200"). A model without a row keeps its text. */
juce::String outdatedNodeInfoText (const juce::String& nodeInfoText);

/** Every image of both tables. */
std::shared_ptr<FirmwareImageSet> makeAll (size_t gen2PayloadBytes = defaultGen2Payload);

/** Installs the simulator's store as the updaters' store (made once, later calls reuse it); each
    image is made when an updater first opens it. */
void install();
} // namespace SimFirmwareImages
} // namespace sim
