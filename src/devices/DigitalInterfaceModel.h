#pragma once

#include "devices/InertModel.h"

/** What the two digital interface models share. An interface takes part in a group through its
    channel routing: each AES/EBU input carries channels A (value 1) and B (value 2) of a 2-bit
    channel value; the model keeps which channels of which inputs are selected and which one of
    them is the LFE channel (k = 2n - 1 is input n A, k = 2n input n B, 0 none).

    The routing mask puts input n's value at bit 2(n - 1); the LFE channel k is bit k - 1. The
    routing travels as two requests: selector 0 with the selected channels without the LFE channel,
    selector 1 with the LFE channel alone (when it is among the selected ones). The four-input
    interface sends them as [addr] 0x40 selector 0x02 0x00 mask (8 bits), the eight-input one as
    the 32-bit routing form [addr] 0x44 selector 0x02 ... (16 bits). An input select other than 3
    makes both requests clearing ones.

    The interface also takes the LFE channel and its fixed 120 Hz crossover, store, factory reset,
    the power-saving delay and the second-generation signal state. It has no level, delay, filters,
    crossover, phase or calibration of its own. The routing, LFE and power-saving requests are sent
    without looking at the reply.
*/
class DigitalInterfaceModel : public InertModel
{
public:
    /** The input select under which the routing is sent (any other sends clearing requests). */
    static constexpr int routingInputSelect = 3;

    /** The LFE crossover the node runs at (the LFE crossover request sets 120 Hz). */
    static constexpr int lfeCrossoverHz = 120;

    //==============================================================================

    /** Stores mask unless noStore; with send set, modeA clear and no mask bit other than 4 (the
        analog input), sends the two clearing requests. True when they were sent. */
    bool setInputSelect (int mask, bool modeA, bool modeB, bool send, bool noStore) override;

    int getInputSelect() override { return inputSelect; }

    /** The stored channel of input 1 to the number of inputs; 0 for any other number. */
    int getAesChannel (int input) override;

    /** The stored routing, then the LFE routing. True when both were sent. */
    bool sendAllSettings() override;

    bool setTestSignal (bool noise, bool pinkNoise, int reserved, bool sineTone, bool measurementMode, bool muteAll,
                        bool muteWoofer, bool muteMiddle, bool muteTweeter, int noiseVariant, int sineHz) override;

    /** The node has no delay: nothing is stored or sent, and the call succeeds. */
    bool setDelay (double, bool) override { return true; }

    bool isStoredSwitchOn() override;
    int getCrossover (int& hz) override;
    void getPhase (int& degrees) override { degrees = 0; }
    juce::String getPhaseCalibratedWith() override { return "0"; }
    void getLfeRouting (int& lfeChannel, int& crossoverHz, int& plus10dB, int& redirect, int& redirectChannel) override;

    /** Stores the LFE channel, the +10 dB and redirect flags and the redirect channel whatever
        noStore says (crossoverHz is not used), then sends the LFE channel and the 120 Hz LFE
        crossover. True when they were sent. */
    bool setLfeRouting (int lfeChannel, int crossoverHz, bool plus10dB, bool redirect, int redirectChannel,
                        bool noStore) override;

    /** The node does not tell its latency: true, and seconds keeps the caller's value. */
    bool getLatency (double&) override { return true; }

    bool storeSettingsWithLevelOffset (int ignored, float offsetDb) override;
    bool storeSettings() override;
    bool factoryReset() override;

    /** Sends the power-saving delay (sensitivity is not used, nothing is stored). The node takes
        no threshold, so the setting is never complete: false in every case. */
    bool setPowerSaving (int delayMinutes, int sensitivity) override;

    //==============================================================================
    /** The routing mask of these channel values (input n at bits 2(n - 1)). A value outside
        0 to 3 routes nothing for its input. */
    static int routingMask (const int* channels, int numChannels);

    /** The bit of LFE channel k in a mask of this many inputs: 2^(k - 1), 0 for no LFE channel. */
    static int lfeBit (int lfeChannel, int numInputs);

protected:
    /** An interface with this class name and number of inputs (4 or 8); its LFE channel starts
        at the last one (input B of the last input). */
    DigitalInterfaceModel (const char* className, int numInputs);

    /** The base copy, then the input select, the LFE channel and the group-on flag. The LFE
        flags, the redirect channel and both crossovers start as in a new model. */
    DigitalInterfaceModel (const DigitalInterfaceModel& other, bool copyCalibration);

    /** The channel routing: stores the channels of inputs 1 to channels.size() unless noStore;
        with send set and the node online sends the routing built from the stored channels (or
        the clearing requests while the input select is not 3). True when it was sent. */
    bool routeChannels (std::initializer_list<int> channels, bool send, bool noStore);

private:
    /** The routing of the stored channels, or the clearing requests; false when offline. */
    bool sendStoredRouting();
    bool sendClearingRequests();
    /** [addr] 0x40 selector type 0x00 value (four inputs) or the 32-bit routing form (eight). */
    bool sendRoutingRequest (int selector, int type, int value);
    SetupSectionTable makeSectionTable() override;

    const int numInputs;

    // No operation writes the crossover or the LFE crossover, and only setLfeRouting writes the
    // LFE flags and the redirect channel. They start as the settings dialog would set them: no
    // crossover (0, which the group's crossover mode skips), the fixed 120 Hz LFE crossover,
    // +10 dB and redirect off, redirect channel 0.
    int crossover = 0; // reported by getCrossover; no operation of the interface sets it
    int plus10dB = 0;
    int redirect = 0;
    int lfeChannel;
    int redirectChannel = 0;
    int lfeCrossover = lfeCrossoverHz; // reported by getLfeRouting; the node's crossover is fixed
};
