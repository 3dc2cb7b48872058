#include "controller/MainController.h"

#include "cloud/JuceHttpClient.h"
#include "cloud/MicrophoneFileUtils.h"

std::atomic<MainController*> MainController::instance{nullptr};

namespace
{

void log (const juce::String& line)
{
    juce::Logger::writeToLog (line);
}
} // namespace

juce::String pathSeparator()
{
    return juce::File::getSeparatorString();
}

MainController::MainController (Services servicesToUse)
    : juce::Thread ("mainController"), services (std::move (servicesToUse))
{
    if (services.sleeper == nullptr)
        services.sleeper = &Sleeper::system();

    if (services.http == nullptr)
        ownHttp = std::make_unique<JuceHttpClient>();

    http = services.http != nullptr ? services.http : ownHttp.get();

    jassert (services.platform != nullptr);
    instance = this;
}

MainController::~MainController()
{
    *alive = false;         // messages still posted to the message thread find the controller gone
    sequenceRunner.reset(); // a device sequence under way uses the setup and the engine below
    if (listening.exchange (false) && adapterNode != nullptr)
        adapterNode->getLevelKnobBroadcaster().removeChangeListener (this);

    stopControllerThread();
    ready = false;

    if (setup != nullptr)
    {
        setup->clear();
        setup.reset();
    }

    engine.reset();
    transaction.reset();
    adapterNode.reset();

    MainController* self = this;
    instance.compare_exchange_strong (self, nullptr);
}

void MainController::stopControllerThread()
{
    signalThreadShouldExit();
    notify();

    // The cycle waits on the thread, so a stop ends it at once; a thread still busy after the
    // generous time-out holds a lock in a long exchange: it is waited for, never killed.
    if (!waitForThreadToExit (stopTimeoutMs))
    {
        log ("The controller thread did not stop within " + juce::String (stopTimeoutMs) + " ms, waiting on");
        waitForThreadToExit (-1);
    }
}

//==============================================================================
void MainController::initialise (const juce::String& version)
{
    ready = false;
    services.sleeper->sleepMs (startupPauseMs);

    selectedMainDevice = nullptr;
    selectedPartnerDevice = nullptr;
    {
        const juce::ScopedLock sl (textLock);
        versionText = version;
    }

    networkChangedFlag = false;
    supervisionCycle = 0;
    clearSystemAudioState();
    adapterWasOnline = false;

    engine = std::make_unique<kvnKNetEngine> (services.adapterTransport, *services.sleeper, services.startLinkThread);
    // The link starts opening the adapter at once; its thread reopens it whenever it goes missing.
    engine->getLink().connect();
    transaction = std::make_unique<KNetTransaction>();
    adapterNode = std::make_unique<KNetAdapterNode>();
    setupLoaded = false;

    makeSetupServices();
    createApplicationFolders();
    loadRecentFiles();

    auto firstSetup = std::make_unique<SystemSetup>();
    firstSetup->setVersion (version);
    firstSetup->setAdapterNode (adapterNode.get());
    firstSetup->setEngine (engine.get());
    firstSetup->setKnobTransport (services.knobTransport);
    {
        std::lock_guard<StateLock> state (stateLock);
        setup = std::move (firstSetup);
    }
    adapterNode->setEngine (engine.get());

    // Who is the adapter? Whatever the answer, the first supervision cycle probes it.
    if (adapterNode->readVersions() && adapterNode->readNameText())
    {
        juce::String serial;
        adapterNode->readMicrophoneSerial (serial);
    }

    adapterNode->setOffline();

    adapterNode->getLevelKnobBroadcaster().addChangeListener (this);
    listening = true;

    loadLastUsedSetup();

    if (!setupLoaded.load())
        newSetup();

    supervisionEnabled = true;
    ready = true;

    initCloudUrls();
    updateLoginState();
    Utils::CheckMicFileAtStartup (*this);

    if (services.startThread)
        startThread();
}

void MainController::clearSystemAudioState()
{
    systemMute = false;
    bassManagementBypass = false;
    systemDim = false;
    calibrationBypass = false;
    systemStandby = false;
}

//==============================================================================
void MainController::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    if (adapterNode == nullptr || source != &adapterNode->getLevelKnobBroadcaster())
        return;

    const float pot = adapterNode->getPotentiometerLevelDb();
    const float limit = setup != nullptr ? setup->getVolumeMaxLimit() : 0.0f;
    const float level = juce::jmax (offLevelDb, juce::jmin (limit, pot));

    if (!std::isfinite (pot))
        return;

    currentVolume = level;
    applyVolume (level);

    if (setup != nullptr)
        setup->setVolume (level);

    sendVolumeAndPresetFeedback();
    volumeChanged.send();
}

void MainController::sendVolumeAndPresetFeedback()
{
    if (auto* feedback = midi.load())
    {
        feedback->sendVolumeFeedback();
        feedback->sendPresetLevelFeedback();
    }
}

//==============================================================================
void MainController::loadLastUsedSetup()
{
    supervisionEnabled = true;
    {
        std::lock_guard<StateLock> state (stateLock);
        engine->resetNetwork();
    }

    const auto path = loadLastUsedSetupPath();
    bool read = false;

    if (path.isNotEmpty())
        read = ReadSetup (path);

    if (!read)
    {
        setupLoaded = false;
        return;
    }

    const float level = juce::jmax (offLevelDb, juce::jmin (setup->getVolumeMaxLimit(), setup->getVolume()));
    currentVolume = level;
    applyVolume (level);
    setup->setVolume (level);
    sendVolumeAndPresetFeedback();
    setupLoaded = setup->getGroupCount() > 0;
}

void MainController::newSetup()
{
    applyVolume (offLevelDb);
    ready = false;
    services.sleeper->sleepMs (newSetupPauseMs);

    supervisionCycle = 0;
    supervisionEnabled = true;
    clearSystemAudioState();
    setupFiles->setCurrentSetupPath ({});
    setupFiles->setSetupLoaded (false);
    setupLoaded = false;

    auto fresh = std::make_unique<SystemSetup>();
    fresh->setVersion (getVersionText());
    fresh->setAdapterNode (adapterNode.get());
    fresh->setEngine (engine.get());
    fresh->setKnobTransport (services.knobTransport);
    replaceSetup (std::move (fresh));

    {
        std::lock_guard<StateLock> state (stateLock);
        engine->resetNetwork();
        adapterNode->setEngine (engine.get());
        adapterNode->refresh (false);
        setup->addGroup();
    }

    selectedMainDevice = nullptr;
    selectedPartnerDevice = nullptr;
    ready = true;

    setBassManagementBypass (false, false);
}

void MainController::replaceSetup (std::unique_ptr<SystemSetup> replacement)
{
    sequenceRunner->waitUntilIdle(); // a device sequence under way walks the old setup's devices
    std::unique_ptr<SystemSetup> old;
    {
        std::lock_guard<StateLock> state (stateLock);
        old = std::move (setup);
        setup = std::move (replacement);

        if (old != nullptr)
            old->clear();
    }
    // The old setup's devices and groups go after the lock is released: views copied the list
    // under the lock and are refreshed by the change that follows.
    old.reset();
}

juce::String MainController::loadLastUsedSetupPath()
{
    juce::String path;

    if (recent == nullptr || !recent->loadLastUsedSetupPath (path) || !juce::File::isAbsolutePath (path) ||
        !juce::File (path).existsAsFile())
        return {};

    return path;
}

bool MainController::ReadSetup (const juce::String& path)
{
    if (!juce::File::isAbsolutePath (path))
    {
        log ("ReadSetup START");
        log ("\t### File reading FAILED! ###");
        log ("ReadSetup END");
        return false;
    }

    const bool read = setupFiles->ReadSetup (juce::File (path));

    if (read)
        setupLoaded = setupFiles->isSetupLoaded();

    return read;
}

bool MainController::WriteSetup (const juce::String& path, bool duplicateDataFolder)
{
    if (path.isEmpty())
        return true;

    if (!juce::File::isAbsolutePath (path))
        return false;

    return setupFiles->WriteSetup (*setup, juce::File (path), duplicateDataFolder);
}

//==============================================================================
void MainController::makeSetupServices()
{
    auto& settings =
        services.userSettings != nullptr ? static_cast<juce::PropertySet&> (*services.userSettings) : fallbackSettings;
    folders = std::make_unique<ApplicationFolders> (*services.platform);
    recent = std::make_unique<RecentFiles> (folders->getSystemFolder(), settings);
    setupFiles = std::make_unique<SetupFiles> (SetupFiles::Services{
        *this, *recent, services.clock != nullptr ? *services.clock : Clock::system(), *services.sleeper, engine.get(),
        adapterNode.get(), getVersionText(), folders->getSetupFilesFolder()});
    calibrationFiles = std::make_unique<CalibrationFolder> (folders->getCalibrationFolder(),
                                                            folders->getInstalledToolsFolder(), *setupFiles);
    templateSetup =
        std::make_unique<TemplateSetup> (folders->getTemplateFolder(), folders->getSetupFilesFolder(), *setupFiles);
    oldVersionSetup = std::make_unique<OldVersionSetup> (*setupFiles);
    setupArchive = std::make_unique<SetupArchive> (services.platform->getDesktopFolder(),
                                                   folders->getSetupFilesFolder(), services.logFile, *setupFiles);
}

void MainController::stopSupervision()
{
    stopControllerThread();
}

void MainController::swapIn (std::unique_ptr<SystemSetup> replacement)
{
    replacement->setVersion (getVersionText());
    replacement->setAdapterNode (adapterNode.get());
    replacement->setEngine (engine.get());
    replacement->setKnobTransport (services.knobTransport);
    replaceSetup (std::move (replacement));
    selectedMainDevice = nullptr; // the slots pointed into the setup that is gone
    selectedPartnerDevice = nullptr;
}

void MainController::resumeSupervision()
{
    if (services.startThread && !isThreadRunning())
        startThread();

    groupChanged.send();
}

void MainController::createApplicationFolders()
{
    folders->createApplicationFolders (getVersionText());
}

void MainController::loadRecentFiles()
{
    recent->loadRecentFiles();
}

juce::StringArray MainController::getRecentFiles() const
{
    juce::StringArray list;

    for (int i = 0; i < recentFileCount; ++i)
    {
        juce::String path;
        recent->hasRecentFile (i, path);
        list.add (path);
    }

    return list;
}

bool MainController::importTemplateSetup()
{
    return templateSetup->importTemplateSetup();
}

bool MainController::hasTemplateSetup() const
{
    return templateSetup->hasTemplate();
}

bool MainController::importOldVersionSetup (const juce::String& path)
{
    return juce::File::isAbsolutePath (path) && oldVersionSetup->importOldVersionSetup (juce::File (path));
}

bool MainController::zipSetupToDesktop (const juce::String& target)
{
    return setupArchive->zipSetupToDesktop (target);
}

void MainController::CopyRoomFitFiles()
{
    std::lock_guard<StateLock> state (stateLock);
    calibrationFiles->CopyRoomFitFiles (*setup);
}

bool MainController::isRoomOptInstalled() const
{
    return calibrationFiles->isRoomOptInstalled();
}

void MainController::deleteMeasurementFiles()
{
    calibrationFiles->deleteMeasurementFiles();
}

void MainController::deleteCalibrationFiles()
{
    calibrationFiles->deleteCalibrationFiles();
}

bool MainController::copyFile (const juce::File& from, const juce::File& to)
{
    return CalibrationFolder::copyFile (from, to);
}

bool MainController::copyFileWithExtension (const juce::File& fromFolder, const juce::File& toFolder,
                                            const juce::String& wildcard)
{
    return CalibrationFolder::copyFileWithExtension (fromFolder, toFolder, wildcard);
}

bool MainController::deleteFilesWithExtension (const juce::File& folder, const juce::String& wildcard)
{
    return CalibrationFolder::deleteFilesWithExtension (folder, wildcard);
}

bool MainController::createDirectoryIfMissing (const juce::File& path)
{
    return CalibrationFolder::createDirectoryIfMissing (path);
}

juce::File MainController::getActiveGroupDataFolder() const
{
    return setupFiles->getActiveGroupDataFolder (*setup);
}

//==============================================================================
std::vector<KNetDevice*> MainController::copyDeviceList()
{
    std::lock_guard<StateLock> state (stateLock);
    std::vector<KNetDevice*> list;

    if (setup != nullptr)
        for (int i = 0; i < setup->getNumDevices(); ++i)
            list.push_back (setup->getDevice (i));

    return list;
}

juce::String MainController::getSetupPath() const
{
    return setupFiles != nullptr ? setupFiles->getCurrentSetupPath().getFullPathName() : juce::String();
}

juce::String MainController::getSetupFileName() const
{
    const auto path = getSetupPath();
    return path.contains (pathSeparator()) ? path.fromLastOccurrenceOf (pathSeparator(), false, false) : path;
}

juce::String MainController::getSystemFolder() const
{
    return folders != nullptr ? folders->getSystemFolder().getFullPathName() : juce::String();
}

juce::String MainController::getSetupFilesFolder() const
{
    return folders != nullptr ? folders->getSetupFilesFolder().getFullPathName() : juce::String();
}

juce::String MainController::getCalibrationFolder() const
{
    return folders != nullptr ? folders->getCalibrationFolder().getFullPathName() : juce::String();
}

juce::String MainController::getMicrophonesFolder() const
{
    return getCalibrationFolder() + pathSeparator() + "Microphones";
}

juce::String MainController::getVersionText() const
{
    const juce::ScopedLock sl (textLock);
    return versionText;
}

SpeakerGroup* MainController::getActiveGroup() const
{
    return setup != nullptr ? setup->getActiveGroup() : nullptr;
}

bool MainController::getRoomFitCloud() const
{
    const auto* group = getActiveGroup();
    return group != nullptr && group->isRoomFitCloud();
}

void MainController::setRoomFitCloud (bool on)
{
    if (auto* group = getActiveGroup())
        group->setRoomFitCloud (on);
}

void MainController::getReferenceLevel (int& signal, int& target, float& calibrated) const
{
    if (const auto* group = getActiveGroup())
        group->getLoudness (signal, target, calibrated);
}

void MainController::setReferenceLevel (int signal, int target, float calibrated)
{
    if (auto* group = getActiveGroup())
        group->setLoudness (signal, target, calibrated);
}

juce::String MainController::getWindowsUserName() const
{
    return services.platform != nullptr ? services.platform->getUserName() : juce::String();
}

int MainController::checkMicrophoneLevel() const
{
    if (adapterNode == nullptr)
        return -1;

    const int x = adapterNode->getMicrophoneLevelDb() + static_cast<int> (adapterNode->getMicrophoneOffset (1)) +
                  static_cast<int> (adapterNode->getMicrophoneOffset (2)) + microphoneLevelOffsetDb;

    if (x <= microphoneTooLow)
        return -1;

    return x > microphoneTooHigh ? 1 : 0;
}

bool MainController::getMicrophoneLevels (int& level, int& peak) const
{
    if (adapterNode == nullptr)
        return false;

    const int offsets = static_cast<int> (adapterNode->getMicrophoneOffset (1)) +
                        static_cast<int> (adapterNode->getMicrophoneOffset (2)) + microphoneLevelOffsetDb;
    level = adapterNode->getMicrophoneLevelDb() + offsets;
    peak = adapterNode->getMicrophonePeakDb() + offsets;
    return true;
}

void MainController::getCaptureLevel (double& peak, double& mean) const
{
    if (engine != nullptr)
        engine->getCaptureLevel (peak, mean);
}

bool MainController::isCaptureLongEnough() const
{
    return engine != nullptr && engine->getCapturedSampleCount() > longCaptureSamples;
}
