#pragma once

#include "sim/SimMicrophone.h"
#include "sim/SimNode.h"

#include <functional>

namespace sim
{
/** The USB adapter as node 1 of the simulated network: answers ping, node information and
    versions, and is the measurement microphone (its capture stream follows a signal-state
    request in mode 5 to any address). Its model text is the first field of its node
    information; the engine tells the newer adapter by the model text's first character. */
class SimAdapter : public SimNode
{
public:
    static constexpr int busAddress = 1;
    static constexpr uint32_t defaultUniqueId = 0x000001;
    static constexpr uint8_t opSignalState = 0x05;

    explicit SimAdapter (const juce::String& modelText = "B100");

    /** Sets the model text (the first node-information field) and rebuilds both texts. */
    void setModelText (const juce::String& modelText);
    const juce::String& getModelText() const { return model; }

    SimMicrophone& getMicrophone() { return microphone; }
    const SimMicrophone& getMicrophone() const { return microphone; }

    /** Where the adapter puts the requests it unwraps from a paired signal routing (the network
        delivers them to the addressed devices). */
    void setBusSink (std::function<void (const SimRequest&)> sink) { busSink = std::move (sink); }

protected:
    SimAnswer handleRequest (const SimRequest& request) override;

private:
    SimAnswer answerPairRouting (const SimRequest& request);

    juce::String model;
    SimMicrophone microphone;
    std::function<void (const SimRequest&)> busSink;
};
} // namespace sim
