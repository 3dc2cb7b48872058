// The behaviours every model class shares, run for each of the thirteen classes: its name and
// traits, the setter convention, the online rule, the copy rules of the base, and its setup
// section (frame, round trip, a cut section, a full disk); and for the loudspeaker classes their
// backup, restore and video delay. What each class does on its own is in the class's own tests.
#include "common/TestStreams.h"
#include "devices/ModelFactory.h"
#include "devices/models/AesEbuDev.h"
#include "devices/models/AesEbuDevGen2.h"
#include "devices/models/SubwooferGen1.h"
#include "devices/models/SubwooferGen2.h"
#include "devices/models/TKMonitorGen1.h"
#include "devices/models/TKSubwooferGen1.h"
#include "devices/models/ThreewayGen1.h"
#include "devices/models/ThreewayGen1_1.h"
#include "devices/models/ThreewayGen2.h"
#include "devices/models/TwowayGen1.h"
#include "devices/models/TwowayGen2.h"
#include "devices/models/UnKnowDevice.h"
#include "devices/models/WooferExtensionGen2.h"
#include "support/ModelTesting.h"
#include "support/SimDevicesFixture.h"

#include <gtest/gtest.h>

#include <tuple>
#include <vector>

namespace
{
// The primary template is only declared, so a class put into EveryClass without its ORV_CLASS_NAME
// line stops the build as soon as the fixture asks for its text.
template <typename Model> struct ClassName;

// Stringising the same token that names the specialisation keeps text and class together: the
// expected name is the C++ class name, letter for letter. Renaming a class therefore also changes
// what the tests expect of getClassName, the factory and the Class line of a setup section.
#define ORV_CLASS_NAME(Model)                                                                                          \
    template <> struct ClassName<Model>                                                                                \
    {                                                                                                                  \
        static constexpr const char* text = #Model;                                                                    \
    };

ORV_CLASS_NAME (TwowayGen1)
ORV_CLASS_NAME (ThreewayGen1)
ORV_CLASS_NAME (ThreewayGen1_1)
ORV_CLASS_NAME (TwowayGen2)
ORV_CLASS_NAME (ThreewayGen2)
ORV_CLASS_NAME (TKMonitorGen1)
ORV_CLASS_NAME (SubwooferGen1)
ORV_CLASS_NAME (TKSubwooferGen1)
ORV_CLASS_NAME (SubwooferGen2)
ORV_CLASS_NAME (AesEbuDev)
ORV_CLASS_NAME (AesEbuDevGen2)
ORV_CLASS_NAME (WooferExtensionGen2)
ORV_CLASS_NAME (UnKnowDevice)
#undef ORV_CLASS_NAME

using EveryClass =
    ::testing::Types<TwowayGen1, ThreewayGen1, ThreewayGen1_1, TwowayGen2, ThreewayGen2, TKMonitorGen1, SubwooferGen1,
                     TKSubwooferGen1, SubwooferGen2, AesEbuDev, AesEbuDevGen2, WooferExtensionGen2, UnKnowDevice>;

// The base of each test is a class that depends on a template parameter, so the test bodies must
// reach these members through this->; a bare name would not be looked up there.
template <typename Model> class EveryModel : public SimDevicesFixture
{
protected:
    // One address serves for the simulated device, for the model and as the seed of the serial
    // number, so uniqueIdFor (at) is the id the table must hold at this address for a match.
    static constexpr int at = 5;
    static constexpr const char* name = ClassName<Model>::text;

    /** Every operation that could reach the device. */
    static void exercise (DeviceModel& model)
    {
        // These are variables because the notch setter can write a corrected value back into its
        // arguments. A call further down may therefore see other numbers than the ones given here,
        // which does no harm: only the traffic matters.
        float f = 1000.0f, g = -3.0f, q = 2.0f;
        model.sendAllSettings();
        // The false that ends setters like this one is noStore, so the call takes the storing path
        // as well as the sending one.
        model.setLevel (-3.0, false);
        model.setDelay (2.0, false);
        model.setInputSelect (1, true, false, true, false);
        model.setAesChannels (1, 2, 1, 2, true, false);
        model.setAesChannels8 (1, 2, 1, 2, 1, 2, 1, 2, true, false);
        model.setCrossover (120, false);
        model.setLowShelf (0, f, g, false);
        model.setHighShelf (0, f, g, false);
        model.setNotch (0, f, g, q, false);
        model.setTestSignal (false, false, 0, true, false, false, false, true, true, 0, 85);
        model.prepareForMeasurement (-20.0f, 0, true, true);
        model.prepareWooferSystemMeasurement (-20.0f, 0, true, true, false, false, false);
        model.setVideoDelay (3, false);
        model.setGroupDelayCompensation (1, false);
        model.setPhase (90, false);
        model.setPolarityInverted (true, false);
        model.setLfeRouting (4, 120, true, false, 0, false);
        model.setBassExtensionMode (1, false);
        model.setBassExtensionCrossover (60, false);
        model.setPassThrough (true, false);
        model.setRollOff (1, false);
        model.setMultiChannelAes (1, false);
        model.setReferenceNoise (true);
        model.setStartupLevel (-20.0);
        model.setOptionalGain (2.0f, false);
        model.setPowerSaving (10, 1);
        model.setLedDisabled (true);
        model.storeSettings();
        model.storeSettingsWithLevelOffset (0, -1.0f);
        model.factoryReset();
        model.initializeNode();

        // The reads belong here too, since asking a device for its status also puts a request on
        // the network.
        DeviceModel::StatusBytes status{};
        double levelDb = 0.0, latency = 0.0;
        int delayMinutes = 0, sensitivity = 0;
        model.readStatus (status, levelDb);
        model.getLatency (latency);
        model.getPowerSaving (delayMinutes, sensitivity);
        model.getLedDisabled();
    }

    /** A model of the class with a serial, some stored values and a place in two group tables. */
    static void fill (Model& model)
    {
        model.setSerialNumber (uniqueIdFor (at));
        model.setGroupOn (false);
        // The two group ids differ from each other, so a copy or a section reader that swaps the
        // fields is caught.
        model.setCalibrationGroupId (7);
        model.setSubwooferGroupId (3);
        model.setCalibrationStatusFlag (1);
    }
};

// The default generator names the instances by their position in the type list: EveryModel/0 is
// TwowayGen1, EveryModel/6 is SubwooferGen1 and EveryModel/12 is UnKnowDevice. Putting a class in
// the middle of EveryClass renumbers those after it.
TYPED_TEST_SUITE (EveryModel, EveryClass, ::testing::internal::DefaultNameGenerator);

// The name has to work in both directions: the model reports it, and the factory turns it back
// into an object of that class, for a fresh model as for a copy. The lookup ignores case.
TYPED_TEST (EveryModel, ItsClassNameMakesItAndCopiesItAndNamesItsTraits)
{
    TypeParam model;
    EXPECT_EQ (model.getClassName(), this->name);

    auto made = ModelFactory::makeByClassName (this->name);
    EXPECT_NE (dynamic_cast<TypeParam*> (made.get()), nullptr);

    auto madeIgnoringCase = ModelFactory::makeByClassName (juce::String (this->name).toLowerCase());
    EXPECT_NE (dynamic_cast<TypeParam*> (madeIgnoringCase.get()), nullptr);

    auto copied = ModelFactory::copyByClassName (model, false);
    EXPECT_NE (dynamic_cast<TypeParam*> (copied.get()), nullptr);
    // The cast above would also accept a subclass, as a TKSubwooferGen1 is a SubwooferGen1 too;
    // the name tells the two apart.
    EXPECT_EQ (copied->getClassName(), this->name);

    // Addresses are compared, not contents: the model and the factory must hand out the same
    // traits object for a class.
    EXPECT_EQ (&model.getTraits(), &ModelFactory::traitsOf (this->name));
}

// There are three ways to be offline: no address, no engine, or an address whose table entry does
// not hold the model's id. Each gets the full round of calls while a willing device sits at the
// address, so a request that slips out is received and seen.
TYPED_TEST (EveryModel, AnOfflineModelSendsNothingAndItsOnlineTestChangesNothing)
{
    this->addModel ("Q201A", this->at).setAcknowledgeAll (true);

    TypeParam withoutAddress;
    withoutAddress.setEngine (&this->engine);
    withoutAddress.setSerialNumber (this->uniqueIdFor (this->at));

    // The address is the one in use but the id 0x123456 is not the device's, so a request sent
    // from here would reach the wrong loudspeaker.
    TypeParam atAnotherDevicesAddress;
    ModelTesting::putOnline (atAnotherDevicesAddress, this->engine, 0x123456, this->at);
    atAnotherDevicesAddress.setTkOutput (3);

    TypeParam withoutEngine;
    withoutEngine.setSerialNumber (this->uniqueIdFor (this->at));
    withoutEngine.setAddress (this->at);

    // Frames from the preparation above must not count; after this the log holds only what
    // exercise causes. The first byte of each frame is its address, which the check below compares
    // with the broadcast address.
    this->network->clearReceivedFrames();

    for (DeviceModel* model : {static_cast<DeviceModel*> (&withoutAddress), static_cast<DeviceModel*> (&withoutEngine),
                               static_cast<DeviceModel*> (&atAnotherDevicesAddress)})
    {
        EXPECT_FALSE (model->isOnline());
        this->exercise (*model);
    }

    // The two-way monitor's send-all broadcasts its refresh whether or not its device is there.
    for (const auto& frame : this->network->getReceivedFrames())
        EXPECT_EQ (frame.request.at (0), kvnKNetEngine::broadcastAddress) << "sent while offline";

    // Being offline must not detach a model: it keeps its address and can be online again once the
    // table holds its id there.
    EXPECT_EQ (atAnotherDevicesAddress.getAddress(), this->at) << "the online test changes nothing";
    EXPECT_EQ (withoutEngine.getAddress(), this->at);
}

// The answer follows the engine's table at the moment of the call. Nothing is remembered in the
// model, so filling, replacing and restoring the entry flips the result each time without touching
// the model.
TYPED_TEST (EveryModel, IsOnlineExactlyWhileTheTableHoldsItsIdAtItsAddress)
{
    TypeParam model;
    ModelTesting::putOnline (model, this->engine, this->uniqueIdFor (this->at), this->at);
    EXPECT_FALSE (model.isOnline()) << "a free entry is no device";

    this->engine.setNodeId (this->at, this->uniqueIdFor (this->at));
    EXPECT_TRUE (model.isOnline());

    this->engine.setNodeId (this->at, 0x222222);
    EXPECT_FALSE (model.isOnline());

    this->engine.setNodeId (this->at, this->uniqueIdFor (this->at));
    EXPECT_TRUE (model.isOnline()) << "back at the same address";
}

// The group fields must survive whatever copyCalibration says, so both values run through the same
// expectations, and only the status flag differs between them.
TYPED_TEST (EveryModel, ACopyKeepsTheDeviceAndTheGroupFieldsAndTheCalibrationOnlyWhenAsked)
{
    TypeParam source;
    this->fill (source);
    ModelTesting::putOnline (source, this->engine, this->uniqueIdFor (this->at), this->at);

    for (const bool copyCalibration : {false, true})
    {
        TypeParam copy (source, copyCalibration);
        EXPECT_EQ (copy.getClassName(), this->name);
        EXPECT_EQ (copy.getSerialNumber(), source.getSerialNumber());
        EXPECT_EQ (copy.getEngine(), &this->engine);
        EXPECT_EQ (copy.getAddress(), 0) << "the owner gives the copy its address";
        // The bus address is an object of its own in the copy. If the two shared it, giving the
        // copy its address would move the source as well.
        EXPECT_FALSE (copy.getBusAddress().sharesWith (source.getBusAddress()));
        EXPECT_FALSE (copy.isGroupOn());
        EXPECT_EQ (copy.getCalibrationGroupId(), 7);
        EXPECT_EQ (copy.getSubwooferGroupId(), 3);
        EXPECT_EQ (copy.getCalibrationStatusFlag(), copyCalibration ? 1 : DeviceModel::noCalibrationStatus);
        EXPECT_FALSE (copy.isFlat());
    }
}

// Comparing the second text with the first covers each value the section writes in one go,
// including keys that only one class has, without naming them here.
TYPED_TEST (EveryModel, ItsSectionHasTheModelFrameAndReadsBackToTheSameText)
{
    TypeParam model;
    this->fill (model);
    const auto written = ModelTesting::writtenSection (model);
    const auto lines = ModelTesting::sectionLines (written);

    // The lines below are picked by index, so a section that is too short has to end the test
    // here.
    ASSERT_GE (lines.size(), 4);
    EXPECT_EQ (lines[0], juce::String ("Class:") + this->name);
    EXPECT_EQ (lines[1], SetupSectionTable::dashLine);
    EXPECT_EQ (lines[2], "Serial:" + juce::String (this->uniqueIdFor (this->at)));
    EXPECT_TRUE (lines.contains ("Data_End:"));
    EXPECT_EQ (written.find ("\n\n"), std::string::npos) << "no empty line";

    TypeParam again;
    EXPECT_TRUE (ModelTesting::readSection (again, written));
    EXPECT_EQ (again.getSerialNumber(), this->uniqueIdFor (this->at));
    EXPECT_FALSE (again.isGroupOn());
    EXPECT_EQ (ModelTesting::writtenSection (again), written);
}

// False from the reader does not mean that nothing happened: values read before the break stay in
// the model. A caller that wants the old state back after a failed read has to keep it itself.
TYPED_TEST (EveryModel, ASectionCutShortReadsFalseAndAFullDiskWritesFalse)
{
    TypeParam model;
    this->fill (model);
    const auto written = ModelTesting::writtenSection (model);
    // The cut falls just before the end line, so the values are complete and only the closing mark
    // is missing.
    const auto cut = written.substr (0, written.find ("Data_End:"));

    TypeParam fromCut;
    EXPECT_FALSE (ModelTesting::readSection (fromCut, cut));
    EXPECT_EQ (fromCut.getSerialNumber(), this->uniqueIdFor (this->at)) << "what was there is taken";

    // The last capacity is one byte short of the text. It shows that even a failure on the final
    // byte reaches the return value.
    for (const size_t capacity : {size_t (0), written.size() / 2, written.size() - 1})
    {
        TestStreams::FullDiskStream disk (capacity);
        EXPECT_FALSE (model.writeSetupSection (disk)) << capacity;
    }

    // A disk of exactly the needed size succeeds, which ties the failures above to the missing
    // room alone.
    TestStreams::FullDiskStream roomy (written.size());
    EXPECT_TRUE (model.writeSetupSection (roomy));
    EXPECT_EQ (roomy.taken, written);
}
} // namespace

namespace
{
TYPED_TEST (EveryModel, AValueSentWithNoStoreLeavesTheStoredOne)
{
    this->addModel ("Q201A", this->at).setAcknowledgeAll (true);
    TypeParam model;
    ModelTesting::putOnline (model, this->engine, this->uniqueIdFor (this->at), this->at);

    // Offline and online alike: the stored value is what a later send-all sends again.
    for (const bool online : {false, true})
    {
        if (online)
            this->engine.setNodeId (this->at, this->uniqueIdFor (this->at));

        model.setLevel (-3.0, false);
        model.setDelay (2.0, false);
        // The expected values are read back instead of written as -3 and 2, so the test also holds
        // for a class that limits a value or has no use for it.
        const double level = model.getLevel(), delay = model.getDelay();

        model.setLevel (-20.0, true);
        model.setDelay (5.0, true);
        EXPECT_EQ (model.getLevel(), level) << (online ? "online" : "offline");
        EXPECT_EQ (model.getDelay(), delay) << (online ? "online" : "offline");
    }
}
} // namespace

namespace
{
/** The loudspeaker classes, whose backup, restore and video delay are the same rule. */
using EveryLoudspeakerClass =
    ::testing::Types<TwowayGen1, ThreewayGen1, ThreewayGen1_1, TwowayGen2, ThreewayGen2, TKMonitorGen1, SubwooferGen1,
                     TKSubwooferGen1, SubwooferGen2, WooferExtensionGen2>;

template <typename Model> class EveryLoudspeaker : public EveryModel<Model>
{
protected:
    struct Values
    {
        double level = 0.0, delay = 0.0;
        float notchHz = 0.0f, notchGain = 0.0f, notchQ = 0.0f;

        // Exact comparison of floating-point values is right here, because a backup only moves
        // them and does no arithmetic on them.
        bool operator== (const Values& other) const
        {
            return std::make_tuple (level, delay, notchHz, notchGain, notchQ) ==
                   std::make_tuple (other.level, other.delay, other.notchHz, other.notchGain, other.notchQ);
        }
    };

    static constexpr int notch = 1; // every class has a second notch

    Model model;

    void SetUp() override
    {
        this->addModel ("Q201A", this->at).setAcknowledgeAll (true);
        ModelTesting::putOnline (model, this->engine, this->uniqueIdFor (this->at), this->at);
    }

    /** Level, delay and the second notch as given, then as the model keeps them. */
    Values setValues (double level, double delay, float notchHz, float notchGain, float notchQ)
    {
        model.setLevel (level, false);
        model.setDelay (delay, false);
        model.setNotch (notch, notchHz, notchGain, notchQ, false);
        // What the model kept is returned, not what was asked for, since a class may limit a
        // level, a gain or a Q on the way in.
        return kept();
    }

    Values kept()
    {
        Values v;
        v.level = model.getLevel();
        v.delay = model.getDelay();
        model.getNotch (notch, v.notchHz, v.notchGain, v.notchQ);
        return v;
    }

    // Reading also empties the log, so two calls in a row give separate batches. A call whose
    // result is dropped simply clears the log before the step under test.
    std::vector<std::vector<uint8_t>> sentRequests()
    {
        std::vector<std::vector<uint8_t>> requests;

        for (const auto& frame : this->network->getReceivedFrames())
            requests.push_back (frame.request);

        this->network->clearReceivedFrames();
        return requests;
    }
};

TYPED_TEST_SUITE (EveryLoudspeaker, EveryLoudspeakerClass, ::testing::internal::DefaultNameGenerator);

TYPED_TEST (EveryLoudspeaker, RestoreBringsBackLevelDelayAndFiltersAndNothingBeforeABackup)
{
    const auto backedUp = this->setValues (-4.5, 12.5, 300.0f, -3.0f, 1.5f);
    this->model.restoreSettings();
    EXPECT_TRUE (this->kept() == backedUp) << "no backup yet: nothing changes";

    this->model.backupSettings();
    const auto changed = this->setValues (-30.0, 40.0, 1000.0f, -9.0f, 9.0f);
    // If a class limited both sets to the same values, the restore below would prove nothing, so
    // that case stops the test.
    ASSERT_FALSE (changed == backedUp);
    this->sentRequests();

    this->model.restoreSettings();
    EXPECT_TRUE (this->sentRequests().empty()) << "nothing is sent";
    EXPECT_TRUE (this->kept() == backedUp);
}

// The video delay is a value of its own beside the delay. With noStore the 30 is used for the send
// only and 20 stays stored; without it 30 replaces 20, and the stored delay of 12.5 is the same
// before and after.
TYPED_TEST (EveryLoudspeaker, TheVideoDelayIsKeptUnlessNoStoreAndTheDelayIsSentAgain)
{
    this->model.setDelay (12.5, false);
    this->model.setVideoDelay (20, false);
    EXPECT_EQ (this->model.getVideoDelay(), 20);
    this->sentRequests();

    this->model.setVideoDelay (30, true);
    EXPECT_EQ (this->model.getVideoDelay(), 20) << "noStore keeps the stored video delay";
    const auto resent = this->sentRequests();
    this->model.setDelay (12.5, true);
    EXPECT_EQ (resent, this->sentRequests()) << "what goes out is the delay sent again";

    this->model.setVideoDelay (30, false);
    EXPECT_EQ (this->model.getVideoDelay(), 30);
    EXPECT_DOUBLE_EQ (this->model.getDelay(), 12.5) << "the delay itself stays";
}
} // namespace
