#include "calibration/WooferSystemExchange.h"

#include "devices/DeviceModel.h"
#include "devices/ModelTraits.h"
#include "devices/SpeakerGroup.h"
#include "devices/record/KNetDevice.h"
#include "network/kvnKNetEngine.h"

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

bool inGroup (const KNetDevice* device)
{
    return device != nullptr && device->getModel() != nullptr && device->getModel()->isGroupOn();
}

juce::String partnerOf (const KNetDevice& device)
{
    return device.getModel() != nullptr ? device.getModel()->getPhaseCalibratedWith() : juce::String();
}

int levelOf (const WooferSystemExchange::Job& job, KNetDevice& device)
{
    const auto found = job.measurementLevels.find (device.getDisplayModelName());
    return found != job.measurementLevels.end() ? found->second : 0;
}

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

/** The pair of the woofer extension at this position with every device whose serial text is its
    partner (serial texts are unique, so normally one). */
void appendPairs (WooferSystemExchange::Job& job, size_t position, juce::Array<juce::var>& pairs)
{
    auto& woofer = *job.devices[position];
    const auto partner = partnerOf (woofer);

    for (auto* main : job.devices)
        if (main != nullptr && partner.isNotEmpty() && main->getDisplayModelName() == partner)
            pairs.add (pairEntry (woofer.getName(), woofer.getSerialNumber(), woofer.getModelName(), main->getName(),
                                  main->getSerialNumber(), main->getModelName(), levelOf (job, woofer)));
}

bool isMirror (const KNetDevice& device, const KNetDevice& other)
{
    return &other != &device && inGroup (&other) && other.getRing() == device.getRing() &&
           other.getIndex() == cellsPerRing * device.getRing() - device.getIndex() &&
           other.getModelName() == device.getModelName();
}

void setPairMeasured (WooferSystemExchange::Job& job, KNetDevice& device)
{
    job.pairMeasured[device.getDisplayModelName()] = true;
}

bool isPairMeasured (const WooferSystemExchange::Job& job, KNetDevice& device)
{
    const auto found = job.pairMeasured.find (device.getDisplayModelName());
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
    if (!file.existsAsFile())
        return;

    juce::FileInputStream stream (file);
    if (!stream.failedToOpen())
        model.importRoomFit2Result (stream);
}
} // namespace

juce::String WooferSystemExchange::makeBassWeldConfig (Job& job)
{
    int mode = 0, minHz = 0, maxHz = 0;
    job.activeGroup.getBassExtensionRange (mode, minHz, maxHz);
    const auto microphone = job.microphoneSerial.initialSectionContainingOnly ("0123456789").getLargeIntValue();

    juce::Array<juce::var> pairs;

    for (size_t i = 0; i < job.devices.size(); ++i)
    {
        auto* woofer = job.devices[i];
        if (!isWooferExtension (woofer) || !woofer->isOnline() || !inGroup (woofer) || isPairMeasured (job, *woofer))
            continue;

        appendPairs (job, i, pairs);

        bool mirrored = false;
        if (woofer->getRing() > 0 && woofer->getIndex() >= 0 && woofer->getType() != subwooferType)
        {
            for (size_t k = 0; k < job.devices.size(); ++k)
                if (job.devices[k] != nullptr && isMirror (*woofer, *job.devices[k]))
                {
                    mirrored = true;
                    setPairMeasured (job, *job.devices[k]);
                    appendPairs (job, k, pairs);
                }
        }

        if (!mirrored)
            appendPairs (job, i, pairs);
    }

    pairs.add (pairEntry ("-", 0, "-", "-", 0, "-", 0));

    auto* first = new juce::DynamicObject();
    first->setProperty ("Positions", positionsPerJob);
    first->setProperty ("Microphone", microphone);
    first->setProperty ("Cal_mode", mode);
    first->setProperty ("BassExtensionXOMIN", minHz);
    first->setProperty ("BassExtensionXOMAX", maxHz);
    first->setProperty ("BassExtensionXO", maxHz);
    first->setProperty ("Pairs", pairs);

    auto* second = new juce::DynamicObject();
    second->setProperty ("Positions", positionsPerJob);
    second->setProperty ("Microphone", microphone);
    second->setProperty ("Cal_mode", mode);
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
        juce::FileOutputStream out (temporary.getFile());
        if (!out.failedToOpen())
        {
            out.writeText (text, false, false, nullptr);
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
        if (!inGroup (woofer) || !isWooferExtension (woofer))
            continue;

        auto& model = *woofer->getModel();
        broadcastRefresh (engine);
        model.setBassExtensionMode (mode, false);
        model.setBassExtensionCrossover (maxHz, false);
        importResult (model, calibrationFolder.getChildFile (woofer->getDisplayModelName() + "_WS.txt"));
        broadcastRefresh (engine);

        const auto partner = partnerOf (*woofer);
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
    if (resendAll)
        resendAll();
    broadcastRefresh (engine);
    return 0;
}
