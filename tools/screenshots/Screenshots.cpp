// Renders every window, box, panel and page of the program, and every menu of the menu bar open, in
// both themes into PNG files: orv4_screenshots [output folder, default build/screenshots].
// Each of them is also put through the rendered-bounds check (RenderedBounds), in every language the
// program carries, in both themes, with the main window at its start and at its minimum size; the
// run fails with the list of offenders when any text is cut off or any control lies outside its
// parent. Runs headless under Xvfb (scripts/test.sh); the README shows pictures from it.

#include "Shots.h"
#include "WooferSystemShots.h"
#include "app/LanguageTables.h"
#include "app/SetupSource.h"
#include "app/TranslationText.h"
#include "app/ui/BareXServer.h"
#include "app/ui/ControllerSetupSource.h"
#include "app/ui/HelpComponent.h"
#include "app/ui/InfoPanel.h"
#include "app/ui/Language.h"
#include "app/ui/MainMenuBar.h"
#include "app/ui/MainWindow.h"
#include "app/ui/ORVAbout.h"
#include "app/ui/SetupSummaryView.h"
#include "calibration/FlatResponse.h"
#include "calibration/ui/AcousticEditorComponent.h"
#include "calibration/ui/CalibrateComponent.h"
#include "calibration/ui/OptimizationProgressWindow.h"
#include "calibration/ui/ProfilerComponent.h"
#include "calibration/ui/RefCalComponent.h"
#include "calibration/ui/RoDorComponent.h"
#include "calibration/ui/RoomFit2ProgressWindow.h"
#include "calibration/ui/RoomFitDefinition.h"
#include "calibration/ui/SyncTuneComponent.h"
#include "cloud/CurlHttpClient.h"
#include "cloud/ui/CloudLogin.h"
#include "cloud/ui/CloudSetupListPage.h"
#include "cloud/ui/CloudSupport.h"
#include "control/MainViewLayout.h"
#include "control/midi/MidiHandler.h"
#include "control/ui/AdapterInfoComponent.h"
#include "control/ui/FirmwareUpdateProgressWindow.h"
#include "control/ui/MidiSettingsComponent.h"
#include "control/ui/MonitorControllerComponent.h"
#include "controller/GroupSettingsOperations.h"
#include "controller/MainController.h"
#include "layout/DeviceWindowTitles.h"
#include "layout/ui/CreateLayoutComponent.h"
#include "layout/ui/DeviceWindowOpener.h"
#include "layout/ui/EditGroupComponent.h"
#include "layout/ui/GroupPresetInfoComponent.h"
#include "layout/ui/HexTestComponent.h"
#include "platform/PlatformInfo.h"
#include "platform/PromptService.h"
#include "resources/EmbeddedResources.h"
#include "settings/ui/DeviceControlComponent.h"
#include "settings/ui/DeviceSettingsDialogs.h"
#include "settings/ui/DeviceSettingsFrame.h"
#include "settings/ui/StoreSettingsComponent.h"
#include "settings/ui/TestControlsComponent.h"
#include "sim/PlacedNetwork.h"
#include "sim/Scenario.h"
#include "sim/SimDeviceFactory.h"
#include "sim/SimMidiController.h"
#include "sim/SimNetwork.h"
#include "sim/SimPowerMate.h"
#include "sim/SimulatedController.h"
#include "sim/cloud/CloudServer.h"
#include "ui/JucePromptService.h"
#include "ui/KorvanLookAndFeel.h"
#include "ui/TextRoom.h"
#include "ui/Utils.h"
#include "ui/WindowWrapper.h"

#include <iostream>
#include <map>
#include <tuple>

namespace
{
/** The look and feel of the theme ("dark" or "light"). */
KorvanLookAndFeel lookAndFeelFor (const juce::String& theme)
{
    return KorvanLookAndFeel (KorvanLookAndFeel::isDarkThemeName (theme)
                                  ? juce::LookAndFeel_V4::getDarkColourScheme()
                                  : juce::LookAndFeel_V4::getLightColourScheme());
}

/** A controller on the scenario's simulated network with every device placed and in the group, as
    a user sees it after laying the room out; nullptr (the reason printed) when the scenario cannot
    be read. */
std::unique_ptr<sim::SimulatedController> placedController (const juce::String& scenarioName)
{
    sim::Scenario scenario;
    const auto loaded =
        scenario.loadFromFile (sim::Scenario::findDataDirectory().getChildFile ("scenarios/" + scenarioName + ".json"));

    if (loaded.failed())
    {
        std::cerr << scenarioName << ": " << loaded.getErrorMessage() << '\n';
        return nullptr;
    }

    auto simulated = std::make_unique<sim::SimulatedController> (scenario.makeNetwork(), scenario.makePowerMate(),
                                                                 "orv-screenshots");
    sim::placeDiscoveredDevices (**simulated);
    // A name a user gives (the default "Group" reads as a word of the English table).
    (*simulated)->getGroupSettings().setGroupName ("Control Room");
    return simulated;
}

/** A setup as the main view shows it after start-up on the simulated network. */
class SampleSetup final : public SetupSource
{
public:
    bool isSetupLoaded() const override { return true; }
    bool templateExists() const override { return false; }
    void importTemplateSetup (std::function<void (bool imported)> done) override { done (false); }
    void loadLastUsedSetup (std::function<void()> done) override { done(); }
    void whenSetupRead (std::function<void()> then) override { then(); }
    State getState() const override { return {true, "Control Room", 5, 5, 2}; }
};

/** The controls every page draws with, in their states. */
class SampleControls final : public juce::Component
{
public:
    SampleControls()
    {
        for (auto* button : {&off, &on, &disabled, &left, &right})
            addAndMakeVisible (button);

        on.setToggleState (true, juce::dontSendNotification);
        // Made while the theme is JUCE's default look and feel: the mute button's "on" colour.
        on.setColour (juce::TextButton::buttonOnColourId, findColour (KorvanLookAndFeel::alertColourId));
        disabled.setEnabled (false);
        left.setConnectedEdges (juce::Button::ConnectedOnRight);
        right.setConnectedEdges (juce::Button::ConnectedOnLeft);

        master.setName (KorvanLookAndFeel::masterSliderName);
        master.setSliderStyle (juce::Slider::LinearVertical);
        master.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
        master.setRange (-130.0, 0.0);
        master.setValue (-30.0);
        addAndMakeVisible (master);

        other.setSliderStyle (juce::Slider::LinearHorizontal);
        other.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
        other.setValue (0.4);
        addAndMakeVisible (other);

        combo.addItemList ({TRANS ("Solo"), TRANS ("Mute"), TRANS ("Info"), TRANS ("Edit")}, 1);
        combo.setSelectedId (1);
        addAndMakeVisible (combo);
        label.setText ("Control Room", juce::dontSendNotification);
        addAndMakeVisible (label);
    }

    void paint (juce::Graphics& g) override { g.fillAll (findColour (juce::ResizableWindow::backgroundColourId)); }

    void resized() override
    {
        // The row's buttons as wide as their texts need in the language in use, at least 100.
        int x = 20;

        for (auto* button : {&off, &on, &disabled})
        {
            button->setBounds (x, 20, 100, 30);
            button->setSize (juce::jmax (100, TextRoom::buttonWidth (*button)), 30);
            x = button->getRight() + 10;
        }

        left.setBounds (20, 70, 80, 30);
        right.setBounds (100, 70, 80, 30);
        combo.setBounds (20, 120, 160, 26);
        label.setBounds (20, 160, 160, 24);
        other.setBounds (20, 200, 300, 30);
        master.setBounds (juce::jmax (350, x), 20, 46, 240); // right of the row
    }

private:
    juce::TextButton off{TRANS ("Mute")}, on{TRANS ("Mute")}, disabled{TRANS ("Dim")}, left{"Group 1"},
        right{"Group 2"};
    juce::Slider master, other;
    juce::ComboBox combo;
    juce::Label label;
};

bool takeAlert (Shots& shots, const juce::String& name, const juce::String& title, const juce::String& message,
                juce::MessageBoxIconType icon, const juce::StringArray& buttons)
{
    juce::AlertWindow alert (title, message, icon);

    for (int i = 0; i < buttons.size(); ++i)
        alert.addButton (buttons[i], i);

    return shots.take (alert, name);
}

/** The main view's grid keeps cells of at least its floor in every language at every size of the
    main window: the left column's texts take more lines rather than the grid's room. */
void checkGridFloor (Shots& shots, MonitorControllerComponent& view, const juce::String& name)
{
    const auto& grid = view.getHexLayout();

    if (grid.isVisible() && grid.getCellHeight() < MainViewLayout::gridCellFloor)
        shots.addOffender (name, "the grid's cells are " + juce::String (grid.getCellHeight()) +
                                     " px high, below the floor of " + juce::String (MainViewLayout::gridCellFloor) +
                                     " px (" + juce::String (grid.getRingCount()) + " rings in " +
                                     grid.getBounds().toString() + ", the left column " +
                                     juce::String (view.getMuteAllButton().getWidth()) + " px wide)");
}

/** The main control view of a controller on the scenario's simulated network, every device placed
    and in the group, its cells refreshed as the view's timer does. */
bool renderMainView (Shots& shots, const juce::String& scenarioName)
{
    const auto simulated = placedController (scenarioName);

    if (simulated == nullptr)
        return false;

    bool ok = false;
    {
        auto& controller = **simulated;
        controller.setVolume (-24.0f, true);

        auto lookAndFeel = lookAndFeelFor (shots.theme());
        ScriptedPromptService prompts;
        MonitorControllerComponent::Options options;
        options.updateNoticeDelayMs = 0;
        options.focusDelayMs = 0;
        {
            MonitorControllerComponent view (controller, prompts, options);
            view.setLookAndFeel (&lookAndFeel);
            view.setBounds (shots.pageBounds());
            juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
            view.updateStatusText();
            view.timerCallback();
            ok = shots.take (view, "mainview-" + scenarioName);
            checkGridFloor (shots, view, "mainview-" + scenarioName);
            view.setLookAndFeel (nullptr);
        }
    }
    return ok;
}

/** The layout page on the network of every model in the size the main window gives it: the wizard
    with every device still in the UnPlaced cell and with half of them placed on a 5.1 layout, and
    the page editing a layout of every device. */
bool renderLayoutPages (Shots& shots)
{
    const struct
    {
        const char* name;
        int placed; // devices placed before the page opens
        bool editLayout;
    } layouts[] = {{"empty", 0, false}, {"half-placed", 5, false}, {"edit", std::numeric_limits<int>::max(), true}};

    sim::Scenario scenario;
    scenario.loadFromFile (sim::Scenario::findDataDirectory().getChildFile ("scenarios/all-models.json"));
    auto lookAndFeel = lookAndFeelFor (shots.theme());
    bool ok = true;

    for (const auto& shot : layouts)
    {
        sim::SimulatedController simulated (scenario.makeNetwork(), scenario.makePowerMate(), "orv-screenshots");
        auto& controller = *simulated;
        sim::placeDiscoveredDevices (controller, shot.placed);
        ScriptedPromptService prompts;
        CreateLayoutComponent::Options options;
        options.editLayoutMode = shot.editLayout;
        CreateLayoutComponent page (controller, prompts, options);
        page.setLookAndFeel (&lookAndFeel);

        if (!shot.editLayout)
            page.getLayoutStyleBox().setText ("5.1", juce::sendNotificationSync);

        page.setBounds (shots.pageBounds());
        page.updateDeviceLists();
        ok &= shots.take (page, juce::String ("layout-") + shot.name);
        page.setLookAndFeel (nullptr);
    }

    return ok;
}

/** The group settings page on the demo room, every device placed and in the group. */
bool renderGroupPage (Shots& shots)
{
    const auto simulated = placedController ("demo");

    if (simulated == nullptr)
        return false;

    auto& controller = **simulated;
    ScriptedPromptService prompts;
    EditGroupComponent page (controller, prompts);
    page.setBounds (shots.pageBounds());
    page.getNameEditor().setText ("Front Wall", false);
    return shots.take (page, "group-page");
}

/** The group summary dialog on the demo room, viewing and then editing the description, in the
    window the menu opens it in. */
bool renderGroupSummary (Shots& shots)
{
    const auto simulated = placedController ("demo");

    if (simulated == nullptr)
        return false;

    auto& controller = **simulated;
    controller.getGroupSettings().setDescription ("Mix position, microphone at ear height.");
    auto content = std::make_unique<GroupPresetInfoComponent> (controller, [] {});
    auto& panel = *content;
    WindowWrapper window (
        std::move (content), TRANS ("Group Preset Summary"),
        juce::LookAndFeel::getDefaultLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId));
    window.setUsingNativeTitleBar (false);
    window.setContentComponentSize (MainMenuBar::summaryDialogWidth, MainMenuBar::summaryDialogHeight);
    bool ok = shots.take (window, "group-summary");
    panel.buttonClicked (&panel.getEditButton());
    ok &= shots.take (window, "group-summary-editing");
    window.setVisible (false);
    return ok;
}

/** The phase alignment page on the room of every model, its first two subwoofers paired with the
    first two monitors by clicks as the user makes them, so that the cells show "[1]" and "[2]". */
bool renderSyncTunePage (Shots& shots)
{
    const auto simulated = placedController ("all-models");

    if (simulated == nullptr)
        return false;

    auto& controller = **simulated;
    auto lookAndFeel = lookAndFeelFor (shots.theme());
    ScriptedPromptService prompts;
    SyncTuneComponent page (controller, prompts);
    page.setLookAndFeel (&lookAndFeel);
    page.setBounds (shots.pageBounds());

    juce::StringArray subwoofers, monitors;

    for (const auto& device : controller.makeSnapshot().devices)
        if (device.inGroup && device.kind == ModelTraits::Kind::subwoofer && device.className.startsWith ("Subwoofer"))
            subwoofers.add (device.serial);
        else if (device.inGroup && device.kind == ModelTraits::Kind::monitor)
            monitors.add (device.serial);

    for (int pair = 0; pair < 2 && pair < subwoofers.size() && pair < monitors.size(); ++pair)
    {
        page.pairDevice (subwoofers[pair]);
        page.pairDevice (monitors[pair]);
    }

    const bool ok = shots.take (page, "synctune-page");
    page.setLookAndFeel (nullptr);
    return ok;
}

/** The woofer-system page on the network of every model: the woofer extension paired with the
    Q207B, in the complementary mode and in the continuous-directivity mode. */
bool renderWooferSystemPage (Shots& shots)
{
    const auto simulated = placedController ("all-models");

    if (simulated == nullptr)
        return false;

    auto& controller = **simulated;
    KNetDevice* extension = nullptr;
    KNetDevice* monitor = nullptr;

    for (auto* device : controller.copyDeviceList())
    {
        if (device->getModel() != nullptr)
            device->getModel()->setGroupOn (true);
        if (device->getModelName() == "R602A")
            extension = device;
        if (device->getModelName() == "Q207B")
            monitor = device;
    }

    if (extension != nullptr && monitor != nullptr)
    {
        controller.selectWooferSystemPair (extension->getDisplayModelName());
        controller.selectWooferSystemPair (monitor->getDisplayModelName());
        simulated->runCommands();
    }

    auto lookAndFeel = lookAndFeelFor (shots.theme());
    ScriptedPromptService prompts;
    RoDorComponent::Options options;
    options.localOptimiserInstalled = [] { return true; };
    RoDorComponent page (controller, prompts, options);
    page.setLookAndFeel (&lookAndFeel);
    page.setBounds (shots.pageBounds());
    bool ok = shots.take (page, "woofer-page");
    page.getModeBox().setSelectedId (2, juce::sendNotificationSync);
    ok &= shots.take (page, "woofer-page-directivity");
    page.setLookAndFeel (nullptr);
    return ok;
}

/** The standard loudness page on the demo room, a monitor soloed for the measurement. */
bool renderReferenceLevelPage (Shots& shots)
{
    const auto simulated = placedController ("demo");

    if (simulated == nullptr)
        return false;

    auto& controller = **simulated;
    auto lookAndFeel = lookAndFeelFor (shots.theme());
    ScriptedPromptService prompts;
    RefCalComponent page (controller, prompts);
    page.setLookAndFeel (&lookAndFeel);
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50); // the first standard arrives

    for (const auto& device : controller.makeSnapshot().devices)
        if (device.inGroup && device.kind == ModelTraits::Kind::monitor)
        {
            page.pressDevice (device);
            break;
        }

    page.setBounds (shots.pageBounds());
    const bool ok = shots.take (page, "reference-level-page");
    page.setLookAndFeel (nullptr);
    return ok;
}

/** The device settings pages on the default simulated network: the store page in its window, the
    test-signal window, the information panel and the two monitor dialogs. */
bool renderSettingsPages (Shots& shots)
{
    const auto simulated = placedController ("all-models");

    if (simulated == nullptr)
        return false;

    auto& controller = **simulated;
    ScriptedPromptService prompts;
    SnapshotPublisher snapshots (controller);
    const auto now = snapshots.get();
    const auto background =
        juce::LookAndFeel::getDefaultLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId);

    const auto find = [&now] (const char* className) -> const ControllerSnapshot::Device*
    {
        for (const auto& d : now->devices)
            if (d.className == className)
                return &d;

        return nullptr;
    };

    const auto shootWindow = [&shots, &background] (std::unique_ptr<juce::Component> content, const juce::String& title,
                                                    int w, int h, const juce::String& name)
    {
        WindowWrapper window (std::move (content), title, background);
        window.setUsingNativeTitleBar (false);
        window.setBounds (0, 0, w, h + window.getTitleBarHeight());
        window.widenForTitle (MainComponent::startWidth); // as Utils::ShowInWindow does
        juce::MessageManager::getInstance()->runDispatchLoopUntil (100);
        const bool written = shots.take (window, name);
        window.setVisible (false);
        return written;
    };
    const auto shoot = [&shots] (juce::Component& c, const juce::String& name)
    {
        juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
        return shots.take (c, name);
    };

    StoreSettingsComponent::Services store;
    store.controller = &controller;
    store.prompts = &prompts;
    auto storePage = std::make_unique<StoreSettingsComponent> (store);
    auto* page = storePage.get();
    page->getStoredSwitchReader().waitUntilIdle (5000);
    bool ok = shootWindow (std::move (storePage), TRANS ("Store Group Settings to the Monitors"),
                           juce::jmax (StoreSettingsComponent::width, page->getWidth()),
                           juce::jmax (StoreSettingsComponent::height, page->getHeight()), "store-settings");

    const auto* monitor = find ("ThreewayGen2");
    const auto* gen1 = find ("TwowayGen1");
    ok &= monitor != nullptr && gen1 != nullptr;

    if (monitor != nullptr && gen1 != nullptr)
    {
        ok &= shootWindow (std::make_unique<TestControlsComponent> (controller, *monitor),
                           DeviceWindowTitles::testControls (*monitor), TestControlsComponent::width,
                           TestControlsComponent::height, "test-controls");

        DeviceControlComponent::Services info;
        info.controller = &controller;
        info.snapshots = &snapshots;
        DeviceControlComponent panel (info, *monitor, nullptr);
        panel.timerCallback();
        panel.getStoredSwitchReader().waitUntilIdle (5000);
        ok &= shots.take (panel, "device-info");
        panel.getUpdateButton().setButtonText (TRANS ("Up-to-date")); // for a device that is up to date
        shots.checkOnly (panel, "device-info-up-to-date");

        MonitorSettingsComponent dialog (controller, *monitor, nullptr);
        ok &= shots.take (dialog, "monitor-settings");
        MonGen1SettingsComponent gen1Dialog (controller, *gen1, nullptr);
        ok &= shots.take (gen1Dialog, "monitor-gen1-settings");
    }

    // The dialogs of the other models, each for the first device of its class.
    for (const auto& [className, name] :
         {std::pair<const char*, const char*>{"SubwooferGen2", "subwoofer-gen2-settings"},
          {"SubwooferGen1", "subwoofer-gen1-settings"},
          {"AesEbuDevGen2", "interface-settings"},
          {"TKMonitorGen1", "tk-monitor-settings"},
          {"WooferExtensionGen2", "woofer-extension-settings"}})
    {
        HexTestComponent cell (1, 0, false);
        const auto* device = find (className);
        auto dialog = device != nullptr ? DeviceSettingsDialogs::create (controller, *device, cell) : nullptr;
        ok &= dialog != nullptr && shoot (*dialog, name);
    }

    return ok;
}

/** A controller on an empty simulated network, its folders in a temporary folder: what the toast
    panel reads. */
struct SimulatedSystem
{
    SimulatedSystem()
    {
        controller->getGroupSettings().setGroupName ("Control Room"); // a name a user gives
        controller->setVolume (-32.5f, true);
        controller->setDim (true, true);
    }

    sim::SimulatedController controller{std::make_shared<sim::SimNetwork>(), std::make_shared<sim::SimPowerMate>(),
                                        "orv-screenshots"};
};

/** The help page, the About page (the check answers at once) and the toast panel. */
bool renderShellPages (Shots& shots, juce::PropertySet& settings, MainController& controller)
{
    const auto background =
        juce::LookAndFeel::getDefaultLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId);
    ScriptedPromptService prompts;

    WindowWrapper help (std::make_unique<HelpComponent> (prompts), TRANS ("ORV Help"), background);
    help.setUsingNativeTitleBar (false);
    help.setBounds (0, 0, HelpComponent::defaultWidth, HelpComponent::defaultHeight);
    bool ok = shots.take (help, "help");
    help.setVisible (false);

    auto about = std::make_unique<ORVAbout> ([] (JobStop) { return juce::String ("no"); },
                                             std::make_shared<RecordingBrowserLauncher>());
    auto* page = about.get();

    for (int i = 0; i < 100 && !page->isVersionCheckDone(); ++i)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (10);

    WindowWrapper aboutWindow (std::move (about), TRANS ("About ORV"), background);
    aboutWindow.setUsingNativeTitleBar (false);
    aboutWindow.setBounds (0, 0, ORVAbout::pageWidth, ORVAbout::pageHeight + aboutWindow.getTitleBarHeight());
    ok &= shots.take (aboutWindow, "about");
    aboutWindow.setVisible (false);

    SnapshotPublisher snapshots (controller);
    InfoPanel panel (controller, snapshots, settings, 5);
    panel.setSize (420, 180);
    ok &= shots.take (panel, "toast-panel");
    return ok;
}

void pump (int ms)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (ms);
}

/** A main window on the simulated network of every model, showing the main control view. */
struct MainViewWindow
{
    explicit MainViewWindow (Shots& shots)
    {
        settings.setValue ("theme", shots.theme());
        settings.setValue ("language", shots.getPass().language); // the main component puts its table in
        pages.add (PageIds::monitorController,
                   [this]
                   {
                       MonitorControllerComponent::Options options;
                       options.updateNoticeDelayMs = 0;
                       options.focusDelayMs = 0;
                       return std::make_unique<MonitorControllerComponent> (controller, prompts, options);
                   });
        MenuServices menus;
        menus.controller = &controller;
        window = std::make_unique<MainWindow> (
            "ORV4  4.2.2", settings,
            std::make_unique<MainComponent> (settings, setup, prompts, std::move (pages), std::move (menus)), [] {});
        window->setTopLeftPosition (0, 0);
        window->setContentComponentSize (shots.getPass().mainContent.getWidth(),
                                         shots.getPass().mainContent.getHeight());
        pump (100);
    }

    MonitorControllerComponent* view() const
    {
        return dynamic_cast<MonitorControllerComponent*> (window->getMainComponent().getCurrentPage());
    }

    std::unique_ptr<sim::SimulatedController> simulated = placedController ("all-models");
    MainController& controller = **simulated;
    juce::PropertySet settings;
    ControllerSetupSource setup{controller};
    ScriptedPromptService prompts;
    PageFactory pages;
    std::unique_ptr<MainWindow> window;
};

/** The window with the other windows of the program drawn over it where they stand on the screen. */
juce::Image withWindowsOver (juce::Component& window, const std::vector<juce::Component*>& over)
{
    auto area = window.getScreenBounds();

    for (auto* c : over)
        area = area.getUnion (c->getScreenBounds());

    juce::Image image (juce::Image::ARGB, area.getWidth(), area.getHeight(), true);
    juce::Graphics g (image);
    const auto draw = [&] (juce::Component& c)
    {
        g.drawImageAt (c.createComponentSnapshot (c.getLocalBounds()), c.getScreenX() - area.getX(),
                       c.getScreenY() - area.getY());
    };

    draw (window);

    for (auto* c : over)
        draw (*c);

    return image;
}

/** The adapter panel in its call-out box over the main window, as a click on the adapter picture
    opens it: the box must lie inside the main window. */
bool renderAdapterPanel (Shots& shots)
{
    MainViewWindow main (shots);
    auto* view = main.view();

    if (view == nullptr)
        return false;

    view->openAdapterPanel();
    pump (100);
    juce::CallOutBox* box = nullptr;
    auto& desktop = juce::Desktop::getInstance();

    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* c = dynamic_cast<juce::CallOutBox*> (desktop.getComponent (i)); c != nullptr && c->isVisible())
            box = c;

    if (box == nullptr)
    {
        std::cerr << "no adapter panel shown\n";
        return false;
    }

    shots.checkInside (*box, *main.window, "adapter-panel");
    const bool ok = shots.takeImage (withWindowsOver (*main.window, {box}), {box}, "adapter-panel");

    // The button's other text, for an adapter that is up to date.
    for (auto* child : box->getChildren())
        if (auto* panel = dynamic_cast<AdapterInfoComponent*> (child))
        {
            panel->getUpdateButton().setButtonText (TRANS ("Up-to-date"));
            shots.checkOnly (*panel, "adapter-panel-up-to-date");
        }

    box->dismiss();
    pump (50);
    return ok;
}

/** The firmware progress window, caught in its last second: its thread waits on this sleeper
    until the window was written. */
class HeldSleeper final : public Sleeper
{
public:
    void sleepMs (int) override
    {
        reached.signal();
        release.wait (10000);
    }

    juce::WaitableEvent reached, release;
};

bool renderFirmwareProgress (Shots& shots, MainController& controller)
{
    ScriptedPromptService prompts;
    HeldSleeper held;
    auto* window = new FirmwareUpdateProgressWindow (controller.getFirmware(), prompts, &held); // deletes itself
    window->launchThread();
    bool ok = held.reached.wait (10000);
    pump (300); // the window's timer shows the thread's status

    juce::Component* shown = nullptr;
    auto& desktop = juce::Desktop::getInstance();

    // The window is named by its title, in the language of the pass.
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* c = desktop.getComponent (i); c->getName() == TRANS ("Firmware update") && c->isVisible())
            shown = c;

    ok = ok && shown != nullptr && shots.take (*shown, "firmware-progress");

    if (shown == nullptr)
        std::cerr << "no firmware progress window shown\n";

    held.release.signal();

    for (int i = 0; i < 100 && prompts.getShown().empty(); ++i)
        pump (20); // the thread ends and the window deletes itself

    return ok;
}

/** The two room optimisation windows while they run: the local one held in its wait for the
    optimiser (a shell stand-in that sleeps) with an interim result on its graph, the cloud one held
    in its first request with the service's description. Both are then cancelled. */
class HeldHttp final : public HttpClient
{
public:
    HttpReply get (const juce::String&, const std::vector<HttpParameter>&, int, const HttpOptions&) override
    {
        return held();
    }
    HttpReply postForm (const juce::String&, const std::vector<HttpParameter>&, int, const HttpOptions&) override
    {
        return held();
    }

    juce::WaitableEvent reached, release{true}; // once released, every later request passes

private:
    HttpReply held()
    {
        reached.signal();
        release.wait (10000);
        return {};
    }
};

juce::Component* shownWindow (const juce::String& name)
{
    auto& desktop = juce::Desktop::getInstance();

    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* c = desktop.getComponent (i); c->getName() == name && c->isVisible())
            return c;

    return nullptr;
}

bool shootAndCancel (Shots& shots, const juce::String& name, ScriptedPromptService& prompts,
                     const std::function<void()> release)
{
    pump (1500); // the bar moves to its value in steps
    auto* shown = shownWindow (TRANS ("Optimizing"));
    const bool ok = shown != nullptr && shots.take (*shown, name);

    if (shown == nullptr)
        std::cerr << "no optimisation window shown\n";
    else if (auto* alert = dynamic_cast<juce::AlertWindow*> (shown))
        alert->exitModalState (0);

    release();

    for (int i = 0; i < 200 && prompts.getShown().empty(); ++i)
        pump (20); // the worker ends and the window deletes itself

    return ok;
}

bool renderOptimisationWindows (Shots& shots)
{
    // A controller of its own with every device of the network placed in the group: the interim
    // result names one of them.
    const auto simulated = placedController ("all-models");

    if (simulated == nullptr)
        return false;

    auto& controller = **simulated;
    const juce::File calibration (controller.getCalibrationFolder());
    calibration.getChildFile ("roomopt.exe").replaceWithText ("#!/bin/sh\nexec sleep 20\n", false, false, "\n");
    ScriptedPromptService prompts;
    struct : Sleeper
    {
        void sleepMs (int) override
        {
            reached.signal();
            release.wait (10000);
        }
        juce::WaitableEvent reached, release{true}; // once released, every later pause passes
    } held;
    RoomOptimisationLaunch launch;
    launch.controller = &controller;
    launch.prompts = &prompts;
    launch.optimiser = RoomOptimiser::local;
    launch.loudspeakerCount = 2;
    launch.sleeper = &held;
    bool ok = OptimizationProgressWindow::launch (launch) && held.reached.wait (10000);

    // The interim result of the first loudspeaker of the group.
    juce::String text = "1001.gtd\r\n";

    for (auto* device : controller.copyDeviceList())
        if (device->getModel() != nullptr && device->getModel()->isGroupOn())
        {
            text = device->getDisplayModelName() + ".gtd\r\n";
            break;
        }

    int i = 0;
    for (const auto frequency : FlatResponse::frequencies())
    {
        const auto measured = 4.0 * std::sin (0.05 * i++);
        text << juce::String (frequency, 3) << "\t" << measured << "\t" << -0.6 * measured << "\t" << 0.4 * measured
             << "\r\n";
    }
    calibration.getChildFile ("roomfit.txt").replaceWithText (text + "END\r\n");

    if (auto* view = OptimizationProgressWindow::getRunning())
    {
        view->requestInterimResult();
        simulated->runCommands(); // the controller thread's read

        for (int round = 0; round < 100 && view->isReadUnderWay(); ++round)
            pump (10); // its answer, posted back
    }

    ok &= shootAndCancel (shots, "optimization-progress", prompts, [&held] { held.release.signal(); });

    ScriptedPromptService cloudPrompts;
    HeldHttp http;
    http.release.reset();
    launch.prompts = &cloudPrompts;
    launch.optimiser = RoomOptimiser::cloudVersion2;
    launch.cloudContext = [&controller, &http]
    {
        CloudCalibrationContext c;
        c.http = &http;
        c.calibrationFolder = juce::File (controller.getCalibrationFolder());
        c.platform = &controller.getPlatform();
        c.account = []
        {
            CloudAccountState account;
            account.loginState = "loggedin";
            account.loginId = "L-100";
            account.userId = "17";
            account.userName = "Ann Example";
            return account;
        };
        c.refreshAccount = [] (JobStop) {};
        c.readMacSetting = [] { return juce::String ("02AB03CD04EF"); };
        c.storeMac = [] (const juce::String&) {};
        c.sendVelda = [] { return false; };
        return c;
    };
    ok &= RoomFit2ProgressWindow::launch (launch) && http.reached.wait (10000);
    calibration.getChildFile ("toorv.json")
        .replaceWithText (R"({"status": {"description": "Optimizing the filters of the group", "currentstate": "3"}})");

    if (auto* view = RoomFit2ProgressWindow::getRunning())
        view->readProgressFile();

    ok &= shootAndCancel (shots, "roomfit2-progress", cloudPrompts, [&http] { http.release.signal(); });
    return ok;
}

/** The open popup menus, from the first opened to the last. */
std::vector<juce::Component*> openMenus()
{
    std::vector<juce::Component*> menus;
    auto& desktop = juce::Desktop::getInstance();

    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* c = desktop.getComponent (i); c->getName() == "menu" && c->isVisible())
            menus.push_back (c);

    return menus;
}

/** Opens menu `index` of the window's bar, walks into sub-menus with the keys (as a user does
    with the arrow keys), and writes the window with the open menus. */
bool renderOpenMenu (Shots& shots, MainWindow& window, int index, const std::vector<int>& keys,
                     const juce::String& name)
{
    window.getMainComponent().getMenuBar().showMenu (index);
    pump (50);

    for (const auto key : keys)
    {
        if (const auto menus = openMenus(); !menus.empty())
            menus.back()->keyPressed (juce::KeyPress (key));

        pump (30);
    }

    for (auto* menu : openMenus())
        shots.checkMenu (*menu, name);

    const bool ok = !openMenus().empty() && shots.takeImage (withWindowsOver (window, openMenus()), {&window}, name);

    if (openMenus().empty())
        std::cerr << "no menu open for " << name << '\n';

    juce::PopupMenu::dismissAllActiveMenus();
    pump (50);
    return ok;
}

/** The bar's own menus, but the User menu as a logged-in user sees it (the screenshots have no
    cloud account). */
class LoggedInMenus final : public juce::MenuBarModel
{
public:
    explicit LoggedInMenus (juce::MenuBarModel& bar) : model (bar) {}

    juce::StringArray getMenuBarNames() override { return model.getMenuBarNames(); }

    juce::PopupMenu getMenuForIndex (int index, const juce::String& name) override
    {
        if (index != MenuItems::userMenu)
            return model.getMenuForIndex (index, name);

        MenuItems::State state;
        state.loggedIn = true;
        state.userName = "Ann Example";
        return MainMenuBar::toPopupMenu (MenuItems::build (MenuItems::userMenu, state));
    }

    void menuItemSelected (int, int) override {}

private:
    juce::MenuBarModel& model;
};

/** Every menu of the bar open over the main control view of a controller on the simulated network
    of every model, with a saved setup in the recent list; and the deeper sub-menus. */
bool renderMenus (Shots& shots)
{
    MainViewWindow main (shots);
    auto& controller = main.controller;
    controller.WriteSetup (
        juce::File (controller.getSetupFilesFolder()).getChildFile ("Control Room.tyr").getFullPathName(), false);

    auto& window = *main.window;
    auto& bar = window.getMainComponent();
    LoggedInMenus loggedIn (bar);
    bar.getMenuBar().setModel (&loggedIn);
    pump (100);

    using K = juce::KeyPress;
    const struct
    {
        int menu;
        const char* name;
        std::vector<int> keys;
    } menuShots[] = {
        {MenuItems::fileMenu, "file", {}},
        {MenuItems::groupPresetMenu, "group-preset", {}},
        {MenuItems::setupMenu, "setup", {}},
        {MenuItems::settingsMenu, "settings", {}},
        {MenuItems::userMenu, "user", {}},
        {MenuItems::helpMenu, "help", {}},
        {MenuItems::fileMenu, "file-open-recent", {K::downKey, K::downKey, K::downKey, K::rightKey}},
        {MenuItems::groupPresetMenu,
         "group-preset-levels",
         {K::downKey, K::downKey, K::downKey, K::downKey, K::downKey, K::downKey, K::downKey, K::downKey, K::rightKey}},
        {MenuItems::setupMenu, "setup-power", {K::downKey, K::rightKey}},
        {MenuItems::settingsMenu,
         "settings-level-panel-position",
         {K::downKey, K::downKey, K::downKey, K::rightKey, K::downKey, K::rightKey}},
        {MenuItems::settingsMenu,
         "settings-language",
         {K::downKey, K::downKey, K::downKey, K::downKey, K::downKey, K::rightKey}},
    };

    bool ok = true;

    for (const auto& shot : menuShots)
        ok &= renderOpenMenu (shots, window, shot.menu, shot.keys, juce::String ("menu-") + shot.name);

    bar.getMenuBar().setModel (&bar);
    return ok;
}

/** The cloud pages: the login page, the two pages that list the setups the stand-in keeps and the
    support page. */
bool renderCloudPages (Shots& shots)
{
    sim::CloudScenario scenario;
    scenario.setupsByUserId["17"] = juce::StringArray{"Studio A.tyr", "Mix Room.tyr", "Live.tyr"};
    sim::CloudServer server (scenario);

    if (!server.start())
        return false;

    CurlHttpClient http;
    ScriptedPromptService prompts;
    CloudPageServices services;
    services.prompts = &prompts;
    services.communityAddress = "https://community.example.org/";
    services.storageAccess = [&]
    {
        CloudStorageAccess access;
        access.http = &http;
        access.backupRoot = server.getUrls().backupRoot;
        access.userId = "17";
        access.loginId = "L-100";
        return access;
    };

    const auto shoot = [&shots] (juce::Component& page, const juce::String& name)
    {
        page.setBounds (shots.pageBounds());
        return shots.take (page, name);
    };

    CloudLogin login (services);
    bool ok = shoot (login, "cloud-login");

    CloudOpen open (services);
    CloudUserSpace space (services);

    for (int i = 0; i < 200 && !(open.isListed() && space.isListed()); ++i)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (10);

    open.getRowTick (1).setToggleState (true, juce::dontSendNotification);
    ok &= shoot (open, "cloud-open");
    ok &= shoot (space, "cloud-user-space");

    CloudSupport support (services);
    support.getDescriptionEditor().setText ("The subwoofer hums when the level is above -20 dB.", true);
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    ok &= shoot (support, "cloud-support");
    server.stop();
    return ok;
}

/** A result text of the local optimiser for the device: a measured curve with a few room modes,
    over the graphs' fixed axis. */
void writeResultText (const juce::File& file, uint32_t uniqueId)
{
    juce::String text = juce::String (uniqueId) + ".gtd\n";

    for (auto f : FlatResponse::frequencies())
    {
        const auto lf = std::log10 (f);
        const auto measured = 4.0 * std::sin (lf * 5.0) - (f > 12000.0f ? (lf - 4.08) * 20.0 : 0.0);
        text << juce::String (f) << "\t" << juce::String (measured, 2) << "\t0\t" << juce::String (measured, 2) << "\n";
    }

    file.replaceWithText (text + "end\n");
}

/** The acoustic editor of a monitor, a subwoofer and a woofer extension (with its paired monitor),
    their results in the group's data folder, and the presets dialog with a preset chosen. */
bool renderAcousticWindows (Shots& shots)
{
    sim::SimCatalogue catalogue;
    catalogue.loadFromFile (sim::Scenario::findDataDirectory().getChildFile ("catalogue.json"));
    auto network = std::make_shared<sim::SimNetwork>();
    const std::pair<const char*, uint32_t> models[] = {{"Q201A", 201}, {"Q401A", 401}, {"R601A", 601}, {"Q203A", 203}};

    for (const auto& [model, id] : models)
    {
        sim::SimDeviceEntry entry;
        entry.uniqueId = id;
        entry.identity = catalogue.find (model).value_or (sim::SimDeviceIdentity{});
        network->addDevice (sim::SimDeviceFactory::make (entry));
    }

    sim::SimulatedController simulated (network, nullptr, "orv-screenshots");
    auto& controller = *simulated;
    sim::placeDiscoveredDevices (controller);
    std::map<uint32_t, juce::String> serials;

    for (auto* device : controller.copyDeviceList())
    {
        const auto id = static_cast<uint32_t> (device->getSerialNumber());
        serials[id] = device->getDisplayModelName();

        if (auto* model = device->getModel(); model != nullptr && (id == 601 || id == 203))
            model->setPhaseCalibratedWith (id == 601 ? "203" : "601");
    }

    controller.WriteSetup (simulated.root.getChildFile ("acoustic.tyr").getFullPathName(), false);
    const auto dataFolder = controller.getActiveGroupDataFolder();
    dataFolder.createDirectory();

    for (uint32_t id : {201u, 401u, 203u})
        writeResultText (dataFolder.getChildFile (juce::String (id) + ".tt"), id);

    writeResultText (dataFolder.getChildFile ("601_we.tt"), 601);

    const auto background =
        juce::LookAndFeel::getDefaultLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId);
    ScriptedPromptService prompts;
    bool ok = true;

    for (const auto& [id, name] : std::vector<std::pair<uint32_t, const char*>>{
             {201u, "monitor"}, {401u, "subwoofer"}, {601u, "woofer-extension"}})
    {
        AcousticEditorComponent::Options options;
        options.closeWindow = [] (AcousticEditorComponent&) {};
        options.positiveGainWarning = [] {};
        WindowWrapper window (std::make_unique<AcousticEditorComponent> (controller, prompts, serials[id], options),
                              "Acoustic editor - " + serials[id], background);
        simulated.runCommands(); // the editor's copy of the device
        window.setUsingNativeTitleBar (false);
        window.setBounds (0, 0, DeviceWindowOpener::acousticEditorWidth, DeviceWindowOpener::acousticEditorHeight);
        ok &= shots.take (window, juce::String ("acoustic-editor-") + name);
        window.setVisible (false);
    }

    ProfilerComponent::Options options;
    options.closeWindow = [] (ProfilerComponent&) {};
    auto dialog = std::make_unique<ProfilerComponent> (controller, prompts, options);
    simulated.runCommands(); // the dialog's copy of the group
    dialog->getPresetCombo().setSelectedItemIndex (4, juce::sendNotificationSync);
    simulated.runCommands();
    WindowWrapper window (std::move (dialog), TRANS ("Tonecraft"), background);
    window.setUsingNativeTitleBar (false);
    window.setBounds (0, 0, ProfilerComponent::windowWidth, ProfilerComponent::windowHeight);
    ok &= shots.take (window, "tonecraft");
    window.setVisible (false);
    return ok;
}

/** The room calibration page on the demo room before and after a result, and its room definition
    dialog for several listening positions. */
bool renderCalibrationPages (Shots& shots)
{
    const auto simulated = placedController ("demo");

    if (simulated == nullptr)
        return false;

    auto& controller = **simulated;
    controller.getGroupSettings().setDescription ("Mix position, microphone at ear height.");
    ScriptedPromptService prompts;
    CalibrateComponent::Options options;
    options.showRoomDefinition = [] (std::unique_ptr<juce::Component>) {};
    options.launchMeasurement = [] (CalibrateComponent&, int) {};
    CalibrateComponent page (controller, prompts, options);
    page.setBounds (shots.pageBounds());
    bool ok = shots.take (page, "calibration-page");
    page.showConfirmButton();
    ok &= shots.take (page, "calibration-page-result");

    page.getModeBox().setSelectedItemIndex (1, juce::sendNotificationSync);
    RoomFitDefinition dialog (controller, prompts, page);
    dialog.setSize (CalibrateComponent::roomDialogWidth, CalibrateComponent::roomDialogHeight);
    ok &= shots.take (dialog, "room-definition");
    return ok;
}

/** The MIDI settings dialog on the simulated control surface, at the size the menu opens it. */
bool renderMidiSettings (Shots& shots, MainController& controller)
{
    juce::TemporaryFile settingsFile (".settings");
    juce::PropertiesFile::Options options;
    options.millisecondsBeforeSaving = -1;
    juce::PropertiesFile settings (settingsFile.getFile(), options);
    sim::SimMidiController ports;
    MidiHandler handler (
        ports, controller, settings, [] { return false; }, [] (const juce::String&, const juce::String&) {});
    MidiSettingsComponent dialog (handler, ports, settings);
    dialog.setSize (juce::jmax (MainMenuBar::midiDialogWidth, dialog.getWidth()), MainMenuBar::midiDialogHeight);
    return shots.take (dialog, "midi-settings");
}

/** The main window of a sample setup, with its template question and report boxes, and a window of
    sample controls. */
bool renderMainWindow (Shots& shots)
{
    juce::PropertySet settings;
    settings.setValue ("theme", shots.theme());
    settings.setValue ("language", shots.getPass().language); // the main component puts its table in
    SampleSetup setup;
    JucePromptService prompts;

    PageFactory pages;
    pages.add (PageIds::monitorController, [&setup] { return std::make_unique<SetupSummaryView> (setup); });

    MainWindow window ("ORV4  4.2.2", settings, std::make_unique<MainComponent> (settings, setup, prompts, pages),
                       [] {});
    window.setContentComponentSize (shots.getPass().mainContent.getWidth(), shots.getPass().mainContent.getHeight());
    return shots.take (window, "main");
}

/** The windows, boxes and panels whose size does not follow the main window's. */
bool renderFixedWindows (Shots& shots, juce::PropertySet& settings, MainController& controller)
{
    bool ok = takeAlert (shots, "template-question", TRANS ("Load Template ORV Setup"),
                         TRANS ("No previous setup found but a templete ORV setup exists. Do you want to load it?"),
                         juce::MessageBoxIconType::QuestionIcon, {TRANS ("Yes"), TRANS ("No")});
    ok &= takeAlert (shots, "report-info", "Stored", "The group settings are stored in the devices.",
                     juce::MessageBoxIconType::InfoIcon, {TRANS ("OK")});
    ok &= takeAlert (shots, "report-warning", "Adapter not found", "The adapter is not connected.",
                     juce::MessageBoxIconType::WarningIcon, {TRANS ("OK")});

    WindowWrapper controls (
        std::make_unique<SampleControls>(), "Controls",
        juce::LookAndFeel::getDefaultLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId));
    controls.setUsingNativeTitleBar (false);
    controls.setBounds (0, 0, 420, 310);
    ok &= shots.take (controls, "controls");
    controls.setVisible (false);

    ok &= renderShellPages (shots, settings, controller);
    ok &= renderMidiSettings (shots, controller);
    ok &= renderFirmwareProgress (shots, controller);
    ok &= renderOptimisationWindows (shots);
    ok &= renderAcousticWindows (shots);
    ok &= WooferSystemShots::render (shots, pump);
    ok &= renderSettingsPages (shots);
    ok &= renderGroupSummary (shots);
    return ok;
}

/** The main window and every page it shows, at the pass's size of the main window. */
bool renderPages (Shots& shots)
{
    bool ok = renderMainWindow (shots);
    shots.usePassLookAndFeel();

    for (const auto* scenario : {"all-models", "full-network"})
        ok &= renderMainView (shots, scenario);

    ok &= renderAdapterPanel (shots);
    shots.usePassLookAndFeel();

    if (shots.getPass().sizeName == "start")
        ok &= renderMenus (shots); // menus take the width of their texts: pictures only

    shots.usePassLookAndFeel();

    ok &= renderCloudPages (shots);
    ok &= renderLayoutPages (shots);
    ok &= renderGroupPage (shots);
    ok &= renderCalibrationPages (shots);
    ok &= renderReferenceLevelPage (shots);
    ok &= renderWooferSystemPage (shots);
    ok &= renderSyncTunePage (shots);
    return ok;
}
/** The language whose translated texts are the widest against their English at its own font (the
    "language" setting), measured over every entry that its table translates: the longest-text
    language, whichever it is as the tables change. */
juce::String widestLanguage()
{
    juce::String widest;
    double widestRatio = 0.0;
    const juce::Font english (16.0f);

    for (const auto& table : LanguageTables::all())
    {
        size_t size = 0;
        const auto* data = EmbeddedResources::findFile (table.fileName, size);

        if (data == nullptr || juce::String (table.fileName) == "english.txt")
            continue;

        juce::Font font (16.0f);

        if (const auto name = Utils::ScriptFont (table); name.isNotEmpty())
            font = juce::Font (name, 16.0f, juce::Font::plain);

        const auto text = juce::String::createStringFromData (data, static_cast<int> (size));
        double englishWidth = 0.0, translatedWidth = 0.0;

        for (const auto& line : juce::StringArray::fromLines (text))
        {
            juce::String original, translation;

            if (TranslationText::splitLine (line, original, translation) && translation != original)
            {
                englishWidth += english.getStringWidthFloat (original);
                translatedWidth += font.getStringWidthFloat (translation);
            }
        }

        if (englishWidth > 0.0 && translatedWidth / englishWidth > widestRatio)
        {
            widestRatio = translatedWidth / englishWidth;
            widest = table.setting;
        }
    }

    std::cout << "the longest-text language: " << widest << " (" << widestRatio << " times the English width)\n";
    return widest;
}

/** The face the pass's language is drawn in, as its look and feel finds it for the default font:
    the script's face, with the face of the Latin runs inside it where that is another, or the
    program's own font. A developer sees which face a run of the screenshots used (a fallback when
    the preferred face is not installed) without looking at the pictures. */
juce::String drawnInFace (KorvanLookAndFeel& lookAndFeel)
{
    auto face = lookAndFeel.getTypefaceForFont (juce::Font (16.0f));
    auto name = face != nullptr ? face->getName() : juce::String ("no face");

    if (const auto& latin = lookAndFeel.getLatinTextTypefaceName(); latin.isNotEmpty() && latin != name)
        name << " (Latin runs in " << latin << ")";

    return name;
}
} // namespace

int main (int argc, char** argv)
{
    prepareBareXServer();
    ignoreXErrorsOutsideAnApplication();
    juce::ScopedJuceInitialiser_GUI juce;
    const auto folder =
        juce::File::getCurrentWorkingDirectory().getChildFile (argc > 1 ? argv[1] : "build/screenshots");

    // Every language the program offers: English, German, the table whose texts are the widest at
    // its font, the other languages of Latin script (French, Spanish, Italian, Portuguese and
    // Finnish: long words in narrow places) and Japanese, Chinese and Korean, scripts with fonts of
    // their own; a developer may name the languages after the folder instead ("German French").
    juce::StringArray languages ("English", "German", widestLanguage());

    for (const auto* language :
         {"French", "Spanish", "Italian", "Portuguese", "Finnish", "Japanese", "Chinese", "Korean"})
        languages.addIfNotAlreadyThere (language);

    if (argc > 2)
        languages.clear();

    for (int i = 2; i < argc; ++i)
        languages.add (argv[i]);

    if (!folder.createDirectory())
    {
        std::cerr << "cannot create " << folder.getFullPathName() << '\n';
        return 1;
    }

    bool ok = true;
    SimulatedSystem system;
    Shots shots (folder);
    juce::PropertySet settings;

    // Every table the program carries, in both themes, at the main window's start and minimum sizes.
    juce::StringArray tablesDone;

    for (const auto& table : LanguageTables::all())
        for (const auto* theme : {"dark", "light"})
        {
            if (tablesDone.contains (juce::String (table.fileName) + theme))
                continue; // English has two settings ("" and "English") for one table

            tablesDone.add (juce::String (table.fileName) + theme);

            if (!languages.isEmpty() &&
                !languages.contains (juce::String (table.fileName) == "english.txt" ? juce::String ("English")
                                                                                    : juce::String (table.setting)))
                continue;

            // Each pass draws as if it were the only one: no typeface or glyph of the pass before.
            juce::Typeface::clearTypefaceCache();
            auto lookAndFeel = lookAndFeelFor (theme);
            shots.setLookAndFeel (&lookAndFeel);
            shots.usePassLookAndFeel();
            Utils::ApplyLanguage (table.setting);

            if (juce::String (theme) == "dark")
                std::cout << "drawn in " << (juce::String (table.setting).isEmpty() ? "English" : table.setting) << ": "
                          << drawnInFace (lookAndFeel) << '\n';

            settings.setValue ("theme", theme);
            settings.setValue ("language", table.setting);

            for (const auto& [sizeName, width, height] :
                 {std::tuple<const char*, int, int>{"start", MainComponent::startWidth, MainComponent::startHeight},
                  {"minimum", MainComponent::minimumWidth, MainComponent::minimumHeight}})
            {
                shots.setPass ({table.setting, theme, sizeName, {width, height}});

                if (juce::String (sizeName) == "start")
                    ok &= renderFixedWindows (shots, settings, *system.controller);

                ok &= renderPages (shots);
            }

            juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
        }

    Utils::ApplyLanguage ("");

    for (const auto& offender : shots.getOffenders())
        std::cerr << "cut off, outside or in another language: " << offender << '\n';

    for (const auto& [language, count] : shots.getCheckedByLanguage())
        std::cout << "checked in " << language << ": " << count << " windows, boxes and panels\n";

    if (!shots.getOffenders().isEmpty())
        std::cerr << shots.getOffenders().size() << " offenders of the rendered-bounds check\n";

    return ok && shots.getOffenders().isEmpty() ? 0 : 1;
}
