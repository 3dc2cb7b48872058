#pragma once

#include <cstdint>

/** The vocabulary of the KNet bus, in one place: the address plan, the opcodes (request byte 1),
    the sub-codes of the DSP parameter requests, the acknowledge byte, the frame's fixed bytes and
    the rule of which requests are answered. The engine, the adapter node, the request builders,
    the device models, the simulator and the tests all name these; none keeps a copy.
*/
namespace KNetProtocol
{
//==============================================================================
// Addresses

constexpr uint8_t adapterAddress = 0x01;   // the USB adapter is node 1
constexpr int firstDeviceAddress = 2;      // the addresses discovery hands out ...
constexpr int lastDeviceAddress = 124;     // ... up to this one
constexpr uint8_t unaddressedNode = 0xF0;  // target of the address assignment
constexpr uint8_t broadcastAddress = 0xFF; // every node; no answer but to the discovery query
constexpr int nodeTableSize = 256;         // one entry per address byte

//==============================================================================
// Replies

/** Reply byte 1 of an acknowledged request. */
constexpr uint8_t acknowledge = 0x09;

/** Reply byte 1 of a request the node refused or did not know. */
constexpr uint8_t notAcknowledged = 0x00;

/** The bytes after the data of a frame: CRC high, CRC low, flag. */
constexpr int frameTailLength = 3;

/** A built request's length counts address, opcode, payload and this tail (CRC and flag). */
constexpr int requestOverhead = frameTailLength;

//==============================================================================
// Opcodes (request byte 1)

namespace Opcode
{
constexpr uint8_t assignAddress = 0x02; // F0 02 id2 id1 id0 addr
constexpr uint8_t reset = 0x03;         // broadcast
constexpr uint8_t refresh = 0x04;       // broadcast
constexpr uint8_t signalState = 0x05;
constexpr uint8_t prepareFlashWrite = 0x07;
constexpr uint8_t ping = 0x08;
constexpr uint8_t aesChannelPair = 0x0D;
constexpr uint8_t dspParameter = 0x10;
constexpr uint8_t lfeChannel = 0x11;
constexpr uint8_t flash = 0x15;         // its node answers late (see kvnUSB)
constexpr uint8_t forwardFrames = 0x15; // to the adapter: forward the frames that follow together
constexpr uint8_t passThrough = 0x16;
constexpr uint8_t control = 0x17;
constexpr uint8_t subInputMask = 0x18;
constexpr uint8_t nameText = 0x19;
constexpr uint8_t masterLevel = 0x1F; // broadcast
constexpr uint8_t nodeInfo = 0x22;
constexpr uint8_t startupLevelTk = 0x23;
constexpr uint8_t indication = 0x2B; // the adapter's mute-all uses the same opcode
constexpr uint8_t bassManagementBypassTk = 0x2D;
constexpr uint8_t commit = 0x33;
constexpr uint8_t versions = 0x39;
constexpr uint8_t powerSaving = 0x3A;
constexpr uint8_t crossover = 0x3B;
constexpr uint8_t analogHighPass = 0x3C;
constexpr uint8_t bassManagementBypass = 0x3D;
constexpr uint8_t lfePlus10Db = 0x3E;
constexpr uint8_t inputRouting = 0x40;
constexpr uint8_t multiChannelAes = 0x42;
constexpr uint8_t groupDelayCompensation = 0x43;
constexpr uint8_t aesRouting8 = 0x44;
constexpr uint8_t bassExtensionXo = 0x4B;
constexpr uint8_t microphoneSerial = 0x51;
constexpr uint8_t statusGen2 = 0x55;
constexpr uint8_t discoveryQuery = 0xFE; // broadcast, and answered
} // namespace Opcode

/** First payload byte of the DSP parameter requests (opcode 0x10); bit 7 set asks for the value. */
namespace DspSub
{
constexpr uint8_t gain = 0x01;
constexpr uint8_t delay = 0x02;
constexpr uint8_t crossover = 0x03;
constexpr uint8_t notchSubGen1 = 0x05;
constexpr uint8_t notchGen1 = 0x07;
constexpr uint8_t notchTk = 0x0D; ///< a TK subwoofer's monitor output notch
constexpr uint8_t rollOff = 0x08;
constexpr uint8_t biquad = 0x0E;       ///< second-generation filter bank, trailing zero byte
constexpr uint8_t biquadBankBw = 0x11; ///< woofer extension's first coefficient bank, no trailing zero
constexpr uint8_t biquadBankFw = 0x12; ///< woofer extension's second coefficient bank, no trailing zero
constexpr uint8_t readFlag = 0x80;
} // namespace DspSub

/** The system power frames: [addr 3A 03 value] (opcode powerSaving, sub-command 3). Standby
    sends standbyFirst twice, then standbySecond twice; waking sends wakeFirst twice, then
    wakeSecond twice. */
namespace PowerState
{
constexpr uint8_t systemCommand = 0x03;
constexpr uint8_t standbyFirst = 0x02;
constexpr uint8_t standbySecond = 0x00;
constexpr uint8_t wakeFirst = 0x7F;
constexpr uint8_t wakeSecond = 0x01;
} // namespace PowerState

/** Mode byte of a signal state that makes the adapter stream the measurement microphone. */
constexpr uint8_t measurementSignalMode = 5;

//==============================================================================
/** Every request is answered except the broadcasts, of which only the discovery query is. */
constexpr bool expectsReply (uint8_t address, uint8_t opcode)
{
    return !(address == broadcastAddress && opcode != Opcode::discoveryQuery);
}
} // namespace KNetProtocol
