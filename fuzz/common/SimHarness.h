#pragma once

#include "network/kvnKNetEngine.h"
#include "sim/SimNetwork.h"
#include "sim/SimSleeper.h"

#include <memory>

/** What a fuzz target on the simulated network starts from: a quiet log, the network with the
    adapter plugged in, and an engine whose link is open. */
struct SimHarness
{
    class QuietLogger final : public juce::Logger
    {
        void logMessage (const juce::String&) override {}
    };

    SimHarness()
    {
        juce::Logger::setCurrentLogger (&logger);
        engine.getLink().connect();
    }

    ~SimHarness()
    {
        engine.getLink().disconnect();
        juce::Logger::setCurrentLogger (nullptr);
    }

    QuietLogger logger;
    std::shared_ptr<sim::SimNetwork> network = std::make_shared<sim::SimNetwork>();
    sim::SimSleeper sleeper;
    kvnKNetEngine engine{network, sleeper, false};
};
