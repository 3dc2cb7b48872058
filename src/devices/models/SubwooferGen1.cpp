/*
 * Keeps a subwoofer's settings and turns them into requests to the device, with calibration
 * import, test signals and flash storage built on the same setters. Most setters take noStore:
 * false also changes the stored member, true leaves it alone. The delay on the wire is made from
 * the requested delay, the video delay and a phase delay, so phase and crossover changes send it
 * again through setDelay. The level likewise carries the offset that setTestSignal left behind.
 * Reading a setup section or importing a result changes members here; sendAllSettings then brings
 * the device in line with them.
 */
#include "devices/models/SubwooferGen1.h"

#include "devices/ValueLimits.h"
#include "devices/results/OptimiserResult.h"
#include "devices/results/ResultMapping.h"
#include "devices/sections/SetupText.h"
#include "network/KNetEncoding.h"
#include "network/KNetRequests.h"
#include "network/kvnKNetEngine.h"

namespace
{
namespace Op = KNetRequests::Opcode;

// Opcodes come from KNetRequests; these are the bytes that follow them in requests this class
// builds itself with sendBytes and transactBytes.
constexpr uint8_t passThroughOn = 0x01; // [addr] 0x16 0x01
constexpr uint8_t storeGen1Sub = 0x17;  // [addr] 0x15 0x17 0x02: store the settings
constexpr uint8_t storeGen1Value = 0x02;
constexpr uint8_t startupLevelSub = 0x23; // [addr] 0x15 0x23 g2 g1 g0 0x01
constexpr uint8_t startupLevelClose = 0x01;
constexpr uint8_t startNodeSub = 0x31; // [addr] 0x15 0x31 0x01: the node's start-up
constexpr uint8_t startNodeValue = 0x01;
// The last byte needed is 2 + 4 - 1 = 5, which is the index readStatus asks the reply to hold.
constexpr int statusFirstByte = 2; // reply bytes 2 to 5: status bytes 0 to 3
constexpr int statusByteCount = 4;
constexpr int storedSwitchMask = 0x04; // status byte 0
constexpr int testChannelType = 3;     // a pair routed to the test source
constexpr int lfeChannel7Type = 2;     // input 4's pair while the LFE is on channel 7 ...
constexpr int lfeChannel8Type = 1;     // ... or on channel 8
constexpr int testInputMask = 3;       // every input to the test source
constexpr int lfeChannel7 = 7;         // the LFE channels the settings dialog offers
constexpr int lfeChannel8 = 8;
constexpr uint8_t tkOutputsOnSub = 0x09; // [addr] 0x10 0x09 00 00 00 FF: the TK outputs switched on
constexpr uint8_t tkOutputsOnValue = 0xFF;

// Waits of the device's flash and start-up handling.
constexpr int startupLevelSettleMs = 100;
constexpr int storeLeadMs = 50;
constexpr int storeSettleMs = 200;
constexpr int measurementSettleMs = 200;
constexpr int resetCrossoverSettleMs = 50;

constexpr int calibrationTextFlag = 1; // CalibrationStatusFlag after an optimiser result text
constexpr int roomFitFlag = 3;         // ... after a RoomFit result
constexpr double roomFitLevelOffsetDb = -3.0;

// Used in two ways by setDelay: finite() replaces NaN and infinities but lets a negative number
// through, while apply() also clamps into 0 to maxDelayMs.
constexpr ValueLimits delayRange{0.0, SubwooferGen1::maxDelayMs, 0.0};

constexpr SubwooferGen1::Twin subwooferTwin()
{
    SubwooferGen1::Twin t;
    t.className = "SubwooferGen1";
    t.filters = SubwooferGen1::notchLayout (0.0f); // cut only
    return t;
}

// Being constexpr, these facts are computed at compile time, so building them does not depend on
// the order in which static objects are initialised.
constexpr auto subwooferFacts = subwooferTwin();
} // namespace

const SubwooferGen1::Twin SubwooferGen1::twin = subwooferFacts;

// Delegates with this class's own facts; the constructor below can take another Twin, whose flags
// then steer the same methods.
SubwooferGen1::SubwooferGen1() : SubwooferGen1 (twin) {}

SubwooferGen1::SubwooferGen1 (const Twin& twinToUse) : description (twinToUse), filterBank (twinToUse.filters)
{
    className = description.className;
    inputSelect = subwooferInputSelect;
    groupOn = false;
    passThrough = description.passThroughByDefault;
    phaseCalibratedWith = description.phaseCalibratedWithByDefault;
}

// The settings are copied in every case, the calibration results under copyCalibration alone.
// Without it the filter bank is still built with the other model's layout, but keeps that layout's
// initial filters. What was last shown to the device (pairsShown, levelShown) is not taken over,
// so the copy does not skip a request because of what the other object sent.
SubwooferGen1::SubwooferGen1 (const SubwooferGen1& other, bool copyCalibration)
    : AcousticModel (other, copyCalibration), description (other.description), filterBank (other.description.filters)
{
    className = description.className;
    passThrough = other.passThrough;
    phaseCalibratedWith = other.phaseCalibratedWith;
    crossover = other.crossover;
    lfePlus10 = other.lfePlus10;
    lfeRedirect = other.lfeRedirect;
    lfeChannel = other.lfeChannel;
    lfeRedirectChannel = other.lfeRedirectChannel;
    lfeCrossover = other.lfeCrossover;

    // Roll-off, phase and notches are calibration results.
    if (copyCalibration)
    {
        rollOff = other.rollOff;
        phase = other.phase;
        filterBank.copyFiltersFrom (other.filterBank);
    }

    // The phase delay is computed from the applied pair, so it has to start from the values just
    // copied.
    appliedCrossover = crossover;
    appliedPhase = phase;
    requestedDelay = 0.0;
}

//==============================================================================
void SubwooferGen1::applyDefaultRouting()
{
    // LFE channel 0, +10 dB on, no redirect. setLfeRouting stores these before it sends, so the
    // members hold the defaults even if the request fails.
    setLfeRouting (0, lfeCrossoverHz, true, false, 0, false);
}

// The rows are bound to this object's members: reading the table fills them and writing takes
// their current values. The table must therefore not outlive the model.
SetupSectionTable SubwooferGen1::makeSectionTable()
{
    auto table = makeSetupTable();
    addCommonKeys (table, {CommonKey::groupOn, CommonKey::level, CommonKey::calibrationLevel, CommonKey::delay,
                           CommonKey::videoDelay, CommonKey::groupSensitivity, CommonKey::subwooferGroupId,
                           CommonKey::calibrationStatusFlag, CommonKey::input, CommonKey::input1Channel,
                           CommonKey::input2Channel, CommonKey::input3Channel, CommonKey::input4Channel});
    table.add ("PassThrough", SetupField::flag (passThrough));
    table.add ("Crossover_Frequency", SetupField::integer (crossover));
    table.add ("Phase(degrees)", SetupField::integer (phase));
    table.add ("PhaseCalibratedWith", SetupField::text (phaseCalibratedWith));
    table.add ("LFE_+10dB", SetupField::integer (lfePlus10));
    table.add ("LFE_Redirect", SetupField::integer (lfeRedirect));
    table.add ("LFE_Channel", SetupField::integer (lfeChannel));
    table.add ("LFE_RedirectChannel", SetupField::integer (lfeRedirectChannel));
    table.add ("LFE_CrossoverFrequency(Hz)", SetupField::integer (lfeCrossover));
    table.add ("Roll-off", SetupField::integer (rollOff));

    // A "Notch:" number outside 1 to 4 consumes its four lines and stores nothing.
    filterBank.addSetupBlocks (table, description.filters.notchRateLine);
    return table;
}

bool SubwooferGen1::readSetupSection (juce::InputStream& stream)
{
    // The rows write straight into the members, so a section cut short may already have changed
    // some of them. The false result tells the caller, and SpeakerGroup::readMember then drops the
    // whole model.
    const bool ended = makeSectionTable().read (stream);
    // Brings the working values in line with what was read; otherwise the next phase delay would
    // still be computed from the earlier crossover and phase.
    appliedCrossover = crossover;
    appliedPhase = phase;
    requestedDelay = delay;
    return ended;
}

//==============================================================================
bool SubwooferGen1::setInputSelect (int mask, bool, bool, bool, bool noStore)
{
    if (!noStore)
        inputSelect = mask;

    return false; // the input mask goes out with the test signals; nothing is sent here
}

int SubwooferGen1::getAesChannel (int input)
{
    // Inputs are counted from 1; any other number gives channel 0 instead of reaching
    // getInputChannel.
    return input >= 1 && input <= 4 ? getInputChannel (input) : 0;
}

// Tells whether a request can be skipped because the same value went out last, for models that
// send changes only. The value is recorded here, before it is sent, so a caller that gets false
// has to send it at once. Example: a level of -6 gives false the first time and true the second
// time, until another value comes between.
template <typename Value> bool SubwooferGen1::isOnDevice (std::optional<Value>& shown, const Value& value)
{
    if (!description.sendsChangesOnly)
        return false;

    // An offline device may come back with other values, so the memory is cleared and the next
    // online call sends again.
    if (!isOnline())
    {
        shown.reset();
        return false;
    }

    if (shown == value)
        return true;

    shown = value;
    return false;
}

// The four pairs are compared as one value: going from 3, 3, 3, 1 to 3, 3, 3, 2 sends all four
// requests again. The numbering runs backwards: input 1 uses the request for pair 4, input 4 the
// one for pair 1.
void SubwooferGen1::sendChannelPairs (int ch1, int ch2, int ch3, int ch4)
{
    if (isOnDevice (pairsShown, std::array<int, 4>{ch1, ch2, ch3, ch4}))
        return;

    link.send ([ch1] (KNetTransaction& t, int a) { KNetRequests::setAesChannelPair4 (t, a, ch1); });
    link.send ([ch2] (KNetTransaction& t, int a) { KNetRequests::setAesChannelPair3 (t, a, ch2); });
    link.send ([ch3] (KNetTransaction& t, int a) { KNetRequests::setAesChannelPair2 (t, a, ch3); });
    link.send ([ch4] (KNetTransaction& t, int a) { KNetRequests::setAesChannelPair1 (t, a, ch4); });
}

// Not checked against an earlier value, so unlike the channel pairs the mask goes out on each
// call.
void SubwooferGen1::sendInputMask (int a, int b, int c, int d)
{
    link.send ([=] (KNetTransaction& t, int address) { KNetRequests::setSubInputMask (t, address, a, b, c, d); });
}

// Storing comes before the online check, so an offline model still keeps the channels. True is
// also returned when the pairs were already on the device and nothing had to be sent.
bool SubwooferGen1::setAesChannels (int ch1, int ch2, int ch3, int ch4, bool send, bool noStore)
{
    if (!noStore)
        setInputChannels (ch1, ch2, ch3, ch4);

    if (!send || !isOnline())
        return false;

    // The replies are not read: true when the requests went out.
    sendChannelPairs (ch1, ch2, ch3, ch4);
    return true;
}

//==============================================================================
void SubwooferGen1::backupSettings()
{
    AcousticModel::backupSettings();
    // The braces fill the backup by position, so the order here must match the order of its
    // fields.
    backup = {crossover, rollOff, phase};
}

// Puts back the members without sending the crossover, roll-off or phase from here;
// appliedCrossover and appliedPhase keep their values until sendAllSettings or a setter renews
// them.
void SubwooferGen1::restoreSettings()
{
    if (!hasBackup())
        return;

    AcousticModel::restoreSettings();
    crossover = backup.crossover;
    rollOff = backup.rollOff;
    phase = backup.phase;
}

//==============================================================================
bool SubwooferGen1::sendAllSettings()
{
    // Cleared before anything is sent, because setDelay and setLevel use their flat formulas while
    // it is set.
    flat = false;

    if (description.switchesOnTkOutputs)
    {
        // The TK subwoofer's outputs are switched on once it took the start-up request.
        if (link.transact ([] (KNetTransaction& t, int a) { KNetRequests::requestInit (t, a); }))
            link.sendBytes (Op::dspParameter, {tkOutputsOnSub, 0x00, 0x00, 0x00, tkOutputsOnValue});
    }
    else
    {
        link.send ([] (KNetTransaction& t, int a) { KNetRequests::requestInit (t, a); });
        // Must come before setLevel below, which would otherwise add the offset of the last test
        // signal to the level.
        testSignalLevelOffset = 0.0f;
    }

    // The delay depends on the crossover and the phase: both are applied first, so that it goes
    // out once, with its final value.
    appliedPhase = phase;
    // sendCrossover sets this again further down, but that is too late for setDelay on the next
    // line. For the same reason sendCrossover is called there instead of setCrossover, which would
    // send the delay a second time.
    appliedCrossover = crossover;
    setDelay (delay, false);
    setLevel (level, false);
    setAesChannels (inputChannel[0], inputChannel[1], inputChannel[2], inputChannel[3], true, false);
    // This reply alone decides the method's result; the results of the other setters are not
    // looked at.
    const bool crossoverTaken = sendCrossover (crossover, false);
    setLfeRouting (lfeChannel, lfeCrossover, lfePlus10 != 0, lfeRedirect != 0, lfeRedirectChannel, false);
    setPassThrough (passThrough, false);
    setRollOff (rollOff, false);

    // Resent from the bank as stored, which also undoes the neutral filters that setFlat may have
    // left on the device.
    for (int i = 0; i < numNotches; ++i)
        filterBank.resend (link, FilterKind::notch, i, false);

    // With everything off, setTestSignal routes the inputs back to their own channels and sends
    // the level with an offset of 0.
    if (!description.switchesOnTkOutputs)
        for (int repeat = 0; repeat < 2; ++repeat)
            setTestSignal (false, false, 0, false, false, false, false, false, false, 0, 0);

    link.send ([] (KNetTransaction& t, int a) { KNetRequests::setBassManagementBypass (t, a, false); });
    return crossoverTaken;
}

// The flag is set first because setDelay and setLevel read it. All calls here pass noStore as
// true, so the stored delay, level and roll-off survive. Leaving flat does not bring the stored
// filters, roll-off or level back to the device; sendAllSettings does that.
void SubwooferGen1::setFlat (bool shouldBeFlat)
{
    flat = shouldBeFlat;
    setDelay (0.0, true); // while flat the device gets 0, else the phase delay and the video delay

    if (flat)
        setLevel (0.0, true);

    setRollOff (0, true);
    filterBank.sendNeutral (link);
}

bool SubwooferGen1::prepareForMeasurement (float masterLevelDb, int, bool shouldBeFlat, bool)
{
    if (!isOnline())
        return false;

    // The tone comes first and resends the stored level without changing it, so the level
    // remembered on the next line is still the user's.
    setTestSignal (false, false, 0, true, false, false, false, false, false, measurementToneLevelDb, measurementToneHz);
    const double rememberedLevel = level;

    if (shouldBeFlat)
    {
        // Stored on purpose: the second setTestSignal below sends whatever `level` holds, so a
        // value sent with noStore would be lost there. setFlat in between sends 0 without storing
        // it.
        setLevel (description.measurementLevelIsMaster ? masterLevelDb : 0.0, false);
        setFlat (true);
    }

    // The subwoofer is measured with the master level at 0 dB; its own level does the rest.
    getEngine()->setMasterVolume (0.0f);
    pause (measurementSettleMs);
    setTestSignal (false, false, 0, false, true, false, false, false, false, 0, 0);

    // Puts the remembered level back into the member and sends it as well. The model is still
    // flat, so the group sensitivity stays out of the value sent.
    if (shouldBeFlat)
        setLevel (rememberedLevel, false);

    return true;
}

//==============================================================================
bool SubwooferGen1::sendSignalState (bool noise, bool pinkNoise, int reserved, bool sineTone, bool measurementMode,
                                     bool muteAll, bool routingB, bool routingC, bool routingD, int levelDb, int sineHz)
{
    return link.transact (
        [=] (KNetTransaction& t, int a)
        {
            KNetRequests::setSignalStateSubGen1 (t, a, noise, pinkNoise, reserved, sineTone, measurementMode, muteAll,
                                                 routingB, routingC, routingD, static_cast<float> (levelDb), sineHz);
        });
}

// Works in a fixed order: routing, then the level with a matching offset, then the signal state.
// Only the offset is remembered; it enters each later setLevel until another call here, or
// sendAllSettings for models without TK outputs, replaces it. The stored channels and level are
// not changed.
bool SubwooferGen1::setTestSignal (bool noise, bool pinkNoise, int reserved, bool sineTone, bool measurementMode,
                                   bool muteAll, bool routingB, bool routingC, bool routingD, int levelDb, int sineHz)
{
    if (!isOnline())
        return false;

    if (noise || pinkNoise || sineTone || measurementMode)
    {
        // Every input from the test source; input 4's pair keeps the LFE channel apart.
        link.send ([] (KNetTransaction& t, int a) { KNetRequests::setBassManagementBypassTk (t, a, false); });
        // LFE on channel 7 gives type 2 and on channel 8 type 1; with any other channel, such as
        // the default 0, input 4 gets the test type 3 like the rest.
        const int lfePairType = lfeChannel == lfeChannel7
                                    ? lfeChannel7Type
                                    : (lfeChannel == lfeChannel8 ? lfeChannel8Type : testChannelType);
        sendChannelPairs (testChannelType, testChannelType, testChannelType, lfePairType);
        sendInputMask (testInputMask, testInputMask, testInputMask, testInputMask);

        const bool hasLfe = lfeChannel == lfeChannel7 || lfeChannel == lfeChannel8;
        // The first match wins: noise takes no offset even with muteAll set, muteAll comes before
        // the LFE case, and the plain test offset is left for the rest.
        testSignalLevelOffset =
            noise ? 0.0f : (muteAll ? mutedLevelOffsetDb : (hasLfe ? testLevelOffsetLfeDb : testLevelOffsetDb));
        // Called with noStore so that the new offset reaches the device while `level` stays as it
        // was.
        setLevel (level, true);

        if (noise)
            return sendSignalState (noise, pinkNoise, reserved, sineTone, measurementMode, muteAll, routingB, routingC,
                                    routingD, levelDb, measurementToneHz);
    }
    else
    {
        // Back to the stored channels; this undoes the test routing of an earlier call.
        sendChannelPairs (inputChannel[0], inputChannel[1], inputChannel[2], inputChannel[3]);
        sendInputMask (inputChannel[0], inputChannel[1], inputChannel[2], inputChannel[3]);
        testSignalLevelOffset = muteAll ? mutedLevelOffsetDb : 0.0f;
        setLevel (level, true);
    }

    const bool taken = sendSignalState (false, pinkNoise, reserved, sineTone, measurementMode, muteAll, routingB,
                                        routingC, routingD, levelDb, sineHz);

    // A measurement state the device refused: it is asked once more to leave it.
    if (!taken && measurementMode)
        sendSignalState (false, pinkNoise, reserved, sineTone, false, muteAll, routingB, routingC, routingD, 0,
                         measurementToneHz);

    // The second attempt does not count here: a refused measurement state is still reported as
    // refused, unless the model's facts say that test signals are always taken.
    return taken || description.testSignalAlwaysTaken;
}

//==============================================================================
bool SubwooferGen1::setLevel (double dB, bool noStore)
{
    // NaN becomes 0 and an infinity the largest float of its sign; finite values pass unchanged,
    // so what is stored can be written to the setup file and read back.
    dB = ValueLimits{}.finite (dB);

    if (!noStore)
        level = dB;

    // The request caps the level at 0 dB; its reply is not read.
    const double offset = testSignalLevelOffset;
    // With a group sensitivity of -3.5, an offset of 0 and a level of -10, -13.5 is sent; while
    // flat the sensitivity is left out and -10 is sent. The stored level is -10 in both cases.
    const auto sent = static_cast<float> (flat ? offset + dB : groupSensitivity + offset + dB);

    if (isOnDevice (levelShown, sent))
        return true;

    return link.send ([sent] (KNetTransaction& t, int a) { KNetRequests::setLevelGain (t, a, sent); });
}

void SubwooferGen1::setCalibrationLevel (double dB)
{
    // NaN becomes noCalibrationLevel instead of 0, because 0 would pass for a real calibration
    // level.
    calibrationLevel = ValueLimits{-ValueLimits::unlimited, ValueLimits::unlimited, noCalibrationLevel}.finite (dB);
}

// Uses the applied pair, not the stored one, so a phase or crossover tried out with noStore counts
// as well.
double SubwooferGen1::phaseDelayMs() const
{
    return phaseToDelayMs (appliedPhase, appliedCrossover);
}

// The value exists in three forms: `delay` is clamped and stored, requestedDelay keeps the
// unclamped request for later phase and crossover changes, and the sum with the phase and video
// delays is what goes out. Offline, the first two are still updated before the method returns
// false.
bool SubwooferGen1::setDelay (double ms, bool noStore)
{
    ms = delayRange.finite (ms);

    if (!noStore)
        delay = delayRange.apply (ms);

    requestedDelay = ms;

    if (!isOnline())
        return false;

    setPolarityInverted (appliedPhase < 0, noStore);

    // With a phase delay of 4 ms and a video delay of 20 ms, a request of -6 gives 18 ms, although
    // `delay` is stored as 0. A sum below 0 goes out as 0 and one above maxDelayMs as maxDelayMs.
    const auto wanted = static_cast<float> (flat ? 0.0 : phaseDelayMs() + ms + videoDelay);
    const auto sent = static_cast<float> (delayRange.apply (wanted));
    return link.send ([sent] (KNetTransaction& t, int a) { KNetRequests::setDelaySamples (t, a, sent); });
}

int SubwooferGen1::getDelayHeadroom()
{
    // What the stored delay and the current phase delay leave of maxDelayMs, as a whole number; it
    // shrinks when a phase or crossover change lengthens the phase delay.
    return SetupText::truncateToInt (maxDelayMs - delay - phaseDelayMs());
}

// The phase has no request of its own: it reaches the device as part of the delay, which is why
// the last requested delay is sent again.
bool SubwooferGen1::setPhase (int degrees, bool noStore)
{
    if (!noStore)
        phase = degrees;

    appliedPhase = degrees;
    return isOnline() && setDelay (requestedDelay, noStore);
}

int SubwooferGen1::getCrossover (int& hz)
{
    hz = crossover;
    return crossover;
}

bool SubwooferGen1::setCrossover (int hz, bool noStore)
{
    // The crossover goes first, because it updates appliedCrossover, from which the delay that
    // follows is computed. The result is that of the crossover request alone.
    const bool taken = sendCrossover (hz, noStore);

    if (isOnline())
        setDelay (requestedDelay, noStore);

    return taken;
}

// Leaves the delay alone; a caller has to send it itself, as setCrossover does afterwards and
// sendAllSettings beforehand.
bool SubwooferGen1::sendCrossover (int hz, bool noStore)
{
    if (!noStore)
        crossover = hz;

    appliedCrossover = hz;

    if (!isOnline())
        return false;

    // The full-band value is a marker: the members keep it as it is, and just the request carries
    // the frequency from the model's facts instead.
    const int sent = hz == fullBandCrossover ? description.fullBandCrossoverHz : hz;
    return link.transact ([sent] (KNetTransaction& t, int a) { KNetRequests::setSubCrossoverGen1 (t, a, sent); });
}

bool SubwooferGen1::setPolarityInverted (bool inverted, bool)
{
    // Follows the sign of the phase; stored whatever noStore says, and never sent.
    polarityInverted = inverted;
    return true;
}

bool SubwooferGen1::getPolarityInverted (bool& inverted)
{
    inverted = polarityInverted;
    return true;
}

//==============================================================================
bool SubwooferGen1::getPassThrough (bool& on)
{
    on = passThrough;
    return true;
}

bool SubwooferGen1::setPassThrough (bool on, bool noStore)
{
    if (!noStore)
        passThrough = on;

    // A subwoofer outside the group passes its input through whatever was asked.
    if (on || !groupOn)
        return link.sendBytes (Op::passThrough, {passThroughOn});

    return link.send ([] (KNetTransaction& t, int a) { KNetRequests::setPassThroughOff (t, a); });
}

bool SubwooferGen1::setRollOff (int value, bool noStore)
{
    if (!noStore)
        rollOff = value;

    return link.send ([value] (KNetTransaction& t, int a) { KNetRequests::setRollOffGen1 (t, a, value); });
}

int SubwooferGen1::getRollOff (int& value)
{
    value = rollOff;
    return rollOff;
}

void SubwooferGen1::getLfeRouting (int& channel, int& crossoverHz, int& plus10dB, int& redirect, int& redirectChannel)
{
    channel = lfeChannel;
    crossoverHz = lfeCrossover;
    plus10dB = lfePlus10;
    redirect = lfeRedirect;
    redirectChannel = lfeRedirectChannel;
}

// The members are set before sending and stay set if the request fails, in which case the
// crossover request is skipped and the result is false. lfeCrossover keeps its earlier value, for
// instance the one read from the setup file.
bool SubwooferGen1::setLfeRouting (int channel, int, bool plus10dB, bool redirect, int redirectChannel, bool)
{
    // Always stored; the device has one LFE crossover (120 Hz), so the crossover asked for is not kept.
    lfeChannel = channel;
    lfePlus10 = plus10dB ? 1 : 0;
    lfeRedirect = redirect ? 1 : 0;
    lfeRedirectChannel = redirectChannel;

    if (!link.send ([=] (KNetTransaction& t, int a)
                    { KNetRequests::setLfeChannel (t, a, channel, plus10dB, redirect); }))
        return false;

    link.send ([] (KNetTransaction& t, int a) { KNetRequests::setLfeCrossover120 (t, a); });
    return true;
}

//==============================================================================
bool SubwooferGen1::readStatus (StatusBytes& status, double&)
{
    if (!link.transact ([] (KNetTransaction& t, int a) { KNetRequests::requestStatusGen1 (t, a); }))
        return false;

    if (!link.replyHolds (statusFirstByte + statusByteCount - 1))
    {
        juce::Logger::writeToLog ("Device " + getSerialText() + ": status reply too short; not read");
        return false;
    }

    for (int i = 0; i < statusByteCount; ++i)
        status[static_cast<size_t> (i)] = link.replyByte (statusFirstByte + i);

    return true;
}

bool SubwooferGen1::isStoredSwitchOn()
{
    StatusBytes status{};
    double levelDb = 0.0;
    // The order matters: the status byte is looked at only after a successful read. The mask picks
    // bit 2, so 0x06 counts as on and 0x03 as off.
    return isOnline() && readStatus (status, levelDb) && (status[0] & storedSwitchMask) != 0;
}

bool SubwooferGen1::getLatency (double& seconds)
{
    // The device is not asked; a latency of 0 is reported as a valid answer.
    seconds = 0.0;
    return true;
}

//==============================================================================
bool SubwooferGen1::sendStoreRequest()
{
    return link.transactBytes (Op::flash, {storeGen1Sub, storeGen1Value});
}

bool SubwooferGen1::storeSettingsWithLevelOffset (int, float offsetDb)
{
    if (!isOnline())
        return false;

    // Sent but not stored: with a level of -10 and an offset of 3, the device holds -7 when the
    // store request arrives, while `level` stays at -10. The pause that follows separates the two
    // requests.
    setLevel (level + offsetDb, true);
    pause (storeLeadMs);
    const bool stored = sendStoreRequest();
    pause (storeSettleMs);
    return stored;
}

bool SubwooferGen1::storeSettings()
{
    if (!isOnline())
        return false;

    pause (storeLeadMs);
    getEngine()->broadcastRefresh();
    const bool stored = sendStoreRequest();
    // The wait is kept even after a refused request, so a following request never comes straight
    // after the store.
    pause (storeSettleMs);
    return stored;
}

bool SubwooferGen1::storeWithDefaultCrossover()
{
    // Passed with noStore, so `crossover` still holds the user's value and can be sent back once
    // the store has succeeded.
    setCrossover (defaultCrossoverHz, true);
    pause (resetCrossoverSettleMs);
    const bool stored = sendStoreRequest();
    pause (storeSettleMs);

    if (!stored)
        return false;

    setCrossover (crossover, true);
    return true;
}

// Each step has to succeed before the next: if the start-up level is refused, nothing is stored.
// The model's own members for level, crossover and roll-off keep their values.
bool SubwooferGen1::factoryReset()
{
    if (!isOnline())
        return false;

    setFlat (false);

    // A unity start-up level (this class's request, with its wait).
    if (!SubwooferGen1::setStartupLevel (0.0))
        return false;

    return storeWithDefaultCrossover();
}

bool SubwooferGen1::initializeNode()
{
    // If this request cannot go out, the start-up request is not tried. Its reply is not read; the
    // result is that of the second request.
    if (!link.send ([] (KNetTransaction& t, int a) { KNetRequests::requestInit (t, a); }))
        return false;

    return link.transactBytes (Op::flash, {startNodeSub, startNodeValue});
}

bool SubwooferGen1::setStartupLevel (double dB)
{
    // The level travels as a linear gain in a 24-bit field, not in dB, so it is converted first
    // and then split into the three bytes g[0] to g[2].
    const auto g = KNetEncoding::toField24 (static_cast<uint32_t> (KNetEncoding::gainQ23 (dB)));

    if (!link.transactBytes (Op::flash, {startupLevelSub, g[0], g[1], g[2], startupLevelClose}))
        return false;

    pause (startupLevelSettleMs);
    return true;
}

//==============================================================================
bool SubwooferGen1::importCalibrationText (juce::InputStream& stream)
{
    const auto result = CalibrationTextResult::read (stream);

    if (!result.isReadable)
        return false;

    // The subwoofer's time of flight is taken up by its phase alignment: the delay starts at 0.
    if (result.timeOfFlightSeconds.has_value())
        delay = 0.0;

    level = result.levelAfterShelfOffsets (level, description.calibrationLevelAdjustDb);

    if (result.bassRollOff.has_value())
        rollOff = *result.bassRollOff;

    // The function maps a notch index to its place in the bank: 3 stays 3, while 4 has no place
    // and gives -1.
    ResultMapping::storeTextNotchesPlaced (
        filterBank, result, [] (int n) { return n < numNotches ? n : -1; }, className);
    calibrationStatusFlag = calibrationTextFlag;
    return true;
}

bool SubwooferGen1::importRoomFitResult (const juce::var& object)
{
    const auto result = RoomFitResult::read (object);

    if (!result.isReadable)
        return false;

    // The delay is stored as the result gives it: setDelay keeps it to the delay line when it is
    // sent, and sends a negative one as a reduction of the phase and video delays.
    ResultMapping::storeRoomFitDelayAndLevel (result, delay, level, roomFitLevelOffsetDb);

    // Filter k sets notch k + 1; a list longer than the four notches is left out (and logged).
    ResultMapping::storeNotchesByPosition (filterBank, result.filters, className);
    // Set last, so the flag changes only after a readable result has been stored.
    calibrationStatusFlag = roomFitFlag;
    return true;
}
