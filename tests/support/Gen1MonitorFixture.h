/*
 * Builds the request frames that tests of a first-generation monitor expect, for one fixed
 * address. Settings go through the request builders with the test's values, while read-backs and
 * fixed commands are written out as bytes. The static helpers keep no state, so a test can build
 * its expected frames before or after it drives the model.
 */
#pragma once

#include "devices/Gen1FilterBank.h"
#include "network/KNetRequests.h"
#include "support/BuiltRequests.h"
#include "support/SimModelFixture.h"

#include <vector>

/** A first-generation monitor model online at address 5, in front of the simulated device of
    a catalogue model number (its personality answers the read-backs with its sample rate,
    48 kHz unless the test sets another). The requests are compared with what builders write. */
template <typename Model> class Gen1MonitorFixture : public SimModelFixture<Model>
{
protected:
    using Bytes = std::vector<uint8_t>;

    static constexpr uint8_t addr = 5;
    // The filter helpers use this rate by default. A test that gives the device another rate must
    // pass that rate to them too, or the expected frame is computed for 48 kHz.
    static constexpr int rate = 48000;

    explicit Gen1MonitorFixture (const char* modelNumber) : SimModelFixture<Model> (modelNumber, addr) {}

    //==============================================================================
    static Bytes shelfFrame (int selector, float frequency, float gain, int sampleRate = rate)
    {
        return BuiltRequests::built (
            [&] (KNetTransaction& t)
            { Gen1FilterBank::buildShelfRequest (t, addr, selector, frequency, gain, sampleRate); });
    }

    static Bytes notchFrame (int index, float frequency, float gain, float q, int sampleRate = rate)
    {
        // Callers count notches from 0 and the request counts from 1, so index 0 is sent as 1. The
        // shelf selector is passed on unchanged.
        return BuiltRequests::built (
            [&] (KNetTransaction& t)
            { KNetRequests::setNotchGen1 (t, addr, index + 1, frequency, gain, q, sampleRate); });
    }

    static Bytes delayFrame (float ms) { return BuiltRequests::delay (addr, ms); }
    static Bytes levelFrame (float dB) { return BuiltRequests::level (addr, dB); }

    static Bytes crossoverFrame (int hz)
    {
        return BuiltRequests::built ([hz] (KNetTransaction& t) { KNetRequests::setCrossoverGen1 (t, addr, hz); });
    }

    static Bytes signalFrame (bool noise, bool pinkNoise, bool sineTone, bool measurement, bool muteAll,
                              bool muteWoofer, bool muteMiddle, bool muteTweeter, int sineHz = 0)
    {
        return BuiltRequests::built (
            [&] (KNetTransaction& t)
            {
                // The two literal zeros are arguments the helper does not offer, so it builds only
                // frames with both at 0.
                KNetRequests::setSignalStateGen1 (t, addr, noise, pinkNoise, 0, sineTone, measurement, muteAll,
                                                  muteWoofer, muteMiddle, muteTweeter, 0, sineHz);
            });
    }

    static Bytes masterLevelFrame (float dB)
    {
        // The gain comes from the engine's own conversion, so a comparison checks how it is
        // framed, not its value. It is sent as three bytes, highest first: 0x123456 would go out
        // as 12 34 56.
        const auto gain = kvnKNetEngine::masterGainFor (dB);
        return {0xFF, 0x1F, static_cast<uint8_t> (gain >> 16), static_cast<uint8_t> (gain >> 8),
                static_cast<uint8_t> (gain)};
    }

    static Bytes shelfRead (int selector) { return {addr, 0x10, 0x86, static_cast<uint8_t> (selector)}; }
    // The same shift from 0 to 1 as in notchFrame, so one index names the same notch when written
    // and when read.
    static Bytes notchRead (int index) { return {addr, 0x10, 0x87, static_cast<uint8_t> (index + 1)}; }

    // These vectors are filled during static initialisation, in no set order for a class template,
    // so don't build other static objects from them.
    static inline const Bytes startup{addr, 0x17, 0x01};
    static inline const Bytes dspStartup{addr, 0x10, 0x02, 0x81, 0x00, 0x00, 0x03};
    static inline const Bytes store{addr, 0x15, 0x17, 0x02};
    static inline const Bytes startupLevel0dB{addr, 0x10, 0x01, 0x05, 0x7F, 0xFF, 0xFF};
    static inline const Bytes normalSignal{addr, 0x05, 0x00, 0x00, 0x00, 0x00};
    static inline const Bytes latencyRead{addr, 0x10, 0x82, 0x84};
    static inline const Bytes bypassOff{addr, 0x3D, 0x00, 0x00};
};
