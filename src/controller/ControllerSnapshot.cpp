/*
 * Copies the open setup, its groups and devices, and the adapter's state into plain values that
 * can be read without touching the live objects. makeControllerSnapshot drives the work: it takes
 * the sources that need no setup first, then the setup's own values, then calls describeGroup and
 * describeDevice for each object it finds. Along the way it derives two warnings from the devices
 * in the group. The find methods search the finished copy and return pointers into it, so such a
 * pointer must not outlive its snapshot.
 */
#include "controller/ControllerSnapshot.h"

#include "devices/DeviceModel.h"
#include "devices/SpeakerGroup.h"
#include "devices/record/KNetDevice.h"
#include "firmware/AdapterFirmware.h"
#include "network/KNetAdapterNode.h"
#include "setup/SystemSetup.h"

namespace
{
constexpr int modifiedByFirstMethod = 2;
constexpr int modifiedBySecondMethod = 4;

// Only the values 2 and 4 count as modified; 3, for example, does not, so this must not be turned
// into a range test.
bool isModifiedByHand (int calibrationStatus)
{
    return calibrationStatus == modifiedByFirstMethod || calibrationStatus == modifiedBySecondMethod;
}
} // namespace

const ControllerSnapshot::Group* ControllerSnapshot::findGroup (int number) const
{
    // Compared by number and not used as an index, because the list leaves out numbers for which
    // the setup has no group.
    for (const auto& group : groups)
        if (group.number == number)
            return &group;

    return nullptr;
}

const ControllerSnapshot::Device* ControllerSnapshot::findDevice (const juce::String& serial) const
{
    // The text must match exactly what describeDevice stored as the serial. With duplicates the
    // first device in setup order is found.
    for (const auto& device : devices)
        if (device.serial == serial)
            return &device;

    return nullptr;
}

float ControllerSnapshot::presetLevel (int which) const
{
    // The snapshot has its own copy of this constant; the build stops if the two ever differ, so
    // the fallback here stays the same as the setup's.
    static_assert (otherPresetLevelDb == SystemSetup::otherPresetLevelDb);
    const auto* group = activeGroup();

    // Any preset but 1 or 2, and any preset without an active group, gives the fallback level. So
    // 2 returns preset2 of the active group, while 3 returns the fallback.
    if (group == nullptr || (which != 1 && which != 2))
        return otherPresetLevelDb;

    return which == 1 ? group->preset1 : group->preset2;
}

//==============================================================================
ControllerSnapshot::Device describeDevice (KNetDevice& device)
{
    ControllerSnapshot::Device d;
    // The serial text that the find methods and the calibration targets use as a key is the
    // display model name; the numeric serial number is kept separately below.
    d.serial = device.getDisplayModelName();
    d.serialNumber = device.getSerialNumber();
    d.uniqueIdText = device.getUniqueIdText();
    d.ring = device.getRing();
    d.index = device.getIndex();
    d.layer = device.getLayer();
    d.name = device.getName();
    d.barcode = device.getBarcode();
    d.modelName = device.getModelName();
    d.className = device.getClassName();
    d.versionText = device.getVersionText();
    d.pictureKey = device.getPictureKey();
    d.layoutState = device.getLayoutState();
    d.kind = device.getModelTraits().kind;
    d.online = device.isOnline();
    d.timesOffline = device.getTimesOffline();
    d.statusWord = device.getStatusWord();
    d.clipped = device.isClipped();
    d.protection = device.isProtectionOn();
    d.ioLevelDb = device.getIoLevelDb();
    d.inputLevelDb = device.getInputLevelDb();
    d.temperature = device.getTemperature();
    d.hasStoredSwitch = device.hasStoredSwitch();

    // Needed only because the call fills in a text; the snapshot keeps the status and drops the
    // text.
    juce::String firmwareText;
    d.firmwareStatus = device.getFirmwareStatus (firmwareText);

    // The stored-settings switch is read from the device by a request: never here.
    if (auto* model = device.getModel())
    {
        d.hasModel = true;
        d.inGroup = model->isGroupOn();
        d.pairedWith = model->getPhaseCalibratedWith();
        d.calibrationStatus = model->getCalibrationStatusFlag();
    }

    return d;
}

std::vector<ControllerSnapshot::Device> describeDevices (const std::vector<KNetDevice*>& devices)
{
    std::vector<ControllerSnapshot::Device> described;
    described.reserve (devices.size());

    // Null entries are skipped, so the result can be shorter than the input and its positions need
    // not match.
    for (auto* device : devices)
        if (device != nullptr)
            described.push_back (describeDevice (*device));

    return described;
}

ControllerSnapshot::Group describeGroup (SpeakerGroup& group, int number)
{
    ControllerSnapshot::Group g;
    g.number = number;
    g.name = group.getName();
    // Fills both texts through its reference parameters, as the crossover, loudness and bass
    // extension calls below do with their values.
    group.getCalibrationTexts (g.calibratedBy, g.calibrationStatus);

    // One entry for each member switched into the group, in member order and with repeats kept.
    // Members that are missing or switched off add nothing, so the list can be shorter than the
    // member count.
    for (int i = 0; i < group.getNumMembers(); ++i)
        if (const auto* member = group.getMember (i); member != nullptr && member->isGroupOn())
            g.inGroupCalibrationKinds.push_back (member->getCalibrationStatusFlag());

    g.effectiveInputMode = group.getEffectiveInputMode();
    group.getCrossoverMode (g.crossoverHz, g.globalBassManagement);
    g.tonalPreset = group.getProfilePreset();
    g.systemDelayMs = group.getVideoDelay();
    g.sensitivityDb = group.getSensitivity();
    group.getGroupDelayCompensation (g.groupDelayCompensation);
    g.preset1 = group.getVolumePreset (1);
    g.preset2 = group.getVolumePreset (2);
    g.referenceActive = group.isReferenceLevelActive();
    group.getLoudness (g.loudnessSignal, g.loudnessTarget, g.loudnessCalibrated);
    g.mute = group.isMute();
    g.dim = group.isDim();
    g.subwooferBypass = group.isSubwooferBypass();
    g.description = group.getDescription();
    g.microphoneSerial = group.getMicrophoneSerial();
    g.roomFitCloud = group.isRoomFitCloud();
    g.symmetricalEq = group.getSymmetricalEQ();
    group.getBassExtensionRange (g.bassExtensionMode, g.bassExtensionMinHz, g.bassExtensionMaxHz);
    return g;
}

ControllerSnapshot::Adapter describeAdapter (KNetAdapterNode& adapter, AdapterFirmware& firmware)
{
    ControllerSnapshot::Adapter a;
    // Set here and not read from the adapter: having an adapter node is what makes it present,
    // while online tells whether it answers.
    a.present = true;
    a.online = adapter.isOnline();
    a.name = adapter.getStatusText();
    a.nameText = adapter.getNameText();
    a.versionText = adapter.getVersionText();
    a.softwareVersionText = adapter.getSoftwareVersionText();
    a.microphoneSerial = adapter.getMicrophoneSerial();
    a.firmwareStatus = firmware.getStatus();
    a.firmwareBusy = adapter.isFirmwareBusy();
    a.potentiometerConnected = adapter.isPotentiometerConnected();
    a.potentiometerLevelDb = adapter.getPotentiometerLevelDb();
    a.lastCommand = adapter.takeLastCommand();
    return a;
}

ControllerSnapshot::Microphone describeMicrophone (const KNetAdapterNode& adapter)
{
    ControllerSnapshot::Microphone m;
    m.present = adapter.isMicrophonePresent();
    m.levelDb = adapter.getMicrophoneLevelDb();
    m.peakDb = adapter.getMicrophonePeakDb();
    m.offset1 = adapter.getMicrophoneOffset1();
    m.offset2 = adapter.getMicrophoneOffset2();
    return m;
}

//==============================================================================
ControllerSnapshot makeControllerSnapshot (const SystemSetup* setup, const SnapshotSources& sources)
{
    ControllerSnapshot snapshot;
    snapshot.audio = sources.audio;
    snapshot.setupFileName = sources.setupFileName;

    // Both are needed, since describeAdapter takes them by reference. If either is missing, the
    // adapter and microphone parts keep their defaults.
    if (sources.adapter != nullptr && sources.adapterFirmware != nullptr)
    {
        snapshot.adapter = describeAdapter (*sources.adapter, *sources.adapterFirmware);
        snapshot.microphone = describeMicrophone (*sources.adapter);
    }

    // Set after describeAdapter, whose result replaces the whole adapter part and would wipe an
    // earlier value. It is also set without an adapter node, so a failed opening can still be
    // shown.
    snapshot.adapter.openProblem = sources.adapterOpenProblem;

    // Without a setup the snapshot still carries the audio, file name, adapter and microphone
    // parts; hasSetup is left at its default, as are the lists.
    if (setup == nullptr)
        return snapshot;

    snapshot.hasSetup = true;
    snapshot.setupName = setup->getSettings().setupName;
    snapshot.storedLevel = setup->getVolume();
    snapshot.levelLimit = setup->getVolumeMaxLimit();
    snapshot.gridSize = setup->getGridSize();
    snapshot.layoutName = setup->getLayoutSize();
    snapshot.allMuted = setup->states().isAllMuted();
    snapshot.activeGroupNumber = setup->getActiveGroupNumber();
    snapshot.bassManagementActive = setup->isBassManagementActive();
    snapshot.syncTuneCalibrated = setup->phasePair().isSyncTuneCalibrated();
    // Filled by position, as are the stored values and controls below: reordering the fields of
    // these structs would put values in the wrong place without an error wherever the types still
    // convert.
    snapshot.groupRules = {setup->getMinimumDelayHeadroom(), setup->hasQ210A() || setup->hasAesInputDevice(),
                           setup->hasSubwoofer(), setup->hasFullBandSubwoofer()};

    const auto& settings = setup->getSettings();
    snapshot.storedValues = {settings.startupLevel, settings.zdtDelay, settings.zdtSensitivity, settings.ledDisable,
                             settings.inputMode};
    snapshot.controls = {setup->getAutomaticPowerUp(), setup->getAutomaticShutDown(), setup->isPowerMateEnabled(),
                         settings.ledOff};
    snapshot.roomWidth = settings.roomWidth;
    snapshot.roomLength = settings.roomLength;
    snapshot.roomHeight = settings.roomHeight;
    snapshot.hasWooferExtension = setup->hasWooferExtension();
    snapshot.wooferExtensionsPaired = setup->areWooferExtensionsPaired();

    // Group numbers start at 1 and run up to and including the count. If the count is 3 and group
    // 2 is missing, the list holds numbers 1 and 3, and group 3 sits at index 1.
    for (int number = 1; number <= setup->getGroupCount(); ++number)
        if (auto* group = setup->groups().getGroup (number))
            snapshot.groups.push_back (describeGroup (*group, number));

    // Room for the full count is reserved once; devices that turn out to be null leave the list
    // shorter.
    snapshot.devices.reserve (static_cast<size_t> (setup->getNumDevices()));

    for (int i = 0; i < setup->getNumDevices(); ++i)
    {
        if (auto* device = setup->getDevice (i))
        {
            snapshot.devices.push_back (describeDevice (*device));
            // Refers to the copy just added and is used only within this pass, because a later
            // push_back could move the list's storage.
            const auto& d = snapshot.devices.back();

            // Only devices switched into the group raise the two warnings: an offline device
            // outside it changes neither. One match is enough, and no later device clears a flag
            // again.
            if (d.inGroup && !d.online)
                snapshot.groupDeviceOffline = true;

            if (d.inGroup && isModifiedByHand (d.calibrationStatus))
                snapshot.calibrationModified = true;
        }
    }

    return snapshot;
}
