#pragma once

/** Small value types for the model calls that pages make, so that a page never fills
    out-parameters or passes a row of positional flags. DeviceModel's overloads taking them
    forward to the named virtual operations. */
namespace ModelValues
{
/** Whether a setter keeps the value in the model (store) or only sends it (noStore). */
enum class Storage
{
    store,
    noStore
};

constexpr bool isNoStore (Storage storage)
{
    return storage == Storage::noStore;
}

/** A shelving filter: corner frequency and gain. */
struct Shelf
{
    float frequencyHz = 0.0f;
    float gainDb = 0.0f;
};

/** A notch (peaking) filter: centre frequency, gain and Q. */
struct Notch
{
    float frequencyHz = 0.0f;
    float gainDb = 0.0f;
    float q = 1.0f;
};

/** What a device plays: a test signal, the measurement state, driver mutes. Build it with the
    named makers and the with...() modifiers: SignalState::noise().withMutedWoofer(). */
struct SignalState
{
    bool noise = false;
    bool pinkNoise = false;
    bool sineTone = false;
    bool measurement = false;
    bool muteAll = false;
    bool muteWoofer = false;
    bool muteMiddle = false;
    bool muteTweeter = false;
    int noiseVariant = 0;
    int sineHz = 0;

    /** Nothing playing, nothing muted. */
    static constexpr SignalState idle() { return {}; }

    static constexpr SignalState whiteNoise()
    {
        SignalState s;
        s.noise = true;
        return s;
    }

    static constexpr SignalState pink()
    {
        SignalState s;
        s.pinkNoise = true;
        return s;
    }

    static constexpr SignalState sine (int hz)
    {
        SignalState s;
        s.sineTone = true;
        s.sineHz = hz;
        return s;
    }

    static constexpr SignalState measurementState()
    {
        SignalState s;
        s.measurement = true;
        return s;
    }

    /** Every output silenced. */
    static constexpr SignalState silenced()
    {
        SignalState s;
        s.muteAll = true;
        return s;
    }

    constexpr SignalState withMutedWoofer (bool muted = true) const
    {
        auto s = *this;
        s.muteWoofer = muted;
        return s;
    }

    constexpr SignalState withMutedMiddle (bool muted = true) const
    {
        auto s = *this;
        s.muteMiddle = muted;
        return s;
    }

    constexpr SignalState withMutedTweeter (bool muted = true) const
    {
        auto s = *this;
        s.muteTweeter = muted;
        return s;
    }

    constexpr SignalState withNoiseVariant (int variant) const
    {
        auto s = *this;
        s.noiseVariant = variant;
        return s;
    }
};

/** The LFE routing of a subwoofer: which channel carries the LFE, its crossover, the +10 dB
    gain and the redirection of the LFE to another channel. */
struct LfeRouting
{
    int lfeChannel = 0;
    int crossoverHz = 0;
    bool plus10Db = false;
    bool redirect = false;
    int redirectChannel = 0;
};

/** The input routing of a device: the input mask and the two routing flags of setInputSelect. */
struct InputRouting
{
    int mask = 0;
    bool modeA = false;
    bool modeB = false;
};
} // namespace ModelValues
