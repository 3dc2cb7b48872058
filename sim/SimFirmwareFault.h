#pragma once

#include <juce_core/juce_core.h>

namespace sim
{
/** A fault of a firmware update that a test or a scenario scripts on a node, so that an
    interrupted update can be tried. In a scenario it is a device's (or the adapter's)
    "firmwareFault": { "fault": "refusedChunk", "chunk": 12 }.

    A chunk is one piece of the image as the node takes it: a data request of a second-generation
    upload (the first after the header is chunk 1), a flash write of a first-generation update
    (the first handler block is write 1).

    - refusedChunk: the node refuses that chunk (no acknowledge) and keeps its old firmware;
    - lostAcknowledgement: its answer to that chunk never arrives;
    - powerLost: it loses power at that chunk and comes back without address and without working
      firmware (build 0), so that the update is offered again;
    - oldBuild: it takes the whole image and comes back running its old build;
    - neverBack: it takes the whole image and never comes back. */
struct SimFirmwareFault
{
    enum class Kind
    {
        none,
        refusedChunk,
        lostAcknowledgement,
        powerLost,
        oldBuild,
        neverBack
    };

    Kind kind = Kind::none;
    int chunk = 0; ///< the chunk it strikes (refusedChunk, lostAcknowledgement, powerLost), from 1

    /** The faults that strike a chunk; the others strike the restart after the whole image. */
    bool strikesChunk() const
    {
        return kind == Kind::refusedChunk || kind == Kind::lostAcknowledgement || kind == Kind::powerLost;
    }

    /** The chunk this kind of fault strikes, 0 for none. */
    int chunkOf (Kind faultKind) const { return kind == faultKind ? chunk : 0; }

    /** The name a scenario gives the kind ("refusedChunk", ...; "none"). */
    static juce::String describe (Kind kind);

    /** Reads a scenario's "firmwareFault" object; fails with the reason (an unknown fault, a
        chunk fault without a chunk of 1 or more). */
    static juce::Result fromJson (const juce::var& block, SimFirmwareFault& fault);
};
} // namespace sim
