/*
 * Checks the device record against a simulated network, from identification, presence and status
 * to placement, group membership, firmware, address changes and the setup section. The fixture
 * adds a simulated device, makes a record by discovery or from section text, and attaches a probe
 * model whose class name picks the rules the record follows. A test then calls the record and
 * compares its state with what the other side saw: the device's request log and indication
 * history, the engine's node table, the probe's calls and the log lines. Discovery and placement
 * send requests themselves, so tests clear the request log or note the length of a history before
 * the step they measure. The firmware tests also put scripted updaters in place of the real ones.
 */
#include "devices/record/KNetDevice.h"
#include "common/TestStreams.h"
#include "devices/models/TwowayGen2.h"
#include "support/ModelTesting.h"
#include "support/SimDevicesFixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <thread>
#include <vector>

namespace
{
using Bytes = std::vector<uint8_t>;
using sim::RequestFault;

/** A model that reports the class name a test gives it (the other classes are built elsewhere)
    and notes the routing calls the record makes on it. */
class ProbeModel final : public TwowayGen2
{
public:
    // Only the reported name changes; the code that runs is TwowayGen2's for each name. The
    // record's choices by class, such as the identity request, status records and updater, can so
    // be tested with this one class.
    explicit ProbeModel (const char* name = "TwowayGen2") { className = name; }

    // Noted first and then passed on, so that a test can check the call in the list and also read
    // the channel back with getAesChannel.
    bool setAesChannels (int ch1, int ch2, int ch3, int ch4, bool send, bool noStore) override
    {
        note ("aes", {ch1, ch2, ch3, ch4}, send, noStore);
        return TwowayGen2::setAesChannels (ch1, ch2, ch3, ch4, send, noStore);
    }

    // Noted without passing it on: nothing is stored or sent, and the caller is told false.
    bool setAesChannels8 (int ch1, int ch2, int ch3, int ch4, int ch5, int ch6, int ch7, int ch8, bool send,
                          bool noStore) override
    {
        note ("aes8", {ch1, ch2, ch3, ch4, ch5, ch6, ch7, ch8}, send, noStore);
        return false;
    }

    // This call has no send flag, so the note is given false and the entry reads "multiChannelAes
    // 0" for mode 0.
    bool setMultiChannelAes (int mode, bool noStore) override
    {
        note ("multiChannelAes", {mode}, false, noStore);
        return false;
    }

    // A set mode changes the noted name. A test that finds the exact entry "input 4" has thereby
    // also shown that both modes were off.
    bool setInputSelect (int mask, bool modeA, bool modeB, bool send, bool noStore) override
    {
        note (modeA || modeB ? "input with modes" : "input", {mask}, send, noStore);
        return TwowayGen2::setInputSelect (mask, modeA, modeB, send, noStore);
    }

    /** The calls, as "aes 1000 send": the name, the values run together, the flags. */
    juce::StringArray calls;

private:
    // Builds one comparable text per call, so a test can compare the whole list at once. {3, 3, 3,
    // 3} with send gives "aes 3333 send". The values have no separator, which stays readable
    // because the channels and modes tested here have one digit.
    void note (const char* name, std::initializer_list<int> values, bool send, bool noStore)
    {
        juce::String call (name);
        call << " ";

        for (auto value : values)
            call << value;

        call << (send ? " send" : "") << (noStore ? " noStore" : "");
        calls.add (call);
    }
};

/** Firmware updaters that play a script and note how the record called them. */
class ScriptedGen1 final : public FirmwareUpdaterGen1
{
public:
    juce::String image; // what the image table finds; empty: nothing
    bool embedded = true;
    bool prepareSucceeds = true;

    // What the record handed over, kept for the test to check after the call.
    juce::String versionAsked, preparedName, barcodeAtRun;
    FirmwareTarget preparedTarget;
    int prepares = 0, runs = 0;

    bool findImageName (const juce::String& versionText, juce::String& name) override
    {
        // Noted before the image is looked at, so a lookup that finds nothing still shows that
        // this updater was asked and with which version text.
        versionAsked = versionText;

        // The name stays as the caller set it. The update tests rely on this: the record's own
        // placeholder "Not available" then reaches prepare.
        if (image.isEmpty())
            return false;

        name = image;
        return true;
    }

    bool hasImage (const juce::String&) const override { return embedded; }

    bool prepare (const FirmwareTarget& targetToUpdate, const juce::String& nameOfImage, kvnKNetEngine*,
                  FirmwareProgressSink*) override
    {
        // Counted whatever the result, so that a refused preparation can be told from one that was
        // never tried.
        ++prepares;
        preparedTarget = targetToUpdate;
        preparedName = nameOfImage;
        return prepareSucceeds;
    }

    bool runUpdate() override
    {
        ++runs;
        // Read at the run and not in prepare, because what matters is the barcode the updater
        // holds when the update starts.
        barcodeAtRun = getBarcodeText();
        return true;
    }
};

// Differs from the first generation in how it answers: besides the image name, the lookup leaves a
// status text that the record turns into its status value. The run returns nothing, so its end
// must be marked on the updater itself.
class ScriptedGen2 final : public FirmwareUpdaterGen2
{
public:
    juce::String image;                                   // what the image table finds; empty: nothing
    juce::String statusAfterLookup = "Update available."; // the status text a found image gives
    bool prepareSucceeds = true;

    juce::String versionAsked, preparedName;
    FirmwareTarget preparedTarget;
    kvnKNetEngine* preparedEngine = nullptr;
    int prepares = 0, runs = 0;

    bool findImageName (const juce::String& versionText, juce::String& name) override
    {
        // Kept before the early return, as in the first-generation script.
        versionAsked = versionText;

        if (image.isEmpty())
        {
            setStatusText (FirmwareStatus::upToDateText); // no image: no point, not "Up-to-date."
            return false;
        }

        name = image;
        // This text decides the record's answer: "Update available." gives 1 and "Up-to-date."
        // gives 0, although an image was found in both cases.
        setStatusText (statusAfterLookup);
        return true;
    }

    bool prepare (const FirmwareTarget& targetToUpdate, const juce::String& nameOfImage, kvnKNetEngine* engineToUse,
                  FirmwareProgressSink*) override
    {
        ++prepares;
        preparedTarget = targetToUpdate;
        // Kept so that a test can ask the target for its current address with the same engine the
        // record passed.
        preparedEngine = engineToUse;
        preparedName = nameOfImage;
        return prepareSucceeds;
    }

    void runUpdate() override
    {
        ++runs;
        // Ends the run within the call, so isRunning is false again when startFirmwareUpdate
        // returns.
        finishRun (false);
    }
};

// Closes a body with the end marker. Without it readSetupSection comes to the end of the stream
// and returns false, even though it has taken over the values read so far.
juce::String sectionText (const juce::String& body)
{
    return body + "Data_End: \r\n \r\n";
}

/** The device record on a simulated network of catalogue devices. */
class DeviceRecord : public SimDevicesFixture
{
protected:
    static constexpr int at = 5;

    /** A record made for a node found on the network: the catalogue device of this model number is
        at `address`, the record identified it and took its address. */
    KNetDevice& discover (const juce::String& modelNumber, int address = at)
    {
        // The device pointer follows the latest call. A test that discovers several devices sees
        // the last one through it.
        device = &addModel (modelNumber, address);
        auto& r = newRecord();
        EXPECT_TRUE (r.initFromNetwork (uniqueIdFor (address))) << modelNumber;
        // Setting a new address identifies the node a second time. After this helper the device's
        // log therefore already holds requests, and tests that count them clear it first.
        r.setAddress (address);
        return r;
    }

    /** A record read from a setup section, with the engine set. */
    KNetDevice& fromSection (const juce::String& body)
    {
        // The record gets no address here, so it is offline until a model is attached or an
        // address is set.
        auto& r = newRecord();
        auto stream = TestStreams::streamOf (sectionText (body).toStdString());
        EXPECT_TRUE (r.readSetupSection (stream));
        return r;
    }

    KNetDevice& newRecord()
    {
        // The records are held by pointer, so the references handed to the tests stay valid when
        // the vector grows.
        records.push_back (std::make_unique<KNetDevice>());
        records.back()->setEngine (&engine);
        return *records.back();
    }

    /** A model of this class pointed at the device at `address`; the record points at it. The
        two share one address, so the record has that address too (without identifying again). */
    ProbeModel& attach (KNetDevice& record, const char* className = "TwowayGen2", int address = at)
    {
        // The fixture owns the model, since the record is given a plain pointer to it. Models
        // attached earlier stay alive when a test attaches another one to the same record.
        models.push_back (std::make_unique<ProbeModel> (className));
        auto& model = *models.back();
        // The record gets the model before the model gets its address, so that the address set by
        // putOnline reaches the record through the one they share.
        record.setModel (&model);
        ModelTesting::putOnline (model, engine, uniqueIdFor (address), address);
        return model;
    }

    /** A ping reply with these data bytes (address, acknowledge, data, CRC, flag). */
    static void fillReply (KNetBuffer& reply, const Bytes& data, uint8_t ack = 0x09)
    {
        // Two bytes before the data and three after it, so four data bytes make a frame of nine.
        // The CRC is a fixed pair of bytes, not worked out from the data; 0x12 is what a record
        // cut short at the end would take for its value.
        Bytes frame{static_cast<uint8_t> (at), ack};
        frame.insert (frame.end(), data.begin(), data.end());
        frame.insert (frame.end(), {0x12, 0x34, 0x7E});
        reply.clear();
        reply.append (frame.data(), static_cast<int> (frame.size()));
        // The length is set by hand because the reading goes by it; the tests of bad replies put a
        // wrong one here afterwards.
        reply.length = static_cast<int> (frame.size());
    }

    /** The indication flags the device received since `from`. */
    std::vector<int> indicationsSince (size_t from) const
    {
        const auto& all = device->getIndicationHistory();
        // Taking the smaller of the two numbers keeps the start within the history, so a mark
        // beyond its end gives an empty list instead of an iterator past the end.
        return {all.begin() + static_cast<long> (std::min (from, all.size())), all.end()};
    }

    sim::SimDevice* device = nullptr;
    std::vector<std::unique_ptr<KNetDevice>> records;
    // Keeps each attached model for the whole test, also those a record no longer points at.
    std::vector<std::unique_ptr<ProbeModel>> models;
};

//==============================================================================
// Identification

TEST_F (DeviceRecord, ANewNodeIsIdentifiedByItsUniqueIdAndNamed)
{
    auto& record = discover ("Q302A");

    EXPECT_EQ (record.getModelName(), "Q302A");
    EXPECT_EQ (record.getType(), "2");
    EXPECT_EQ (record.getHardwareVersion(), "0003");
    EXPECT_EQ (record.getMicroVersion(), "0105");
    EXPECT_EQ (record.getDspVersion(), "0212");
    // The version text joins name, type, hardware, micro and DSP version with blanks, in this
    // order. The firmware lookup gets this same text.
    EXPECT_EQ (record.getVersionText(), "Q302A 2 0003 0105 0212");
    EXPECT_EQ (record.getName(), "Q302A - " + juce::String (uniqueIdFor (at)));
    EXPECT_EQ (record.getUniqueIdText(), juce::String (uniqueIdFor (at)));
    EXPECT_TRUE (record.isOnline());
    // Ring and index -1 with layer 1 are the values of a record that has not been placed.
    EXPECT_EQ (record.getRing(), -1);
    EXPECT_EQ (record.getIndex(), -1);
    EXPECT_EQ (record.getLayer(), 1);
    EXPECT_EQ (record.getAddress(), at);
    EXPECT_EQ (device->countRequests ("node information"), 2) << "at discovery and again at its new address";
}

TEST_F (DeviceRecord, DiscoveryFixesTheTypeOfSomeModels)
{
    struct Case
    {
        const char* nodeInfo;
        const char* type;
    };

    // Each reply gives type 2. The record puts 9, 4 and 1 in its place for the first three model
    // names and leaves the 2 of Q402A alone.
    const Case cases[]{{"Q901A 2 1 2 3", "9"}, {"R601A 2 1 2 3", "4"}, {"Q401A 2 1 2 3", "1"}, {"Q402A 2 1 2 3", "2"}};
    int address = 2;

    for (const auto& c : cases)
    {
        // The device is a Q201A in the catalogue, but its reply text is replaced, so the type
        // found can come only from the model name in that text.
        addModel ("Q201A", address).setNodeInfoText (c.nodeInfo);
        auto& record = newRecord();
        EXPECT_TRUE (record.initFromNetwork (uniqueIdFor (address)));
        EXPECT_EQ (record.getType(), c.type) << c.nodeInfo;
        // A further address per case also means a further unique id, so each record finds its own
        // node.
        ++address;
    }
}

TEST_F (DeviceRecord, AnUnsupportedOrSilentNodeIsNotAdded)
{
    // The text is well formed, so it is the unknown model name that makes the identification fail.
    addModel ("Q201A", 2).setNodeInfoText ("Q999Z 2 0102 0104 0207");
    auto& unsupported = newRecord();
    EXPECT_FALSE (unsupported.initFromNetwork (uniqueIdFor (2))) << "it answered, but with a model never supported";
    EXPECT_EQ (logs.count ("not supported"), 1);

    // The fault lasts for all requests. A single lost reply would not do, because a repeated
    // request could still be answered.
    addModel ("Q201A", 3).failRequests ("node information", RequestFault::noReply, sim::SimNode::always);
    auto& silent = newRecord();
    EXPECT_FALSE (silent.initFromNetwork (uniqueIdFor (3))) << "a failed query is a failed identification";
    // Nothing was taken over from the failed query: name and version text are still empty.
    EXPECT_EQ (silent.getModelName(), "");
    EXPECT_EQ (silent.getVersionText(), "");

    auto& unknownId = newRecord();
    EXPECT_FALSE (unknownId.initFromNetwork (0x123456)) << "no node holds this id";
}

TEST_F (DeviceRecord, AFirstGenerationDeviceIsFoundByItsUniqueIdAfterItMoved)
{
    auto& record = discover ("Q302A");
    // This class name makes identify look for the node by its unique id rather than ask for
    // versions at the stored address.
    attach (record, "TwowayGen1");
    device->clearRequestLog();

    // The node took address 9; the record has not learnt it yet.
    engine.clearNodeId (at);
    // The table entry and the device's own address are moved together, so the node answers at 9
    // while the record still holds 5.
    engine.setNodeId (9, uniqueIdFor (at));
    device->setAddress (9);

    EXPECT_TRUE (record.identify());
    ASSERT_EQ (device->countRequests ("node information"), 1);
    // The request went to 9, which shows that the address came from the node table and not from
    // the record.
    EXPECT_EQ (device->findRequests ("node information")[0].request.address, 9);
}

TEST_F (DeviceRecord, ASecondGenerationDeviceIsAskedForItsVersionsAtItsAddress)
{
    auto& record = discover ("R601A");
    attach (record, "WooferExtensionGen2");
    // The text has five fields split by ';', each with its value behind the first '-'. The MCU
    // value has four parts here, 1.4.0.2047, and the fourth one becomes the DSP version; the 2.7.0
    // of the DSP field is not used.
    device->setVersionsText ("TYPE-2;MODEL-R601A;MCU-1.4.0.2047;HW-hw0_2_x;DSP-2.7.0");
    device->clearRequestLog();

    EXPECT_TRUE (record.identify());
    // A second-generation class sends this one request and no node information query.
    EXPECT_EQ (device->getRequestNames(), juce::StringArray ({"versions"}));
    EXPECT_EQ (record.getType(), "4") << "a woofer extension whatever its reply says";
    EXPECT_EQ (record.getModelName(), "R601A");
    EXPECT_EQ (record.getHardwareVersion(), "hw0_2_x");
    EXPECT_EQ (record.getMicroVersion(), "1.4.0.2047");
    EXPECT_EQ (record.getDspVersion(), "2047") << "the micro version's fourth part";
    EXPECT_EQ (record.getVersionText(), "R601A 4 hw0_2_x 1.4.0.2047 2047");

    // With a micro version of three parts the DSP field counts again, giving 2.8.0. The final ';'
    // leaves an empty rest that must not be taken for another field.
    device->setVersionsText ("TYPE-2;MODEL-R601A;MCU-1.5.0;HW-hw0_2_x;DSP-2.8.0;");
    EXPECT_TRUE (record.identify()) << "a ';' that ends the text starts no sixth field";
    EXPECT_EQ (record.getDspVersion(), "2.8.0");
}

struct BadIdentityCase
{
    const char* name;
    // Names the request whose reply is replaced, and through it which of the two ways of
    // identifying is tested.
    const char* requestName;
    Bytes data;
};

class BadIdentity : public DeviceRecord, public ::testing::WithParamInterface<BadIdentityCase>
{
};

Bytes textBytes (const char* text)
{
    // Takes the characters without the closing zero, so that withZero alone decides whether one is
    // sent.
    return Bytes (text, text + std::strlen (text));
}

Bytes withZero (Bytes bytes)
{
    bytes.push_back (0); // the node ends its versions text with a zero byte
    return bytes;
}

TEST_P (BadIdentity, LeavesTheRecordAsItWas)
{
    // Without a model the record asks for node information; a TwowayGen2 model makes it ask for
    // versions. The scripted reply would not be used if the record took the other way.
    const bool byVersions = juce::String (GetParam().requestName) == "versions";
    auto& record = discover ("Q201A");

    if (byVersions)
        attach (record, "TwowayGen2");

    // A good identification comes first, so that the checks below compare with real values and not
    // with an empty record.
    ASSERT_TRUE (record.identify());
    const auto versionBefore = record.getVersionText();
    const int logLines = logs.getLines().size();

    device->scriptReply (GetParam().requestName, GetParam().data);

    // The reply arrives and is acknowledged; it is its content that has to be refused before any
    // field is written.
    EXPECT_FALSE (record.identify());
    EXPECT_EQ (record.getVersionText(), versionBefore);
    EXPECT_EQ (record.getModelName(), "Q201A");
    EXPECT_EQ (record.getType(), "2");
    EXPECT_GT (logs.getLines().size(), logLines) << "a failed identification is logged";
}

// The node information cases are a text without the blank behind its name, blanks alone, a control
// byte, and 0xC3 0x28, which is not valid UTF-8. The versions cases are four fields instead of
// five, a MODEL field without '-' and value, a control byte in the name, and a reply with no data.
INSTANTIATE_TEST_SUITE_P (
    KNetDevice, BadIdentity,
    ::testing::Values (
        BadIdentityCase{"nodeInfoWithoutTerminator", "node information", textBytes ("Q201A")},
        BadIdentityCase{"nodeInfoEmpty", "node information", textBytes ("     ")},
        BadIdentityCase{"nodeInfoControlBytes", "node information", Bytes{'Q', 0x01, '0', ' ', '2', ' ', '1', ' '}},
        BadIdentityCase{"nodeInfoHighBytes", "node information", Bytes{'Q', 0xC3, 0x28, ' ', '2', ' ', '1', ' '}},
        BadIdentityCase{"versionsTooFewFields", "versions", withZero (textBytes ("TYPE-2;MODEL-Q201A;MCU-1;HW-2"))},
        BadIdentityCase{"versionsWithoutModel", "versions", withZero (textBytes ("TYPE-2;MODEL;MCU-1;HW-2;DSP-3"))},
        BadIdentityCase{"versionsControlBytes", "versions",
                        withZero (textBytes ("TYPE-2;MODEL-Q201A\x07;MCU-1;HW-2;DSP-3"))},
        BadIdentityCase{"versionsEmpty", "versions", Bytes{}}),
    [] (const auto& paramInfo) { return std::string (paramInfo.param.name); });

TEST_F (DeviceRecord, AVersionsReplyWithMoreThanFiveFieldsIsReadByItsFirstFive)
{
    auto& record = discover ("Q201A");
    attach (record, "TwowayGen2");
    // EXTRA-4 is a sixth field. Too many fields are accepted and logged, whereas four fields fail
    // the identification, because then one of the needed values is absent.
    device->scriptReply ("versions", withZero (textBytes ("TYPE-2;MODEL-Q201A;MCU-1.2;HW-7;DSP-3;EXTRA-4")));
    const int logLines = logs.getLines().size();

    EXPECT_TRUE (record.identify()) << "a firmware that adds a field is still identified";
    EXPECT_EQ (record.getModelName(), "Q201A");
    EXPECT_EQ (record.getHardwareVersion(), "7");
    EXPECT_EQ (record.getDspVersion(), "3");
    EXPECT_GT (logs.getLines().size(), logLines) << "the extra field is logged";
}

TEST_F (DeviceRecord, ATkChannelRecordIsNotAskedAnything)
{
    addModel ("RAZ503I", at);
    auto& record = newRecord();
    // The TK Monitor record gets fixed values: type 2 and 0001 for each of the three versions.
    // Nothing is read from the node, although one with this id is on the network.
    EXPECT_TRUE (record.initAsTkMonitor (uniqueIdFor (at)));

    EXPECT_EQ (record.getModelName(), "TK Monitor");
    EXPECT_EQ (record.getType(), "2");
    EXPECT_EQ (record.getPictureKey(), "TwowayQ200");
    EXPECT_EQ (record.getHardwareVersion(), "0001");
    EXPECT_EQ (record.getName(), "TK Monitor - " + juce::String (uniqueIdFor (at)));
    EXPECT_TRUE (record.isOnline());

    // Identifying again succeeds and leaves the fixed values as they are.
    EXPECT_TRUE (record.identify());
    EXPECT_EQ (record.getVersionText(), "TK Monitor 2 0001 0001 0001");
    // The node's log is empty, so neither making the record nor identifying it sent a request.
    EXPECT_TRUE (network->findDevice (uniqueIdFor (at))->getRequestLog().empty());
}

TEST_F (DeviceRecord, UniqueIdTextOfTkChannels)
{
    auto& record = newRecord();
    record.initAsTkMonitor (123);

    // Two outputs make a pair: the number is (output + 1) / 2 and the letter is A for odd and B
    // for even outputs. Output 7 gives 4A and output 4 gives 2B.
    const std::pair<int, const char*> cases[]{{1, "123_TK_1A"}, {2, "123_TK_1B"}, {3, "123_TK_2A"},
                                              {4, "123_TK_2B"}, {7, "123_TK_4A"}, {8, "123_TK_4B"}};

    for (const auto& [output, text] : cases)
    {
        record.setTkOutput (output);
        EXPECT_EQ (record.getDisplayModelName(), text);
        EXPECT_EQ (record.getUniqueIdText(), text);
    }

    // An output set on an ordinary record changes no text; the suffix depends on the record being
    // a TK channel.
    auto& plain = newRecord();
    plain.setSerialNumber (4567);
    plain.setTkOutput (3);
    EXPECT_EQ (plain.getDisplayModelName(), "4567") << "only a TK channel carries its output";
}

/** Rules by model name: the large subwoofers, and the latency a device has when its model
    gives none. */
TEST_F (DeviceRecord, ModelNameRules)
{
    struct Case
    {
        const char* model;
        bool large;
        double latencyS;
    };

    // Q406A stands beside the large models and is not one of them, so a range of numbers would be
    // the wrong rule. The lower-case q403a shows that the case of the name does not matter. The
    // latencies are in seconds: -0.0003 is -0.3 ms.
    const Case cases[]{{"Q302A", false, -0.0003}, {"Q303A", false, -0.0003}, {"Q305A", false, 0.0001},
                       {"Q607CF", false, 0.0001}, {"Q401A", false, 0.0},     {"Q402A", true, 0.0},
                       {"q403a", true, 0.0},      {"Q404A", true, 0.0},      {"Q405A", true, 0.0},
                       {"Q406A", false, 0.0},     {"Q201A", false, 0.0}};

    for (const auto& c : cases)
    {
        auto& record = fromSection ("Model:" + juce::String (c.model) + "\r\n");
        EXPECT_EQ (record.isLargeSubwooferModel(), c.large) << c.model;

        // Starts at a value no model has. The rows expecting 0.0 so prove that getLatency writes a
        // zero instead of leaving the variable alone.
        double latency = 99.0;
        record.getLatency (latency);
        EXPECT_DOUBLE_EQ (latency, c.latencyS) << c.model;
    }

    auto& channel = newRecord();
    channel.initAsTkMonitor (123);
    double latency = 0.0;
    channel.getLatency (latency);
    EXPECT_DOUBLE_EQ (latency, -0.0003) << "the TK output's monitor channel";
}

//==============================================================================
// Name text and listed units

TEST_F (DeviceRecord, TheNameTextBecomesTheBarcode)
{
    auto& record = discover ("Q201A");
    // The blanks and the tab around the name are cut off, so the barcode can be compared with a
    // unit list character by character.
    device->setBarcode ("  SN-0042 \t");
    device->clearRequestLog();

    EXPECT_TRUE (record.applyUnitFixups());
    EXPECT_EQ (record.getBarcode(), "SN-0042");
    ASSERT_EQ (device->getRequestNames(), juce::StringArray ({"requestNameText"}));
    // The request goes to the record's address as three bytes, and it is the only one sent, since
    // this unit is in no list.
    EXPECT_EQ (device->getRequestLog()[0].bytes(), (Bytes{at, 0x19, 0x01}));
}

TEST_F (DeviceRecord, ANameTextIsCutAndCleaned)
{
    auto& record = discover ("Q201A");

    // The device sends 150 characters and 99 are kept: ten times "0123456789" is 100, less the
    // last one.
    device->setBarcode (juce::String::repeatedString ("0123456789", 15));
    EXPECT_TRUE (record.applyUnitFixups());
    EXPECT_EQ (record.getBarcode(), juce::String::repeatedString ("0123456789", 10).dropLastCharacters (1))
        << "the first 99 bytes";

    // The CR, the LF and the zero byte are taken out and the rest closes up. The zero does not end
    // the text, so the 7 behind it stays and the result is SN-77.
    device->scriptReply ("requestNameText", Bytes{'S', 'N', '\r', '\n', '-', '7', 0x00, '7'});
    EXPECT_TRUE (record.applyUnitFixups());
    EXPECT_EQ (record.getBarcode(), "SN-77") << "no control characters, so no line break in a setup file";

    // Too short a text is a failure and leaves the earlier barcode in place, as does the refused
    // request below.
    device->scriptReply ("requestNameText", textBytes ("ABCD"));
    EXPECT_FALSE (record.applyUnitFixups()) << "four bytes are no barcode";
    EXPECT_EQ (record.getBarcode(), "SN-77");

    device->failRequests ("requestNameText", RequestFault::notAcknowledged);
    EXPECT_FALSE (record.applyUnitFixups());
    EXPECT_EQ (record.getBarcode(), "SN-77");
}

TEST_F (DeviceRecord, ListedUnitsGetTheCorrectiveRequests)
{
    auto& record = discover ("Q302A");
    device->setBarcode ("UNIT-7");

    // One entry has the right barcode with a wrong serial, the other a wrong barcode with the
    // right serial. Neither matches in both, so nothing follows the name request.
    record.setUnitLists ({{{"UNIT-7", uniqueIdFor (at) + 1}, {"UNIT-8", uniqueIdFor (at)}}, {}});
    device->clearRequestLog();
    EXPECT_TRUE (record.applyUnitFixups());
    EXPECT_EQ (device->getRequestNames(), juce::StringArray ({"requestNameText"})) << "barcode and serial must match";

    // Now one entry matches in both parts, and the corrective requests follow the name request.
    record.setUnitLists ({{{"UNIT-7", uniqueIdFor (at)}}, {}});
    device->clearRequestLog();
    EXPECT_TRUE (record.applyUnitFixups());

    const auto& log = device->getRequestLog();
    // The name text has to come first, because the barcode it brings is what the list is searched
    // for. Two gain requests follow, which differ in their fourth byte alone, and the store
    // request comes last, so both gains are set by then.
    ASSERT_EQ (log.size(), 4u);
    EXPECT_EQ (log[1].bytes(), (Bytes{at, 0x10, 0x01, 0x01, 0, 0, 0}));
    EXPECT_EQ (log[2].bytes(), (Bytes{at, 0x10, 0x01, 0x02, 0, 0, 0}));
    EXPECT_EQ (log[3].bytes(), (Bytes{at, 0x15, 0x17, 0x02}));
    EXPECT_EQ (device->getRequestNames(),
               juce::StringArray ({"requestNameText", "setGain", "setGain", "storeSettingsGen1"}))
        << "the device knows each of them";
}

TEST_F (DeviceRecord, NoNameTextIsAskedOfAnOfflineOrTkRecord)
{
    // A record read from a section has no address, so there is no node to ask.
    auto& offline = fromSection ("Model:Q201A\r\nType:2\r\n");
    EXPECT_FALSE (offline.applyUnitFixups());

    addModel ("RAZ503I", at);
    auto& tk = newRecord();
    tk.initAsTkMonitor (uniqueIdFor (at));
    // The address is valid here, so it is the TK channel that makes the call fail and not a
    // missing address.
    tk.setAddress (at);
    EXPECT_FALSE (tk.applyUnitFixups());
    EXPECT_EQ (network->findDevice (uniqueIdFor (at))->countRequests ("requestNameText"), 0);
}

//==============================================================================
// Presence and status

TEST_F (DeviceRecord, ANodeThatAnswersTheSecondPingIsOnline)
{
    auto& record = discover ("Q201A");
    device->clearRequestLog();
    // One ping is lost and the next one answered. The count of 2 shows the repeat, and the table
    // entry and the address come through unchanged.
    device->failRequests ("ping", RequestFault::noReply);

    EXPECT_TRUE (record.checkOnline());
    EXPECT_EQ (device->countRequests ("ping"), 2);
    EXPECT_EQ (engine.getNodeId (at), uniqueIdFor (at));
    EXPECT_EQ (record.getAddress(), at);
}

TEST_F (DeviceRecord, ANodeThatVanishesGoesOfflineOnce)
{
    auto& record = discover ("Q201A");
    auto& model = attach (record, "TwowayGen1");
    // Placed in the grid, the record would have an indication to send, so the unchanged history
    // below means something.
    record.getPlacementLabel (1, 1, 1, false);
    const auto indications = device->getIndicationHistory().size();
    // The device leaves the network, but its object still exists, and its history can be read
    // afterwards.
    device->disappear();

    EXPECT_FALSE (record.checkOnline());
    // Going offline clears three things: the shared address, the engine's entry for it and the
    // status word. A model sees the same state at once because it shares the address.
    EXPECT_EQ (record.getAddress(), 0);
    EXPECT_EQ (engine.getNodeId (at), 0u);
    EXPECT_FALSE (record.isOnline());
    EXPECT_EQ (record.getStatusWord(), 0);
    EXPECT_FALSE (model.isOnline()) << "the model finds the table entry cleared";
    EXPECT_EQ (device->getIndicationHistory().size(), indications) << "nothing is sent to a node that is gone";

    // The second check starts without an address. It sends no frame and adds no log line, so a
    // supervision that keeps asking does not fill the log.
    const int logLines = logs.getLines().size();
    network->clearReceivedFrames();
    EXPECT_FALSE (record.checkOnline());
    EXPECT_TRUE (network->getReceivedFrames().empty()) << "a record without address sends nothing";
    EXPECT_EQ (logs.getLines().size(), logLines);
}

TEST_F (DeviceRecord, AnotherNodeAtTheAddressMeansOffline)
{
    auto& record = discover ("Q201A");
    // The table now names another id at the record's address. That settles the question without a
    // ping, which the other node would answer in place of this device.
    engine.setNodeId (at, 0x777777);
    device->clearRequestLog();

    EXPECT_FALSE (record.checkOnline());
    EXPECT_EQ (device->countRequests ("ping"), 0);
    // Going offline clears an entry that holds the record's own id and no other, so the node that
    // moved in stays reachable.
    EXPECT_EQ (engine.getNodeId (at), 0x777777u) << "the other node's entry stays";
    EXPECT_FALSE (record.isOnline());
}

TEST_F (DeviceRecord, ATkChannelIsOnlineWhileItsSubwooferIsInTheTable)
{
    auto& tkDevice = addModel ("RAZ503I", at);
    auto& record = newRecord();
    record.initAsTkMonitor (uniqueIdFor (at));
    record.setAddress (at);

    // Presence comes from the node table here: with the entry there the channel is online, without
    // it offline, and no ping is sent either way.
    EXPECT_TRUE (record.checkOnline());
    EXPECT_EQ (tkDevice.countRequests ("ping"), 0);
    EXPECT_FALSE (record.parseStatusReply()) << "a TK channel never reads status";

    engine.clearNodeId (at);
    EXPECT_FALSE (record.checkOnline());
    EXPECT_FALSE (record.isOnline());
}

TEST_F (DeviceRecord, StatusRecordsCountClipsAndProtection)
{
    auto& record = discover ("Q201A");
    attach (record);
    auto& status = device->getStatus();

    // The two calls belong together: checkOnline sends the ping and leaves the reply in the
    // record's transaction, and parseStatusReply without an argument reads that reply. Turned
    // round, the reading would see the reply before.
    const auto supervise = [&record]
    {
        EXPECT_TRUE (record.checkOnline());
        return record.parseStatusReply();
    };

    status.setClipped (true);
    status.setProtection (true);
    // The same state is reported twice, and each report counts, so both counts come to 2.
    EXPECT_TRUE (supervise());
    EXPECT_TRUE (supervise());
    EXPECT_TRUE (record.isClipped());
    EXPECT_TRUE (record.isProtectionOn());
    EXPECT_EQ (record.getStatusRecords().getClipCount(), 2);
    EXPECT_EQ (record.getStatusRecords().getProtectionCount(), 2);

    // The two flags clear differently: the clip needs its own record 0x03 in a reply, while
    // protection ends when 0x04 is no longer there. The counts keep their value of 2.
    status.setClipped (false); // the device reports 0x03 once
    status.setProtection (false);
    EXPECT_TRUE (supervise());
    EXPECT_FALSE (record.isClipped());
    EXPECT_FALSE (record.isProtectionOn()) << "a reply without 0x04 clears the protection";
    EXPECT_EQ (record.getStatusRecords().getClipCount(), 2);
    EXPECT_EQ (record.getStatusRecords().getProtectionCount(), 2);
    EXPECT_EQ (record.getStatusWord(), 1);
}

TEST_F (DeviceRecord, LevelRecords)
{
    auto& record = discover ("Q201A");
    attach (record);
    auto& status = device->getStatus();

    // The input level is record 0x42. The I/O level is chosen from 0x43, 0x44 and 0x45: here 0x43
    // is -10, above the -25 of 0x45, so it is taken as it is.
    status.setLevelRecord (0x41, 3);
    status.setLevelRecord (0x42, -20);
    status.setLevelRecord (0x43, -10);
    status.setLevelRecord (0x44, -30);
    status.setLevelRecord (0x45, -25);
    ASSERT_TRUE (record.checkOnline());
    EXPECT_TRUE (record.parseStatusReply());

    EXPECT_EQ (record.getStatusRecords().recordValue (DeviceStatus::recordStatus41), 3);
    EXPECT_EQ (record.getInputLevelDb(), -20);
    EXPECT_EQ (record.getIoLevelDb(), -10) << "level 0x43 while it is above 0x45";

    // Now 0x43 is -40 and no longer above the -25 of 0x45. The greater of 0x44 (-30) and 0x45
    // (-25) is taken, which is -25.
    status.setLevelRecord (0x43, -40);
    ASSERT_TRUE (record.checkOnline());
    record.parseStatusReply();
    EXPECT_EQ (record.getIoLevelDb(), -25) << "otherwise the greater of 0x44 and 0x45";

    // With 0x44 raised to -5 and 0x43 still too low, the greater of -5 and -25 is -5.
    status.setLevelRecord (0x44, -5);
    ASSERT_TRUE (record.checkOnline());
    record.parseStatusReply();
    EXPECT_EQ (record.getIoLevelDb(), -5);

    // Without acknowledge the levels fall back and the flags clear.
    status.setClipped (true);
    ASSERT_TRUE (record.checkOnline());
    record.parseStatusReply();
    // Emptying the reply takes its acknowledge away. This differs from a damaged reply with an
    // acknowledge, which leaves the state as it was: here the levels go to -130, the value of 0x41
    // to 0 and the clip flag off.
    record.getTransaction().reply.clear();
    EXPECT_FALSE (record.parseStatusReply());
    EXPECT_EQ (record.getInputLevelDb(), -130);
    EXPECT_EQ (record.getIoLevelDb(), -130);
    EXPECT_EQ (record.getStatusRecords().recordValue (DeviceStatus::recordStatus41), 0);
    EXPECT_FALSE (record.isClipped());
}

TEST_F (DeviceRecord, OnlyTheClassesWithStatusRecordsReportLevels)
{
    auto& record = discover ("Q201A");
    attach (record, "TwowayGen1");
    device->getStatus().setClipped (true);
    device->getStatus().setLevelRecord (0x42, -20);
    // Without the status word the reply holds the clip record of one byte and the level record of
    // two, so three data bytes in all.
    device->getStatus().setStatusWord (std::nullopt);

    ASSERT_TRUE (record.checkOnline());
    // The reading succeeds, but the records are not looked at for this class: the clip flag stays
    // off and the levels read -999, the value for a class that reports none.
    EXPECT_TRUE (record.parseStatusReply());
    EXPECT_EQ (record.getInputLevelDb(), -999);
    EXPECT_EQ (record.getIoLevelDb(), -999);
    EXPECT_FALSE (record.isClipped());
    EXPECT_EQ (record.getStatusWord(), 0) << "four data bytes would say well; this reply has three";

    // Without a further reply the same record now gives -130. Each of these classes has levels,
    // there is just none read yet; -999 and -130 tell the two cases apart.
    for (const auto* className : {"SubwooferGen2", "ThreewayGen2", "WooferExtensionGen2", "AesEbuDev", "AesEbuDevGen2"})
    {
        attach (record, className);
        EXPECT_EQ (record.getInputLevelDb(), -130) << className;
    }
}

TEST_F (DeviceRecord, TwoOrFourDataBytesMeanTheDeviceIsWell)
{
    // For a class without status records the number of data bytes decides alone: 2 or 4 give the
    // status word 1, while 1, 3 and 5 give 0. The values of the bytes are arbitrary.
    const std::pair<Bytes, int> cases[]{
        {{0x55}, 0}, {{0x55, 0x66}, 1}, {{1, 2, 3}, 0}, {{1, 2, 3, 4}, 1}, {{1, 2, 3, 4, 5}, 0}};

    for (const auto& [data, word] : cases)
    {
        // A new record for each case, so that a status word of 1 cannot be left over from the case
        // before.
        auto& record = fromSection ("Model:Q302A\r\n");
        attach (record, "TwowayGen1");
        record.setAddress (at);

        KNetBuffer reply;
        fillReply (reply, data);
        // A count that gives the status word 0 is still a reply that was read, so the result is
        // true for all five.
        EXPECT_TRUE (record.parseStatusReply (reply));
        EXPECT_EQ (record.getStatusWord(), word) << data.size() << " bytes";
    }
}

// The snapshot on the message thread and the jobs on their workers read a record's texts at
// once: asking, of a const record, writes nothing into it.
TEST_F (DeviceRecord, AskingForTheTextsWritesNothingIntoTheRecord)
{
    auto& record = discover ("Q201A");
    attach (record, "TwowayGen2");
    record.setName ("Left");
    const KNetDevice& shared = record;
    const auto bytesOf = [&shared]
    {
        // Reading an object through unsigned char is allowed for any type. The copy covers the
        // record's own members, a mutable one included, but not memory they point to. A shared
        // text's reference count lies in such memory, so handing out a copy does not change these
        // bytes.
        const auto* first = reinterpret_cast<const unsigned char*> (&shared);
        return std::vector<unsigned char> (first, first + sizeof (KNetDevice));
    };
    // Taken after the model and the name are set, so that nothing but the getters runs between the
    // two copies.
    const auto before = bytesOf();

    // All the getters run through the const reference, which is how the readers on the other
    // threads are meant to see the record.
    const juce::StringArray texts{shared.getDisplayModelName(), shared.getUniqueIdText(), shared.getName(),
                                  shared.getModelName(),        shared.getBarcode(),      shared.getClassName()};

    EXPECT_TRUE (bytesOf() == before) << "a getter wrote into the record";
    EXPECT_EQ (texts[0], juce::String (shared.getSerialNumber()));
    EXPECT_EQ (texts[1], texts[0]);
    EXPECT_EQ (texts[2], "Left");
}

// The supervision reads a device's presence and status on its thread (a new status word it takes
// in its turn); the snapshot reads the record's picture and state meanwhile. A
// refresh that changes nothing writes nothing: the ThreadSanitizer stage sees no race here.
TEST_F (DeviceRecord, ARefreshThatChangesNoPictureWritesNone)
{
    auto& record = discover ("Q201A");
    attach (record, "TwowayGen2");
    // The placement works out the picture before the threads start. From then on each refresh
    // comes to the same picture and has no reason to write it.
    record.getPlacementLabel (1, 1, 1, false);
    record.setLayoutState (DeviceStateCode::normal);
    const auto picture = record.getPictureKey();
    ASSERT_TRUE (picture.isNotEmpty());

    std::thread supervision (
        [&]
        {
            for (int i = 0; i < 200; ++i)
            {
                KNetBuffer reply;
                // The word changes with every reply, so each pass takes the way of a new status
                // word, including the refresh. A constant word would test it once at most.
                fillReply (reply, {0x47, static_cast<uint8_t> (i % 2 == 0 ? 1 : 2)}); // the status word 1, then 2
                record.parseStatusReply (reply);
            }
        });

    for (int i = 0; i < 200; ++i)
    {
        // These reads run while the other thread parses. They check the values, and under a race
        // detector they are also the second party to any write.
        EXPECT_EQ (record.getPictureKey(), picture);
        EXPECT_EQ (record.getLayoutState(), DeviceStateCode::normal);
    }

    // Must come before the record goes away, and a std::thread destroyed while still joinable
    // would end the program. The last comparison then runs without a second thread.
    supervision.join();
    EXPECT_EQ (record.getPictureKey(), picture);
}

TEST_F (DeviceRecord, ANewStatusWordRefreshesTheIndication)
{
    auto& record = discover ("Q201A");
    attach (record);
    record.getPlacementLabel (1, 1, 1, false);
    // The record already holds the state to be shown, so the only thing holding the indication
    // back is the status word.
    ASSERT_EQ (record.getLayoutState(), "layout_flashing_mute");
    EXPECT_TRUE (device->getIndicationHistory().empty())
        << "a second-generation device shows nothing before it is well";

    // The device reports 1. The change from 0 to 1 makes the record send its indication, which is
    // 0x0D for this state.
    ASSERT_TRUE (record.checkOnline());
    EXPECT_TRUE (record.parseStatusReply());
    EXPECT_EQ (indicationsSince (0), (std::vector<int>{0x0D})) << "the status word became 1";

    ASSERT_TRUE (record.checkOnline());
    EXPECT_TRUE (record.parseStatusReply());
    EXPECT_EQ (device->getIndicationHistory().size(), 1u) << "the same status word refreshes nothing";

    // A status word other than 1 is stored as it is, but for a second-generation class it does not
    // count as well, so the history keeps its one entry.
    device->getStatus().setStatusWord (2);
    ASSERT_TRUE (record.checkOnline());
    EXPECT_TRUE (record.parseStatusReply());
    EXPECT_EQ (record.getStatusWord(), 2);
    EXPECT_EQ (device->getIndicationHistory().size(), 1u) << "refreshed, but a device that is not well shows nothing";
}

struct BadStatusCase
{
    const char* name;
    Bytes data;
    // Any other number is written over the length of the finished frame, so that length and
    // content disagree.
    int length; // 0: as built
};

class BadStatusReply : public DeviceRecord, public ::testing::WithParamInterface<BadStatusCase>
{
};

TEST_P (BadStatusReply, ChangesNothing)
{
    auto& record = discover ("Q201A");
    attach (record);

    KNetBuffer reply;
    // Gives each value checked below something to lose: a clip, protection, an input level of 0xF6
    // (-10 as a signed byte), an I/O level of 0xEC (-20) and the status word 1.
    fillReply (reply, {0x02, 0x04, 0x42, 0xF6, 0x43, 0xEC, 0x47, 0x01});
    ASSERT_TRUE (record.parseStatusReply (reply));
    const int logLines = logs.getLines().size();

    fillReply (reply, GetParam().data);

    if (GetParam().length != 0)
        reply.length = GetParam().length;

    // The reply must be found bad before any record is applied. Some cases start with 0x03, which
    // would clear the clip flag if the reading took records as it went.
    EXPECT_FALSE (record.parseStatusReply (reply));
    // One bad reply makes exactly one log line.
    EXPECT_EQ (logs.getLines().size(), logLines + 1);
    EXPECT_TRUE (record.isClipped());
    EXPECT_EQ (record.getStatusRecords().getClipCount(), 1);
    EXPECT_TRUE (record.isProtectionOn());
    EXPECT_EQ (record.getInputLevelDb(), -10);
    EXPECT_EQ (record.getIoLevelDb(), -20);
    EXPECT_EQ (record.getStatusWord(), 1);
}

// The first two cases lack the single value byte of 0x42 and 0x47. 0x81 takes two value bytes and
// has just one here. Four bytes are fewer than the five a frame needs without any data, and 300 is
// far more than the six bytes put into the buffer.
INSTANTIATE_TEST_SUITE_P (KNetDevice, BadStatusReply,
                          ::testing::Values (BadStatusCase{"valueRunsIntoTheCrc", {0x03, 0x42}, 0},
                                             BadStatusCase{"statusWordRunsIntoTheCrc", {0x47}, 0},
                                             BadStatusCase{"skippedRecordRunsIntoTheCrc", {0x03, 0x81, 0x00}, 0},
                                             BadStatusCase{"shorterThanAFrame", {}, 4},
                                             BadStatusCase{"longerThanTheBuffer", {0x03}, 300}),
                          [] (const auto& paramInfo) { return std::string (paramInfo.param.name); });

TEST_F (DeviceRecord, UnknownStatusBytesAreSkippedAndReported)
{
    auto& record = discover ("Q201A");
    attach (record);
    KNetBuffer reply;

    // 0x81 is skipped with its two value bytes, so the first 0x42 is not read as a level; the
    // second gives 0xF6, which is -10. 0xC5 and 0x33 are unknown and passed over singly, so that
    // the clip and the status word behind them still count.
    fillReply (reply, {0x81, 0x42, 0x00, 0x42, 0xF6, 0xC5, 0x02, 0x33, 0x47, 0x01});
    // False reports the unknown bytes here, not a refused reply: the known records have been
    // applied. One log line serves for both bytes.
    EXPECT_FALSE (record.parseStatusReply (reply));
    EXPECT_EQ (logs.count ("unknown"), 1);
    EXPECT_EQ (record.getInputLevelDb(), -10) << "the record after the skipped one";
    EXPECT_TRUE (record.isClipped());
    EXPECT_EQ (record.getStatusWord(), 1);

    // The same skipped record without unknown bytes gives true, so being skipped alone is no
    // reason for a report.
    fillReply (reply, {0x81, 0x42, 0x00, 0x42, 0xEC});
    EXPECT_TRUE (record.parseStatusReply (reply)) << "0x80 to 0xBF are records of two bytes";
    EXPECT_EQ (record.getInputLevelDb(), -20);
}

//==============================================================================
// Indication

struct IndicationCase
{
    const char* state;
    bool groupOn;
    int indicatorMode;
    // The flags expected in the order they arrive; an empty list means that the state sends
    // nothing.
    std::vector<int> flags;
    // Differs from the state set where the group being off turns it into another one.
    const char* stateAfter;
};

class Indication : public DeviceRecord, public ::testing::WithParamInterface<IndicationCase>
{
};

TEST_P (Indication, FollowsTheLayoutState)
{
    const auto& c = GetParam();
    auto& record = discover ("Q201A");
    auto& model = attach (record, "TwowayGen1"); // a first-generation class shows its lights whatever its status
    // Places the record in the centre cell. Outside the grid each refresh would take it out of the
    // group and make its state "notplaced".
    record.getPlacementLabel (0, 0, 1, false);
    record.setIndicatorMode (c.indicatorMode);
    // Set on the model and after the placement: the placement switches the group on, and the
    // record's own setGroupOn would change the layout state as well.
    model.setGroupOn (c.groupOn);
    // Marks the history here, so the indications of the preparation are not counted.
    const auto from = device->getIndicationHistory().size();

    record.setLayoutState (c.state);

    EXPECT_EQ (indicationsSince (from), c.flags);
    EXPECT_EQ (record.getLayoutState(), c.stateAfter);
}

// With the group off, "normal" and "ingroup" become "groupoff", while "muted" and "soloed" keep
// their state and send nothing. Setting "groupoff" with the group on sends 0x05 and then 0x07 in
// mode 0, but the single 0x09 in mode 1. An empty state still sends 0x07, and "Layout" with a
// capital matches no state, so it sends nothing.
INSTANTIATE_TEST_SUITE_P (
    KNetDevice, Indication,
    ::testing::Values (
        IndicationCase{"notplaced", true, 0, {0x07}, "notplaced"}, IndicationCase{"layout", true, 0, {0x05}, "layout"},
        IndicationCase{"layout", false, 1, {0x05}, "layout"},
        IndicationCase{"layout_flashing", true, 0, {0x0D, 0x0C}, "layout_flashing"},
        IndicationCase{"layout_flashing_mute", true, 0, {0x0D}, "layout_flashing_mute"},
        IndicationCase{"normal", false, 0, {0x07}, "groupoff"}, IndicationCase{"normal", false, 1, {0x09}, "groupoff"},
        IndicationCase{"normal", true, 0, {0x04}, "normal"}, IndicationCase{"normal", true, 1, {0x08}, "normal"},
        IndicationCase{"normal_flashing", false, 0, {0x0C}, "normal_flashing"},
        IndicationCase{"muted", true, 0, {0x03}, "muted"}, IndicationCase{"muted", false, 0, {}, "muted"},
        IndicationCase{"soloed", true, 0, {0x04}, "soloed"}, IndicationCase{"soloed", false, 0, {}, "soloed"},
        IndicationCase{"ingroup", true, 0, {0x05}, "ingroup"}, IndicationCase{"ingroup", false, 0, {0x07}, "groupoff"},
        IndicationCase{"ingroup_flashing", true, 0, {0x0D}, "ingroup_flashing"},
        IndicationCase{"ingroup_flashing", false, 0, {0x0F}, "groupoff_flashing"},
        IndicationCase{"groupoff", true, 0, {0x05, 0x07}, "groupoff"},
        IndicationCase{"groupoff", true, 1, {0x09}, "groupoff"},
        IndicationCase{"groupoff_flashing", true, 0, {0x0F}, "groupoff_flashing"},
        IndicationCase{"", true, 0, {0x07}, ""}, IndicationCase{"Layout", true, 0, {}, "Layout"}),
    [] (const auto& paramInfo)
    {
        // Test names have to be unique and not empty, so the empty state gets a word of its own,
        // and the group and the mode are added to tell the rows of one state apart.
        const auto& c = paramInfo.param;
        return (juce::String (c.state).isEmpty() ? juce::String ("empty") : juce::String (c.state)).toStdString() +
               (c.groupOn ? "_on" : "_off") + (c.indicatorMode != 0 ? "_mode" : "");
    });

TEST_F (DeviceRecord, ADeviceOutOfTheGridLeavesTheGroupOnEveryRefresh)
{
    auto& record = discover ("Q201A");
    auto& model = attach (record, "TwowayGen1");
    // Set by hand, so that the refresh has something to switch off; the record itself was never
    // placed.
    model.setGroupOn (true);

    record.updateImageName();
    EXPECT_FALSE (model.isGroupOn()) << "ring -1";
    EXPECT_EQ (record.getLayoutState(), "notplaced");
}

TEST_F (DeviceRecord, TkOutputsShowTheirIndicationAsTheirLevel)
{
    auto& tkDevice = addModel ("Q201A", at); // acknowledges the level requests of the probe model
    device = &tkDevice;

    auto& channel = newRecord();
    channel.initAsTkMonitor (uniqueIdFor (at));
    auto& subwoofer = fromSection ("Model:RAZ503I\r\nType:1\r\n");

    // Both kinds of record take this way: the monitor channel by how it was made, the subwoofer by
    // its model number.
    for (auto* record : {&channel, &subwoofer})
    {
        auto& model = attach (*record, "TKMonitorGen1");
        // This is the level the output has to come back to after the indication.
        model.setLevel (-6.0, false);
        // Both records talk to the same device, so its log is cleared for each of them.
        tkDevice.clearRequestLog();

        // The first call takes the output down to about -120 dB and the second brings back -6 dB.
        // That works only because -120 was sent without being stored: the level to return to is
        // read from the model.
        record->sendIndicatorState (false, true, true, false);
        record->sendIndicatorState (true, false, false, false);

        const auto levels = tkDevice.findRequests ("setLevelGain");
        ASSERT_EQ (levels.size(), 2u) << record->getModelName();
        EXPECT_NEAR (static_cast<double> (levels[0].fields["levelDb"]), -120.0, 0.5);
        EXPECT_NEAR (static_cast<double> (levels[1].fields["levelDb"]), -6.0, 0.01);
        EXPECT_EQ (model.getLevel(), -6.0) << "sent without storing";
        EXPECT_TRUE (tkDevice.getIndicationHistory().empty());
    }
}

TEST_F (DeviceRecord, NoIndicationWithoutAnOnlineModel)
{
    auto& record = discover ("Q201A");
    // There is no model yet at this point, so the call has nothing to send through.
    record.sendIndicatorState (false, true, true, true);

    auto& model = attach (record, "TwowayGen1");
    // Address 0 makes the model offline. Both the direct call and the one that follows from a new
    // state then send nothing.
    model.setAddress (0);
    record.sendIndicatorState (false, true, true, true);
    record.setLayoutState ("layout");

    EXPECT_TRUE (device->getIndicationHistory().empty());
}

TEST_F (DeviceRecord, SettingTheGroupOffMakesTheStateGroupOff)
{
    auto& record = discover ("Q201A");
    auto& model = attach (record, "TwowayGen1");
    record.getPlacementLabel (0, 0, 1, false);
    record.setLayoutState ("ingroup");
    const auto from = device->getIndicationHistory().size();

    // Goes through the record, which passes the switch to the model and also moves the state from
    // "ingroup" to "groupoff". The two flags are the ones the table above gives for "groupoff"
    // with the indicator mode 0.
    record.setGroupOn (false);
    EXPECT_FALSE (model.isGroupOn());
    EXPECT_FALSE (record.isGroupOn());
    EXPECT_EQ (record.getLayoutState(), "groupoff");
    EXPECT_EQ (indicationsSince (from), (std::vector<int>{0x05, 0x07}));

    record.setGroupOn (true);
    EXPECT_TRUE (record.isGroupOn());
    EXPECT_EQ (record.getLayoutState(), "groupoff") << "turning it on leaves the state to the pages";
}

//==============================================================================
// Placement

TEST_F (DeviceRecord, PlacingAMonitorNamesItAndPairsItWithItsMirrorCell)
{
    auto& record = discover ("Q201A");
    auto& model = attach (record);
    // A number other than the cell's, so that the 5 below can only come from the placement.
    model.setCalibrationGroupId (33);

    // Ring 2 has 12 cells, and the mirror of cell 9 is 12 - 9 = 3. Both cells get the calibration
    // group 5, which pairs the left device with the right one.
    record.getPlacementLabel (2, 9, 1, false);
    EXPECT_EQ (record.getName(), "Left Side Q201A");
    EXPECT_EQ (model.getAesChannel (1), 1) << "channel A";
    EXPECT_EQ (model.getCalibrationGroupId(), 5);
    EXPECT_TRUE (model.isGroupOn());
    EXPECT_EQ (record.getLayoutState(), "layout_flashing_mute");
    EXPECT_TRUE (device->getSignalState()["muteAll"]) << "silenced";
    // A single routing call for channel 1, sent to the device.
    EXPECT_EQ (model.calls, juce::StringArray ({"aes 1000 send"}));

    // The same record moves to the mirror cell: the name and the channel change sides while the
    // pair number stays.
    record.getPlacementLabel (2, 3, 1, false);
    EXPECT_EQ (record.getName(), "Right Side Q201A");
    EXPECT_EQ (model.getAesChannel (1), 2) << "channel B";
    EXPECT_EQ (model.getCalibrationGroupId(), 5);
    EXPECT_EQ (record.getRing(), 2);
    EXPECT_EQ (record.getIndex(), 3);
}

TEST_F (DeviceRecord, DroppingOnTheUnplacedOrNotUsedCellSilences)
{
    auto& record = discover ("Q201A");
    auto& model = attach (record);

    for (const int cell : {KNetDevice::unplacedCell, KNetDevice::notUsedCell})
    {
        // Each round starts from a placed device in the group, so that the checks see the change
        // made by the drop alone.
        record.getPlacementLabel (2, 9, 1, false);
        model.calls.clear();
        device->clearRequestLog();

        // The record leaves the grid, loses its label and its group and is muted with one request.
        // Its routing and its calibration group stay as they were.
        record.getPlacementLabel (cell, cell, 1, false);
        EXPECT_EQ (record.getLayoutState(), "notplaced");
        EXPECT_EQ (record.getName(), "Q201A");
        EXPECT_EQ (model.getCalibrationGroupId(), 5) << "unchanged";
        EXPECT_FALSE (model.isGroupOn());
        EXPECT_TRUE (model.calls.isEmpty());
        EXPECT_EQ (device->countRequests ("setSignalState"), 1);
        EXPECT_TRUE (device->getSignalState()["muteAll"]);
    }
}

TEST_F (DeviceRecord, LabelsAndPairingsOfEveryCell)
{
    // The record is offline: names, channels and pair numbers are worked out without a device on
    // the network.
    auto& record = fromSection ("Model:Q201A\r\nType:2\r\n");
    ProbeModel model;
    record.setModel (&model);

    // Gives the label expected in the mirror cell. The two centre labels are their own mirror; the
    // others swap sides. A label that is not listed makes the lookup throw, which fails the test.
    const std::map<juce::String, juce::String> mirror{{"Center ", "Center "},
                                                      {"Rear Center ", "Rear Center "},
                                                      {"Right ", "Left "},
                                                      {"Left ", "Right "},
                                                      {"Right Side ", "Left Side "},
                                                      {"Left Side ", "Right Side "},
                                                      {"Surround Right ", "Surround Left "},
                                                      {"Surround Left ", "Surround Right "},
                                                      {"Rear Right ", "Rear Left "},
                                                      {"Rear Left ", "Rear Right "}};

    for (int ring = 1; ring <= 5; ++ring)
    {
        std::set<int> pairs;

        // A ring has six cells for each step outwards: 6 in ring 1, 30 in ring 5.
        for (int index = 0; index < 6 * ring; ++index)
        {
            record.getPlacementLabel (ring, index, 1, false);
            // The name is the label followed by the model name, so cutting it at "Q201A" leaves
            // the label with its blank.
            const auto label = record.getName().upToLastOccurrenceOf ("Q201A", false, false);
            const auto pair = model.getCalibrationGroupId();
            const int expectedChannel =
                label.startsWith ("Right") || label.startsWith ("Surround Right") || label.startsWith ("Rear Right")
                    ? 2
                    : 1;
            EXPECT_EQ (model.getAesChannel (1), expectedChannel) << ring << "/" << index;

            // Cell 9 of ring 2 gives (12 - 9) % 12 = 3. The second modulo is for cell 0, where 12
            // - 0 would lie outside the ring and has to become 0 again.
            const int mirrorIndex = (6 * ring - index) % (6 * ring);
            record.getPlacementLabel (ring, mirrorIndex, 1, false);
            EXPECT_EQ (record.getName().upToLastOccurrenceOf ("Q201A", false, false), mirror.at (label))
                << ring << "/" << index;
            EXPECT_EQ (model.getCalibrationGroupId(), pair) << "mirror cells share a number";

            // 0 stands for a cell without a partner and would spoil the lowest number looked for
            // below.
            if (pair != 0)
                pairs.insert (pair);
        }

        // Cells 0 and 3 * ring are their own mirror, which leaves 3 * ring - 1 pairs: 2 in ring 1,
        // 5 in ring 2, 14 in ring 5. The numbers run on from ring to ring, 1 to 2, 3 to 7 and so
        // on up to 40, and the size check shows that none is left out.
        const int first[]{0, 1, 3, 8, 16, 27};
        const int last[]{0, 2, 7, 15, 26, 40};
        EXPECT_EQ (*pairs.begin(), first[ring]) << "ring " << ring;
        EXPECT_EQ (*pairs.rbegin(), last[ring]) << "ring " << ring;
        EXPECT_EQ (static_cast<int> (pairs.size()), last[ring] - first[ring] + 1) << "ring " << ring;
    }

    // The middle cell writes 0, so a number from an earlier place does not stay behind.
    record.getPlacementLabel (0, 0, 1, false);
    EXPECT_EQ (record.getName(), "Center Q201A");
    EXPECT_EQ (model.getCalibrationGroupId(), 0);

    // Set to a number first, because ring 6 must leave it alone. That is not the same as the
    // centre, which writes 0.
    model.setCalibrationGroupId (12);
    record.getPlacementLabel (6, 7, 1, false);
    EXPECT_EQ (record.getName(), "Q201A") << "rings beyond 5 have no label";
    EXPECT_EQ (model.getCalibrationGroupId(), 12) << "and keep their number";
}

struct ModelRuleCase
{
    const char* model;
    const char* type;
    // Passed on as the last argument of the placement; with true the group switch stays as it was.
    bool keep;
    bool groupOnBefore;
    int calibrationId; // -1: the cell's
    bool groupOnAfter;
    std::vector<const char*> calls;
};

class PlacementRules : public DeviceRecord, public ::testing::WithParamInterface<ModelRuleCase>
{
};

TEST_P (PlacementRules, ModelNumbersDecideRoutingAndMembership)
{
    const auto& c = GetParam();
    auto& record = fromSection (juce::String ("Model:") + c.model + "\r\nType:" + c.type + "\r\n");
    ProbeModel model;
    // Set before the placement. The rows choose a start that differs from the result where a rule
    // changes the switch, so that an unchanged value would be noticed.
    model.setGroupOn (c.groupOnBefore);
    record.setModel (&model);

    record.getPlacementLabel (1, 5, 1, c.keep); // "Left ", pair 1

    // Cell 5 of ring 1 belongs to pair 1, so a row with -1 expects 1, and 0 means that the model
    // number takes the device out of the pairing.
    EXPECT_EQ (model.getCalibrationGroupId(), c.calibrationId < 0 ? 1 : c.calibrationId);
    EXPECT_EQ (model.isGroupOn(), c.groupOnAfter);
    EXPECT_EQ (model.calls, juce::StringArray (c.calls.data(), static_cast<int> (c.calls.size())));
}

// The first two rows differ in the membership flag alone. Q404A is a large subwoofer and gets no
// routing call. Q502A and the Q901 models leave the group unless it is to be kept, and Q901B is
// routed through the call for eight channels. Q210A gets the cell's channel first and then its
// own, so the second call is the one that stays.
INSTANTIATE_TEST_SUITE_P (
    KNetDevice, PlacementRules,
    ::testing::Values (ModelRuleCase{"Q201A", "2", false, false, -1, true, {"aes 1000 send"}},
                       ModelRuleCase{"Q201A", "2", true, false, -1, false, {"aes 1000 send"}},
                       ModelRuleCase{"Q401A", "1", false, false, 0, true, {"aes 3000 send"}},
                       ModelRuleCase{"Q406A", "1", true, false, 0, false, {"aes 3000 send"}},
                       ModelRuleCase{"Q404A", "1", false, false, -1, true, {}},
                       ModelRuleCase{"Q502A", "1", false, true, 0, false, {"aes 3333 send"}},
                       ModelRuleCase{"RAZ503I", "1", true, true, 0, true, {"aes 3333 send"}},
                       ModelRuleCase{"Q901A", "9", false, true, -1, false, {"aes 3333 send"}},
                       ModelRuleCase{"Q901B", "9", false, true, -1, false, {"aes8 33333333 send"}},
                       ModelRuleCase{"Q210A", "2", false, false, -1, true, {"aes 1000 send", "aes 3000 send"}},
                       ModelRuleCase{"Q305A", "3", false, false, -1, true, {"aes 1000 send"}}),
    [] (const auto& paramInfo)
    { return std::string (paramInfo.param.model) + (paramInfo.param.keep ? "_keepingMembership" : ""); });

TEST_F (DeviceRecord, ATkChannelIsNamedByItsOutputPair)
{
    auto& record = newRecord();
    record.initAsTkMonitor (123);
    // Output 4 is the second output of pair 2, so the name is the cell's label with 2B in place of
    // the model name.
    record.setTkOutput (4);
    ProbeModel model ("TKMonitorGen1");
    record.setModel (&model);

    record.getPlacementLabel (1, 1, 1, false);
    EXPECT_EQ (record.getName(), "Right 2B");
    EXPECT_FALSE (model.isGroupOn());
    EXPECT_TRUE (model.calls.isEmpty()) << "a TK channel gets no default channel";
}

TEST_F (DeviceRecord, ANegativeLayerTakesTheDeviceOutOfTheGroup)
{
    auto& record = fromSection ("Model:Q201A\r\nType:2\r\n");
    ProbeModel model;
    record.setModel (&model);

    // The cell is a valid one, so it is the negative layer alone that keeps the device out of the
    // group.
    record.getPlacementLabel (1, 1, -1, false);
    EXPECT_FALSE (model.isGroupOn());
}

//==============================================================================
// Group membership

enum class Group
{
    on,
    off,
    // The switch must keep its value. One run cannot show that, so each case runs with both
    // starting values.
    unchanged
};

struct MembershipCase
{
    const char* model;
    int groupInput;
    // The input selection the model must hold afterwards; 0 goes with a device that leaves the
    // group.
    int mask;
    Group group;
    const char* state;
    bool clearsMultiChannel;
};

class GroupMembership : public DeviceRecord, public ::testing::WithParamInterface<MembershipCase>
{
};

TEST_P (GroupMembership, ChoosesTheInputAndTheState)
{
    const auto& c = GetParam();

    for (const bool before : {false, true})
    {
        // Each case has the type 2 and a valid cell, so the differences between the rows come from
        // the model number and the group input.
        auto& record = fromSection (juce::String ("Model:") + c.model + "\r\nType:2\r\nXPos:1\r\nYPos:2\r\nZPos:1\r\n");
        // The digital row of the TK Monitor expects this input as its mask; the other rows show
        // that it has no effect on other models.
        record.setTkChannelInput (2);
        ProbeModel model;
        model.setGroupOn (before);
        model.setAesChannels (1, 0, 0, 0, false, false);
        // The routing call of the preparation is taken out of the list, so what the checks find
        // was called by the record.
        model.calls.clear();
        record.setModel (&model);

        record.applyGroupMembership (c.groupInput);

        EXPECT_EQ (model.getInputSelect(), c.mask);
        EXPECT_EQ (model.isGroupOn(), c.group == Group::unchanged ? before : c.group == Group::on);
        EXPECT_EQ (record.getLayoutState(), c.state);
        // The whole entry has to match. "input 4" without a suffix shows that neither send nor
        // noStore was set and that both modes were off.
        EXPECT_TRUE (model.calls.contains ("input " + juce::String (c.mask))) << "stored, not sent";
        EXPECT_EQ (model.calls.contains ("multiChannelAes 0"), c.clearsMultiChannel);
    }
}

// Group input 4 is the analog case and 1 the digital one. Q201A takes part with the analog input
// and has its multichannel routing cleared there, but leaves the group with the digital one. Q502A
// is the reverse: off for analog, and switched on for digital whatever it was before.
INSTANTIATE_TEST_SUITE_P (KNetDevice, GroupMembership,
                          ::testing::Values (MembershipCase{"Q201A", 4, 4, Group::unchanged, "layout", true},
                                             MembershipCase{"Q502A", 4, 0, Group::off, "groupoff", false},
                                             MembershipCase{"Q901B", 4, 0, Group::off, "groupoff", false},
                                             MembershipCase{"RAZ503I", 4, 0, Group::off, "groupoff", false},
                                             MembershipCase{"TK Monitor", 4, 0, Group::off, "groupoff", false},
                                             MembershipCase{"Q201A", 1, 0, Group::off, "groupoff", false},
                                             MembershipCase{"Q502A", 1, 3, Group::on, "layout", false},
                                             MembershipCase{"Q901A", 1, 3, Group::unchanged, "layout", false},
                                             MembershipCase{"TK Monitor", 1, 2, Group::unchanged, "layout", false},
                                             MembershipCase{"Q202A", 1, 1, Group::unchanged, "layout", false}),
                          [] (const auto& paramInfo)
                          {
                              // The blank in "TK Monitor" is removed because a test name must not
                              // contain one.
                              return juce::String (paramInfo.param.model).removeCharacters (" ").toStdString() +
                                     (paramInfo.param.groupInput == 4 ? "_analog" : "_digital");
                          });

TEST_F (DeviceRecord, AnUnplacedDeviceOnlyLeavesTheGroup)
{
    // The ring is valid and the index is not, and one of the two is enough to make the device
    // unplaced.
    auto& record = fromSection ("Model:Q201A\r\nType:2\r\nXPos:1\r\nYPos:-1\r\n");
    ProbeModel model;
    record.setModel (&model);

    record.applyGroupMembership (4);
    EXPECT_FALSE (model.isGroupOn());
    // No input is chosen for such a device, so its stored selection is still there when it is
    // placed later.
    EXPECT_TRUE (model.calls.isEmpty());
    EXPECT_EQ (record.getLayoutState(), "notplaced");
}

//==============================================================================
// Bass management

TEST_F (DeviceRecord, TheCrossoverIsSentOnceWithoutStoring)
{
    auto& record = discover ("Q201A");
    auto& model = attach (record);
    model.setCrossover (100, true); // sent, not stored: the model keeps 85
    // One refusal is enough: the first call must not remember the filter as sent.
    device->failRequests ("setCrossover", RequestFault::notAcknowledged);
    device->clearRequestLog();

    // The refused call leaves the record ready to try again, the second call sends and is
    // acknowledged, and the third returns true without a request. That makes the two requests
    // counted below.
    EXPECT_FALSE (record.ensureBassManagementFilter()) << "refused";
    EXPECT_TRUE (record.ensureBassManagementFilter());
    EXPECT_TRUE (record.ensureBassManagementFilter());
    EXPECT_EQ (device->countRequests ("setCrossover"), 2) << "nothing once it was acknowledged";
    // The value is the one the model holds, 85, not the 100 that was sent without being stored.
    EXPECT_EQ (static_cast<int> (device->findRequests ("setCrossover").back().fields["hz"]), 85);
    EXPECT_TRUE (record.isBassManagementFilterSent());

    auto& withoutModel = fromSection ("Model:Q201A\r\n");
    EXPECT_FALSE (withoutModel.ensureBassManagementFilter());
}

//==============================================================================
// Firmware

class Firmware : public DeviceRecord
{
protected:
    /** A record of this class for a device of its own, with scripted updaters. */
    KNetDevice& recordOf (const char* className)
    {
        // Each record gets a device at its own address, since several live on the same network
        // within one test.
        const int address = nextAddress++;
        auto& r = discover ("Q201A", address);
        attach (r, className, address);
        auto one = std::make_unique<ScriptedGen1>();
        auto two = std::make_unique<ScriptedGen2>();
        // Plain pointers are taken before the ownership moves to the record. They follow the
        // latest call, so a test must finish with one record's updaters before it makes the next.
        gen1 = one.get();
        gen2 = two.get();
        r.getFirmware().setUpdaters (std::move (one), std::move (two));
        return r;
    }

    ScriptedGen1* gen1 = nullptr;
    ScriptedGen2* gen2 = nullptr;
    int nextAddress = 2;
};

TEST_F (Firmware, EachClassAsksTheUpdaterOfItsGeneration)
{
    struct Case
    {
        const char* className;
        int generation;
    };

    // 0 marks the classes that have no updater; they give -1 and leave the caller's text alone.
    const Case cases[]{{"TwowayGen1", 1},    {"ThreewayGen1", 1},  {"ThreewayGen1_1", 1},      {"TwowayGen2", 2},
                       {"ThreewayGen2", 2},  {"SubwooferGen2", 2}, {"WooferExtensionGen2", 2}, {"AesEbuDev", 2},
                       {"AesEbuDevGen2", 2}, {"TKMonitorGen1", 0}, {"SubwooferGen1", 0},       {"UnKnowDevice", 0}};

    for (const auto& c : cases)
    {
        auto& record = recordOf (c.className);
        // Both updaters would find an image, so a question to the wrong one would give a plausible
        // answer. The version text each one was asked with shows which was used.
        gen1->image = "_Q201A_2_0102_0104_0208_bin";
        gen2->image = "_Q201A_sw1_5_0_0_hw0_1_0_bin";
        juce::String text ("untouched");

        const int expected = c.generation == 0 ? -1 : 1;
        EXPECT_EQ (record.getFirmwareStatus (text), expected) << c.className;
        EXPECT_EQ (text, c.generation == 0 ? "untouched" : "Update available.") << c.className;
        EXPECT_EQ (gen1->versionAsked, c.generation == 1 ? record.getVersionText() : "") << c.className;
        EXPECT_EQ (gen2->versionAsked, c.generation == 2 ? record.getVersionText() : "") << c.className;
    }
}

TEST_F (Firmware, StatusValues)
{
    auto& first = recordOf ("TwowayGen1");
    juce::String text;

    // The first generation compares names: the node's text "Q201A 2 0102 0104 0207" with
    // underscores is this image, so the result is 0. The image ending in 0208 in the test above
    // gave 1.
    gen1->image = "_Q201A_2_0102_0104_0207_bin"; // the image the node runs
    EXPECT_EQ (first.getFirmwareStatus (text), 0);
    EXPECT_EQ (text, "Up-to-date");

    gen1->image = {};
    EXPECT_EQ (first.getFirmwareStatus (text), -1) << "no entry: -1, never 255";
    EXPECT_EQ (text, "Up-to-date");

    auto& second = recordOf ("TwowayGen2");
    gen2->image = "_Q201A_sw1_4_0_0_hw0_1_0_bin";
    // An image was found, and it is the status text with its point that turns the result into 0.
    gen2->statusAfterLookup = "Up-to-date.";
    EXPECT_EQ (second.getFirmwareStatus (text), 0);

    // The lookup finds nothing and leaves the text without the point. The result is then -1, so
    // the two texts must not be treated as equal.
    gen2->image = {};
    EXPECT_EQ (second.getFirmwareStatus (text), -1);
    EXPECT_EQ (text, "Up-to-date");

    // Made without recordOf and therefore without scripted updaters, at an address far from the
    // ones recordOf hands out.
    auto& madeOnDemand = discover ("Q209A", 60);
    attach (madeOnDemand, "TwowayGen2", 60);
    EXPECT_EQ (madeOnDemand.getFirmware().getGen2(), nullptr);
    EXPECT_EQ (madeOnDemand.getFirmwareStatus (text), -1) << "the program alone carries no image";
    // The question itself made the updater, and just the one for the generation of this class.
    EXPECT_NE (madeOnDemand.getFirmware().getGen2(), nullptr);
    EXPECT_EQ (madeOnDemand.getFirmware().getGen1(), nullptr);
}

TEST_F (Firmware, ASecondGenerationUpdateIsPreparedThenRunOnlyWhenNotRunning)
{
    auto& record = recordOf ("TwowayGen2");
    gen2->image = "_Q201A_sw1_5_0_0_hw0_1_0_bin";

    EXPECT_TRUE (record.startFirmwareUpdate (nullptr));
    EXPECT_EQ (gen2->preparedName, "_Q201A_sw1_5_0_0_hw0_1_0_bin");
    EXPECT_EQ (gen2->preparedTarget.getSerial(), record.getSerialNumber());
    // The target carries the serial, and its address is asked of the engine when needed. Here it
    // still agrees with the record's.
    EXPECT_EQ (gen2->preparedTarget.currentAddress (gen2->preparedEngine), record.getAddress());
    EXPECT_EQ (gen2->runs, 1);
    EXPECT_FALSE (gen2->isRunning());

    // Takes the mark a running update would hold. The next start still prepares, but then finds
    // the updater busy, does not run it and returns false.
    ASSERT_TRUE (gen2->markRunningIfIdle()); // an update of this updater runs already
    EXPECT_FALSE (record.startFirmwareUpdate (nullptr)) << "this start updated nothing";
    EXPECT_EQ (gen2->prepares, 2);
    EXPECT_EQ (gen2->runs, 1) << "not run a second time";

    auto& failing = recordOf ("AesEbuDevGen2");
    // From here gen2 is the updater of the second record, so its run count starts at 0.
    gen2->image = {};
    gen2->prepareSucceeds = false;
    EXPECT_FALSE (failing.startFirmwareUpdate (nullptr));
    EXPECT_EQ (gen2->preparedName, "Not available") << "the name the lookup leaves when it finds nothing";
    EXPECT_EQ (gen2->runs, 0);
}

TEST_F (Firmware, AFirstGenerationUpdateGetsTheBarcode)
{
    auto& record = recordOf ("ThreewayGen1");
    // The barcode is set on the record; the updater has to be given it before it runs.
    record.setBarcode ("SN-1");
    gen1->image = "_Q201A_2_0102_0104_0300_bin";

    EXPECT_TRUE (record.startFirmwareUpdate (nullptr));
    EXPECT_EQ (gen1->preparedTarget.getSerial(), record.getSerialNumber());
    EXPECT_FALSE (gen1->preparedTarget.isAdapter());
    EXPECT_EQ (gen1->preparedName, "_Q201A_2_0102_0104_0300_bin");
    EXPECT_EQ (gen1->barcodeAtRun, "SN-1");

    // The second list gives a replacement barcode for a serial. It takes the place of the record's
    // own one for the update.
    record.setUnitLists ({{}, {{record.getSerialNumber(), "REPLACED"}}});
    EXPECT_TRUE (record.startFirmwareUpdate (nullptr));
    EXPECT_EQ (gen1->barcodeAtRun, "REPLACED");
    EXPECT_EQ (gen1->runs, 2);

    gen1->image = {};
    // Without an image the placeholder name goes to prepare, and its refusal ends the start before
    // the run. The run count stays 2.
    gen1->prepareSucceeds = false;
    EXPECT_FALSE (record.startFirmwareUpdate (nullptr));
    EXPECT_EQ (gen1->preparedName, "Not available");
    EXPECT_EQ (gen1->runs, 2);
}

TEST_F (Firmware, TheUpdateAsksForTheDevicesAddressBySerialAndFollowsAMove)
{
    auto& record = recordOf ("TwowayGen2");
    gen2->image = "_Q201A_sw1_5_0_0_hw0_1_0_bin";
    ASSERT_TRUE (record.startFirmwareUpdate (nullptr));

    // A copy, as a worker would hold one while the update goes on.
    const auto target = gen2->preparedTarget;
    const int before = record.getAddress();
    EXPECT_EQ (target.currentAddress (&engine), before);

    // The device moves while the update runs: the worker finds it at its new address.
    engine.clearNodeId (before);
    // Only the engine's table is changed here; the record is not told. The target still finds 40,
    // since it searches by serial.
    engine.setNodeId (40, static_cast<uint32_t> (record.getSerialNumber()));
    EXPECT_EQ (target.currentAddress (&engine), 40);

    engine.clearNodeId (40);
    EXPECT_EQ (target.currentAddress (&engine), 0) << "a device gone from the table has no address";
    EXPECT_EQ (target.currentAddress (nullptr), 0);
    // The adapter has the fixed address 1 and needs no table, so even a missing engine gives an
    // answer. For a device the same question gives 0.
    EXPECT_EQ (FirmwareTarget::adapter().currentAddress (nullptr), 1);
}

TEST_F (Firmware, NoUpdateForAnOfflineRecordOrAClassWithout)
{
    auto& offline = recordOf ("TwowayGen2");
    gen2->image = "_Q201A_sw1_5_0_0_hw0_1_0_bin";
    device->disappear();
    // The check notices that the node is gone and drops the address. Without an address the start
    // ends before the updater is asked to prepare anything.
    offline.checkOnline();
    ASSERT_EQ (offline.getAddress(), 0);
    EXPECT_FALSE (offline.startFirmwareUpdate (nullptr));
    EXPECT_EQ (gen2->prepares, 0);

    // The class belongs to neither generation, so the start fails although the device is online
    // and neither updater is touched.
    auto& without = recordOf ("SubwooferGen1");
    EXPECT_FALSE (without.startFirmwareUpdate (nullptr));
    EXPECT_EQ (gen1->prepares + gen2->prepares, 0);
}

//==============================================================================
// Address changes

TEST_F (DeviceRecord, ANewAddressClearsTheStaleEntryAndIdentifiesAgain)
{
    auto& record = discover ("Q201A");
    auto& model = attach (record);

    // The node now stands in the table twice, at 5 and at 9, until the record is given its new
    // address.
    engine.setNodeId (9, uniqueIdFor (at));
    device->setAddress (9);
    device->clearRequestLog();

    record.setAddress (9);
    // The record clears the entry it leaves, but only while that still holds its own serial. The
    // move away from 11 below leaves the entry there, which belongs to another node.
    EXPECT_EQ (engine.getNodeId (at), 0u) << "the old entry still held the serial";
    EXPECT_EQ (record.getAddress(), 9);
    EXPECT_EQ (model.getAddress(), 9);
    EXPECT_EQ (device->getRequestNames(), juce::StringArray ({"versions"})) << "identified again";

    engine.setNodeId (11, 0x777777);
    record.setAddress (11);
    record.setAddress (9);
    EXPECT_EQ (engine.getNodeId (11), 0x777777u) << "another node's entry stays";

    // The log is cleared so that setting the same address again can be seen to send nothing.
    device->clearRequestLog();
    record.setAddress (9);
    EXPECT_TRUE (device->getRequestLog().empty()) << "the same address: nothing to do";

    // 0 takes the record offline: its own entry at 9 goes, the model sees 0 as well, and no
    // request is sent to the node.
    record.setAddress (0);
    EXPECT_EQ (record.getAddress(), 0);
    EXPECT_EQ (model.getAddress(), 0);
    EXPECT_EQ (engine.getNodeId (9), 0u);
    EXPECT_TRUE (device->getRequestLog().empty());
}

TEST_F (DeviceRecord, TheRecordAndItsModelsShareOneAddress)
{
    auto& record = discover ("Q201A");
    auto& model = attach (record);
    // This model is given a serial and an engine but no address. It can only get one by being set
    // on the record.
    ProbeModel otherGroupsModel;
    otherGroupsModel.setSerialNumber (uniqueIdFor (at));
    otherGroupsModel.setEngine (&engine);
    // Setting a model ties it to the record's address, and the tie stays when another model takes
    // its place.
    record.setModel (&otherGroupsModel); // another group was activated
    record.setModel (&model);            // and this one again

    EXPECT_TRUE (model.getBusAddress().sharesWith (record.getBusAddress()));
    EXPECT_EQ (otherGroupsModel.getAddress(), at) << "a model of another group names the same address";

    // The model writes through the shared address, so the record and the other model cannot end up
    // with a different one.
    model.setAddress (at); // what the controller does after activating a group: no second copy
    EXPECT_EQ (record.getAddress(), at);

    // The supervision drops the address once; every model sees it.
    device->disappear();
    // The check on the record drops the address in one place, and both models see 0, including the
    // one that is not active.
    EXPECT_FALSE (record.checkOnline());
    EXPECT_EQ (model.getAddress(), 0);
    EXPECT_EQ (otherGroupsModel.getAddress(), 0);
    EXPECT_FALSE (model.isOnline());
}

TEST_F (DeviceRecord, AModelsOnlineTestIsAPureQuery)
{
    auto& record = discover ("Q201A");
    auto& model = attach (record);

    engine.setNodeId (at, 0x222222); // another node answers at the address
    // The id at the address is not the model's, so it counts as offline and its setter refuses,
    // but the address stays.
    EXPECT_FALSE (model.isOnline());
    EXPECT_FALSE (model.setCrossover (90, false));
    EXPECT_EQ (model.getAddress(), at) << "the query drops nothing";

    // With the right id back in the table the model is online again without being set up anew. An
    // address dropped by the query would have made that impossible.
    engine.setNodeId (at, static_cast<uint32_t> (uniqueIdFor (at)));
    EXPECT_TRUE (model.isOnline());
}

//==============================================================================
// Model tables through the record

TEST_F (DeviceRecord, TheTablesAreAskedWithTheRecordsModel)
{
    auto& q404 = fromSection ("Model:Q404A\r\nType:1\r\n");
    EXPECT_TRUE (q404.isSupportedModel());
    EXPECT_TRUE (q404.hasStoredSwitch());
    EXPECT_FALSE (q404.supportsOptionalGain());

    auto& tk = newRecord();
    tk.initAsTkMonitor (1);
    EXPECT_TRUE (tk.isSupportedModel());
    EXPECT_FALSE (tk.hasStoredSwitch());
    EXPECT_FALSE (tk.supportsOptionalGain());

    auto& woofer = fromSection ("Model:R601A\r\nType:2\r\n");
    // The picture key is worked out by this refresh; the model and type that decide it came from
    // the section.
    woofer.updateImageName();
    EXPECT_EQ (woofer.getPictureKey(), "woofersystem");
}

//==============================================================================
// Setup section

const juce::String writtenSection = "Model:Q201A\r\n"
                                    "------------------------------------------------\r\n"
                                    "Type:2\r\n"
                                    "Serial:10485765\r\n"
                                    "Name:Left Side Q201A\r\n"
                                    "Uniq_ID:A0-05\r\n"
                                    "Barcode:SN-0042\r\n"
                                    "Hardware_Version:0102\r\n"
                                    "DSP_Sw_Version:0207\r\n"
                                    "Micro_Sw_Version:0104\r\n"
                                    "DBM_Filter:1\r\n"
                                    "SineTone_Supported:0\r\n"
                                    "XPos:2\r\n"
                                    "YPos:9\r\n"
                                    "ZPos:3\r\n"
                                    "TK_Output:0\r\n"
                                    "Data_End: \r\n"
                                    " \r\n";

// Returns the section as text, and counts a failed write as a test failure even where the caller
// compares only a part.
juce::String write (KNetDevice& record)
{
    juce::MemoryOutputStream out;
    EXPECT_TRUE (record.writeSetupSection (out));
    return out.toString();
}

TEST_F (DeviceRecord, SectionWrittenByARecordFoundOnTheNetwork)
{
    auto& record = discover ("Q201A");
    auto& model = attach (record);
    device->setBarcode ("SN-0042");
    record.applyUnitFixups();
    // Sends the filter, so that the section below can say DBM_Filter:1.
    record.ensureBassManagementFilter();
    // Ring 2, cell 9 and layer 3 become XPos, YPos and ZPos. The serial in the expected text is
    // 0xA00000 + 5, the id of the device at address 5.
    record.getPlacementLabel (2, 9, 3, false);
    record.setName ("Left Side Q201A");
    juce::ignoreUnused (model);

    auto text = write (record);
    // A record found on the network has no stored Uniq_ID, so it writes that line empty. The value
    // is filled in here, and the remaining lines are compared exactly.
    EXPECT_EQ (text.replace ("Uniq_ID:\r\n", "Uniq_ID:A0-05\r\n"), writtenSection);

    juce::StringArray lines;
    lines.addTokens (text, "\n", "");
    // Splitting at the line feeds leaves an empty piece behind the last one, which makes 19 pieces
    // for 18 lines.
    EXPECT_EQ (lines.size(), 19) << "18 lines, each ending in CR LF";
}

TEST_F (DeviceRecord, SectionRoundTrip)
{
    // Cut before the end marker, because fromSection adds one itself.
    auto& record = fromSection (writtenSection.upToFirstOccurrenceOf ("Data_End", false, false));
    EXPECT_EQ (write (record), writtenSection);

    EXPECT_EQ (record.getModelName(), "Q201A");
    EXPECT_EQ (record.getType(), "2");
    EXPECT_EQ (record.getSerialNumber(), 10485765);
    // The unique id text is made from the serial. The Uniq_ID of the section is kept apart, to be
    // written back as it was read.
    EXPECT_EQ (record.getUniqueIdText(), "10485765");
    EXPECT_EQ (record.getName(), "Left Side Q201A");
    EXPECT_EQ (record.getStoredUniqueId(), "A0-05");
    EXPECT_EQ (record.getBarcode(), "SN-0042");
    EXPECT_EQ (record.getHardwareVersion(), "0102");
    EXPECT_EQ (record.getDspVersion(), "0207");
    EXPECT_EQ (record.getMicroVersion(), "0104");
    EXPECT_TRUE (record.isBassManagementFilterSent());
    EXPECT_EQ (record.getRing(), 2);
    EXPECT_EQ (record.getIndex(), 9);
    EXPECT_EQ (record.getLayer(), 3);
    EXPECT_EQ (record.getTkOutput(), 0);
}

TEST_F (DeviceRecord, SectionReaderRules)
{
    // Keys may come in any order and with blanks before them, and an unknown key is passed over.
    // The first colon ends the key, so a name can hold another. Numbers are read up to the first
    // character that does not fit: 4x gives 4 and 12.9 gives 12.
    auto& shuffled = fromSection ("ZPos:2\r\n\tName: a:b\r\nSineTone_Supported:1\r\nDBM_Filter:no\r\nUnknown:7\r\n"
                                  "TK_Output:4x\r\nSerial:12.9\r\nXPos:-10\r\nYPos:-10\r\nModel:TK Monitor\r\n");
    EXPECT_EQ (shuffled.getLayer(), 2);
    EXPECT_EQ (shuffled.getName(), "a:b");
    EXPECT_FALSE (shuffled.isSineToneSupported()) << "written, never read";
    EXPECT_TRUE (shuffled.isBassManagementFilterSent()) << "anything but 0 reads as sent";
    EXPECT_EQ (shuffled.getTkOutput(), 4);
    EXPECT_EQ (shuffled.getSerialNumber(), 12);
    EXPECT_EQ (shuffled.getRing(), -10);
    // Serial 12 with output 4 on a TK Monitor; the text is right although the model line came last
    // in the section.
    EXPECT_EQ (shuffled.getUniqueIdText(), "12_TK_2B");

    auto& zero = fromSection ("DBM_Filter:0\r\n");
    EXPECT_FALSE (zero.isBassManagementFilterSent());
    EXPECT_EQ (zero.getRing(), -1) << "a missing key keeps the default";
    EXPECT_EQ (zero.getLayer(), 1);
    EXPECT_EQ (zero.getLayoutState(), "notplaced");

    // No engine is set: a section can be read without a network.
    KNetDevice cut;
    auto stream = TestStreams::streamOf (writtenSection.upToFirstOccurrenceOf ("Data_End", false, false).toStdString());
    EXPECT_FALSE (cut.readSetupSection (stream)) << "no Data_End before the end of the stream";
    // False does not undo anything, so a caller that must not keep a partial record has to drop
    // it.
    EXPECT_EQ (cut.getLayer(), 3) << "what was read stays";

    // Two sections in a row: each reader stops at its own end.
    KNetDevice first, second;
    // The stream is shared, so a reader that went beyond its own Data_End would take lines from
    // the second section.
    auto both = TestStreams::streamOf ((writtenSection + writtenSection.replace ("Q201A", "Q209A")).toStdString());
    EXPECT_TRUE (first.readSetupSection (both));
    EXPECT_TRUE (second.readSetupSection (both));
    EXPECT_EQ (first.getModelName(), "Q201A");
    EXPECT_EQ (second.getModelName(), "Q209A");
}

TEST_F (DeviceRecord, AValueNeverBreaksItsLine)
{
    auto& record = fromSection ("Model:Q201A\r\n");
    // Written as it stands, the second half of this name would be a line of its own and read back
    // as the serial 99. The CR and the LF become two blanks, which keep it within the name.
    record.setName ("two\r\nSerial:99");

    const auto text = write (record);
    EXPECT_TRUE (text.contains ("Name:two  Serial:99\r\n")) << "the one rule: each CR and LF is a blank";

    KNetDevice again;
    auto stream = TestStreams::streamOf (text.toStdString());
    EXPECT_TRUE (again.readSetupSection (stream));
    // The section held no serial, so the record reads back 0.
    EXPECT_EQ (again.getSerialNumber(), 0);
}

//==============================================================================
// End to end: discover, identify, supervise, indicate

TEST_F (DeviceRecord, NodesFoundOnTheNetworkAreIdentifiedSupervisedAndShown)
{
    // Three devices with ids of their own, added without addresses; they get one when the engine
    // discovers the network.
    const std::pair<const char*, uint32_t> nodes[]{{"Q201A", 0x10A001}, {"Q209A", 0x10A002}, {"Q302A", 0x10A003}};

    for (const auto& [modelNumber, id] : nodes)
    {
        sim::SimDeviceEntry entry;
        entry.uniqueId = id;
        entry.identity = *catalogue().find (modelNumber);
        network->addDevice (sim::SimDeviceFactory::make (entry));
    }

    ASSERT_TRUE (engine.discoverNodes());

    for (int address = 2; address <= 4; ++address)
    {
        // The id is taken from the table, so the test does not depend on which node was given
        // which address.
        const auto id = engine.getNodeId (address);
        ASSERT_NE (id, 0u);
        auto* simulated = network->findDevice (id);
        auto& record = newRecord();
        ASSERT_TRUE (record.initFromNetwork (id));
        record.setAddress (address);
        EXPECT_EQ (record.getModelName(), simulated->getModel());
        EXPECT_TRUE (record.applyUnitFixups());
        EXPECT_EQ (record.getBarcode(), simulated->getBarcode());

        const bool secondGeneration = simulated->getGeneration() == 2;
        // The class follows the generation of the simulated device, because it decides which
        // identity request and which reading of the status reply suit it.
        models.push_back (std::make_unique<ProbeModel> (secondGeneration ? "TwowayGen2" : "TwowayGen1"));
        auto& model = *models.back();
        // The record already has this address, so here the model can go online before it is set on
        // the record.
        ModelTesting::putOnline (model, engine, id, address);
        record.setModel (&model);

        // The check comes first, since its ping brings the reply that parseStatusReply reads.
        EXPECT_TRUE (record.checkOnline());
        EXPECT_TRUE (record.parseStatusReply());
        EXPECT_EQ (record.getStatusWord(), secondGeneration ? 1 : 0);

        // Cells 1 to 3 of the first ring. Each device shows 0x0D: the second generation because
        // its status word is already 1, the first whatever its status word is.
        record.getPlacementLabel (1, address - 1, 1, false);
        EXPECT_EQ (simulated->getIndicationFlags(), 0x0D) << record.getModelName();
        EXPECT_EQ (record.getPictureKey(), record.getModelName() == "Q209A" ? "xQ609" : "TwowayQ200");
    }
}
} // namespace
