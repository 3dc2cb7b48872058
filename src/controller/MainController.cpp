/*
 * Builds the parts of the controller, owns them, and passes most public calls straight on to the
 * one that does the work. The parts share one context, which holds the setup, the engine, the
 * adapter node and the command queue. After construction, initialise makes the network objects,
 * queues the start-up steps and starts the controller thread, whose loop belongs to the
 * supervision. Slow work is queued for that thread, often with a second function that receives the
 * result. Shutdown runs the other way: requests and sequences end first, then the thread, then the
 * setup, and last the engine and adapter objects.
 */
#include "controller/MainController.h"
#include "controller/LayoutOperations.h"

#include "cloud/CurlHttpClient.h"
#include "cloud/MicrophoneFiles.h"
#include "controller/AcousticEditing.h"
#include "controller/AudioState.h"
#include "controller/CalibrationService.h"
#include "controller/CloudService.h"
#include "controller/ControllerContext.h"
#include "controller/DeviceOperations.h"
#include "controller/FirmwareOperation.h"
#include "controller/GroupOperations.h"
#include "controller/GroupSettingsOperations.h"
#include "controller/SetupDocument.h"
#include "controller/Supervision.h"

// Holds the controller constructed last. It is atomic because it may be read from a thread other
// than the one that constructs or destroys the controller.
std::atomic<MainController*> MainController::instance{nullptr};

namespace
{
void log (const juce::String& line)
{
    juce::Logger::writeToLog (line);
}

// The result refers to one of the two arguments and copies nothing. The constructor passes its own
// member as the fallback, so settings also work when no user settings are supplied, though nothing
// here then writes them to a file.
juce::PropertySet& settingsOf (const MainController::Services& services, juce::PropertySet& fallback)
{
    return services.userSettings != nullptr ? static_cast<juce::PropertySet&> (*services.userSettings) : fallback;
}
} // namespace

// The text depends on the platform: a backslash on Windows, a forward slash elsewhere.
juce::String pathSeparator()
{
    return juce::File::getSeparatorString();
}

// The order of construction is a chain of dependencies: each part receives references to parts
// made above it, such as the calibration, which needs the document, the cloud and the groups.
// Moving a line up would dereference a pointer that is still empty.
MainController::MainController (Services servicesToUse)
    : juce::Thread ("mainController"), services (std::move (servicesToUse))
{
    // The platform is dereferenced below and has no default, so the caller must supply it. The
    // assertion speaks up in debug builds only.
    jassert (services.platform != nullptr);

    // The next few lines settle the optional services. A test can pass its own sleeper, HTTP
    // client or clock; a null pointer selects the real one.
    if (services.sleeper == nullptr)
        services.sleeper = &Sleeper::system();

    if (services.http == nullptr)
        ownHttp = std::make_unique<CurlHttpClient>();

    // Only a reference goes on to the cloud part, so the client behind it, supplied or our own,
    // has to live as long as that part does.
    auto& http = services.http != nullptr ? *services.http : *ownHttp;
    const auto& clock = services.clock != nullptr ? *services.clock : Clock::system();

    context = std::make_unique<ControllerContext> (*services.sleeper, clock, *services.platform,
                                                   settingsOf (services, fallbackSettings), *this);
    context->makeKnob = services.makeKnob;
    audio = std::make_unique<AudioState> (*context);
    cloud = std::make_unique<CloudService> (http, context->settings, *services.platform,
                                            CloudService::Setup{services.productionHostRoot, services.testHostRoot,
                                                                services.geolocationRoot, services.cloudTimeouts});
    // The step function reads the groups pointer when it is called, not now, because the groups
    // are made three statements further down. It must therefore not be called during construction;
    // the loop that needs it runs only once the thread has started.
    supervision = std::make_unique<Supervision> (*context, *this, *audio, *cloud,
                                                 [this] (int step) { groups->stepGroup (step); });
    document = std::make_unique<SetupDocument> (*context, *audio, *supervision, services.logFile);
    groups = std::make_unique<GroupOperations> (*context, *audio, *document);
    calibration = std::make_unique<CalibrationService> (*context, *audio, *document, *cloud, *groups);
    devices = std::make_unique<DeviceOperations> (*context, *audio, *document);
    acoustics = std::make_unique<AcousticEditing> (*context);
    layout = std::make_unique<LayoutOperations> (*context, *audio, *devices, *supervision);
    groupSettings = std::make_unique<GroupSettingsOperations> (*context);
    // Asks the document for the system folder, so the document has to exist by now.
    firmware = std::make_unique<FirmwareOperation> (*context, document->getFolders().getSystemFolder());
    context->snapshots.setMaker ([this] { return makeSnapshot(); }); // by the controller thread

    // Published as the last step, so whoever finds the pointer finds every part constructed.
    instance = this;
}

// The order matters throughout. First nothing new may arrive, then running sequences end, then the
// thread is joined, and only then are the objects the thread works on released.
MainController::~MainController()
{
    context->markGone(); // messages still posted to the message thread find the controller gone
    cloud->shutdown();   // a cloud request under way ends at once
    // The layout operations were built on a reference to the device operations, so they go first.
    layout.reset();
    devices.reset(); // a device sequence under way uses the setup and the engine below

    // The exchange makes sure the listener is removed at most once, and not at all if initialise
    // never registered it. It has to happen while the adapter node, which owns the broadcaster,
    // still exists.
    if (listening.exchange (false) && context->adapterNode != nullptr)
        context->adapterNode->getLevelKnobBroadcaster().removeChangeListener (this);

    // The thread runs member functions of this object and its parts, so it must have ended before
    // anything below is released.
    stopControllerThread();
    context->ready = false;

    // The setup is emptied and released while the engine and the adapter node still exist. It is
    // null here if none was ever put in place.
    if (context->setup != nullptr)
    {
        context->setup->clear();
        context->setup.reset();
    }

    context->engine.reset();
    context->transaction.reset();
    // The firmware object was built on a reference to the adapter node, so it is released before
    // the node.
    context->adapterFirmware.reset();
    context->adapterNode.reset();

    MainController* self = this;
    // Clears the pointer only if it still names this object. If a second controller was
    // constructed in the meantime, the exchange fails and the newer address stays.
    instance.compare_exchange_strong (self, nullptr);
}

// Does nothing when the services ask for no thread or when it already runs. Without a thread,
// queued commands run through runWaitingCommands.
void MainController::startControllerThread()
{
    if (!services.startThread || isThreadRunning())
        return;

    // From here on the views read what the thread hands over, never a turn of their own: the
    // thread's first step may hold its turn for as long as the adapter takes to answer.
    context->owner.threadStarting ([this] { context->snapshots.remake(); });

    // The owner has already been told that a thread is coming, so a failed start has to be
    // reported to it as well.
    if (!startThread())
        context->owner.threadNeverStarted();
}

// Called by stop and again by the destructor, so it has to work on a thread that has ended or
// never ran; JUCE's wait then returns at once. It must not be called on the controller thread
// itself, which would wait for its own end.
void MainController::stopControllerThread()
{
    // The exit flag is set before the wake-up. The other way round, the thread could wake, find no
    // request to stop and go back to waiting.
    signalThreadShouldExit();
    notify();

    // The cycle waits on the thread, so a stop ends it at once; a thread still busy after the
    // generous time-out holds a lock in a long exchange: it is waited for, never killed.
    if (!waitForThreadToExit (stopTimeoutMs))
    {
        log ("The controller thread did not stop within " + juce::String (stopTimeoutMs) + " ms, waiting on");
        // In JUCE a negative time-out waits without limit, so this returns only when the thread
        // has really ended.
        waitForThreadToExit (-1);
    }

    // (A thread stopped before its run began never said it ended.)
    context->owner.threadNeverStarted();

    // What waits is dropped, with or without a thread that ran it: the shutdown writes the setup
    // and sends what it must from here on (runWaitingCommands).
    if (const int dropped = context->commands.dropPending(); dropped > 0)
        log ("The controller stopped: " + juce::String (dropped) + " waiting command(s) dropped");
}

// Ends the thread but releases none of the parts. The setup, the engine and the queue stay usable,
// so runWaitingCommands can still be called afterwards.
void MainController::stop()
{
    stopControllerThread();
}

int MainController::runWaitingCommands()
{
    // The queue is worked off on the calling thread, so the controller thread must not run at the
    // same time. That holds before the start, after stop, or when the services ask for no thread.
    jassert (!isThreadRunning());
    return supervision->runQueuedCommands();
}

void MainController::nameAskedGroup()
{
    // The same rule as in runWaitingCommands: the caller takes the place of the controller thread.
    jassert (!isThreadRunning());
    groups->nameAskedGroup();
}

// The body of the thread. It ends when the supervision's loop returns, which is what
// stopControllerThread waits for.
void MainController::run()
{
    supervision->runControllerLoop();
}

//==============================================================================
void MainController::initialise (const juce::String& version)
{
    // Nothing here waits: the start-up pause, the adapter's identification and every swap of the
    // setup run on the controller thread, in this order, before its first cycle.
    context->ready = false;
    context->setVersionText (version);

    // The start values for the first cycle. The thread is started by the last statement of this
    // method, so on a first start no cycle can see them half set.
    supervision->clearNetworkRefresh();
    supervision->resetCycleCounter();
    audio->clear();
    supervision->setAdapterWasOnline (false);

    // The engine is only constructed here; startNetwork opens the link later, on the controller
    // thread. The firmware object keeps to the node it is given, so the node has to be made before
    // it.
    context->engine =
        std::make_unique<kvnKNetEngine> (services.adapterTransport, *services.sleeper, services.startLinkThread);
    context->transaction = std::make_unique<KNetTransaction>();
    context->adapterNode = std::make_unique<KNetAdapterNode>();
    context->adapterFirmware = std::make_unique<AdapterFirmware> (*context->adapterNode);

    document->initialise();
    calibration->initialise();
    document->makeApplicationFolders();
    document->readRecentFiles();
    // An empty setup holds the place until the stored one has been read, or until
    // startupSetupReadEnded makes a new one.
    document->getOpenSetup().replace (std::make_unique<SystemSetup>());

    // The flag beside the registration tells the destructor that there is a listener to remove.
    context->adapterNode->getLevelKnobBroadcaster().addChangeListener (this);
    listening = true;

    // The cloud members exist before the thread that reads them starts.
    cloud->initialise (document->getFolders().getCalibrationFolder());

    // Queued ahead of the cloud check further down, which uses the microphone serial that this
    // step reads.
    context->runOnControllerThread ("start-up", [this] { startNetwork(); });

    // The last used setup may lie on a share that answers slowly or not at all: it is read on a
    // worker, and put in place (or a new setup made) when the read has come back; at once when
    // none is stored.
    document->loadLastUsedSetupOn ([this] (bool) { startupSetupReadEnded (false); },
                                   [this] { startupSetupReadEnded (true); });

    // Ready means that the parts and the network objects exist, not that the last used setup is in
    // place. Code that needs the setup waits through whenStartupSetupRead.
    context->supervisionEnabled = true;
    context->ready = true;

    // The cloud's answers (up to their time-outs) come on the cloud's own worker: neither the window
    // nor the controller's command queue waits for them. The microphone's serial is the one the
    // start-up read from the adapter.
    context->runOnControllerThread ("cloud state",
                                    [this] { cloud->checkAtStartup (context->adapterNode->getMicrophoneSerial()); });

    // Comes last, because from here on the thread may read whatever was assigned above.
    startControllerThread();
}

// Both endings of the start-up read arrive here. The success of the read is not passed on: what
// decides is whether the document now holds a loaded setup. The argument is true only for the
// second function given in initialise, when another setup was put in place first.
void MainController::startupSetupReadEnded (bool replaced)
{
    // Also when a setup the user chose while the start read was put in place first: what it left
    // open stands, but a start never goes on without a setup of at least one group.
    if (!document->hasLoadedSetup())
        document->newSetup();

    startupSetupReplaced = replaced;
    // Set before the waiting functions run: one of them that calls whenStartupSetupRead is then
    // served at once and not added to a list nobody reads again.
    startupSetupRead = true;
    // The list is moved to a local variable so that the loop walks over a container no callback
    // can change. The clear afterwards is needed because a moved-from vector has no promised
    // content.
    auto waiting = std::move (afterStartupRead);
    afterStartupRead.clear();

    for (auto& then : waiting)
        then();
}

// Runs the function before returning if the read has ended, otherwise keeps it for
// startupSetupReadEnded; the caller must be ready for both. An empty function is dropped. No lock
// is taken here, so both methods belong on the same thread.
void MainController::whenStartupSetupRead (std::function<void()> then)
{
    if (then == nullptr)
        return;

    if (startupSetupRead)
        then();
    else
        afterStartupRead.push_back (std::move (then));
}

void MainController::startNetwork()
{
    // The pause lets the adapter settle before the network is started.
    context->sleeper.sleepMs (startupPauseMs);

    // The link opens the adapter now; its thread reopens it whenever it goes missing.
    context->engine->getLink().connect();
    // The node gets its engine here and not when it is made, so the requests below have to come
    // after this line.
    context->adapterNode->setEngine (context->engine.get());

    // Who is the adapter? Whatever the answer, the first supervision cycle probes it.
    auto& adapter = *context->adapterNode;

    // Each request is made only if the one before it was answered. A silent adapter therefore
    // costs one failed request, not three.
    if (adapter.readVersions() && adapter.readNameText())
    {
        // The local text is dropped. The read is made for the serial the node itself keeps, which
        // the cloud check asks for later.
        juce::String serial;
        adapter.readMicrophoneSerial (serial);
    }

    // Applied after good answers too, so the first cycle starts from the same state whether or not
    // the adapter replied.
    adapter.setOffline();
}

// A JUCE change message carries no value, and several may arrive merged into one. The level is
// therefore read from the node on arrival, so the latest one is applied. Messages from another
// source, or without a node, are ignored.
void MainController::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    auto* adapter = context->adapterNode.get();

    if (adapter != nullptr && source == &adapter->getLevelKnobBroadcaster())
        audio->applyPotentiometerLevel (adapter->getPotentiometerLevelDb());
}

void MainController::setMidiFeedback (MidiFeedback* feedback)
{
    // Only the address is kept, so the caller has to keep the object alive for as long as it is
    // set here.
    context->midi = feedback;
}

void MainController::setCloseExtraWindows (std::function<void()> hook)
{
    groups->setCloseExtraWindows (std::move (hook));
}

juce::ChangeBroadcaster& MainController::getCommandsRanBroadcaster()
{
    return context->commandsRan;
}

void MainController::runOnControllerThread (std::function<void()> work, std::function<void()> done)
{
    context->runOnControllerThread ("page command", std::move (work), std::move (done));
}

// Nothing comes back to the caller: the text read is dropped and only the node's own state is
// refreshed. The node is looked up when the command runs, since it may have changed since the
// request.
void MainController::requestMicrophoneSerial()
{
    context->runOnControllerThread ("microphone serial",
                                    [this]
                                    {
                                        if (auto* adapter = context->adapterNode.get())
                                        {
                                            juce::String serial;
                                            adapter->readMicrophoneSerial (serial);
                                        }
                                    });
}

void MainController::readMicrophoneSerial (std::function<void (const juce::String& serial)> done)
{
    // The two functions below share this text: the first fills it, the second reports it. It
    // starts as the default serial, so without an adapter node the default is both stored in the
    // group and handed to the callback.
    auto serial = std::make_shared<juce::String> (KNetAdapterNode::defaultSerial);
    context->runOnControllerThread (
        "microphone serial of the calibration",
        [this, serial]
        {
            if (auto* adapter = context->adapterNode.get())
                adapter->readMicrophoneSerial (*serial);

            // A change of the setup like any other (made at once here, on the controller thread).
            context->changeSetup ("microphone serial of the group",
                                  [this, stored = MicrophoneFiles::storedSerialFor (*serial)]
                                  {
                                      // The group is the one active when the change is made. It
                                      // receives the stored form of the serial, while the callback
                                      // below receives the serial as it was read.
                                      if (auto* group = context->getActiveGroup())
                                          group->setMicrophoneSerial (stored);
                                  });
        },
        [serial, done = std::move (done)]
        {
            if (done != nullptr)
                done (*serial);
        });
}

void MainController::writeMicrophoneSerial (const juce::String& serial)
{
    // The serial is captured by value, because the caller's string may be gone by the time the
    // command runs. The caller is not told whether the write succeeded.
    context->runOnControllerThread ("microphone serial written",
                                    [this, serial]
                                    {
                                        if (auto* adapter = context->adapterNode.get())
                                            adapter->writeMicrophoneSerial (serial);
                                    });
}

//==============================================================================
// Setups
void MainController::loadLastUsedSetupAsync (std::function<void (bool read)> done)
{
    document->loadLastUsedSetupOn (std::move (done));
}
void MainController::newSetup()
{
    document->newSetup();
}
juce::String MainController::loadLastUsedSetupPath()
{
    return document->lastUsedSetupPath();
}
// The result is the return value, so the caller is held up until the file has been read.
// readSetupAsync gives the result to a function instead, which suits a window or a slow share
// better.
bool MainController::ReadSetup (const juce::String& path)
{
    return document->readSetupFile (path);
}
void MainController::readSetupAsync (const juce::String& path, std::function<void (bool read)> done)
{
    document->readSetupFileOn (path, std::move (done));
}
bool MainController::WriteSetup (const juce::String& path, bool duplicate)
{
    return document->writeSetupFile (path, duplicate);
}
// Differs from WriteSetup only in the third argument, which is passed as true here and left out
// there.
bool MainController::saveSetup (const juce::String& path, bool duplicate)
{
    return document->writeSetupFile (path, duplicate, true);
}
juce::StringArray MainController::getSetupReadDamage() const
{
    return document->getReadDamage();
}
void MainController::importTemplateSetupAsync (std::function<void (bool read)> done)
{
    document->importTemplateOn (std::move (done));
}
bool MainController::hasTemplateSetup() const
{
    return document->templateExists();
}
bool MainController::importOldVersionSetup (const juce::String& path)
{
    return document->importOlderVersion (path);
}
void MainController::importOldVersionSetupAsync (const juce::String& path, std::function<void (bool read)> done)
{
    document->importOlderVersionOn (path, std::move (done));
}
bool MainController::zipSetupToDesktop (const juce::String& target, const std::function<bool()>& stopped)
{
    return document->archiveToDesktop (target, stopped);
}
void MainController::createApplicationFolders()
{
    document->makeApplicationFolders();
}
// Makes the same call as createApplicationFolders and as initialise, so making the folders has to
// tolerate being repeated.
void MainController::createApplicationFoldersAgain()
{
    document->makeApplicationFolders();
}
juce::StringArray MainController::getRecentFiles() const
{
    return document->getRecentFiles();
}
juce::File MainController::getActiveGroupDataFolder() const
{
    return document->activeGroupDataFolder();
}
// May still be false while isReady is true, because readiness does not wait for the start-up read.
bool MainController::isSetupLoaded() const
{
    return document->hasLoadedSetup();
}
juce::String MainController::getSetupPath() const
{
    return document->getSetupPath();
}
juce::String MainController::getSetupFileName() const
{
    return document->getSetupFileName();
}
juce::String MainController::getSystemFolder() const
{
    return document->getFolders().getSystemFolder().getFullPathName();
}
juce::String MainController::getSetupFilesFolder() const
{
    return document->getFolders().getSetupFilesFolder().getFullPathName();
}
juce::String MainController::getCalibrationFolder() const
{
    return document->getFolders().getCalibrationFolder().getFullPathName();
}
juce::String MainController::getVersionText() const
{
    return context->getVersionText();
}

// Without an active group the answer is false, which a caller cannot tell from a group that has
// the option switched off.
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

// Without an active group the three arguments keep the values they came with, so the caller should
// set them first. For example, a signal preset to 0 is still 0 afterwards.
void MainController::getReferenceLevel (int& signal, int& target, float& calibrated) const
{
    if (const auto* group = getActiveGroup())
        group->getLoudness (signal, target, calibrated);
}

void MainController::setReferenceLevel (int signal, int target, float calibrated)
{
    // Without an active group the values are dropped and the caller is not told.
    if (auto* group = getActiveGroup())
        group->setLoudness (signal, target, calibrated);
}

// The calibration folder
void MainController::CopyRoomFitFiles()
{
    calibration->CopyRoomFitFiles();
}
// Differs from the method above only in the case of its first letter. This one takes a function to
// call when it is done.
void MainController::copyRoomFitFiles (std::function<void()> done)
{
    calibration->copyRoomFitFiles (std::move (done));
}
bool MainController::isRoomOptInstalled() const
{
    return calibration->isRoomOptInstalled();
}
void MainController::deleteMeasurementFiles()
{
    calibration->deleteMeasurementFiles();
}
void MainController::deleteCalibrationFiles()
{
    calibration->deleteCalibrationFiles();
}
// This and the next three helpers call CalibrationFolder without an object, so they use nothing of
// the controller and depend on no initialisation.
bool MainController::copyFile (const juce::File& from, const juce::File& to)
{
    return CalibrationFolder::copyFile (from, to);
}
bool MainController::copyFileWithExtension (const juce::File& from, const juce::File& to, const juce::String& wildcard)
{
    return CalibrationFolder::copyFileWithExtension (from, to, wildcard);
}
bool MainController::deleteFilesWithExtension (const juce::File& folder, const juce::String& wildcard)
{
    return CalibrationFolder::deleteFilesWithExtension (folder, wildcard);
}
bool MainController::createDirectoryIfMissing (const juce::File& path)
{
    return CalibrationFolder::createDirectoryIfMissing (path);
}

//==============================================================================
// Cloud
void MainController::initCloudUrls()
{
    // Repeats the step made in initialise, with the calibration folder asked for again.
    cloud->initialise (document->getFolders().getCalibrationFolder());
}
// The flag is passed by address and can only be read on the other side, so the caller sets it and
// must keep it alive until the call returns.
void MainController::updateLoginState (const std::atomic<bool>* cancel)
{
    cloud->updateLoginState (cancel);
}
juce::String MainController::getUserLoginInfo (const juce::String& id)
{
    return cloud->getUserLoginInfo (id);
}
juce::String MainController::insertNonLoggedUser (const juce::String& name)
{
    return cloud->insertNonLoggedUser (name);
}
juce::String MainController::openCloudSetup()
{
    return cloud->openCloudSetup();
}
bool MainController::checkCloudServer (const std::atomic<bool>* cancel)
{
    return cloud->checkCloudServer (cancel);
}
juce::String MainController::locateMicrophoneFile (const juce::String& mode, const juce::String& serial,
                                                   const std::atomic<bool>* cancel)
{
    return cloud->locateMicrophoneFile (mode, serial, cancel);
}
juce::String MainController::getLoginState() const
{
    // This method, isLoggedIn and getUserName each ask for the account state afresh. Values from
    // two calls may belong to different moments if a login ends in between.
    return cloud->getAccountState().loginState;
}
bool MainController::getStayLoggedIn() const
{
    return cloud->getStayLoggedIn();
}
bool MainController::isLoggedIn() const
{
    return cloud->getAccountState().loggedIn;
}
juce::String MainController::getUserName() const
{
    return cloud->getAccountState().userName;
}
juce::String MainController::getRoomCalibrationRoot() const
{
    return cloud->getUrls().roomCalibrationRoot;
}
// Returns a reference, not ownership. It must not be kept beyond the life of the controller.
HttpClient& MainController::getHttpClient() const
{
    return cloud->getHttpClient();
}
juce::String MainController::getWindowsUserName() const
{
    return cloud->getWindowsUserName();
}

void MainController::checkMicrophoneFile (const juce::String& serial)
{
    // Before initialise there is no adapter node, and the request is then dropped.
    if (context->adapterNode != nullptr)
        cloud->checkMicrophoneFile (serial, *context->adapterNode);
}

//==============================================================================
// Measurement, calibration results and pairs
bool MainController::setCaptureFileName (const juce::String& name)
{
    return calibration->setCaptureFileName (name);
}
bool MainController::startMeasurement (float levelDb, KNetDevice* device, bool flat)
{
    return calibration->startMeasurement (levelDb, device, flat);
}
bool MainController::startWooferSystemMeasurement (float levelDb, KNetDevice* extension, bool d1, bool d2, bool d3)
{
    return calibration->startWooferSystemMeasurement (levelDb, extension, d1, d2, d3);
}
void MainController::addMeasurementToJob (KNetDevice* device, int position, double sweepLevelDb, bool useJson)
{
    calibration->addMeasurementToJob (device, position, sweepLevelDb, useJson);
}
void MainController::alignSymmetricPairDelays (float toleranceMs)
{
    calibration->alignSymmetricPairDelays (toleranceMs);
}
bool MainController::writeRoomOptInput (KNetDevice* device, KNetDevice* partner, int position, double sweepLevelDb)
{
    return calibration->writeRoomOptInput (device, partner, position, sweepLevelDb);
}
bool MainController::writeRoomFitRequest (KNetDevice* device, KNetDevice* partner, int position, double sweepLevelDb)
{
    return calibration->writeRoomFitRequest (device, partner, position, sweepLevelDb);
}
int MainController::applyRoomFitResults()
{
    return calibration->applyRoomFitResults();
}
void MainController::applyCalibrationResults (const juce::File& resultFile)
{
    calibration->applyCalibrationResults (resultFile);
}
void MainController::alignCalibrationDelays()
{
    calibration->alignCalibrationDelays();
}
bool MainController::writeRoomFitLevels()
{
    return calibration->writeRoomFitLevels();
}
ResponseReaders::Readout MainController::readRoomFitReply (KNetDevice& device, bool fromCalibrationFolder)
{
    return calibration->readRoomFitReply (device, fromCalibrationFolder);
}
// The device may be null, as in readInterimRoomFit, whereas readRoomFitReply takes a reference and
// so needs a device.
ResponseReaders::Readout MainController::readRoomFitText (KNetDevice* device, juce::String& progressText,
                                                          bool fromCalibrationFolder)
{
    return calibration->readRoomFitText (device, progressText, fromCalibrationFolder);
}
void MainController::readInterimRoomFit (
    std::function<void (const ResponseReaders::Readout& readout, const juce::String& progressText)> done)
{
    struct Interim
    {
        ResponseReaders::Readout readout;
        juce::String progressText;
    };

    // The shared pointer keeps the result alive between the two functions, which run one after the
    // other, when this method has long returned.
    auto interim = std::make_shared<Interim>();
    context->runOnControllerThread (
        "Interim result of the optimiser",
        [this, interim] { interim->readout = calibration->readRoomFitText (nullptr, interim->progressText, true); },
        [interim, done = std::move (done)]
        {
            // The arguments refer to the shared result, which goes away with these functions. A
            // callback that wants to keep them has to copy them.
            if (done != nullptr)
                done (interim->readout, interim->progressText);
        });
}
bool MainController::writeBassWeldConfig()
{
    return calibration->writeBassWeldConfig();
}
int MainController::readBassWeldResults()
{
    return calibration->readBassWeldResults();
}
void MainController::selectWooferSystemPair (const juce::String& serial, std::function<void (bool)> done)
{
    calibration->selectWooferSystemPair (serial, std::move (done));
}
void MainController::selectPhaseAlignmentPair (const juce::String& serial, std::function<void (bool)> done)
{
    calibration->selectPhaseAlignmentPair (serial, std::move (done));
}
bool MainController::prepareDevicesForNewLayout()
{
    return calibration->prepareDevicesForNewLayout();
}

//==============================================================================
// The system audio state
void MainController::applyVolume (float level)
{
    audio->applyVolume (level);
}
void MainController::setBassManagementBypass (bool on, bool fromRemote)
{
    audio->setBassManagementBypass (on, fromRemote);
}
void MainController::setCalibrationBypass (bool on)
{
    audio->setCalibrationBypass (on);
}
void MainController::setSystemStandby (bool standby)
{
    audio->setSystemStandby (standby);
}
bool MainController::standbyIfAutomaticShutDown()
{
    // The setup is bound by reference, and the question is put to it only if and when the audio
    // state calls the function.
    audio->standbyIfAutomaticShutDown ([&open = document->getOpenSetup()]
                                       { return open.automaticShutDownNotInPlace(); });
    // The result is true in every case and does not tell whether the system went to standby. The
    // same holds for wakeIfAutomaticPowerUp.
    return true;
}
bool MainController::wakeIfAutomaticPowerUp()
{
    audio->wakeIfAutomaticPowerUp();
    return true;
}
float MainController::getVolume() const
{
    return audio->getVolume();
}
bool MainController::getMute() const
{
    return audio->isMuted();
}
bool MainController::getDim() const
{
    return audio->isDimmed();
}
bool MainController::getBassManagementBypass() const
{
    return audio->isBassManagementBypassed();
}
bool MainController::getCalibrationBypass() const
{
    return audio->isCalibrationBypassed();
}
bool MainController::getSystemStandby() const
{
    return audio->isStandby();
}
// Reads the same value as getVolume. Mute, dim and the bass management bypass also have two
// getters each, and both ask the audio state the same question.
float MainController::getCurrentVolume() const
{
    return audio->getVolume();
}
bool MainController::isSystemMuted() const
{
    return audio->isMuted();
}
bool MainController::isSystemDimmed() const
{
    return audio->isDimmed();
}
bool MainController::isBassManagementBypassed() const
{
    return audio->isBassManagementBypassed();
}
bool MainController::isPotentiometerConnected() const
{
    return audio->isPotentiometerConnected();
}
int MainController::getActiveGroupNumber() const
{
    return groups->getActiveGroupNumber();
}
int MainController::getGroupCount() const
{
    return groups->getGroupCount();
}
float MainController::getPresetLevel (int which) const
{
    return groups->getPresetLevel (which);
}
void MainController::setVolume (float level, bool fromRemote)
{
    audio->setVolume (level, fromRemote);
}
void MainController::volumeUp()
{
    audio->volumeUp();
}
void MainController::volumeDown()
{
    audio->volumeDown();
}
void MainController::setMute (bool on, bool fromRemote)
{
    audio->setMute (on, fromRemote);
}
void MainController::setDim (bool on, bool fromRemote)
{
    audio->setDim (on, fromRemote);
}
// This form and the two below add a function to call when done; the forms above give no notice.
void MainController::setVolume (float level, bool fromRemote, std::function<void()> done)
{
    audio->setVolume (level, fromRemote, std::move (done));
}
void MainController::setMute (bool on, bool fromRemote, std::function<void()> done)
{
    audio->setMute (on, fromRemote, std::move (done));
}
void MainController::setDim (bool on, bool fromRemote, std::function<void()> done)
{
    audio->setDim (on, fromRemote, std::move (done));
}

//==============================================================================
// Groups
void MainController::activateGroup (int number, bool fromRemote)
{
    groups->activateGroup (number, fromRemote);
}
int MainController::getAskedGroupNumber() const
{
    return groups->getAskedGroupNumber();
}
void MainController::activatePreviousGroup()
{
    groups->activatePreviousGroup();
}
void MainController::activateNextGroup()
{
    groups->activateNextGroup();
}
void MainController::resendAllDeviceSettings()
{
    groups->resendAllDeviceSettings();
}
void MainController::addGroup()
{
    groups->addGroup();
}
void MainController::deleteActiveGroup (std::function<void()> done)
{
    groups->deleteActiveGroup (std::move (done));
}
void MainController::duplicateActiveGroup (std::function<void()> done)
{
    groups->duplicateActiveGroup (std::move (done));
}
// The name is passed by non-const reference, so it may come back changed. renameActiveGroup gives
// the accepted flag and the name to its callback instead.
int MainController::RenameGroup (juce::String& newName)
{
    return groups->RenameGroup (newName);
}
void MainController::renameActiveGroup (const juce::String& newName,
                                        std::function<void (bool accepted, const juce::String& name)> done)
{
    groups->renameActiveGroup (newName, std::move (done));
}
void MainController::relabelDevices()
{
    groups->relabelDevices();
}
void MainController::soloDevice (const juce::String& serial, bool exclusive, std::function<void()> done)
{
    groups->soloDevice (serial, exclusive, std::move (done));
}
void MainController::muteDevice (const juce::String& serial, bool exclusive, std::function<void()> done)
{
    groups->muteDevice (serial, exclusive, std::move (done));
}
void MainController::setDeviceLayoutState (const juce::String& serial, const juce::String& state)
{
    groups->setDeviceLayoutState (serial, state);
}
void MainController::clearSoloMute (std::function<void()> done)
{
    groups->clearSoloMute (std::move (done));
}
void MainController::setReferenceLevelActive (bool on, std::function<void()> done)
{
    groups->setReferenceLevelActive (on, std::move (done));
}
// The pointer is not the caller's to delete. To ask only whether a device exists, hasDevice is
// better, as it can answer from a snapshot.
KNetDevice* MainController::findDeviceBySerialText (const juce::String& serial)
{
    return groups->findDeviceBySerialText (serial);
}
bool MainController::hasDevice (const juce::String& serial)
{
    // Asked while the controller thread may be busy with a whole sequence: the devices
    // it handed over last answer.
    if (const auto viewed = context->viewedSnapshot())
        return viewed->findDevice (serial) != nullptr;

    // Without a snapshot the live devices are searched instead.
    return findDeviceBySerialText (serial) != nullptr;
}

//==============================================================================
// The menu bar's changes of the open setup
void MainController::setAutomaticPowerUp (bool on)
{
    document->setAutomaticPowerUp (on);
}
void MainController::setAutomaticShutDown (bool on)
{
    document->setAutomaticShutDown (on);
}
void MainController::setKnobEnabled (bool on)
{
    document->setKnobEnabled (on);
}
void MainController::setLedState (int ledOff)
{
    document->setLedState (ledOff);
}
// The callback receives a level of its own, so a display should show that one and not assume it
// equals the level asked for.
void MainController::setLevelLimit (float dB, std::function<void (float stored)> done)
{
    document->setLevelLimit (dB, std::move (done));
}
void MainController::setPresetLevel (int which, float dB, std::function<void()> done)
{
    document->setPresetLevel (which, dB, std::move (done));
}

//==============================================================================
// Devices
bool MainController::factoryResetGroupDevices()
{
    return devices->factoryResetGroupDevices();
}
bool MainController::replaceDevice (KNetDevice* oldDevice, KNetDevice* newDevice)
{
    return devices->replaceDevice (oldDevice, newDevice);
}

//==============================================================================
// Supervision and queries
void MainController::supervise()
{
    // Uses runOnBus, while the other work queued in this class uses runOnControllerThread.
    context->runOnBus ("Refresh of the states", [this] { supervision->supervise(); });
}
// The list belongs to the caller, the devices in it do not: the pointers become invalid once a
// device is removed from the setup.
std::vector<KNetDevice*> MainController::copyDeviceList()
{
    return context->copyDeviceList();
}
bool MainController::isReady() const
{
    return context->ready.load();
}
bool MainController::isSupervisionEnabled() const
{
    return context->supervisionEnabled.load();
}
bool MainController::isNetworkRefreshRequested() const
{
    return supervision->isNetworkRefreshRequested();
}
void MainController::requestNetworkRefresh()
{
    supervision->requestNetworkRefresh();
}
// Null until initialise has run, and owned by the context. Each run of initialise makes a new node
// and a new engine, so neither pointer should be stored.
KNetAdapterNode* MainController::getAdapterNode() const
{
    return context->adapterNode.get();
}
kvnKNetEngine* MainController::getEngine() const
{
    return context->engine.get();
}
SpeakerGroup* MainController::getActiveGroup() const
{
    return context->getActiveGroup();
}

// Judges the level as -1 for too low, 0 for usable and 1 for too high. A missing adapter also
// gives -1, so the caller sees it as a silent microphone.
int MainController::checkMicrophoneLevel() const
{
    const auto* adapter = context->adapterNode.get();

    if (adapter == nullptr)
        return -1;

    // Each offset is cut to a whole number before the addition, so 1.6 and 1.7 add 2 and not 3.
    const int x = adapter->getMicrophoneLevelDb() + static_cast<int> (adapter->getMicrophoneOffset (1)) +
                  static_cast<int> (adapter->getMicrophoneOffset (2)) + microphoneLevelOffsetDb;

    // The lower limit itself counts as too low, while the upper limit below still counts as
    // usable.
    if (x <= microphoneTooLow)
        return -1;

    return x > microphoneTooHigh ? 1 : 0;
}

// Returns false without an adapter node and then leaves both arguments as they were.
bool MainController::getMicrophoneLevels (int& level, int& peak) const
{
    const auto* adapter = context->adapterNode.get();

    if (adapter == nullptr)
        return false;

    // The same sum as in checkMicrophoneLevel, so the level shown matches the verdict; change both
    // together. With a sum of -2, a level of -40 becomes -42 and a peak of -30 becomes -32.
    const int offsets = static_cast<int> (adapter->getMicrophoneOffset (1)) +
                        static_cast<int> (adapter->getMicrophoneOffset (2)) + microphoneLevelOffsetDb;
    level = adapter->getMicrophoneLevelDb() + offsets;
    peak = adapter->getMicrophonePeakDb() + offsets;
    return true;
}

// Without an engine both arguments stay untouched and nothing reports it, so the caller should
// preset them.
void MainController::getCaptureLevel (double& peak, double& mean) const
{
    if (context->engine != nullptr)
        context->engine->getCaptureLevel (peak, mean);
}

bool MainController::isCaptureLongEnough() const
{
    // The count has to exceed the limit: a capture of exactly longCaptureSamples is not long
    // enough, and neither is one without an engine.
    return context->engine != nullptr && context->engine->getCapturedSampleCount() > longCaptureSamples;
}
