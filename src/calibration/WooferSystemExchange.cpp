/*
 * Hands a job to the optimiser as JSON text and brings its result files back into the device
 * models. The outgoing path works on copies of the devices: Device::of and copyDevices take the
 * values, makeBassWeldConfig turns a Job into text, and writeBassWeldConfig puts that text in the
 * calibration folder. The returning path, readBassWeldResults, works on the live devices instead
 * and changes their models. Both paths join a woofer extension to its partner by comparing serial
 * texts, and building the text also sets marks in the caller's pairMeasured map.
 */
#include "calibration/WooferSystemExchange.h"

#include "devices/DeviceModel.h"
#include "devices/ModelTraits.h"
#include "devices/SpeakerGroup.h"
#include "devices/record/KNetDevice.h"
#include "devices/results/ResultJson.h"
#include "network/kvnKNetEngine.h"
#include "platform/BoundedFileRead.h"

namespace
{
constexpr const char* subwooferType = "1";
constexpr int fileVersion = 1;
constexpr int positionsPerJob = 1;
constexpr int jsonDecimals = 2;
constexpr int cellsPerRing = 6;

bool isWooferExtension (const KNetDevice* device)
{
    return device != nullptr && device->getModelTraits().kind == ModelTraits::Kind::wooferExtension;
}

// A true result also promises a non-null device and model, which readBassWeldResults relies on
// before it dereferences the model.
bool playsInGroup (const KNetDevice* device)
{
    return device != nullptr && device->getModel() != nullptr && device->getModel()->isGroupOn();
}

juce::String partnerOf (const KNetDevice& device)
{
    return device.getModel() != nullptr ? device.getModel()->getPhaseCalibratedWith() : juce::String();
}

using Device = WooferSystemExchange::Device;

int levelOf (const WooferSystemExchange::Job& job, const Device& device)
{
    const auto found = job.measurementLevels.find (device.serialText);
    return found != job.measurementLevels.end() ? found->second : 0;
}

// The returned var holds a counted reference to the new object, so nobody has to delete it.
juce::var pairEntry (const juce::String& wooferName, juce::int64 wooferUid, const juce::String& wooferModel,
                     const juce::String& mainName, juce::int64 mainUid, const juce::String& mainModel, int gain)
{
    auto* entry = new juce::DynamicObject();
    entry->setProperty ("WE_description", wooferName);
    entry->setProperty ("WE_UID", wooferUid);
    entry->setProperty ("WE_model", wooferModel);
    entry->setProperty ("Main_description", mainName);
    entry->setProperty ("Main_UID", mainUid);
    entry->setProperty ("Main_model", mainModel);
    entry->setProperty ("Gain", gain);
    return juce::var (entry);
}

/** The pair of the woofer extension with every device whose serial text is its partner (serial
    texts are unique, so normally one). */
void appendPairs (const WooferSystemExchange::Job& job, const Device& woofer, juce::Array<juce::var>& pairs)
{
    // The empty check keeps an unpaired woofer extension from matching a device whose serial text
    // is empty. The gain is the woofer extension's level, not the main's.
    for (const auto& main : job.devices)
        if (woofer.partner.isNotEmpty() && main.serialText == woofer.partner)
            pairs.add (pairEntry (woofer.name, woofer.serialNumber, woofer.modelName, main.name, main.serialNumber,
                                  main.modelName, levelOf (job, woofer)));
}

// Within a ring an index and its mirror add up to six times the ring number: in ring 2, index 4
// goes with 8, and 8 with 4. In ring 1, index 3 yields itself, which the address comparison
// excludes, so both arguments must come from the same list.
bool isMirror (const Device& device, const Device& other)
{
    return &other != &device && other.inGroup && other.ring == device.ring &&
           other.index == cellsPerRing * device.ring - device.index && other.modelName == device.modelName;
}

bool isPairMeasured (const WooferSystemExchange::Job& job, const Device& device)
{
    const auto found = job.pairMeasured.find (device.serialText);
    return found != job.pairMeasured.end() && found->second;
}

void broadcastRefresh (kvnKNetEngine* engine)
{
    if (engine != nullptr)
        engine->broadcastRefresh();
}

/** Imports the result file into the model when it opens. */
void importResult (DeviceModel& model, const juce::File& file)
{
    if (const auto stream = BoundedFileRead::readStream (file, static_cast<size_t> (ResultJson::maxDocumentBytes)))
        model.importRoomFit2Result (*stream);
}
} // namespace

WooferSystemExchange::Device WooferSystemExchange::Device::of (const KNetDevice& device)
{
    Device d;
    // The serial text comes from getDisplayModelName, and readBassWeldResults uses the same call
    // for file names and partner matching, so they must change together.
    d.serialText = device.getDisplayModelName();
    d.name = device.getName();
    d.modelName = device.getModelName();
    d.type = device.getType();
    d.serialNumber = device.getSerialNumber();
    d.ring = device.getRing();
    d.index = device.getIndex();
    d.online = device.isOnline();
    d.wooferExtension = isWooferExtension (&device);
    d.inGroup = playsInGroup (&device);
    d.partner = partnerOf (device);
    return d;
}

std::vector<WooferSystemExchange::Device> WooferSystemExchange::copyDevices (const DeviceList& devices)
{
    std::vector<Device> copies;
    copies.reserve (devices.size());

    for (const auto* device : devices)
        if (device != nullptr)
            copies.push_back (Device::of (*device));

    return copies;
}

WooferSystemExchange::BassExtension WooferSystemExchange::BassExtension::of (const SpeakerGroup& group)
{
    BassExtension range;
    group.getBassExtensionRange (range.mode, range.minHz, range.maxHz);
    return range;
}

juce::String WooferSystemExchange::makeBassWeldConfig (Job& job)
{
    const auto& range = job.bassExtension;
    // Digits up to the first other character count: "1234-5" gives 1234, and a text without a
    // leading digit gives 0.
    const auto microphone = job.microphoneSerial.initialSectionContainingOnly ("0123456789").getLargeIntValue();

    juce::Array<juce::var> pairs;

    for (const auto& woofer : job.devices)
    {
        if (!woofer.wooferExtension || !woofer.online || !woofer.inGroup || isPairMeasured (job, woofer))
            continue;

        // Its own pair goes first, followed by the mirrors' pairs or by the same pair again, so a
        // lone woofer extension with one partner fills two entries.
        appendPairs (job, woofer, pairs);

        bool mirrored = false;
        // Ring 0, unset positions of -1 and type "1" look for no mirror and take the doubled entry
        // below.
        if (woofer.ring > 0 && woofer.index >= 0 && woofer.type != subwooferType)
        {
            for (const auto& other : job.devices)
                if (isMirror (woofer, other))
                {
                    mirrored = true;
                    // The mark makes this loop skip the mirror when it comes later in the list. It
                    // stays in the caller's map, so the next call skips the mirror too and writes
                    // its pair again through this woofer extension.
                    job.pairMeasured[other.serialText] = true;
                    appendPairs (job, other, pairs);
                }
        }

        if (!mirrored)
            appendPairs (job, woofer, pairs);
    }

    // Added unconditionally, so "Pairs" holds at least this entry even when no woofer extension
    // qualifies.
    pairs.add (pairEntry ("-", 0, "-", "-", 0, "-", 0));

    auto* first = new juce::DynamicObject();
    first->setProperty ("Positions", positionsPerJob);
    first->setProperty ("Microphone", microphone);
    first->setProperty ("Cal_mode", range.mode);
    first->setProperty ("BassExtensionXOMIN", range.minHz);
    first->setProperty ("BassExtensionXOMAX", range.maxHz);
    first->setProperty ("BassExtensionXO", range.maxHz);
    first->setProperty ("Pairs", pairs);

    auto* second = new juce::DynamicObject();
    second->setProperty ("Positions", positionsPerJob);
    second->setProperty ("Microphone", microphone);
    second->setProperty ("Cal_mode", range.mode);
    second->setProperty ("Pairs", "null");

    auto* root = new juce::DynamicObject();
    root->setProperty ("FileVersion", fileVersion);
    root->setProperty ("Measurement", juce::Array<juce::var>{juce::var (first), juce::var (second)});
    return juce::JSON::toString (juce::var (root), false, jsonDecimals);
}

bool WooferSystemExchange::writeBassWeldConfig (Job& job)
{
    const auto target = job.calibrationFolder.getChildFile (jobFileName);
    const auto text = makeBassWeldConfig (job);

    juce::TemporaryFile temporary (target);
    bool written = false;
    {
        // The inner scope closes the stream before the rename, since not every platform lets an
        // open file be replaced.
        juce::FileOutputStream out (temporary.getFile());
        if (!out.failedToOpen())
        {
            out.writeText (text, false, false, nullptr);
            // Text may still sit in the buffer after writeText; flushing first lets the status
            // include a failure of the final write, such as a full disk.
            out.flush();
            written = out.getStatus().wasOk();
        }
    }

    if (!written || !temporary.overwriteTargetFileWithTemporary())
    {
        juce::Logger::writeToLog ("Woofer-system job not written: cannot write " + target.getFullPathName());
        return false;
    }

    return true;
}

int WooferSystemExchange::readBassWeldResults (const DeviceList& devices, const SpeakerGroup& activeGroup,
                                               const juce::File& calibrationFolder, kvnKNetEngine* engine,
                                               const std::function<void()>& resendAll)
{
    int mode = 0, minHz = 0, maxHz = 0;
    activeGroup.getBassExtensionRange (mode, minHz, maxHz);

    for (auto* woofer : devices)
    {
        if (!playsInGroup (woofer) || !isWooferExtension (woofer))
            continue;

        auto& model = *woofer->getModel();
        broadcastRefresh (engine);
        model.setBassExtensionMode (mode, false);
        model.setBassExtensionCrossover (maxHz, false);
        importResult (model, calibrationFolder.getChildFile (woofer->getDisplayModelName() + "_WS.txt"));
        broadcastRefresh (engine);

        const auto partner = partnerOf (*woofer);
        // Only the first match is imported, unlike appendPairs, which writes a pair for every
        // match. The partner needs a model but need not play in the group.
        for (auto* main : devices)
            if (main != nullptr && main->getModel() != nullptr && partner.isNotEmpty() &&
                main->getDisplayModelName() == partner)
            {
                broadcastRefresh (engine);
                importResult (*main->getModel(), calibrationFolder.getChildFile (partner + "_Main.txt"));
                broadcastRefresh (engine);
                break;
            }
    }

    broadcastRefresh (engine);
    broadcastRefresh (engine);
    // Calling an empty std::function would throw, so a caller may leave the resend out.
    if (resendAll)
        resendAll();
    broadcastRefresh (engine);
    return 0;
}
