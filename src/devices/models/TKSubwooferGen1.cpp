#include "devices/models/TKSubwooferGen1.h"

#include "devices/ValueLimits.h"
#include "network/KNetEncoding.h"
#include "network/KNetRequests.h"

#include <cmath>

namespace
{
namespace Op = KNetRequests::Opcode;

constexpr uint8_t opStartupLevel = KNetProtocol::Opcode::startupLevelTk; // [addr] 0x23 g2 g1 g0: the TK start-up level
constexpr uint8_t gainStartupLevel = 0x05; // [addr] 0x10 0x01 0x05 g2 g1 g0: the unity start-up level
constexpr int levelIndexByte = 2;          // status byte 2: the level table's index
constexpr double levelTableFullScale = 255.0;
constexpr int storeLeadMs = 50;

constexpr SubwooferGen1::Twin tkTwin()
{
    auto t = SubwooferGen1::Twin{};
    t.className = "TKSubwooferGen1";
    t.filters = SubwooferGen1::notchLayout (static_cast<float> (ValueLimits::unlimited)); // boosts too
    t.passThroughByDefault = false;
    t.phaseCalibratedWithByDefault = "";
    t.measurementLevelIsMaster = true;
    t.switchesOnTkOutputs = true;
    t.testSignalAlwaysTaken = true;
    t.sendsChangesOnly = true;                                // its eight channel records refresh the same address
    t.fullBandCrossoverHz = SubwooferGen1::fullBandCrossover; // sent as it is
    t.calibrationLevelAdjustDb = -3.0;
    return t;
}

constexpr auto tkFacts = tkTwin();
} // namespace

const SubwooferGen1::Twin TKSubwooferGen1::twin = tkFacts;

// The level table of the TK subwoofer's status: index (status byte 2) to linear gain x 255,
// non-decreasing from 31 (-18.3 dB) to 255 (0 dB). The device fixes the rows 0, 1, 2, 64, 128,
// 192, 240, 249 and 250 to 255; the rows between them are interpolated geometrically (evenly
// in dB) and rounded.
const std::array<uint8_t, 256> TKSubwooferGen1::levelTable{
    31,  31,  32,  32,  33,  33,  33,  34,  34,  34,  35,  35,  35,  36,  36,  36,  //
    37,  37,  37,  38,  38,  39,  39,  39,  40,  40,  41,  41,  41,  42,  42,  43,  //
    43,  43,  44,  44,  45,  45,  46,  46,  47,  47,  47,  48,  48,  49,  49,  50,  //
    50,  51,  51,  52,  52,  53,  53,  54,  55,  55,  56,  56,  57,  57,  58,  58,  //
    59,  59,  60,  60,  61,  61,  61,  62,  62,  63,  63,  64,  64,  64,  65,  65,  //
    66,  66,  67,  67,  68,  68,  68,  69,  69,  70,  70,  71,  71,  72,  72,  73,  //
    73,  74,  74,  75,  75,  76,  76,  77,  77,  78,  78,  79,  79,  80,  81,  81,  //
    82,  82,  83,  83,  84,  84,  85,  86,  86,  87,  87,  88,  89,  89,  90,  90,  //
    91,  92,  92,  93,  93,  94,  95,  95,  96,  97,  97,  98,  99,  99,  100, 101, //
    101, 102, 103, 103, 104, 105, 106, 106, 107, 108, 108, 109, 110, 111, 111, 112, //
    113, 114, 114, 115, 116, 117, 118, 118, 119, 120, 121, 122, 122, 123, 124, 125, //
    126, 127, 127, 128, 129, 130, 131, 132, 133, 134, 134, 135, 136, 137, 138, 139, //
    140, 141, 143, 144, 146, 147, 149, 150, 152, 153, 155, 156, 158, 160, 161, 163, //
    164, 166, 168, 170, 171, 173, 175, 176, 178, 180, 182, 184, 186, 187, 189, 191, //
    193, 195, 197, 199, 201, 203, 205, 207, 209, 212, 214, 216, 218, 220, 222, 225, //
    227, 230, 233, 236, 239, 242, 245, 248, 251, 254, 255, 255, 255, 255, 255, 255, //
};

TKSubwooferGen1::TKSubwooferGen1() : SubwooferGen1 (twin) {}

TKSubwooferGen1::TKSubwooferGen1 (const TKSubwooferGen1& other, bool copyCalibration)
    : SubwooferGen1 (other, copyCalibration)
{
}

double TKSubwooferGen1::levelOfIndex (int index)
{
    const auto entry = levelTable[static_cast<size_t> (juce::jlimit (0, 255, index))];
    return 20.0 * std::log10 (entry / levelTableFullScale);
}

bool TKSubwooferGen1::readStatus (StatusBytes& status, double& levelDb)
{
    if (!SubwooferGen1::readStatus (status, levelDb))
        return false;

    levelDb = levelOfIndex (status[levelIndexByte]);
    return true;
}

bool TKSubwooferGen1::storeSettings()
{
    if (!isOnline())
        return false;

    pause (storeLeadMs);
    return sendStoreRequest();
}

bool TKSubwooferGen1::factoryReset()
{
    // The TK subwoofer keeps its flat state, and takes the unity start-up level without a wait.
    const auto unity = KNetEncoding::toField24 (static_cast<uint32_t> (KNetEncoding::q23FullScale));

    if (!link.transactBytes (Op::dspParameter,
                             {KNetRequests::DspSub::gain, gainStartupLevel, unity[0], unity[1], unity[2]}))
        return false;

    return storeWithDefaultCrossover();
}

bool TKSubwooferGen1::setStartupLevel (double dB)
{
    const auto g = KNetEncoding::toField24 (static_cast<uint32_t> (KNetEncoding::gainQ23 (dB)));
    return link.transactBytes (opStartupLevel, {g[0], g[1], g[2]});
}
