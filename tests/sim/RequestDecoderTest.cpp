/*
 * Checks how the simulated devices read the requests sent to them. Table rows build a frame,
 * either with the KNetRequests builders or byte by byte, and send it to one simulated model; the
 * device's request log, parameters and reply then show whether it was understood, kept and
 * acknowledged. Two tables hold requests that are accepted, and a third holds those that get no
 * answer. The last tests call RequestDecoder directly, without a device, for single forms, for
 * values read back after building, and for random bytes.
 */
#include "sim/RequestDecoder.h"
#include "network/KNetRequests.h"
#include "support/SimDevicesFixture.h"

#include <cmath>
#include <functional>

namespace
{
using namespace KNetRequests;
using Bytes = std::vector<uint8_t>;
using Build = std::function<void (KNetTransaction&, int)>;
using Fields = std::vector<std::pair<const char*, juce::var>>;

// The device is added at this address and the request is sent to it. One address is enough, since
// a row adds a single device.
constexpr int address = 5;
// All five values differ, so two coefficients read in the wrong order are noticed. Each is a sum
// of a few powers of two, such as 1.25 = 1 + 1/4, so a float holds it exactly and no rounding
// enters the comparison.
constexpr float someCoefficients[5] = {1.25f, -0.5f, 0.25f, 1.75f, -0.875f};

/** A request written byte by byte: opcode first, then the payload. */
Build raw (Bytes opcodeAndPayload)
{
    // The bytes are captured by copy because the returned function is stored in a table row and
    // called long after raw has returned.
    return [opcodeAndPayload] (KNetTransaction& t, int a)
    {
        // startRequest takes the opcode together with the address, which is why the loop below
        // begins at index 1. The use of at makes an empty list throw instead of reading past its
        // end.
        t.startRequest (static_cast<uint8_t> (a), opcodeAndPayload.at (0));

        for (size_t i = 1; i < opcodeAndPayload.size(); ++i)
            t.putByte (opcodeAndPayload[i]);

        t.finishRequest();
    };
}

/** The TK channel notch: the first-generation notch with sub 0x0D and the channel byte. */
Build tkNotch (uint8_t channel, float hz, float dB, float q)
{
    // Everything is captured by value, as the arguments are gone by the time the row is run.
    return [=] (KNetTransaction& t, int a)
    {
        // The index 1 given here does not survive, since the channel byte is written over it
        // below. Frequency, gain, Q and the rate of 48000 stay as the builder encoded them, so the
        // test needs no encoding of its own.
        setNotchGen1 (t, a, 1, hz, dB, q, 48000);
        t.request.getData()[2] = 0x0D;
        // The low four bits hold the output less one and the high four bits the notch. 0x12 is
        // therefore output 3, notch 1, and 0x27 in the read request is output 8, notch 2.
        t.request.getData()[3] = channel;
    };
}

// One accepted request and what the device should make of it. The model belongs to the row because
// the same bytes can be accepted by one model and refused by another, as the table of refused
// requests shows.
struct DecodeRow
{
    // Becomes the last part of the test's name. googletest wants these names unique within a table
    // and made of letters, digits and underscores, so a label can hold no spaces or hyphens.
    const char* label;
    const char* model; ///< the device that receives it
    // Fills the transaction for the given address but does not send it; the test body does that.
    // Builders with more arguments are wrapped in lambdas that fix those values.
    Build build;
    // The name under which the device logs the request. Several builders can share one:
    // setCrossover, setCrossoverGen1 and setSubwooferCrossover are all logged as setCrossover.
    const char* name;
    // The key under which the device keeps the fields. Where a device has several of a kind, the
    // key carries the number, as in notch 2 or aesPair 1, so that setting one leaves the others
    // alone.
    const char* parameter; ///< "" for requests that set nothing
    Fields fields;         ///< numbers compared within 0.5 % (and 0.001)
};

// googletest finds this function through the type of its argument, so it has to stay in the
// namespace of DecodeRow. Without it a failing row would be printed as the raw bytes of the
// struct.
void PrintTo (const DecodeRow& row, std::ostream* os)
{
    *os << row.label;
}

// Joins the simulated devices with the row under test. googletest makes a new fixture for each
// row, so a device and its log never see the request of another row.
class DecodesEveryRequest : public SimDevicesFixture, public ::testing::WithParamInterface<DecodeRow>
{
};

// Compares one logged field with the value in the row. The expected value decides how: text and
// booleans have to be equal, numbers only close, since gains and frequencies pass through integer
// or float encodings on the way.
bool matches (const juce::var& actual, const juce::var& expected)
{
    // Compared as text, so that a missing field does not pass for false: a void value gives an
    // empty string, while false gives 0.
    if (expected.isString() || expected.isBool())
        return actual.toString() == expected.toString();

    const double a = actual, e = expected;
    // A void value converts to 0 and would match an expected 0, hence the first check. The
    // tolerance is the larger of the two limits: 5 Hz at 1000 Hz, 0.03 dB at -6 dB, and 0.001
    // where 0 is expected.
    return !actual.isVoid() && std::abs (a - e) <= std::max (1e-3, 5e-3 * std::abs (e));
}

// Sends the request of one row and follows it through the device: the acknowledgement first, then
// the log entry, then the kept parameter.
TEST_P (DecodesEveryRequest, TheDeviceNamesItKeepsItsValuesAndAcknowledges)
{
    const auto& row = GetParam();
    auto& device = addModel (row.model, address);
    KNetTransaction t;
    row.build (t, address);

    EXPECT_TRUE (transact (t)) << "the " << row.model << " acknowledges it";
    // A fatal check, because the entry is taken from the log right after it. It also shows that
    // one request leaves one entry.
    ASSERT_EQ (device.getRequestLog().size(), 1u);
    const auto& logged = device.getRequestLog().back();
    EXPECT_EQ (logged.name, row.name);
    EXPECT_TRUE (logged.known);
    EXPECT_TRUE (logged.acknowledged);
    // The length comes from the log, so as many bytes are taken from the start of the sent frame,
    // and whatever the frame holds after them is not compared.
    EXPECT_EQ (logged.bytes(), Bytes (t.request.getData(), t.request.getData() + logged.bytes().size()));

    // Only the fields named in the row are looked at. A request may log more than these, so a row
    // can leave out what another row has covered.
    for (const auto& [field, expected] : row.fields)
        EXPECT_TRUE (matches (logged.fields[field], expected))
            << field << " is " << logged.fields[field].toString() << ", expected " << expected.toString();

    // An empty name skips this part; it stands for requests that read something or act once and
    // leave no setting behind.
    if (juce::String (row.parameter).isNotEmpty())
    {
        const auto* kept = device.getParameters().find (row.parameter);
        ASSERT_NE (kept, nullptr) << "kept under " << row.parameter;
        // Here all the fields are compared, not only those the row lists, so the kept setting is
        // the decoded request as a whole.
        EXPECT_EQ (*kept, logged.fields);
    }
}

// clang-format off
INSTANTIATE_TEST_SUITE_P (
    Builders, DecodesEveryRequest,
    ::testing::Values (
        DecodeRow{"gen2Normal", "Q201A", [] (auto& frame, int a) { setSignalStateGen2 (frame, a, false, false, 0, false, false, false, false, false, false, 0, false, 0, 0); },
                  "setSignalState", "", {{"layout", "gen2"}, {"mode", 4}, {"flags", 0}, {"level", -22}, {"frequencyHz", 400}, {"noise", false}}},
        DecodeRow{"gen2Sine", "Q201A", [] (auto& frame, int a) { setSignalStateGen2 (frame, a, false, false, 0, true, false, false, false, false, true, 0, false, 0, 1000); },
                  "setSignalState", "", {{"mode", 8}, {"flags", 0x84}, {"frequencyHz", 1000}, {"sine", true}, {"muteTweeter", true}}},
        DecodeRow{"gen2PinkNoise", "Q207B", [] (auto& frame, int a) { setSignalStateGen2 (frame, a, false, true, 0, false, false, true, false, false, false, 1, true, 6, 0); },
                  "setSignalState", "", {{"mode", 4}, {"flags", 0xBC}, {"level", 6}, {"noise", true}, {"muteAll", true}, {"extra", 3}}},
        DecodeRow{"gen1Noise", "Q302A", [] (auto& frame, int a) { setSignalStateGen1 (frame, a, true, false, 0, false, false, false, false, false, false, 0, 0); },
                  "setSignalState", "", {{"layout", "gen1"}, {"mode", 4}, {"flags", 3}, {"noise", true}}},
        DecodeRow{"gen1Sine", "Q305A", [] (auto& frame, int a) { setSignalStateGen1 (frame, a, false, false, 0, true, false, false, false, true, true, 0, 1000); },
                  "setSignalState", "", {{"mode", 0}, {"sine", true}, {"frequencyHz", 1000}, {"levelDb", -29.0}}},
        DecodeRow{"gen1Normal", "Q607A", raw ({0x05, 0x00, 0x00, 0x00, 0x00}), "setSignalState", "", {{"layout", "gen1"}, {"normal", true}}},
        DecodeRow{"subPinkNoise", "Q502A", [] (auto& frame, int a) { setSignalStateSubGen1 (frame, a, false, true, 0, false, false, false, false, false, false, -10.0f, 0); },
                  "setSignalState", "", {{"layout", "subGen1"}, {"mode", 1}, {"flags", 0xFF}, {"levelDb", -10.0}}},
        DecodeRow{"subSine", "RAZ503I", [] (auto& frame, int a) { setSignalStateSubGen1 (frame, a, false, false, 0, true, false, false, false, true, true, 46.0f, 85); },
                  "setSignalState", "", {{"layout", "subGen1"}, {"sine", true}, {"frequencyHz", 85}, {"levelDb", -29.0}}},
        DecodeRow{"tkNoise", "RAZ503I", [] (auto& frame, int a) { setSignalStateTk (frame, a, 4, true, false, 0, false, false, false, false, false, false, -6.0f, 0); },
                  "setSignalState", "", {{"layout", "tk"}, {"mode", 2}, {"outputMask", 4}, {"levelDb", -6.0}}},
        DecodeRow{"tkSine", "RAZ503I", [] (auto& frame, int a) { setSignalStateTk (frame, a, 0x80, false, false, 0, true, false, false, false, false, false, 0.0f, 80); },
                  "setSignalState", "", {{"layout", "tk"}, {"outputMask", 0x80}, {"frequencyHz", 80}, {"levelDb", -22.0}}},
        DecodeRow{"prepareFlashWrite", "Q302A", [] (auto& frame, int a) { prepareFlashWrite (frame, a, 1, 2, 3, 4); }, "prepareFlashWrite", "", {}},
        DecodeRow{"aesPair1", "Q502A", [] (auto& frame, int a) { setAesChannelPair1 (frame, a, 3); }, "setAesChannelPair", "aesPair 1", {{"pair", 1}, {"type", 3}}},
        DecodeRow{"aesPair2", "Q504A", [] (auto& frame, int a) { setAesChannelPair2 (frame, a, 1); }, "setAesChannelPair", "aesPair 2", {{"pair", 2}, {"type", 1}}},
        DecodeRow{"aesPair3", "Q505A", [] (auto& frame, int a) { setAesChannelPair3 (frame, a, 4); }, "setAesChannelPair", "aesPair 3", {{"pair", 3}, {"type", 4}}},
        DecodeRow{"aesPair4", "RAZ503I", [] (auto& frame, int a) { setAesChannelPair4 (frame, a, 0); }, "setAesChannelPair", "aesPair 4", {{"pair", 4}, {"type", 0}}},
        DecodeRow{"lfeChannel", "Q502A", [] (auto& frame, int a) { setLfeChannel (frame, a, 7, true, false); }, "setLfeChannel", "lfeChannel", {{"channel", 7}, {"plus10", true}, {"redirect", false}}},
        DecodeRow{"lfeChannelInterface", "Q901A", [] (auto& frame, int a) { setLfeChannel (frame, a, 0x35, false, true); }, "setLfeChannel", "lfeChannel", {{"channel", 0x30}, {"redirect", true}}},
        DecodeRow{"eraseFlashSector", "Q302A", [] (auto& frame, int a) { eraseFlashSector (frame, a, 1, 2, 3); }, "eraseFlashSector", "", {{"a", 1}, {"c", 3}}},
        DecodeRow{"writeFlashBlock", "Q303A", [] (auto& frame, int a) { const uint8_t data[16] {}; writeFlashBlock (frame, a, 1, 2, 3, data, 16); }, "writeFlashBlock", "", {{"count", 16}}},
        DecodeRow{"writeStoredText", "Q305A", [] (auto& frame, int a) { writeStoredText (frame, a, "Studio", 6); }, "writeStoredText", "storedText", {{"text", "Studio"}}},
        DecodeRow{"passThroughOff", "Q502A", [] (auto& frame, int a) { setPassThroughOff (frame, a); }, "setPassThrough", "passThrough", {{"on", false}}},
        DecodeRow{"passThroughOn", "RAZ503I", raw ({0x16, 0x01}), "setPassThrough", "passThrough", {{"on", true}}},
        DecodeRow{"requestInit", "Q201A", [] (auto& frame, int a) { requestInit (frame, a); }, "requestInit", "", {}},
        DecodeRow{"requestStatusGen1", "Q302A", [] (auto& frame, int a) { requestStatusGen1 (frame, a); }, "requestStatusGen1", "", {}},
        DecodeRow{"subInputMask", "Q502A", [] (auto& frame, int a) { setSubInputMask (frame, a, 3, 3, 3, 3); }, "setSubInputMask", "subInputMask", {{"mask", 0xFF}, {"d", 3}}},
        DecodeRow{"requestNameText", "Q201A", [] (auto& frame, int a) { requestNameText (frame, a); }, "requestNameText", "", {}},
        DecodeRow{"bypassTk", "RAZ503I", [] (auto& frame, int a) { setBassManagementBypassTk (frame, a, true); }, "setBassManagementBypassTk", "bassManagementBypassTk", {{"on", true}}},
        DecodeRow{"powerSavingDelay", "Q201A", [] (auto& frame, int a) { setPowerSavingDelay (frame, a, 255); }, "setPowerSavingDelay", "powerSavingDelay", {{"value", 255}}},
        DecodeRow{"powerSavingDelayInterface", "Q901B", [] (auto& frame, int a) { setPowerSavingDelay (frame, a, 30); }, "setPowerSavingDelay", "powerSavingDelay", {{"value", 30}}},
        DecodeRow{"powerSavingThreshold", "Q401A", [] (auto& frame, int a) { setPowerSavingThreshold (frame, a, -68); }, "setPowerSavingThreshold", "powerSavingThreshold", {{"value", -68}}},
        DecodeRow{"crossover", "Q201A", [] (auto& frame, int a) { setCrossover (frame, a, 85); }, "setCrossover", "crossover", {{"hz", 85}}},
        DecodeRow{"crossoverGen1", "Q302A", [] (auto& frame, int a) { setCrossoverGen1 (frame, a, 100); }, "setCrossover", "crossover", {{"hz", 100}}},
        DecodeRow{"subwooferCrossover", "Q401A", [] (auto& frame, int a) { setSubwooferCrossover (frame, a, 120); }, "setCrossover", "crossover", {{"hz", 120}}},
        DecodeRow{"analogHighPass", "Q401A", [] (auto& frame, int a) { setAnalogHighPass (frame, a, true); }, "setAnalogHighPass", "analogHighPass", {{"on", 1}}},
        DecodeRow{"bypass", "Q201A", [] (auto& frame, int a) { setBassManagementBypass (frame, a, true); }, "setBassManagementBypass", "bassManagementBypass", {{"on", 1}}},
        DecodeRow{"lfePlus10", "Q406A", [] (auto& frame, int a) { setLfePlus10Db (frame, a, true); }, "setLfePlus10Db", "lfePlus10Db", {{"value", 10}}},
        DecodeRow{"aesRouting8", "Q901B", [] (auto& frame, int a) { setAesRouting8 (frame, a, 1, 2, 0x8000); }, "setAesRouting8", "aesRouting8 1", {{"selector", 1}, {"type", 2}, {"mask", 0x8000}}},
        DecodeRow{"bassExtensionXo", "Q207B", [] (auto& frame, int a) { setBassExtensionXo (frame, a, 150); }, "setBassExtensionXo", "bassExtensionXo", {{"hz", 150}}},
        DecodeRow{"bassExtensionXoWoofer", "R602A", [] (auto& frame, int a) { setBassExtensionXo (frame, a, 1); }, "setBassExtensionXo", "bassExtensionXo", {{"hz", 1}}},
        DecodeRow{"levelGain", "Q201A", [] (auto& frame, int a) { setLevelGain (frame, a, -6.0f); }, "setLevelGain", "level", {{"levelDb", -6.0}, {"gain", 0x4026E6}}},
        DecodeRow{"levelGainSub", "Q502A", [] (auto& frame, int a) { setLevelGain (frame, a, -40.0f); }, "setLevelGain", "level", {{"levelDb", -40.0}}},
        DecodeRow{"optionalGainGen2", "Q207B", [] (auto& frame, int a) { setOptionalGainGen2 (frame, a, 6.05f); }, "setOptionalGainGen2", "optionalGain", {{"tenths", 60}, {"optionalGainDb", 6.0}}},
        DecodeRow{"optionalGainGen1", "Q607A", [] (auto& frame, int a) { setOptionalGainGen1 (frame, a, 12.0f); }, "setOptionalGainGen1", "optionalGain", {{"code", 2}, {"optionalGainDb", 12.0}}},
        DecodeRow{"delaySamples", "Q201A", [] (auto& frame, int a) { setDelaySamples (frame, a, 2.5f); }, "setDelaySamples", "delay", {{"samples", 120}, {"delayMs", 2.5}}},
        DecodeRow{"initGen1Dsp", "Q302A", [] (auto& frame, int a) { initGen1Dsp (frame, a); }, "initGen1Dsp", "", {}},
        DecodeRow{"powerSavingGen1", "Q607A", [] (auto& frame, int a) { setPowerSavingGen1 (frame, a, 30, 0x10); }, "setPowerSavingGen1", "powerSavingGen1", {{"delay", 30}, {"code", 0x10}}},
        DecodeRow{"subCrossoverGen1", "Q502A", [] (auto& frame, int a) { setSubCrossoverGen1 (frame, a, 80); }, "setSubCrossoverGen1", "crossover", {{"hz", 80}}},
        DecodeRow{"lfeCrossover120", "Q901A", [] (auto& frame, int a) { setLfeCrossover120 (frame, a); }, "setLfeCrossover120", "lfeCrossover", {{"hz", 120}}},
        DecodeRow{"notchSubGen1", "Q502A", [] (auto& frame, int a) { setNotchSubGen1 (frame, a, 2, 60.0f, -6.0f, 4.0f, 48000); }, "setNotchSubGen1", "notch 2",
                  {{"index", 2}, {"frequencyHz", 60.0}, {"gainDb", -6.0}, {"q", 4.0}, {"sampleRate", 48000}}},
        DecodeRow{"notchGen1", "Q302A", [] (auto& frame, int a) { setNotchGen1 (frame, a, 1, 1000.0f, -10.0f, 5.0f, 48000); }, "setNotchGen1", "notch 1",
                  {{"index", 1}, {"frequencyHz", 1000.0}, {"gainDb", -10.0}, {"q", 5.0}, {"sampleRate", 48000}}},
        DecodeRow{"notchGen1Six", "Q305A", [] (auto& frame, int a) { setNotchGen1 (frame, a, 6, 4000.0f, -3.0f, 2.0f, 44100); }, "setNotchGen1", "notch 6",
                  {{"frequencyHz", 4000.0}, {"gainDb", -3.0}, {"q", 2.0}, {"sampleRate", 44100}}},
        DecodeRow{"rollOff", "Q502A", [] (auto& frame, int a) { setRollOffGen1 (frame, a, -24); }, "setRollOffGen1", "rollOff", {{"attenuation", 12}, {"value", -24}}},
        DecodeRow{"readLatency", "Q302A", [] (auto& frame, int a) { readLatencyGen1 (frame, a); }, "readLatencyGen1", "", {}},
        DecodeRow{"readPowerSaving", "Q607A", [] (auto& frame, int a) { readPowerSavingGen1 (frame, a); }, "readPowerSavingGen1", "", {}},
        DecodeRow{"readNotchSubGen1", "Q502A", [] (auto& frame, int a) { readNotchSubGen1 (frame, a, 1); }, "readNotchSubGen1", "", {{"index", 1}}},
        DecodeRow{"biquadMain", "Q201A", [] (auto& frame, int a) { setBiquadGen2 (frame, a, DspSub::biquad, 4, someCoefficients, true); }, "setBiquad", "filter 4",
                  {{"bank", "main"}, {"filter", 4}, {"b0", 1.25}, {"b1", -0.5}, {"b2", 0.25}, {"negA1", 1.75}, {"negA2", -0.875}}},
        DecodeRow{"biquadBw", "R602A", [] (auto& frame, int a) { setBiquadGen2 (frame, a, DspSub::biquadBankBw, 3, someCoefficients, false); }, "setBiquad", "bw 3", {{"bank", "bw"}, {"b0", 1.25}}},
        DecodeRow{"biquadFw", "R601A", [] (auto& frame, int a) { setBiquadGen2 (frame, a, DspSub::biquadBankFw, 19, someCoefficients, false); }, "setBiquad", "fw 19", {{"bank", "fw"}, {"filter", 19}}},
        DecodeRow{"biquadWooferRoom", "R602A", [] (auto& frame, int a) { setBiquadGen2 (frame, a, DspSub::biquad, 21, someCoefficients, true); }, "setBiquad", "filter 21", {{"filter", 21}}},
        DecodeRow{"biquadSubwoofer", "Q401A", [] (auto& frame, int a) { setBiquadGen2 (frame, a, DspSub::biquad, 19, someCoefficients, true); }, "setBiquad", "filter 19", {{"negA2", -0.875}}}),
    [] (const auto& paramInfo) { return std::string (paramInfo.param.label); });

// Requests written as bytes, apart from the notch that is patched together. Three-byte gains are
// fractions of full scale, high byte first: 0x4026E6 is about 0.501 of 0x7FFFFF, which is -6 dB,
// and 0x0CCCCC is a tenth, which is -20 dB. A gain of zero has no logarithm and is read as -150
// dB. In tkDelay the low bytes 0x07B0 are 1968 samples, and 1968 / 48000 s is 41 ms; its output
// byte 7 means output 8.
INSTANTIATE_TEST_SUITE_P (
    RequestsTheClassesBuild, DecodesEveryRequest,
    ::testing::Values (
        DecodeRow{"inputRouting", "Q201A", raw ({0x40, 0x00, 0x01, 0x02, 0x00}), "setInputRouting", "inputRouting 0", {{"m", 1}, {"b", 2}, {"c", 0}}},
        DecodeRow{"lfeInputRouting", "Q401A", raw ({0x40, 0x01, 0x02, 0x00, 0x02}), "setInputRouting", "inputRouting 1", {{"selector", 1}, {"m", 2}, {"c", 2}}},
        DecodeRow{"interfaceRouting", "Q901A", raw ({0x40, 0x00, 0x02, 0x00, 0x83}), "setInputRouting", "inputRouting 0", {{"c", 0x83}}},
        DecodeRow{"multiChannelAes", "Q401A", raw ({0x42, 0x00, 0x18}), "setMultiChannelAes", "multiChannelAes", {{"value", 24}}},
        DecodeRow{"groupDelayCompensation", "Q207B", raw ({0x43, 0x00, 0x02}), "setGroupDelayCompensation", "groupDelayCompensation", {{"mode", 2}}},
        DecodeRow{"readStatusGen2", "Q201A", raw ({0x55, 0x84}), "readStatusGen2", "", {}},
        DecodeRow{"readFilterGen2", "Q207B", raw ({0x10, 0x8E, 0x13}), "readFilterGen2", "", {{"filter", 19}}},
        DecodeRow{"storeSettings", "Q201A", raw ({0x15, 0x33, 0x00}), "storeSettings", "", {}},
        DecodeRow{"factoryReset", "Q901B", raw ({0x15, 0x34, 0xFF}), "factoryReset", "", {}},
        DecodeRow{"storeSettingsGen1", "Q302A", raw ({0x15, 0x17, 0x02}), "storeSettingsGen1", "", {}},
        DecodeRow{"initSubGen1", "Q502A", raw ({0x15, 0x31, 0x01}), "initSubGen1", "", {}},
        DecodeRow{"startupLevelSubGen1", "Q502A", raw ({0x15, 0x23, 0x40, 0x26, 0xE6, 0x01}), "setStartupLevelSubGen1", "startupLevel", {{"levelDb", -6.0}}},
        DecodeRow{"startupLevel", "Q201A", raw ({0x10, 0x01, 0x05, 0x7F, 0xFF, 0xFF}), "setStartupLevel", "startupLevel", {{"levelDb", 0.0}}},
        DecodeRow{"startupLevelTkFactoryReset", "RAZ503I", raw ({0x10, 0x01, 0x05, 0x7F, 0xFF, 0xFF}), "setStartupLevel", "startupLevel", {{"levelDb", 0.0}}},
        DecodeRow{"startupLevelTk", "RAZ503I", raw ({0x23, 0x0C, 0xCC, 0xCC}), "setStartupLevelTk", "startupLevel", {{"levelDb", -20.0}}},
        DecodeRow{"ledDisabled", "Q201A", raw ({0x3A, 0x06, 0x01}), "setLedDisabled", "led", {{"disabled", true}}},
        DecodeRow{"correctiveGain", "Q302A", raw ({0x10, 0x01, 0x01, 0x00, 0x00, 0x00}), "setGain", "gain 1", {{"selector", 1}, {"levelDb", -150.0}}},
        DecodeRow{"shelfGen1", "Q302A", raw ({0x10, 0x06, 0x01, 0x81, 0xAA, 0x28, 0x00, 0xBB, 0x80, 0x20, 0x13, 0x73, 0x14, 0x93, 0x7E}), "setShelfGen1", "lowShelf 1",
                  {{"selector", 1}, {"frequencyHz", 100.0}, {"gainDb", -6.0}, {"sampleRate", 48000}}},
        DecodeRow{"highShelfGen1", "Q607A", raw ({0x10, 0x06, 0x82, 0x81, 0xAA, 0x28, 0x00, 0xBB, 0x80, 0x20, 0x13, 0x73, 0x14, 0x93, 0x7E}), "setShelfGen1", "highShelf 2", {{"selector", 0x82}}},
        DecodeRow{"readShelfGen1", "Q302A", raw ({0x10, 0x86, 0x81}), "readShelfGen1", "", {{"selector", 0x81}}},
        DecodeRow{"readNotchGen1", "Q305A", raw ({0x10, 0x87, 0x06}), "readNotchGen1", "", {{"index", 6}}},
        DecodeRow{"inputSelectGen1Analog", "Q302A", raw ({0x0D, 0x00, 0x01}), "setInputSelectGen1", "inputSelect", {{"mask", 4}}},
        DecodeRow{"inputSelectGen1Both", "Q607A", raw ({0x0D, 0x01, 0x03}), "setInputSelectGen1", "inputSelect", {{"mask", 3}}},
        DecodeRow{"indication", "Q302A", raw ({0x2B, 0x0C}), "setIndication", "", {{"flags", 12}, {"soundOn", true}, {"light2", true}, {"light3", true}}},
        DecodeRow{"indicationSoundOff", "Q201A", raw ({0x2B, 0x03}), "setIndication", "", {{"soundOn", false}, {"light1", true}}},
        DecodeRow{"tkLevel", "RAZ503I", raw ({0x10, 0x0A, 0x02, 0x40, 0x26, 0xE6}), "setTkLevel", "tkLevel 3", {{"output", 3}, {"levelDb", -6.0}}},
        DecodeRow{"tkDelay", "RAZ503I", raw ({0x10, 0x0B, 0x07, 0x00, 0x07, 0xB0}), "setTkDelay", "tkDelay 8", {{"output", 8}, {"delayMs", 41.0}, {"samples", 1968}}},
        DecodeRow{"tkNotch", "RAZ503I", tkNotch (0x12, 250.0f, -3.0f, 2.0f), "setTkNotch", "tkNotch 3 1",
                  {{"output", 3}, {"notch", 1}, {"frequencyHz", 250.0}, {"gainDb", -3.0}, {"q", 2.0}}},
        DecodeRow{"readTkNotch", "RAZ503I", raw ({0x10, 0x8D, 0x27}), "readTkNotch", "", {{"output", 8}, {"notch", 2}}},
        DecodeRow{"tkChannelsOn", "RAZ503I", raw ({0x10, 0x09, 0x00, 0x00, 0x00, 0xFF}), "setTkChannelsOn", "", {}}),
    [] (const auto& paramInfo) { return std::string (paramInfo.param.label); });
// clang-format on

struct UnknownRow
{
    // Names the generated test, under the same rules as the label of a DecodeRow.
    const char* label;
    // The device that refuses the request. For many rows the model is the whole reason: filter 20
    // is refused by the Q201A, while the R602A takes even filter 21 of the same bank.
    const char* model;
    // Where the bytes are well formed and only the model is wrong, the ordinary builders are used;
    // malformed frames are mostly written with raw.
    Build build;
    // Shows at which step the request was refused. Bytes that fit no form are logged by opcode,
    // with the second byte added for opcode 0x10, as in unknown 0x10 0x0e. A request that was
    // decoded but does not suit the model is logged by its name, as in unknown setBiquad.
    const char* name; ///< as logged
};

// The same help for googletest as above; the overload is needed because the row is another type.
void PrintTo (const UnknownRow& row, std::ostream* os)
{
    *os << row.label;
}

// A fixture of its own, since WithParamInterface is tied to one row type.
class RefusesWhatItDoesNotKnow : public SimDevicesFixture, public ::testing::WithParamInterface<UnknownRow>
{
};

// The counterpart of the test above. A refused request is still logged, but the device stays
// silent and keeps nothing.
TEST_P (RefusesWhatItDoesNotKnow, LogsItAsUnknownAndDoesNotAnswer)
{
    const auto& row = GetParam();
    auto& device = addModel (row.model, address);
    // Taken before the request is sent, as a new device may hold parameters from the start; an
    // empty list cannot be assumed.
    const auto keysBefore = device.getParameters().getKeys();
    KNetTransaction t;
    row.build (t, address);

    EXPECT_FALSE (transact (t));
    // Refusal is silence and not a negative answer, so the sender sees the same as if no device
    // were at the address.
    EXPECT_EQ (t.reply.length, 0) << "no reply at all";
    // Stops the test here if the log is empty, since its first entry is read next.
    ASSERT_EQ (device.getRequestLog().size(), 1u);
    EXPECT_EQ (device.getRequestLog()[0].name, row.name);
    EXPECT_FALSE (device.getRequestLog()[0].known);
    EXPECT_EQ (device.getParameters().getKeys(), keysBefore) << "nothing kept";
    // The refusal also appears in the program's log, once and under the same name as in the
    // device's own list.
    EXPECT_EQ (logs.count (row.name), 1);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P (
    WrongBytesAndWrongDevices, RefusesWhatItDoesNotKnow,
    ::testing::Values (
        UnknownRow{"noSuchOpcode", "Q201A", raw ({0x77, 0x01}), "unknown 0x77"},
        UnknownRow{"biquadWithoutTrailingZero", "Q201A", [] (auto& frame, int a) { setBiquadGen2 (frame, a, DspSub::biquad, 4, someCoefficients, false); }, "unknown 0x10 0x0e"},
        UnknownRow{"biquadTrailingByteNotZero", "Q201A", raw ({0x10, 0x0E, 0x04, 0, 0, 0x80, 0x3F, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x01}), "unknown 0x10 0x0e"},
        UnknownRow{"crossoverSelector", "Q201A", raw ({0x3B, 0x01, 0x55}), "unknown 0x3b"},
        UnknownRow{"storeWithWrongByte", "Q201A", raw ({0x15, 0x33, 0x01}), "unknown 0x15"},
        UnknownRow{"gen2SignalStateTrailer", "Q201A", raw ({0x05, 0x04, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0xEA, 0x00, 0x01, 0x90, 0x00, 0x02, 0xDB}), "unknown 0x05"},
        UnknownRow{"routingSelector2", "Q201A", raw ({0x40, 0x02, 0x01, 0x02, 0x00}), "unknown 0x40"},
        UnknownRow{"levelTooShort", "Q201A", raw ({0x10, 0x01, 0x00, 0x7F, 0xFF}), "unknown 0x10 0x01"},
        UnknownRow{"monitorFilter20", "Q201A", [] (auto& frame, int a) { setBiquadGen2 (frame, a, DspSub::biquad, 20, someCoefficients, true); }, "unknown setBiquad"},
        UnknownRow{"bwBankOnAMonitor", "Q201A", [] (auto& frame, int a) { setBiquadGen2 (frame, a, DspSub::biquadBankBw, 0, someCoefficients, false); }, "unknown setBiquad"},
        UnknownRow{"bwBankFilter20", "R602A", [] (auto& frame, int a) { setBiquadGen2 (frame, a, DspSub::biquadBankBw, 20, someCoefficients, false); }, "unknown setBiquad"},
        UnknownRow{"gen1NotchOnGen2", "Q201A", [] (auto& frame, int a) { setNotchGen1 (frame, a, 1, 1000.0f, -3.0f, 1.0f, 48000); }, "unknown setNotchGen1"},
        UnknownRow{"fifthNotchOfATwoWay", "Q302A", [] (auto& frame, int a) { setNotchGen1 (frame, a, 5, 1000.0f, -3.0f, 1.0f, 48000); }, "unknown setNotchGen1"},
        UnknownRow{"shelfSelector3", "Q302A", raw ({0x10, 0x86, 0x03}), "unknown readShelfGen1"},
        UnknownRow{"gen2SignalStateOnGen1", "Q302A", [] (auto& frame, int a) { setSignalStateGen2 (frame, a, false, false, 0, false, false, false, false, false, false, 0, false, 0, 0); }, "unknown setSignalState"},
        UnknownRow{"powerSavingOnUnrevised", "Q305A", [] (auto& frame, int a) { setPowerSavingGen1 (frame, a, 10, 0x30); }, "unknown setPowerSavingGen1"},
        UnknownRow{"gen2StoreOnGen1", "Q302A", raw ({0x15, 0x33, 0x00}), "unknown storeSettings"},
        UnknownRow{"multiChannelOnMonitor", "Q201A", raw ({0x42, 0x00, 0x18}), "unknown setMultiChannelAes"},
        UnknownRow{"groupDelayOnTwoWay", "Q201A", raw ({0x43, 0x00, 0x02}), "unknown setGroupDelayCompensation"},
        UnknownRow{"lfeInputOnMonitor", "Q207B", raw ({0x40, 0x01, 0x02, 0x00, 0x02}), "unknown setInputRouting"},
        UnknownRow{"fifthSubNotch", "Q502A", [] (auto& frame, int a) { readNotchSubGen1 (frame, a, 5); }, "unknown readNotchSubGen1"},
        UnknownRow{"tkOutputZero", "RAZ503I", tkNotch (0x1F, 250.0f, -3.0f, 2.0f), "unknown setTkNotch"},
        UnknownRow{"tkRequestOnPlainSub", "Q502A", raw ({0x10, 0x0A, 0x02, 0x40, 0x26, 0xE6}), "unknown setTkLevel"},
        UnknownRow{"tkSignalStateOnPlainSub", "Q502A", [] (auto& frame, int a) { setSignalStateTk (frame, a, 4, true, false, 0, false, false, false, false, false, false, -6.0f, 0); }, "unknown setSignalState"},
        UnknownRow{"routing8OnFourInputs", "Q901A", [] (auto& frame, int a) { setAesRouting8 (frame, a, 0, 2, 3); }, "unknown setAesRouting8"},
        UnknownRow{"routing40OnEightInputs", "Q901B", raw ({0x40, 0x00, 0x00, 0x00, 0x00}), "unknown setInputRouting"},
        UnknownRow{"levelOnInterface", "Q901A", [] (auto& frame, int a) { setLevelGain (frame, a, -6.0f); }, "unknown setLevelGain"},
        UnknownRow{"lfePlus10Value5", "Q401A", raw ({0x3E, 0x00, 0x05}), "unknown 0x3e"}),
    [] (const auto& paramInfo) { return std::string (paramInfo.param.label); });
// clang-format on

TEST (RequestDecoder, ReadsTheMeasurementStateAndTheEngineRequests)
{
    // Decodes without a device, so only the form of the bytes counts and no model can refuse them.
    // The frame is still made by the builder and then taken apart by hand.
    KNetTransaction t;
    // Of the six flags after the first 0, the second asks for the measurement state and the fourth
    // and fifth mute the woofer and the middle driver. The others are false, so each field checked
    // below comes from a flag set here.
    setSignalStateGen2 (t, 5, false, false, 0, false, true, false, true, true, false, 0, false, 0, 0);
    sim::SimRequest request;
    request.address = 5;
    request.opcode = t.request.at (1);
    // The address and the opcode take the first two bytes, so the payload begins at 2. It ends at
    // position, the end of what was written, and not at the end of the buffer.
    request.payload.assign (t.request.getData() + 2, t.request.getData() + t.request.position);

    const auto decoded = sim::RequestDecoder::decode (request);
    EXPECT_EQ (decoded.name, "setSignalState");
    EXPECT_TRUE (static_cast<bool> (decoded["measurement"]));
    EXPECT_TRUE (static_cast<bool> (decoded["muteWoofer"]));
    EXPECT_TRUE (static_cast<bool> (decoded["muteMiddle"]));
    // Signal states are transient, in line with the table rows for them, which name no kept
    // parameter.
    EXPECT_EQ (decoded.kind, sim::DecodedRequest::Kind::transient);

    const auto ping = sim::RequestDecoder::decode ({5, 0x08, {}});
    EXPECT_EQ (ping.name, "ping");
    // The same opcode with one byte too many is no longer a ping: the length of the payload is
    // part of the form.
    EXPECT_EQ (sim::RequestDecoder::decode ({5, 0x08, {0x01}}).name, "unknown 0x08");
    // The three bytes are read high byte first, so they make 8. The expected level comes from the
    // decoder's own conversion, which leaves this check to the position and order of the bytes.
    EXPECT_DOUBLE_EQ (static_cast<double> (sim::RequestDecoder::decode ({0xFF, 0x1F, {0x00, 0x00, 0x08}})["levelDb"]),
                      sim::RequestDecoder::gainFieldToDb (8));
}

TEST (RequestDecoder, ReadsThePowerSavingFormBackForEveryValueInUse)
{
    // The values lie on both sides of the places where an encoding could change: below and above
    // zero, at 255 and 256 where one byte no longer suffices, and at 65535, the most that two
    // bytes hold.
    for (int value : {-75, -68, -61, 0, 1, 254, 255, 256, 600, 3600, 65535})
    {
        KNetTransaction t;
        setPowerSavingDelay (t, 5, value);
        // The opcode is written out here and has to match the one the builder uses. The LED
        // request has the same opcode 0x3A, so the decoder must tell the two apart by their
        // payloads.
        sim::SimRequest request{5, 0x3A, Bytes (t.request.getData() + 2, t.request.getData() + t.request.position)};
        EXPECT_EQ (static_cast<int> (sim::RequestDecoder::decode (request)["value"]), value);
    }
}

// Feeds arbitrary requests to the decoder, which has to give a name to each and finite numbers
// wherever it calculates them.
TEST (RequestDecoder, TakesAnyBytesWithoutReadingPastThem)
{
    // The fixed seed gives the same sequence in every run, so a failure can be repeated.
    juce::Random random (42);

    // With 256 possible opcodes, 20000 rounds give each about 78 payloads on average.
    for (int i = 0; i < 20000; ++i)
    {
        sim::SimRequest request;
        request.address = static_cast<uint8_t> (random.nextInt (256));
        request.opcode = static_cast<uint8_t> (random.nextInt (256));
        // Gives 0 to 39 bytes. Empty payloads and ones cut short are the cases in which a decoder
        // could read past the end.
        request.payload.resize (static_cast<size_t> (random.nextInt (40)));

        for (auto& byte : request.payload)
            byte = static_cast<uint8_t> (random.nextInt (256));

        const auto decoded = sim::RequestDecoder::decode (request);
        // Bytes that fit no form get a name too, beginning with unknown, so an empty name would
        // mean a path that sets none.
        EXPECT_TRUE (decoded.name.isNotEmpty());

        for (const auto& field : decoded.fields)
        {
            // The five floats of a biquad are taken from the bytes unchanged, and random bits can
            // form NaN or infinity. Levels and frequencies are calculated, so they need limits
            // such as the -150 dB given for a gain of zero, whose logarithm would be minus
            // infinity.
            if (field.value.isDouble() && decoded.name != "setBiquad") // coefficients travel as they are
            {
                EXPECT_TRUE (std::isfinite (static_cast<double> (field.value)))
                    << decoded.name << " " << field.name.toString();
            }
        }
    }
}
} // namespace
