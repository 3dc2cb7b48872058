/*
 * Takes optimiser results into the open setup and writes the exchange files for the woofer-system
 * job and the levels. Both room-fit imports differ in how they read their files and then share
 * takeOverResults, which imports into the calibrated devices, aligns delays and levels while the
 * models hold their requests, and sends the settings afterwards. The alignment steps read back and
 * overwrite the delay and level stored in each model, so their order shapes the result. The
 * woofer-system job and the progress text work on copies taken by the setup's owner, which keeps
 * file work out of that step.
 */
#include "controller/CalibrationService.h"

#include "controller/CloudService.h"
#include "controller/GroupOperations.h"
#include "controller/SetupDocument.h"

#include "calibration/RoomCalibrationJobFiles.h"
#include "calibration/WooferSystemExchange.h"
#include "devices/ModelFactory.h"
#include "devices/results/ResultJson.h"
#include "platform/BoundedFileRead.h"
#include "platform/FileReplacement.h"

#include <cmath>
#include <optional>

namespace
{
constexpr const char* levelsFileName = "roomfit_levels.txt";
constexpr int maxSubwooferGroupId = 100; // subwoofer groups 1 to 100 share their level
constexpr double msPerSecond = 1000.0;

void log (const juce::String& line)
{
    juce::Logger::writeToLog (line);
}

bool isSubwooferClass (const juce::String& className)
{
    return ModelFactory::traitsOf (className).isSubwoofer();
}

/** dB added to each of n subwoofers that share one subwoofer group (their sum stays that of one). */
float subwooferGroupOffsetDb (int count)
{
    // The offset raises a subwoofer's level before writeRoomFitLevels aligns it, and there a
    // higher level means a deeper cut. Two subwoofers sharing a group get 6 dB each, so each ends
    // 6 dB lower than it would alone; a single one gets 0 dB.
    static constexpr float offsets[] = {0.0f, 0.0f, 6.0f, 9.0f, 12.0f, 14.0f, 16.0f}; // by count 0 to 6
    return count >= 0 && count < static_cast<int> (std::size (offsets)) ? offsets[count] : 0.0f;
}

/** A result's "uid" as text; a number as its integer text. */
juce::String uidText (const juce::var& uid)
{
    // Handled apart from doubles so that a 64-bit value keeps all its digits.
    if (uid.isInt() || uid.isInt64())
        return juce::String (static_cast<juce::int64> (uid));

    if (uid.isDouble())
    {
        const auto value = static_cast<double> (uid);
        constexpr double largestExact = 9007199254740992.0; // 2^53
        // Beyond 2^53 a double no longer holds every integer, so its text could name a different
        // device. 1234.0 becomes "1234"; 1234.5 or an infinite value falls through and ends as
        // empty text, which the caller skips.
        if (std::isfinite (value) && value == std::floor (value) && std::abs (value) <= largestExact)
            return juce::String (static_cast<juce::int64> (value));
    }

    return uid.isString() ? uid.toString() : juce::String();
}

/** The objects of a "speaker" value: an array's elements, or the value itself. */
juce::Array<juce::var> speakerElements (const juce::var& speaker)
{
    if (const auto* array = speaker.getArray())
        return *array;

    // A missing property arrives here as a void value and yields no elements, instead of one empty
    // element.
    if (speaker.isVoid() || speaker.isUndefined())
        return {};

    // A lone object becomes a list of one, so the caller has a single path for both shapes.
    // Elements that are not objects are not filtered here; applyCalibrationResults does that.
    return {speaker};
}
} // namespace

CalibrationService::CalibrationService (ControllerContext& contextToUse, AudioState& audioState,
                                        SetupDocument& setupDocument, CloudService& cloudService,
                                        GroupOperations& groupOperations)
    : context (contextToUse), audio (audioState), document (setupDocument), cloud (cloudService),
      groups (groupOperations)
{
}

CalibrationService::~CalibrationService() = default;

// Creates calibrationFiles, which is null until then. The copy and delete methods use it without a
// check, so this has to run first.
void CalibrationService::initialise()
{
    auto& folders = document.getFolders();
    calibrationFiles = std::make_unique<CalibrationFolder> (
        folders.getCalibrationFolder(), folders.getInstalledToolsFolder(), document.getSetupFiles());
}

juce::File CalibrationService::calibrationFolderFile() const
{
    return document.getFolders().getCalibrationFolder();
}

//==============================================================================
void CalibrationService::CopyRoomFitFiles()
{
    if (auto* setup = context.getSetup())
        calibrationFiles->CopyRoomFitFiles (*setup);
}

// Differs from CopyRoomFitFiles in the case of one letter: this one hands the work to the setup's
// owner and passes on the callback, the other does the copying on the calling thread.
void CalibrationService::copyRoomFitFiles (std::function<void()> done)
{
    context.runByOwner (
        "copy room fit files", [this] { CopyRoomFitFiles(); }, std::move (done));
}

// Can be asked before initialise; the answer is then false.
bool CalibrationService::isRoomOptInstalled() const
{
    return calibrationFiles != nullptr && calibrationFiles->isRoomOptInstalled();
}

void CalibrationService::deleteMeasurementFiles()
{
    calibrationFiles->deleteMeasurementFiles();
}

void CalibrationService::deleteCalibrationFiles()
{
    calibrationFiles->deleteCalibrationFiles();
}

// True guarantees that the device has a model, and the import and alignment loops dereference
// getModel() on the strength of it. Keep the null check if the conditions change.
bool CalibrationService::isCalibratedDevice (const KNetDevice& device)
{
    if (device.getModel() == nullptr || !device.getModel()->isGroupOn())
        return false;

    return device.getModelTraits().countsAsCalibrated;
}

void CalibrationService::markGroupCalibrated()
{
    auto* group = context.getActiveGroup();
    if (group == nullptr)
        return;

    // Gives "logon name : user name" as the first text; the second carries the date without the
    // time.
    const auto who = context.platform.getLogonName() + " : " + context.platform.getUserName();
    group->setCalibrationTexts (who, "Calibrated " + context.clock.now().toString (true, false));
}

//==============================================================================
namespace
{
/** The requests of every device's model held while a calibration result is taken over: the
    import, the delay and level alignment store their values, and each device's settings go out
    once at the end (CalibrationService::sendChangedSettings). */
class HeldRequests
{
public:
    // Devices without a model are passed over. The pointers are not owned, so the models have to
    // outlive this object.
    explicit HeldRequests (const std::vector<KNetDevice*>& devices)
    {
        for (auto* device : devices)
            if (auto* model = device != nullptr ? device->getModel() : nullptr)
            {
                model->holdRequests (true);
                models.push_back (model);
            }
    }

    ~HeldRequests() { release(); }

    HeldRequests (const HeldRequests&) = delete;
    HeldRequests& operator= (const HeldRequests&) = delete;

    void release()
    {
        for (auto* model : models)
            model->holdRequests (false);

        // Emptying the list makes a second release do nothing, so an explicit call followed by the
        // destructor lifts each hold once.
        models.clear();
    }

private:
    std::vector<DeviceModel*> models;
};
} // namespace

// Uses the engine without a check; the two result imports return early when there is none. It must
// run after the holds are released, as the settings are meant to go out here.
void CalibrationService::sendChangedSettings (const std::vector<KNetDevice*>& devices)
{
    // In list order: a refresh and the complete settings for every calibrated device and every
    // other one whose requests were held back (a subwoofer's group offset, a system delay).
    for (auto* device : devices)
    {
        auto* model = device != nullptr ? device->getModel() : nullptr;

        if (model == nullptr)
            continue;

        const bool heldBack = model->takeHeldBackRequests();

        // A device that is not calibrated still gets its settings when an alignment step changed
        // it under the hold. One with nothing held back causes no traffic.
        if (!heldBack && !isCalibratedDevice (*device))
            continue;

        // Inside the loop on purpose of order: a refresh precedes each device's settings, not just
        // the first one's.
        context.engine->broadcastRefresh();
        model->sendAllSettings();
    }
}

int CalibrationService::applyRoomFitResults()
{
    if (context.engine == nullptr)
        return 0;

    const auto folder = calibrationFolderFile();
    takeOverResults (true,
                     [&folder] (KNetDevice& device)
                     {
                         // The file is found by the device's display model name, the same text
                         // that identifies a device in the JSON result and in the levels file.
                         const auto file = folder.getChildFile (device.getDisplayModelName() + ".txt");

                         juce::MemoryBlock bytes;
                         const auto read =
                             BoundedFileRead::readFile (file, static_cast<size_t> (maxCalibrationTextBytes), bytes);

                         // Only an oversized file is logged. When the file cannot be read for
                         // another reason, the device keeps its stored delay and level and still
                         // takes part in the alignment.
                         if (read == BoundedFileRead::Outcome::tooLarge)
                             log ("\tCalibration result not read, too large: " + file.getFullPathName());
                         else if (read == BoundedFileRead::Outcome::ok)
                         {
                             // The stream reads straight from bytes without copying them, so the
                             // block has to stay alive and unchanged until the import returns.
                             juce::MemoryInputStream stream (bytes, false);
                             device.getModel()->importCalibrationText (stream);
                         }
                     });
    return 0;
}

// The import callback runs synchronously, which lets both callers capture their locals by
// reference. It is called for calibrated devices alone, so it may use the model unchecked.
void CalibrationService::takeOverResults (bool alignLatencies, const std::function<void (KNetDevice&)>& import)
{
    const auto devices = context.copyDeviceList();

    {
        // The values change with every request held (no bus traffic); the settings go out
        // after.
        markGroupCalibrated();
        // Lives until the end of the inner block. That scope ends the hold before
        // sendChangedSettings runs; without the braces the settings would be sent to models still
        // holding their requests.
        HeldRequests held (devices);

        for (auto* device : devices)
            if (device != nullptr && isCalibratedDevice (*device))
                import (*device);

        // Comes before the pair step, which is to compare the final delays and not the ones still
        // containing latency. The JSON import passes false and keeps its delays as imported, apart
        // from the pair step.
        if (alignLatencies)
            alignCalibrationDelays (devices);

        alignSymmetricPairDelays (devices, symmetricPairToleranceMs);
        writeRoomFitLevels (devices);
    }

    sendChangedSettings (devices);
}

void CalibrationService::applyCalibrationResults (const juce::File& resultFile)
{
    if (context.engine == nullptr)
        return;

    juce::Array<juce::var> elements;

    if (resultFile.existsAsFile())
    {
        juce::MemoryBlock bytes;
        const auto read =
            BoundedFileRead::readFile (resultFile, static_cast<size_t> (ResultJson::maxDocumentBytes), bytes);
        juce::MemoryInputStream stream (bytes, false);
        juce::var root;

        // Each failure is logged and leaves elements empty. The import then finds nothing for any
        // device, while the remaining steps of takeOverResults still run.
        if (read == BoundedFileRead::Outcome::tooLarge)
            log ("\tCalibration result not read: longer than " + juce::String (ResultJson::maxDocumentBytes) +
                 " bytes");
        else if (read != BoundedFileRead::Outcome::ok)
            log ("\tCalibration result cannot be opened: " + resultFile.getFullPathName());
        else if (const auto parsed = ResultJson::parse (stream, root); parsed.failed())
            log ("\tCalibration result not read: " + parsed.getErrorMessage());
        else if (root.getDynamicObject() != nullptr)
            elements = speakerElements (root.getProperty ("speaker", {}));
    }

    // Each element is handed to the device its "uid" names, the elements of one device in their
    // order: one look-up per device, not one comparison per element and device.
    std::map<juce::String, std::vector<const juce::var*>> byUid;

    // The map holds pointers into elements, so that array must not be changed or go away before
    // the import below has finished. Elements without a usable uid are dropped here.
    for (const auto& element : elements)
        if (element.getDynamicObject() != nullptr)
            if (const auto uid = uidText (element.getProperty ("uid", {})); uid.isNotEmpty())
                byUid[uid].push_back (&element);

    takeOverResults (false,
                     [&byUid] (KNetDevice& device)
                     {
                         if (const auto found = byUid.find (device.getDisplayModelName()); found != byUid.end())
                             for (const auto* element : found->second)
                                 device.getModel()->importRoomFitResult (*element);
                     });
}

void CalibrationService::alignCalibrationDelays()
{
    alignCalibrationDelays (context.copyDeviceList());
}

// Works in two passes, because the farthest monitor is known only after every latency has been
// subtracted. Delays of 5 and 3 ms with latencies of 0.001 s and 0 become 4 and 3 ms, the farthest
// is 4, and the results are 0 and 1 ms. Does nothing without an engine, an active group and a
// setup.
void CalibrationService::alignCalibrationDelays (const DeviceList& devices)
{
    auto* group = context.getActiveGroup();
    auto* setup = context.getSetup();
    if (context.engine == nullptr || group == nullptr || setup == nullptr)
        return;

    // Compares the system delay read before a device's delay changed with the headroom left after
    // the change, and can only lower it. With a system delay of 20 and a headroom of 15 it is set
    // to 15; at 10 it stays.
    auto keepSystemDelayWithinHeadroom = [&] (int systemDelayBefore)
    {
        const int headroom = setup->getMinimumDelayHeadroom();
        if (systemDelayBefore > headroom)
            setup->setSystemDelay (headroom);
    };

    float farthest = 0.0f;

    for (auto* device : devices)
    {
        if (device == nullptr || !isCalibratedDevice (*device) || isSubwooferClass (device->getClassName()))
            continue;

        auto& model = *device->getModel();
        double latency = 0.0;
        device->getLatency (latency);
        // The latency is in seconds and the delay in milliseconds. A latency longer than the delay
        // gives 0, not a negative delay.
        const auto corrected = static_cast<float> (juce::jmax (0.0, model.getDelay() - msPerSecond * latency));
        const int systemDelay = group->getVideoDelay();
        model.setDelay (corrected, false);
        keepSystemDelayWithinHeadroom (systemDelay);
        farthest = juce::jmax (farthest, corrected);
    }

    for (auto* device : devices)
    {
        if (device == nullptr || !isCalibratedDevice (*device))
            continue;

        auto& model = *device->getModel();
        const int systemDelay = group->getVideoDelay();

        // Subwoofers were left out of the first pass, so they neither move the farthest value nor
        // have a corrected delay to compare with it.
        if (isSubwooferClass (device->getClassName()))
            model.setDelay (0.0, false);
        else
        {
            // Reads back the corrected delay that the first pass stored in the model.
            const auto own = static_cast<float> (model.getDelay());
            model.setDelay (own == farthest ? 0.0f : farthest - own, false);
        }

        keepSystemDelayWithinHeadroom (systemDelay);
    }
}

bool CalibrationService::writeRoomFitLevels()
{
    return writeRoomFitLevels (context.copyDeviceList());
}

// Traced for one monitor and two subwoofers in group 1, all at -4 dB: the offsets lift the
// subwoofers to 2 dB, the lowest level stays -4, the monitor ends at 0 dB and each subwoofer at -4
// - 2 = -6 dB. The result is true even when the file could not be written.
bool CalibrationService::writeRoomFitLevels (const DeviceList& devices)
{
    if (context.engine == nullptr)
        return true;

    // Subwoofers sharing a subwoofer group: each gets the offset of their count.
    std::map<int, std::vector<DeviceModel*>> subwooferGroups;
    for (auto* device : devices)
        if (device != nullptr && device->getModel() != nullptr && isSubwooferClass (device->getClassName()))
        {
            // An id outside 1 to 100 means no sharing, so such a subwoofer keeps its level.
            // Members are counted whether or not they count as calibrated.
            const int id = device->getModel()->getSubwooferGroupId();
            if (id >= 1 && id <= maxSubwooferGroupId)
                subwooferGroups[id].push_back (device->getModel());
        }

    for (const auto& [id, models] : subwooferGroups)
        for (auto* model : models)
            model->setLevel (model->getLevel() + subwooferGroupOffsetDb (static_cast<int> (models.size())), false);

    // The lowest level has to be complete before any level is overwritten, hence a separate loop
    // for finding it and for applying it.
    float lowest = levelCeilingDb;
    for (auto* device : devices)
        if (device != nullptr && isCalibratedDevice (*device))
        {
            lowest = juce::jmin (lowest, static_cast<float> (device->getModel()->getLevel()));
        }

    for (auto* device : devices)
        if (device != nullptr && isCalibratedDevice (*device))
        {
            auto& model = *device->getModel();
            const auto level = static_cast<float> (model.getLevel());
            // The quietest device gets exactly 0 dB and the louder ones a cut; jmin keeps the
            // result from ever becoming a boost.
            const float aligned = level == lowest ? 0.0f : juce::jmin (0.0f, lowest - level);
            model.setLevel (aligned, false);
            model.setCalibrationLevel (aligned);
        }

    juce::String records;
    // Runs after the alignment so that the file carries the levels now stored in the models, in
    // device-list order.
    for (auto* device : devices)
        if (device != nullptr && isCalibratedDevice (*device))
            records << device->getDisplayModelName() << "\t"
                    << RoomCalibrationJobFiles::formatLevel (device->getModel()->getLevel()) << "\t0\n\r\n";

    const auto target = calibrationFolderFile().getChildFile (levelsFileName);
    juce::String error;
    const auto bytes = records.toStdString();

    if (!FileReplacement::writeBytes (target, bytes.data(), bytes.size(), &error))
        log ("\tLevels file not written: " + target.getFullPathName() + " (" + error + ")");

    return true;
}

//==============================================================================
ResponseReaders::Readout CalibrationService::readRoomFitReply (KNetDevice& device, bool fromCalibrationFolder)
{
    const ResponseReaders::Folders readerFolders{calibrationFolderFile(), document.activeGroupDataFolder()};
    return ResponseReaders::readRoomFitReply (device, fromCalibrationFolder, readerFolders);
}

ResponseReaders::Readout CalibrationService::readRoomFitText (KNetDevice* device, juce::String& progressText,
                                                              bool fromCalibrationFolder)
{
    // Read from copies of the records: the files are read after.
    ResponseReaders::Folders readerFolders;
    std::optional<ResponseReaders::TextDevice> copy;
    std::vector<ResponseReaders::TextDevice> devices;
    // The locals are filled by reference and used right after, so this relies on asOwner returning
    // when the work is done.
    context.asOwner ("optimiser progress",
                     [&]
                     {
                         readerFolders = {calibrationFolderFile(), document.activeGroupDataFolder()};

                         if (device != nullptr)
                             copy = ResponseReaders::TextDevice::of (*device);

                         devices = ResponseReaders::copyDevices (context.copyDeviceList());
                     });

    // Without a device the copy stays empty and the reader is given a null pointer. The pointer
    // otherwise refers to the local copy, valid for the length of this call.
    return ResponseReaders::readRoomFitText (copy.has_value() ? &*copy : nullptr, progressText, fromCalibrationFolder,
                                             readerFolders, devices);
}

bool CalibrationService::writeBassWeldConfig()
{
    if (calibrationFiles == nullptr)
        return false;

    // The job is written from copies of the records, taken by the setup's owner.
    std::vector<WooferSystemExchange::Device> devices;
    WooferSystemExchange::BassExtension bassExtension;
    bool grouped = false;
    context.asOwner ("woofer-system job",
                     [&]
                     {
                         if (const auto* group = context.getActiveGroup())
                         {
                             // Tells a missing group from a group whose device list is empty: the
                             // first ends the method with false, the second still goes on to write
                             // a job.
                             grouped = true;
                             bassExtension = WooferSystemExchange::BassExtension::of (*group);
                             devices = WooferSystemExchange::copyDevices (context.copyDeviceList());
                         }
                     });

    if (!grouped)
        return false;

    const auto levels = getWooferSystemLevels();
    // Fetched before the job is written and given back through markPairsWritten afterwards,
    // whatever the write returned.
    auto flags = calibrationFiles->getPairFlags();
    WooferSystemExchange::Job job{devices, bassExtension, cloud.getMicrophoneSerial(),
                                  levels,  flags,         calibrationFolderFile()};
    const bool written = WooferSystemExchange::writeBassWeldConfig (job);
    calibrationFiles->markPairsWritten (flags);
    return written;
}

// Returns 0 without an active group or an engine. Resending the settings is left to a callback, so
// the exchange code needs no knowledge of GroupOperations.
int CalibrationService::readBassWeldResults()
{
    const auto* group = context.getActiveGroup();
    if (group == nullptr || context.engine == nullptr)
        return 0;

    const auto devices = context.copyDeviceList();
    return WooferSystemExchange::readBassWeldResults (devices, *group, calibrationFolderFile(), context.engine.get(),
                                                      [this] { groups.resendAllDeviceSettings(); });
}
