/*
 * Drives simulated devices with network requests and compares their live values, stored values and
 * reply bytes with what each model is expected to hold. The table-driven tests set a parameter,
 * store it, then cut the power or reset the device, and look at the device object directly. The
 * read tests send an opcode through ask() and pick bytes out of the reply by offset, where index 0
 * is the address and index 1 the acknowledge. A device has to be added at its address before
 * anything is sent to it.
 */
#include "network/KNetEncoding.h"
#include "network/KNetRequests.h"
#include "support/SimDevicesFixture.h"

#include <cmath>
#include <functional>

namespace
{
using namespace KNetRequests;
using Bytes = std::vector<uint8_t>;
using Set = std::function<void (KNetTransaction&, int address, double value)>;

// A compile-time constant, so it may stand in a byte list such as {address, 0x09, 0x00} without a
// narrowing error. Tests with a second device place it at address + 1.
constexpr int address = 6;

//==============================================================================
// Store, factory reset and power cycle

struct MemoryRow
{
    // Becomes the test name, so it must be unique in the table and hold only letters, digits and
    // underscores.
    const char* label;
    const char* model;
    Set set;         ///< sets the parameter to a value
    Bytes store;     ///< the family's store request (opcode and payload)
    const char* key; ///< where the parameter is kept
    // Together with the key this picks the one value that live() and stored() read.
    const char* field;
    // The three must differ from each other: second from first to tell live from stored, and
    // factory from first to tell a reset from no reset. The unit is that of the field, such as dB,
    // Hz or ms.
    double first, second, factory;
    bool hasFactoryReset; ///< 0x15 0x34 0xFF
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// MemoryRow. Without it a failing row would be printed as raw bytes.
void PrintTo (const MemoryRow& row, std::ostream* os)
{
    *os << row.label;
}

class DeviceMemory : public SimDevicesFixture, public ::testing::WithParamInterface<MemoryRow>
{
protected:
    // Builds the request with the row's own setter. A missing acknowledge is recorded as a failure
    // but does not stop the test, so the value checks after it still run.
    void sendSet (double value)
    {
        KNetTransaction t;
        GetParam().set (t, address, value);
        EXPECT_TRUE (transact (t));
    }

    // Puts the address in front of the given bytes, which is why the store requests in the table
    // begin with their opcode.
    void sendBytes (const Bytes& opcodeAndPayload)
    {
        Bytes built{static_cast<uint8_t> (address)};
        built.insert (built.end(), opcodeAndPayload.begin(), opcodeAndPayload.end());
        KNetTransaction t;
        send (t, built);
        EXPECT_TRUE (t.isAcknowledged());
    }

    double live (const sim::SimDevice& device) const
    {
        // The fallback of -999 lies far from every number in the table, so a wrong key or field
        // name fails the comparison instead of passing as a default of 0.
        return device.getValue (GetParam().key, GetParam().field, -999.0);
    }

    double stored (const sim::SimDevice& device) const
    {
        return device.getStoredValue (GetParam().key, GetParam().field, -999.0);
    }
};

TEST_P (DeviceMemory, StoreKeepsTheValuesAPowerCycleBringsBack)
{
    const auto& row = GetParam();
    auto& device = addModel (row.model, address);
    EXPECT_NEAR (live (device), row.factory, 1e-3) << "out of the box";

    // The order matters: only the first value is live when the store request arrives. For
    // twowayGen2Level the live level goes -10, then -20, while the stored one stays at -10, and
    // the power cycle must bring back -10.
    sendSet (row.first);
    sendBytes (row.store);
    sendSet (row.second);
    EXPECT_NEAR (live (device), row.second, 1e-3);
    EXPECT_NEAR (stored (device), row.first, 1e-3);

    // With true the device keeps its address, so the restored value can be checked apart from the
    // discovery that follows.
    device.powerCycle (true);
    EXPECT_NEAR (live (device), row.first, 1e-3) << "the stored value came back";
    EXPECT_EQ (device.getAddress(), address);

    device.powerCycle();
    EXPECT_FALSE (device.hasAddress()) << "a power cycle forgets the address";
    // Discovery hands out an address again, and must leave the restored value as it was.
    EXPECT_TRUE (engine.discoverNodes());
    EXPECT_TRUE (device.hasAddress());
    EXPECT_NEAR (live (device), row.first, 1e-3);
}

TEST_P (DeviceMemory, FactoryResetPutsTheDefaultsIntoBothLiveAndStored)
{
    const auto& row = GetParam();
    auto& device = addModel (row.model, address);
    // After these two steps live and stored both hold the first value, so any change seen below
    // comes from the reset request.
    sendSet (row.first);
    sendBytes (row.store);

    KNetTransaction t;
    send (t, {static_cast<uint8_t> (address), 0x15, 0x34, 0xFF});
    // A family without the reset must refuse the request, not acknowledge it and do nothing.
    EXPECT_EQ (t.isAcknowledged(), row.hasFactoryReset);

    // For twowayGen2Level both values end at 0, the factory level; for twowayGen1Delay the refused
    // request leaves both at 5 ms.
    const double expected = row.hasFactoryReset ? row.factory : row.first;
    EXPECT_NEAR (live (device), expected, 1e-3);
    EXPECT_NEAR (stored (device), expected, 1e-3);
}

Set levelSetter()
{
    return [] (KNetTransaction& t, int a, double dB) { setLevelGain (t, a, static_cast<float> (dB)); };
}

// Returns a setter that varies b0 alone and keeps the other four coefficients fixed, since the
// table compares just that field. The arguments are captured by value because the setter is called
// long after this function has returned.
Set biquadSetter (uint8_t sub, uint8_t filter, bool trailingZero)
{
    return [=] (KNetTransaction& t, int a, double b0)
    {
        const float coefficients[5] = {static_cast<float> (b0), 0.5f, 0.25f, 0.0f, 0.0f};
        setBiquadGen2 (t, a, sub, filter, coefficients, trailingZero);
    };
}

const Bytes storeGen2{0x15, 0x33, 0x00};
const Bytes storeGen1{0x15, 0x17, 0x02};

// clang-format off
INSTANTIATE_TEST_SUITE_P (
    EveryFamily, DeviceMemory,
    ::testing::Values (
        MemoryRow{"twowayGen2Level", "Q201A", levelSetter(), storeGen2, "level", "levelDb", -10.0, -20.0, 0.0, true},
        MemoryRow{"threewayGen2Filter", "Q207B", biquadSetter (DspSub::biquad, 7, true), storeGen2, "filter 7", "b0", 1.25, 1.5, 1.0, true},
        MemoryRow{"subwooferGen2Crossover", "Q401A", [] (auto& frame, int a, double hz) { setSubwooferCrossover (frame, a, static_cast<int> (hz)); }, storeGen2, "crossover", "hz", 80, 120, 85, true},
        MemoryRow{"wooferExtensionBw", "R602A", biquadSetter (DspSub::biquadBankBw, 5, false), storeGen2, "bw 5", "b0", 0.75, 0.5, 1.0, true},
        MemoryRow{"twowayGen1Delay", "Q302A", [] (auto& frame, int a, double ms) { setDelaySamples (frame, a, static_cast<float> (ms)); }, storeGen1, "delay", "delayMs", 5.0, 10.0, 0.0, false},
        MemoryRow{"revisedPowerSaving", "Q607A", [] (auto& frame, int a, double d) { setPowerSavingGen1 (frame, a, static_cast<int> (d), 0x10); }, storeGen1, "powerSavingGen1", "delay", 10, 20, 0, false},
        MemoryRow{"subwooferGen1RollOff", "Q502A", [] (auto& frame, int a, double v) { setRollOffGen1 (frame, a, static_cast<int> (v)); }, storeGen1, "rollOff", "value", -24, -12, 0, false},
        MemoryRow{"tkOutputLevel", "RAZ503I", [] (auto& frame, int a, double dB) {
                      // Built by hand: address, opcode 0x10, the bytes 0x0A and 0x02, then the
                      // gain as three bytes. The payload index 2 shows up under the key "tkLevel
                      // 3".
                      frame.startRequest (static_cast<uint8_t> (a), 0x10); frame.putByte (0x0A); frame.putByte (0x02);
                      KNetEncoding::putField24 (frame, static_cast<uint32_t> (KNetEncoding::gainQ23 (dB))); frame.finishRequest(); },
                  storeGen1, "tkLevel 3", "levelDb", -6.0, -12.0, 0.0, false},
        MemoryRow{"interfaceLfe", "Q901A", [] (auto& frame, int a, double channel) { setLfeChannel (frame, a, static_cast<int> (channel), false, false); }, storeGen2, "lfeChannel", "channel", 7, 8, 0, true},
        MemoryRow{"interfaceRouting8", "Q901B", [] (auto& frame, int a, double mask) { setAesRouting8 (frame, a, 0, 2, static_cast<int32_t> (mask)); }, storeGen2, "aesRouting8 0", "mask", 0x0F0F, 0x00FF, 0, true}),
    [] (const auto& paramInfo) { return std::string (paramInfo.param.label); });
// clang-format on

//==============================================================================
// Reads answered at the offsets the devices use

class DeviceReads : public SimDevicesFixture
{
protected:
    /** Sends opcode and payload to the device at `address`; the reply from the address on. */
    Bytes ask (const Bytes& opcodeAndPayload)
    {
        // Each call overwrites lastExchange, but the returned bytes are a separate vector, so a
        // test can keep an earlier reply while it asks again.
        Bytes built{static_cast<uint8_t> (address)};
        built.insert (built.end(), opcodeAndPayload.begin(), opcodeAndPayload.end());
        send (lastExchange, built);
        return replyBytes (lastExchange);
    }

    // Reads three bytes, highest first: 0x00 0xBB 0x80 gives 48000. The checked at() throws on a
    // reply that is too short, which fails the test instead of reading past the end.
    static uint32_t field (const Bytes& reply, size_t offset)
    {
        return KNetEncoding::fromField24 (reply.at (offset), reply.at (offset + 1), reply.at (offset + 2));
    }

    KNetTransaction lastExchange;
};

TEST_F (DeviceReads, SecondGenerationStatusCarriesTheStatusBytesAndTheLevel)
{
    auto& device = addModel ("Q204A", address);
    KNetTransaction t;
    setLevelGain (t, address, -12.5f);
    transact (t);

    auto reply = ask ({0x55, 0x84});
    ASSERT_EQ (reply.size(), 14u) << "address, acknowledge, 8 status bytes, 3 bytes, the level";
    EXPECT_EQ (reply[1], 0x09);
    EXPECT_EQ (reply[2], 0x00) << "stored switch off";
    EXPECT_EQ (reply[13], 125) << "-12.5 dB as tenths of attenuation";

    device.getStatus().setStoredSwitchOn (true);
    // Status byte n sits at reply index n + 2, behind the address and the acknowledge, so byte 5
    // is expected at index 7.
    device.getStatus().setStatusByte (5, 0x42);
    reply = ask ({0x55, 0x84});
    EXPECT_EQ (reply[2], 0x80) << "the Q204A's switch bit";
    EXPECT_EQ (reply[7], 0x42);

    // 40 dB would be 400 tenths, more than one byte can hold, so the reply is limited to 255
    // instead of wrapping round to 144.
    device.getStatus().setReportedLevelDb (-40.0);
    EXPECT_EQ (ask ({0x55, 0x84})[13], 255) << "the level byte holds at most 25.5 dB";
}

TEST_F (DeviceReads, AModelWithoutASwitchNeverReportsItOn)
{
    auto& device = addModel ("Q201A", address);
    // The model has no such switch, so the setter must leave the state off and write one log line,
    // and the status reply must agree.
    device.getStatus().setStoredSwitchOn (true);
    EXPECT_FALSE (device.getStatus().isStoredSwitchOn());
    EXPECT_EQ (ask ({0x55, 0x84})[2], 0x00);
    EXPECT_EQ (logs.count ("no stored-settings switch"), 1);
}

struct RateRow
{
    // Also serves as the test name, so a model can appear in only one row.
    const char* model;
    int rate;
};

// Derives from DeviceReads to use ask() and field() with a row per model.
class FilterReadBack : public DeviceReads, public ::testing::WithParamInterface<RateRow>
{
};

TEST_P (FilterReadBack, ReportsTheBankRateAtReplyBytes5To7AndTheCoefficients)
{
    addModel (GetParam().model, address);
    const float coefficients[5] = {0.5f, -1.0f, 0.25f, 1.5f, -0.5f};
    KNetTransaction t;
    setBiquadGen2 (t, address, DspSub::biquad, 4, coefficients, true);
    ASSERT_TRUE (transact (t));

    const auto reply = ask ({0x10, 0x8E, 0x04});
    // 8 bytes up to and including the rate, then five coefficients of 4 bytes each.
    ASSERT_EQ (reply.size(), 28u);
    EXPECT_EQ (field (reply, 5), static_cast<uint32_t> (GetParam().rate));
    // The request carries its coefficients from byte 4, the reply from byte 8, and both runs are
    // 20 bytes long. Comparing bytes shows that nothing was rounded on the way.
    EXPECT_EQ (Bytes (reply.begin() + 8, reply.end()), Bytes (t.request.getData() + 4, t.request.getData() + 24))
        << "the coefficients as sent";

    // Filter 5 was never set, so it must still pass the signal through unchanged. The four bytes
    // are the float 1.0 with its lowest byte first.
    const auto untouched = ask ({0x10, 0x8E, 0x05});
    EXPECT_EQ (Bytes (untouched.begin() + 8, untouched.begin() + 12), (Bytes{0x00, 0x00, 0x80, 0x3F})) << "b0 = 1";
}

INSTANTIATE_TEST_SUITE_P (BankRates, FilterReadBack,
                          ::testing::Values (RateRow{"Q201A", 48000}, RateRow{"Q207B", 96000}, RateRow{"Q406A", 12000},
                                             RateRow{"R601A", 48000}),
                          [] (const auto& paramInfo) { return std::string (paramInfo.param.model); });

TEST_F (DeviceReads, FirstGenerationShelfAndNotchReadBacksReportTheDeviceRate)
{
    auto& device = addModel ("Q305A", address);
    // The reply names the opcode without its top bit, 0x86 becoming 0x06, and then repeats the
    // filter index that was asked for.
    auto reply = ask ({0x10, 0x86, 0x81});
    ASSERT_EQ (reply.size(), 17u);
    EXPECT_EQ (reply[2], 0x06);
    EXPECT_EQ (reply[3], 0x81);
    EXPECT_EQ (field (reply, 5), 48000u);

    KNetTransaction t;
    setNotchGen1 (t, address, 6, 2000.0f, -4.0f, 3.0f, 48000);
    ASSERT_TRUE (transact (t));
    reply = ask ({0x10, 0x87, 0x06});
    ASSERT_EQ (reply.size(), 17u);
    EXPECT_EQ (field (reply, 5), 48000u);
    // The set request has the rate between c and the remaining values, at bytes 7 to 9. The reply
    // has moved the rate to bytes 5 to 7, so c and the rest stand side by side from byte 8 and are
    // compared in two pieces.
    EXPECT_EQ (Bytes (reply.begin() + 8, reply.begin() + 11), Bytes (t.request.getData() + 4, t.request.getData() + 7))
        << "c as sent";
    EXPECT_EQ (Bytes (reply.begin() + 11, reply.end()), Bytes (t.request.getData() + 10, t.request.getData() + 16))
        << "half-gain and r as sent";

    // The rate is reported as it is set, without a check for plausible values. All three fit into
    // 24 bits, whose limit is 16777215.
    for (int rate : {0, 44100, 2000000})
    {
        device.setSampleRate (rate);
        EXPECT_EQ (field (ask ({0x10, 0x86, 0x01}), 5), static_cast<uint32_t> (rate));
    }
}

TEST_F (DeviceReads, FirstGenerationShelfSetIsEchoedByItsReadBack)
{
    addModel ("Q302A", address);
    KNetTransaction t;
    // The same layout written out: after the index come three bytes of c, the rate 0x00BB80 =
    // 48000, and six more bytes. The read-back is expected to return the nine bytes without the
    // rate.
    send (t, {address, 0x10, 0x06, 0x01, 0x81, 0xAA, 0x28, 0x00, 0xBB, 0x80, 0x20, 0x13, 0x73, 0x14, 0x93, 0x7E});
    const auto reply = ask ({0x10, 0x86, 0x01});
    EXPECT_EQ (Bytes (reply.begin() + 8, reply.end()), (Bytes{0x81, 0xAA, 0x28, 0x20, 0x13, 0x73, 0x14, 0x93, 0x7E}));
}

TEST_F (DeviceReads, FirstGenerationStatusCarriesTheSwitchAndTheLevel)
{
    auto& device = addModel ("Q303A", address);
    KNetTransaction t;
    setLevelGain (t, address, -6.0f);
    transact (t);
    device.getStatus().setStoredSwitchOn (true);

    const auto reply = ask ({0x17, 0x04});
    ASSERT_EQ (reply.size(), 6u);
    EXPECT_EQ (reply[2] & 0x01, 0x01);

    // The reader: 20 log10 (((b2 x 256 + 8191 + b3) x 256) / 8388607).
    const double level = 20.0 * std::log10 (((reply[4] * 256.0 + 8191.0 + reply[5]) * 256.0) / 8388607.0);
    EXPECT_NEAR (level, -6.0, 0.01);

    // With both bytes 0 the formula still gives 8191 x 256 / 8388607, about 0.25 or -12 dB. A
    // lower level cannot be expressed, so the device has to send zeros.
    device.getStatus().setReportedLevelDb (-40.0);
    const auto floor = ask ({0x17, 0x04});
    EXPECT_EQ (floor[4], 0);
    EXPECT_EQ (floor[5], 0) << "below the reader's floor of about -12 dB";
}

TEST_F (DeviceReads, SubwooferStatusBitsAndTheTkLevelIndex)
{
    auto& sub = addModel ("Q504A", address);
    sub.getStatus().setStoredSwitchOn (true);
    // The subwoofer reports its switch in bit 0x04, where the monitor Q303A uses bit 0x01.
    EXPECT_EQ (ask ({0x17, 0x04})[2], 0x04);

    auto& tk = addModel ("RAZ503I", address + 1);
    Bytes built{static_cast<uint8_t> (address + 1), 0x17, 0x04};
    KNetTransaction t;
    send (t, built);
    EXPECT_EQ (replyBytes (t)[4], 0xFF) << "level table index of 0 dB";
    // Status byte 2 lands at reply index 4, the place of the level index, so a scripted value
    // replaces the one derived from the level.
    tk.getStatus().setStatusByte (2, 64);
    send (t, built);
    EXPECT_EQ (replyBytes (t)[4], 64);
}

TEST_F (DeviceReads, LatencyAndPowerSavingOfTheFirstGeneration)
{
    auto& device = addModel ("Q607AC", address);
    device.setLatencyMicroseconds (20000);
    // 20000 microseconds is 0x4E20, sent as three bytes with the highest first.
    EXPECT_EQ (ask ({0x10, 0x82, 0x84}), (Bytes{address, 0x09, 0x00, 0x4E, 0x20}));

    EXPECT_EQ (ask ({0x10, 0x82, 0x85}), (Bytes{address, 0x09, 0x00, 0x00, 0x00}));
    KNetTransaction t;
    setPowerSavingGen1 (t, address, 10, 0x30);
    ASSERT_TRUE (transact (t));
    EXPECT_EQ (ask ({0x10, 0x82, 0x85}), (Bytes{address, 0x09, 0x30, 0x00, 0x0A})) << "code, 0, delay";

    // Written straight into the device's parameters, without a request. The read-back takes its
    // delay from the same place, so the next reply carries 45.
    device.getParameters().setValue ("powerSavingGen1", "delay", 45);
    EXPECT_EQ (ask ({0x10, 0x82, 0x85})[4], 45) << "a test scripts what the device reports";
}

TEST_F (DeviceReads, SubwooferNotchReadBackParsesAsTheRequestsSaid)
{
    auto& device = addModel ("Q505A", address);
    KNetTransaction t;
    // The transaction is reused throughout: each builder call starts a new request in it, so a
    // reply must be parsed before the next one is built.
    readNotchSubGen1 (t, address, 1);
    ASSERT_TRUE (transact (t));
    float frequency = 0, gainDb = 0;
    int rate = 0;
    ASSERT_TRUE (parseNotchReplySubGen1 (t, frequency, gainDb, rate));
    EXPECT_EQ (rate, 48000);
    EXPECT_NEAR (frequency, 40.0f, 0.2f) << "the default notch";
    EXPECT_NEAR (gainDb, 0.0f, 0.01f);

    setNotchSubGen1 (t, address, 3, 63.0f, -7.5f, 2.0f, 48000);
    ASSERT_TRUE (transact (t));
    readNotchSubGen1 (t, address, 3);
    ASSERT_TRUE (transact (t));
    // Parsing turns the encoded coefficients back into frequency and gain, hence the tolerances of
    // 0.2 Hz and 0.01 dB.
    ASSERT_TRUE (parseNotchReplySubGen1 (t, frequency, gainDb, rate));
    EXPECT_NEAR (frequency, 63.0f, 0.2f);
    EXPECT_NEAR (gainDb, -7.5f, 0.01f);

    device.setSampleRate (0);
    readNotchSubGen1 (t, address, 3);
    transact (t);
    ASSERT_TRUE (parseNotchReplySubGen1 (t, frequency, gainDb, rate));
    EXPECT_EQ (rate, 0) << "a rate of 0 reaches the reader, which must not send with it";
}

TEST_F (DeviceReads, TkNotchReadBackPerOutputChannel)
{
    addModel ("RAZ503I", address);
    const auto reply = ask ({0x10, 0x8D, 0x27});
    ASSERT_EQ (reply.size(), 17u);
    // The reply repeats the requested index 0x27, so a reader can tell which notch it got.
    EXPECT_EQ (reply[3], 0x27);
    EXPECT_EQ (field (reply, 5), 48000u);
}

TEST_F (DeviceReads, NameTextIsTheBarcode)
{
    auto& device = addModel ("Q201A", address);
    auto reply = ask ({0x19, 0x01});
    // The text starts after the address and the acknowledge and runs to the end of the reply, so
    // its length is the reply size minus 2.
    EXPECT_EQ (
        juce::String::fromUTF8 (reinterpret_cast<const char*> (reply.data() + 2), static_cast<int> (reply.size() - 2)),
        "Q201A-A00006");

    device.setBarcode ("  SN 4711-B  ");
    reply = ask ({0x19, 0x01});
    EXPECT_EQ (reply.size(), 2u + 13u) << "the text as the unit holds it, blanks included";
}

TEST_F (DeviceReads, IndicationFlagsAreKeptUntilAPowerCycle)
{
    for (const auto* model : {"Q201A", "Q302A", "Q502A", "Q901B"})
    {
        auto& device = addModel (model, address);
        // -1 stands for no flags received yet, which keeps it apart from a received 0.
        EXPECT_EQ (device.getIndicationFlags(), -1);
        // The two requests differ so that the current flags show the last one while the history
        // keeps both in order.
        ask ({0x2B, 0x0C});
        ask ({0x2B, 0x01});
        EXPECT_EQ (device.getIndicationFlags(), 0x01) << model;
        EXPECT_EQ (device.getIndicationHistory(), (std::vector<int>{0x0C, 0x01}));
        device.powerCycle (true);
        EXPECT_EQ (device.getIndicationFlags(), -1);
        device.disappear(); // the next model takes the address
    }
}

TEST_F (DeviceReads, TheMeasurementStateOfAPersonalityStartsTheCapture)
{
    auto& device = addModel ("Q201A", address);
    juce::TemporaryFile wav (".wav");
    // The file path and the report count are set before the request goes out, because the capture
    // runs within that transaction. 20 reports keep the recording short.
    engine.setCaptureFilePath (wav.getFile().getFullPathName());
    network->getAdapter().getMicrophone().setSampleReportCount (20);

    KNetTransaction t;
    setSignalStateGen2 (t, address, false, false, 0, false, true, false, false, false, false, 0, false, 0, 0);
    EXPECT_TRUE (transact (t));
    EXPECT_EQ (device.getSignalMode(), measurementSignalMode);
    EXPECT_TRUE (static_cast<bool> (device.getSignalState()["measurement"]));
    EXPECT_GT (engine.getCapturedSampleCount(), 0);
}

TEST_F (DeviceReads, BroadcastsAreTakenAndNeverAnswered)
{
    auto& gen2 = addModel ("Q201A", address);
    auto& gen1 = addModel ("Q302A", address + 1);
    KNetTransaction t;
    // Address 0xFF reaches both devices although they sit at 6 and 7. As no reply comes back, the
    // effect is read from the device objects.
    setBassManagementBypass (t, 0xFF, true);
    engine.transact (t);
    EXPECT_EQ (static_cast<int> (gen2.getValue ("bassManagementBypass", "on")), 1);
    EXPECT_EQ (static_cast<int> (gen1.getValue ("bassManagementBypass", "on")), 1);

    setSignalStateGen2 (t, 0xFF, false, false, 0, true, false, false, false, false, false, 0, false, 0, 85);
    engine.transact (t);
    EXPECT_EQ (static_cast<int> (gen2.getSignalState()["frequencyHz"]), 85);
    EXPECT_TRUE (gen1.getSignalState().isEmpty()) << "a first-generation monitor does not speak this layout";
    EXPECT_EQ (network->getQueuedReports(), 0);
    EXPECT_EQ (logs.count ("unknown"), 0) << "refused broadcasts are not worth a log line";
}
} // namespace
