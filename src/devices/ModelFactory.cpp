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

#include <array>
#include <string_view>

namespace
{
//==============================================================================
// The class table: each class's name, default constructor and copy constructor.

using Make = std::unique_ptr<DeviceModel> (*)();
using Copy = std::unique_ptr<DeviceModel> (*) (const DeviceModel&, bool);

template <typename Model> std::unique_ptr<DeviceModel> make()
{
    return std::make_unique<Model>();
}

/** The class's own copy, or nothing when the object is not of that class after all. */
template <typename Model> std::unique_ptr<DeviceModel> copy (const DeviceModel& source, bool copyCalibration)
{
    if (const auto* typed = dynamic_cast<const Model*> (&source))
        return std::make_unique<Model> (*typed, copyCalibration);

    return nullptr;
}

struct ClassRow
{
    const char* name;
    Make make;
    Copy copy;
    ModelTraits traits;
};

template <typename Model> constexpr ClassRow row (const char* name, ModelTraits traits)
{
    return {name, &make<Model>, &copy<Model>, traits};
}

using ModelFactory::unknownClassName;

//==============================================================================
// The traits of each class.

using Id = ModelTraits::Identification;
using Fw = ModelTraits::Firmware;
using Kind = ModelTraits::Kind;
using Tone = ModelTraits::PairTone;

/** A first-generation monitor: identified by unique id, updated by the first-generation updater;
    `drivers` is 2 for the two-way, 3 for the three-way classes. */
ModelTraits firstGenerationMonitor (int drivers)
{
    ModelTraits t;
    t.firmware = Fw::firstGeneration;
    t.kind = Kind::monitor;
    t.toneAsMonitor = Tone::monitorGen1Tone;
    t.generation = 1;
    t.mutableDrivers = drivers;
    t.identificationLevelDb = -50.0f;
    return t;
}

/** A second-generation device or a digital interface: identified by its versions, reporting status
    records in its ping replies, updated by the second-generation updater. `generation` is the
    product generation (the first digital interface is updated as the second generation). */
ModelTraits secondGeneration (Kind kind, int generation = 2)
{
    ModelTraits t;
    t.identification = Id::versions;
    t.reportsStatusRecords = true;
    t.firmware = Fw::secondGeneration;
    t.kind = kind;
    t.generation = generation;

    // The loudspeakers show their indication only while they report themselves well.
    t.indicationNeedsWellStatus = kind != Kind::digitalInterface;

    // The interfaces and the woofer extension are no loudspeaker of the calibration.
    t.countsAsCalibrated = kind == Kind::monitor || kind == Kind::subwoofer;
    t.hasDelayHeadroom = kind != Kind::digitalInterface;
    t.formsWooferSystem = kind == Kind::subwoofer || kind == Kind::wooferExtension;
    t.digitalGroupInputOnly = kind == Kind::digitalInterface;

    if (kind == Kind::monitor)
        t.toneAsMonitor = Tone::secondGenerationTone;

    if (kind == Kind::subwoofer)
    {
        t.toneAsSubwoofer = Tone::secondGenerationTone;
        t.mutableDrivers = 1;
        t.identificationLevelDb = -10.0f;
    }

    if (kind == Kind::monitor || kind == Kind::wooferExtension)
        t.identificationLevelDb = -18.0f;

    return t;
}

/** A second-generation monitor with this many drivers. */
ModelTraits secondGenerationMonitor (int drivers)
{
    auto t = secondGeneration (Kind::monitor);
    t.mutableDrivers = drivers;
    return t;
}

ModelTraits wooferExtension()
{
    auto t = secondGeneration (Kind::wooferExtension);
    t.mutableDrivers = 2; // its rear and front woofers
    return t;
}

ModelTraits subwooferGen1()
{
    ModelTraits t;
    t.kind = Kind::subwoofer;
    t.toneAsSubwoofer = Tone::subwooferGen1Tone;
    t.firstGenerationSubwoofer = true;
    t.selectsInputByAesChannels = true;
    t.generation = 1;
    t.formsWooferSystem = true;
    t.digitalGroupInputOnly = true;
    t.mutableDrivers = 1;
    t.identificationLevelDb = -20.0f;
    return t;
}

ModelTraits tkSubwoofer()
{
    ModelTraits t;
    t.kind = Kind::subwoofer;
    t.selectsInputByAesChannels = true;
    t.generation = 1;
    t.tkOutput = true;
    t.digitalGroupInputOnly = true;
    t.mutableDrivers = 1;
    t.identificationLevelDb = -20.0f;
    return t;
}

ModelTraits tkMonitor()
{
    ModelTraits t;
    t.generation = 1;
    t.tkOutput = true;
    t.digitalGroupInputOnly = true;
    t.identificationLevelDb = -30.0f;
    return t;
}

ModelTraits unknownDevice()
{
    ModelTraits t;
    t.hasDelayHeadroom = false;
    t.countsAsCalibrated = false;
    return t;
}

const ClassRow classRows[]{
    row<TwowayGen1> ("TwowayGen1", firstGenerationMonitor (2)),
    row<ThreewayGen1> ("ThreewayGen1", firstGenerationMonitor (3)),
    row<ThreewayGen1_1> ("ThreewayGen1_1", firstGenerationMonitor (3)),
    row<TwowayGen2> ("TwowayGen2", secondGenerationMonitor (2)),
    row<ThreewayGen2> ("ThreewayGen2", secondGenerationMonitor (3)),
    row<TKMonitorGen1> ("TKMonitorGen1", tkMonitor()),
    row<SubwooferGen1> ("SubwooferGen1", subwooferGen1()),
    row<TKSubwooferGen1> ("TKSubwooferGen1", tkSubwoofer()),
    row<SubwooferGen2> ("SubwooferGen2", secondGeneration (Kind::subwoofer)),
    row<AesEbuDev> ("AesEbuDev", secondGeneration (Kind::digitalInterface, 1)),
    row<AesEbuDevGen2> ("AesEbuDevGen2", secondGeneration (Kind::digitalInterface)),
    row<WooferExtensionGen2> ("WooferExtensionGen2", wooferExtension()),
    row<UnKnowDevice> (unknownClassName, unknownDevice()),
};

/** The traits of a name that is no class (a model without class name yet). */
constexpr ModelTraits noClass{};

const ClassRow& unknownRow()
{
    return classRows[std::size (classRows) - 1];
}

template <typename Matches> const ClassRow& findClass (Matches matches)
{
    for (const auto& entry : classRows)
        if (matches (entry.name))
            return entry;

    return unknownRow();
}

//==============================================================================
// The model-number table: which class a device's model number makes, with its first routing.

/** The first digital channels a new model gets (setAesChannels), or none. */
enum class Routing
{
    none,              // no routing call
    deviceChannel,     // (the device's tkChannelInput, 0, 0, 0)
    firstChannelZero,  // (0, 0, 0, 0)
    subwooferAll,      // (3, 3, 3, 3): both digital channels on every input
    subwooferFirstOnly // (3, 0, 0, 0)
};

// Both digital channels (A = 1, B = 2) at once.
constexpr int bothDigitalChannels = 3;

// The longest list of model numbers one class has.
constexpr size_t maxModelNumbersPerRow = 12;

struct ModelRow
{
    std::array<std::string_view, maxModelNumbersPerRow> modelNumbers; // unused places stay empty
    const char* className;
    Routing routing;
    bool groupOn;
};

// Compared in this order, exactly; the first row listing the number wins.
const ModelRow modelRows[]{
    {{"Q302A", "Q303A"}, "TwowayGen1", Routing::deviceChannel, true},
    {{"Q305A", "Q607CF"}, "ThreewayGen1", Routing::deviceChannel, true},
    {{"Q207A", "Q607A", "Q606A", "Q607AC", "Q607DF", "Q304A", "Q605A", "Q603A", "Q603AC", "Q604A", "Q608A"},
     "ThreewayGen1_1",
     Routing::deviceChannel,
     true},
    {{"Q201A"}, "TwowayGen2", Routing::firstChannelZero, true},
    {{"Q202A", "Q204A", "Q206A", "Q210A", "Q601C", "Q602A", "Q609A", "Q209A", "R603A", "Q701B", "Q701R", "Q701"},
     "TwowayGen2",
     Routing::deviceChannel,
     true},
    {{"Q203A", "Q205A", "Q207B", "Q208A"}, "ThreewayGen2", Routing::deviceChannel, true},
    {{"Q502A", "Q504A", "Q505A"}, "SubwooferGen1", Routing::subwooferAll, true},
    {{"RAZ503I"}, "TKSubwooferGen1", Routing::subwooferAll, true},
    {{"TK Monitor"}, "TKMonitorGen1", Routing::none, true},
    {{"Q401A", "Q402A", "Q403A", "Q404A", "Q405A", "Q406A"}, "SubwooferGen2", Routing::subwooferFirstOnly, true},
    {{"Q901A"}, "AesEbuDev", Routing::none, true},
    {{"Q901B"}, "AesEbuDevGen2", Routing::none, true},
    {{"R602A", "R601A"}, "WooferExtensionGen2", Routing::deviceChannel, true},
};

// Any other model number: the fallback, outside the group.
const ModelRow unknownModelRow{{}, unknownClassName, Routing::none, false};

const ModelRow& findModelRow (const juce::String& modelNumber)
{
    const std::string_view number (modelNumber.toRawUTF8());

    for (const auto& entry : modelRows)
        for (const auto listed : entry.modelNumbers)
            if (!listed.empty() && listed == number)
                return entry;

    return unknownModelRow;
}

void applyRouting (DeviceModel& model, Routing routing, int tkChannelInput)
{
    constexpr bool send = true, noStore = false;
    constexpr int b = bothDigitalChannels;

    switch (routing)
    {
    case Routing::none:
        break;
    case Routing::deviceChannel:
        model.setAesChannels (tkChannelInput, 0, 0, 0, send, noStore);
        break;
    case Routing::firstChannelZero:
        model.setAesChannels (0, 0, 0, 0, send, noStore);
        break;
    case Routing::subwooferAll:
        model.setAesChannels (b, b, b, b, send, noStore);
        break;
    case Routing::subwooferFirstOnly:
        model.setAesChannels (b, 0, 0, 0, send, noStore);
        break;
    }
}
} // namespace

//==============================================================================
std::unique_ptr<DeviceModel> ModelFactory::makeForModelNumber (const juce::String& modelNumber, int tkChannelInput)
{
    const auto& entry = findModelRow (modelNumber);
    auto model = findClass ([&entry] (const char* name) { return juce::String (name) == entry.className; }).make();
    applyRouting (*model, entry.routing, tkChannelInput);
    model->setGroupOn (entry.groupOn);
    return model;
}

juce::String ModelFactory::classNameForModelNumber (const juce::String& modelNumber)
{
    return findModelRow (modelNumber).className;
}

std::unique_ptr<DeviceModel> ModelFactory::makeByClassName (const juce::String& className)
{
    // A file the program wrote spells every class as listed: that is looked for first, byte for byte.
    const auto& listed = findClass ([&className] (const char* name) { return className == name; });

    if (&listed != &unknownRow())
        return listed.make();

    return findClass ([&className] (const char* name) { return className.equalsIgnoreCase (name); }).make();
}

std::unique_ptr<DeviceModel> ModelFactory::copyByClassName (const DeviceModel& source, bool copyCalibration)
{
    const auto name = source.getClassName();
    const auto& entry = findClass ([&name] (const char* listed) { return name == listed; });

    if (auto copied = entry.copy (source, copyCalibration))
        return copied;

    return std::make_unique<UnKnowDevice> (source, copyCalibration);
}

const ModelTraits& ModelFactory::traitsOf (const juce::String& className)
{
    for (const auto& entry : classRows)
        if (className == entry.name)
            return entry.traits;

    return noClass;
}

const ModelTraits& ModelFactory::traitsOfClassIgnoringCase (const juce::String& className)
{
    for (const auto& entry : classRows)
        if (className.equalsIgnoreCase (entry.name))
            return entry.traits;

    return noClass;
}

juce::StringArray ModelFactory::getClassNames()
{
    juce::StringArray names;

    for (const auto& entry : classRows)
        names.add (entry.name);

    return names;
}
