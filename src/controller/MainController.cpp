#include "controller/MainController.h"

#include "cloud/MicrophoneFileUtils.h"

std::atomic<MainController*> MainController::instance{nullptr};

const juce::String MainController::cloudInterfaceVersion ("1.2");
const juce::String MainController::micFileFoundLocally ("MicFoundLocally");
const juce::String MainController::micFileNotFoundLocally ("NotFoundLocally");
const juce::String MainController::micFileNoValue ("NoValue");

namespace
{
constexpr int maxRecentFilesBytes = 64 * 1024; // ten paths; a larger file is not read
const juce::String lastUsedSetupKey ("lastUsedSetup");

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

    jassert (services.platform != nullptr);
    instance = this;
}

MainController::~MainController()
{
    *alive = false; // messages still posted to the message thread find the controller gone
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
        recentFiles.clear();

        for (int i = 0; i < recentFileCount; ++i)
            recentFiles.add ({});

        versionText = version;
        setupPath = {};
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
    {
        {
            const juce::ScopedLock sl (textLock);
            setupPath = path;
        }
        read = ReadSetup (path);
    }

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
    {
        const juce::ScopedLock sl (textLock);
        setupPath = {};
    }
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
    if (services.userSettings == nullptr)
        return {};

    const auto path = services.userSettings->getValue (lastUsedSetupKey);

    if (path.isEmpty() || !juce::File::isAbsolutePath (path) || !juce::File (path).existsAsFile())
        return {};

    return path;
}

bool MainController::ReadSetup (const juce::String& path)
{
    log ("ReadSetup START");
    log ("\tReading " + path);
    log ("\t### File reading FAILED! ###");
    log ("ReadSetup END");
    return false;
}

bool MainController::WriteSetup (const juce::String& path, bool)
{
    if (path.isEmpty())
        return true;

    log ("WriteSetup START");
    log ("\tnot written: setup files are not written yet");
    log ("WriteSetup END");
    return false;
}

//==============================================================================
juce::File MainController::applicationFolder() const
{
    return services.platform->getDocumentsFolder().getChildFile ("Korvan").getChildFile ("ORV4");
}

void MainController::createApplicationFolders()
{
    const auto root = applicationFolder();
    const auto calibration = root.getChildFile ("DSP");
    const auto system = root.getChildFile ("System");
    const auto setups = root.getChildFile ("Setup Files");

    for (const auto& folder : {root, calibration, calibration.getChildFile ("Microphones"), system, setups})
        if (!folder.isDirectory() && folder.createDirectory().failed())
            log ("\tCannot create " + folder.getFullPathName() + " directory");

    const juce::ScopedLock sl (textLock);
    calibrationFolder = calibration.getFullPathName();
    systemFolder = system.getFullPathName();
    setupFilesFolder = setups.getFullPathName();
}

void MainController::loadRecentFiles()
{
    juce::StringArray loaded;
    const juce::File file (getSystemFolder() + pathSeparator() + "recentfileslist.txt");

    if (file.existsAsFile() && file.getSize() <= maxRecentFilesBytes)
    {
        juce::StringArray lines;
        file.readLines (lines);

        for (const auto& line : lines)
            if (line.trim().isNotEmpty() && loaded.size() < recentFileCount)
                loaded.add (line.trim());
    }

    while (loaded.size() < recentFileCount)
        loaded.add ({});

    const juce::ScopedLock sl (textLock);
    recentFiles = loaded;
}

juce::StringArray MainController::getRecentFiles() const
{
    const juce::ScopedLock sl (textLock);
    return recentFiles;
}

//==============================================================================
void MainController::initCloudUrls()
{
    const juce::ScopedLock sl (textLock);
    productionHostRoot = services.productionHostRoot;
    testHostRoot = services.testHostRoot;
    serviceRoot = productionHostRoot + "KorvanCloud/CloudServices/" + cloudInterfaceVersion + "/";
    roomCalibrationRoot = serviceRoot + "CloudRoomfit/";
    backupRoot = serviceRoot + "BackupService/";
    supportRoot = serviceRoot + "SupportService/";
    loginRoot = serviceRoot + "Login/";
    communityRoot = productionHostRoot + "korvancommunity/";
    stayLoggedIn = true;
}

void MainController::updateLoginState()
{
    const auto name = getWindowsUserName();
    const juce::ScopedLock sl (textLock);
    loggedIn = false;
    loginState = "nonlogged";
    loginId = {};
    userId = {};
    emailAddress = {};
    userName = name;
}

juce::String MainController::locateMicrophoneFile (const juce::String& mode, const juce::String& serial)
{
    auto status = micFileNoValue;
    auto s = serial == "0" ? juce::String ("000000") : (serial == "1" ? juce::String ("000001") : serial);
    bool found = false;

    if (mode == "local")
    {
        const juce::File calibration (getCalibrationFolder());
        const auto folder = calibration.getChildFile ("Microphones");

        if (!folder.isDirectory() && folder.createDirectory().failed())
            log ("\tCannot create " + folder.getFullPathName() + " directory");

        const bool named = Utils::isValidMicrophoneSerial (s);
        found = named && folder.getChildFile (Utils::microphoneFileName (s)).existsAsFile();
        status = found ? micFileFoundLocally : micFileNotFoundLocally;
    }

    if (!found)
    {
        const auto n = s.initialSectionContainingOnly ("0123456789").getLargeIntValue();
        constexpr juce::int64 firstOlderSerial = 100000, lastOlderSerial = 204481; // the older microphones
        s = n >= firstOlderSerial && n <= lastOlderSerial ? "000000" : "000001";
    }

    const juce::ScopedLock sl (textLock);
    microphoneSerial = s;
    return status;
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
    const juce::ScopedLock sl (textLock);
    return setupPath;
}

juce::String MainController::getSetupFileName() const
{
    const auto path = getSetupPath();
    return path.contains (pathSeparator()) ? path.fromLastOccurrenceOf (pathSeparator(), false, false) : path;
}

juce::String MainController::getSystemFolder() const
{
    const juce::ScopedLock sl (textLock);
    return systemFolder;
}

juce::String MainController::getSetupFilesFolder() const
{
    const juce::ScopedLock sl (textLock);
    return setupFilesFolder;
}

juce::String MainController::getCalibrationFolder() const
{
    const juce::ScopedLock sl (textLock);
    return calibrationFolder;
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

juce::String MainController::getLoginState() const
{
    const juce::ScopedLock sl (textLock);
    return loginState;
}

juce::String MainController::getUserName() const
{
    const juce::ScopedLock sl (textLock);
    return userName;
}

juce::String MainController::getMicrophoneSerial() const
{
    const juce::ScopedLock sl (textLock);
    return microphoneSerial;
}

juce::String MainController::getServiceRoot() const
{
    const juce::ScopedLock sl (textLock);
    return serviceRoot;
}

juce::String MainController::getRoomCalibrationRoot() const
{
    const juce::ScopedLock sl (textLock);
    return roomCalibrationRoot;
}

juce::String MainController::getBackupRoot() const
{
    const juce::ScopedLock sl (textLock);
    return backupRoot;
}

juce::String MainController::getSupportRoot() const
{
    const juce::ScopedLock sl (textLock);
    return supportRoot;
}

juce::String MainController::getLoginRoot() const
{
    const juce::ScopedLock sl (textLock);
    return loginRoot;
}

juce::String MainController::getCommunityRoot() const
{
    const juce::ScopedLock sl (textLock);
    return communityRoot;
}
