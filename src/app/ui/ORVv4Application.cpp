#include "app/ui/ORVv4Application.h"

#include "OrvVersion.h"
#include "app/ui/BareXServer.h"
#include "app/ui/SetupSummaryView.h"
#include "app/ui/Utils.h"

namespace
{
/** Settings are written this long after the last change, and at shutdown. */
constexpr int settingsSaveDelayMs = 3000;

/** The open setup until the controller is wired to the window: none loaded, no template. */
class NoSetup final : public SetupSource
{
public:
    bool isSetupLoaded() const override { return false; }
    bool templateExists() const override { return false; }
    bool importTemplateSetup() override { return false; }
    void loadLastUsedSetup() override {}
    State getState() const override { return {}; }
};
} // namespace

ORVv4Application::ORVv4Application()
{
    prepareBareXServer(); // a display without a window manager (Xvfb) still gets working windows
}

const juce::String ORVv4Application::getApplicationName()
{
    return orv::applicationName;
}

const juce::String ORVv4Application::getApplicationVersion()
{
    return orv::versionString;
}

void ORVv4Application::initialise (const juce::String&)
{
    juce::PropertiesFile::Options options;
    options.applicationName = getApplicationName();
    options.filenameSuffix = "cfg";
    options.folderName = "Korvan";
    options.osxLibrarySubFolder = "Application Support";
    options.commonToAllUsers = true;
    options.millisecondsBeforeSaving = settingsSaveDelayMs;
    options.storageFormat = juce::PropertiesFile::storeAsXML;
    properties = std::make_unique<juce::ApplicationProperties>();
    properties->setStorageParameters (options);
    auto& settings = *properties->getUserSettings();

    Utils::ApplyLanguageFrom (settings);
    setup = std::make_unique<NoSetup>();

    PageFactory pages;
    pages.add (PageIds::monitorController, [this] { return std::make_unique<SetupSummaryView> (*setup); });

    auto content = std::make_unique<MainComponent> (settings, *setup, prompts, std::move (pages));
    mainWindow = std::make_unique<MainWindow> (juce::String ("ORV4  ") + orv::versionString, settings,
                                               std::move (content), [this] { systemRequestedQuit(); });
}

void ORVv4Application::shutdown()
{
    if (mainWindow != nullptr && mainWindow->isVisible())
        mainWindow->storeBounds();

    Utils::DeleteAllWindows();
    mainWindow.reset();
    properties.reset();
    setup.reset();
}

void ORVv4Application::systemRequestedQuit()
{
    quit();
}
