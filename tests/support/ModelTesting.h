#pragma once

#include "common/TestStreams.h"
#include "devices/DeviceModel.h"
#include "network/kvnKNetEngine.h"
#include "sim/SimNetwork.h"
#include "sim/SimNode.h"
#include "sim/SimSleeper.h"

#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

/** What the tests of the device models do with a simulated device and a model: put the model
    online, read what the device was sent, clear the logs between steps, and write and read the
    model's setup section as text. */
namespace ModelTesting
{
using Bytes = std::vector<uint8_t>;

/** Which of the requests a device logged a helper looks at. */
enum class Logged
{
    all,       ///< broadcasts included
    addressed, ///< the requests sent to the device's address only
    broadcasts ///< the broadcasts only
};

inline bool isListed (const sim::SimLoggedRequest& entry, Logged which)
{
    switch (which)
    {
    case Logged::addressed:
        return !entry.request.isBroadcast();
    case Logged::broadcasts:
        return entry.request.isBroadcast();
    case Logged::all:
        break;
    }

    return true;
}

/** Gives the model the engine, the device's unique id and its address: it is online. */
inline void putOnline (DeviceModel& model, kvnKNetEngine& engine, uint32_t uniqueId, int address)
{
    model.setEngine (&engine);
    model.setSerialNumber (uniqueId);
    model.setAddress (address);
}

/** The bytes of the requests the device logged, oldest first: address, opcode, payload. */
inline std::vector<Bytes> received (const sim::SimNode& device, Logged which = Logged::all)
{
    std::vector<Bytes> requests;

    for (const auto& entry : device.getRequestLog())
        if (isListed (entry, which))
            requests.push_back (entry.bytes());

    return requests;
}

/** Every logged request of this kind was known to the device and acknowledged. */
inline void expectAllTaken (const sim::SimNode& device, Logged which = Logged::addressed)
{
    for (const auto& entry : device.getRequestLog())
    {
        if (isListed (entry, which))
        {
            EXPECT_TRUE (entry.known) << entry.name;
            EXPECT_TRUE (entry.acknowledged) << entry.name;
        }
    }
}

/** Every logged request, broadcasts included, was one the device knows (taken or refused). */
inline void expectAllKnown (const sim::SimNode& device)
{
    for (const auto& entry : device.getRequestLog())
        EXPECT_TRUE (entry.known) << entry.name;
}

/** Empties the device's request log, the network's frame log and the sleeper's clock. */
inline void clearLogs (sim::SimNode& device, sim::SimNetwork& network, sim::SimSleeper& sleeper)
{
    device.clearRequestLog();
    network.clearReceivedFrames();
    sleeper.reset();
}

/** The model's setup section as text; writing it must succeed. */
inline std::string writtenSection (DeviceModel& model)
{
    juce::MemoryOutputStream out;
    EXPECT_TRUE (model.writeSetupSection (out));
    return out.toString().toStdString();
}

/** Reads a setup section from the text into the model; returns what the reader returned. */
inline bool readSection (DeviceModel& model, const std::string& text)
{
    auto stream = TestStreams::streamOf (text);
    return model.readSetupSection (stream);
}

/** The lines of a setup section's text, split at CR LF: the empty rest after the last one is
    the last entry. */
inline juce::StringArray sectionLines (const std::string& text)
{
    juce::StringArray lines;
    lines.addTokens (juce::String (text).replace ("\r\n", "\n"), "\n", "");
    return lines;
}

/** One case of a model's delay rule: the video delay (and flat) before, the delay asked, what the
    model stores and what it sends (ms). */
struct DelayCase
{
    int videoMs;
    double ms;
    bool flat;
    double stored;
    float sent;
};

/** A delay case on a model that is online: with this video delay (and flat if asked) and the
    logs cleared, it takes the delay and stores what the case expects. */
template <typename ClearLogs>
void expectDelayStored (DeviceModel& model, int videoMs, bool flat, double ms, double stored, ClearLogs&& clearLogs)
{
    model.setVideoDelay (videoMs, false);

    if (flat)
        model.setFlat (true);

    clearLogs();
    EXPECT_TRUE (model.setDelay (ms, false));
    EXPECT_DOUBLE_EQ (model.getDelay(), stored) << ms;
}

/** A fresh monitor's filters as every monitor class starts: the notch at 1000 Hz, 0 dB, Q 1, low
    shelf 2 at 100 Hz and high shelf 1 at 6000 Hz. */
inline void expectDefaultFilters (DeviceModel& fresh, int notch)
{
    float f = 0.0f, g = 1.0f, q = 0.0f;
    fresh.getNotch (notch, f, g, q);
    EXPECT_EQ (std::make_tuple (f, g, q), std::make_tuple (1000.0f, 0.0f, 1.0f));
    fresh.getLowShelf (1, f, g);
    EXPECT_FLOAT_EQ (f, 100.0f);
    fresh.getHighShelf (0, f, g);
    EXPECT_FLOAT_EQ (f, 6000.0f);
}

//==============================================================================
/** Low shelf 1 at 80 Hz with this gain, and high shelf 2 at 7000 Hz -1.5 dB. */
inline void setShelves (DeviceModel& model, float lowShelfGain)
{
    float f = 80.0f, g = lowShelfGain;
    model.setLowShelf (0, f, g, false);
    f = 7000.0f, g = -1.5f;
    model.setHighShelf (1, f, g, false);
}

/** The first `count` notches: notch n (from 0) at firstHz + stepHz n, -1 - n dB, Q 0.5 + 0.25 n. */
inline void setNotchRamp (DeviceModel& model, int count, float firstHz = 100.0f, float stepHz = 50.0f)
{
    for (int i = 0; i < count; ++i)
    {
        float f = firstHz + stepHz * i, g = -1.0f - i, q = 0.5f + 0.25f * i;
        model.setNotch (i, f, g, q, false);
    }
}
} // namespace ModelTesting
