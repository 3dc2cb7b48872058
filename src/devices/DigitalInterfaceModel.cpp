#include "devices/DigitalInterfaceModel.h"

#include "network/KNetRequests.h"

namespace
{
constexpr uint8_t opInputRouting =
    KNetProtocol::Opcode::inputRouting; // [addr] 0x40 selector type 0x00 mask: four-input routing
constexpr int routingType = 2;          // the type byte of a routing request that carries a mask
constexpr int clearingType = 0;         // the type byte of a clearing request (its mask bytes are 0)
constexpr int selectedSelector = 0;     // the request with the selected channels
constexpr int lfeSelector = 1;          // the request with the LFE channel alone
constexpr int eightInputs = 8;          // the interface that sends the 32-bit routing form (0x44)
constexpr int bitsPerInput = 2;         // channel A = 1, channel B = 2
constexpr int maxChannelValue = 3;      // both channels
constexpr int analogInputBit = 4;       // the only mask bit under which setInputSelect clears the routing

constexpr uint8_t storeSub = 0x33; // [addr] 0x15 0x33 0x00: store the settings
constexpr uint8_t storeValue = 0x00;
constexpr uint8_t factoryResetSub = 0x34; // [addr] 0x15 0x34 0xFF: clear the stored settings
constexpr uint8_t factoryResetValue = 0xFF;
} // namespace

DigitalInterfaceModel::DigitalInterfaceModel (const char* name, int inputs)
    : numInputs (inputs), lfeChannel (bitsPerInput * inputs)
{
    className = name;
    inputSelect = routingInputSelect;
    groupOn = false; // the group factory puts the interface in its group
}

DigitalInterfaceModel::DigitalInterfaceModel (const DigitalInterfaceModel& other, bool copyCalibration)
    : InertModel (other, copyCalibration), numInputs (other.numInputs), lfeChannel (other.lfeChannel)
{
    // The base copied the input select and the group-on flag; the LFE flags, the redirect channel
    // and the two crossovers start as in a new model.
    className = other.className;
}

//==============================================================================
int DigitalInterfaceModel::routingMask (const int* channels, int numChannels)
{
    int mask = 0;

    for (int input = 0; input < numChannels; ++input)
    {
        // A value outside 0..3 (a damaged setup file) would spill into the neighbouring input's
        // bits: it routes nothing instead.
        const int value = channels[input];

        if (value > 0 && value <= maxChannelValue)
            mask |= value << (bitsPerInput * input);
    }

    return mask;
}

int DigitalInterfaceModel::lfeBit (int lfe, int inputs)
{
    // Only the channels of the interface's own inputs have a bit; any other number (a damaged
    // setup file) is no LFE channel rather than a shift past the mask.
    return lfe >= 1 && lfe <= bitsPerInput * inputs ? 1 << (lfe - 1) : 0;
}

bool DigitalInterfaceModel::routeChannels (std::initializer_list<int> channels, bool send, bool noStore)
{
    if (!noStore)
    {
        size_t input = 0;

        for (auto channel : channels)
            if (input < inputChannel.size())
                inputChannel[input++] = channel;
    }

    return send && sendStoredRouting();
}

bool DigitalInterfaceModel::sendStoredRouting()
{
    if (!isOnline())
        return false;

    if (inputSelect != routingInputSelect)
        return sendClearingRequests();

    // The mask is always built from the stored channels, also when the ones passed were not stored.
    const int mask = routingMask (inputChannel.data(), numInputs);
    const int lfe = lfeBit (lfeChannel, numInputs);
    const bool selectedSent = sendRoutingRequest (selectedSelector, routingType, mask & ~lfe);
    return sendRoutingRequest (lfeSelector, routingType, mask & lfe) && selectedSent;
}

bool DigitalInterfaceModel::sendRoutingRequest (int selector, int type, int value)
{
    if (numInputs == eightInputs)
        return link.send ([selector, type, value] (KNetTransaction& t, int address)
                          { KNetRequests::setAesRouting8 (t, address, selector, type, value); });

    return link.sendBytes (opInputRouting, {static_cast<uint8_t> (selector), static_cast<uint8_t> (type), 0x00,
                                            static_cast<uint8_t> (value)});
}

bool DigitalInterfaceModel::sendClearingRequests()
{
    const bool selectedCleared = sendRoutingRequest (selectedSelector, clearingType, 0);
    return sendRoutingRequest (lfeSelector, clearingType, 0) && selectedCleared;
}

//==============================================================================
bool DigitalInterfaceModel::setInputSelect (int mask, bool modeA, bool, bool send, bool noStore)
{
    if (!noStore)
        inputSelect = mask;

    if (!send || modeA || (mask & ~analogInputBit) != 0)
        return false;

    return isOnline() && sendClearingRequests();
}

int DigitalInterfaceModel::getAesChannel (int input)
{
    return input >= 1 && input <= numInputs ? inputChannel[static_cast<size_t> (input - 1)] : 0;
}

bool DigitalInterfaceModel::sendAllSettings()
{
    flat = false;

    // The class's channel routing with the stored channels, then the stored LFE routing.
    const bool routed = sendStoredRouting();
    const bool lfeSent = setLfeRouting (lfeChannel, lfeCrossover, plus10dB != 0, redirect != 0, redirectChannel, false);
    return routed && lfeSent;
}

bool DigitalInterfaceModel::setTestSignal (bool noise, bool pinkNoise, int reserved, bool sineTone,
                                           bool measurementMode, bool muteAll, bool muteWoofer, bool muteMiddle,
                                           bool muteTweeter, int noiseVariant, int sineHz)
{
    return link.transact (
        [&] (KNetTransaction& t, int address)
        {
            KNetRequests::setSignalStateGen2 (t, address, noise, pinkNoise, reserved, sineTone, measurementMode,
                                              muteAll, muteWoofer, muteMiddle, muteTweeter, 0, false, noiseVariant,
                                              sineHz);
        });
}

bool DigitalInterfaceModel::isStoredSwitchOn()
{
    // The node reports no status, so the switch reads off; the online check still runs first.
    StatusBytes status{};
    double levelDb = 0.0;
    return isOnline() && readStatus (status, levelDb) && (status[0] & 1) != 0;
}

int DigitalInterfaceModel::getCrossover (int& hz)
{
    hz = crossover;
    return crossover;
}

void DigitalInterfaceModel::getLfeRouting (int& lfe, int& crossoverHz, int& plus10, int& redirectOn, int& redirectTo)
{
    lfe = lfeChannel;
    crossoverHz = lfeCrossover;
    plus10 = plus10dB;
    redirectOn = redirect;
    redirectTo = redirectChannel;
}

bool DigitalInterfaceModel::setLfeRouting (int lfe, int, bool plus10, bool redirectOn, int redirectTo, bool)
{
    // Stored whatever noStore says: the settings dialog reads the routing back from the model.
    lfeChannel = lfe;
    plus10dB = plus10 ? 1 : 0;
    redirect = redirectOn ? 1 : 0;
    redirectChannel = redirectTo;

    const bool channelSent =
        link.send ([this] (KNetTransaction& t, int address)
                   { KNetRequests::setLfeChannel (t, address, lfeChannel, plus10dB != 0, redirect != 0); });

    return channelSent &&
           link.send ([] (KNetTransaction& t, int address) { KNetRequests::setLfeCrossover120 (t, address); });
}

bool DigitalInterfaceModel::storeSettingsWithLevelOffset (int, float)
{
    // The interface has no level: the offset has nothing to apply to.
    return storeSettings();
}

bool DigitalInterfaceModel::storeSettings()
{
    return link.transactBytes (KNetRequests::Opcode::flash, {storeSub, storeValue});
}

bool DigitalInterfaceModel::factoryReset()
{
    return link.transactBytes (KNetRequests::Opcode::flash, {factoryResetSub, factoryResetValue});
}

bool DigitalInterfaceModel::setPowerSaving (int delayMinutes, int)
{
    link.send ([delayMinutes] (KNetTransaction& t, int address)
               { KNetRequests::setPowerSavingDelay (t, address, delayMinutes); });
    return false;
}

//==============================================================================
SetupSectionTable DigitalInterfaceModel::makeSectionTable()
{
    auto table = makeSetupTable();
    addCommonKeys (table, {CommonKey::groupOn, CommonKey::input});

    for (int input = 0; input < numInputs; ++input)
        addCommonKeys (table, {static_cast<CommonKey> (static_cast<int> (CommonKey::input1Channel) + input)});

    table.add ("LFE_Channel", SetupField::integer (lfeChannel));
    return table;
}
