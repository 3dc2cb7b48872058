/*
 * Tests the main control view on a controller with a simulated adapter and devices: a test starts
 * the controller, places devices, builds the view, acts on its controls and checks the view, the
 * setup and the frames the network received. Work waits in two places, and a test has to run the
 * right one: pump() delivers messages to the view, runCommands() or runQueuedControllerCommands()
 * carries out what was queued for the controller thread. The view refers to the controller, so it
 * goes first. Level frames carry the linear gain as a 24-bit number.
 */
#include "control/ui/MonitorControllerComponent.h"
#include "app/LanguageTables.h"
#include "app/ui/Language.h"
#include "app/ui/MainComponent.h"
#include "control/MainViewLayout.h"
#include "control/MainViewState.h"
#include "controller/Supervision.h"
#include "layout/CellContextMenu.h"
#include "layout/DeviceCellStatus.h"
#include "platform/JobRegistry.h"
#include "platform/PromptService.h"
#include "setup/GridSize.h"
#include "setup/RecentFiles.h"
#include "sim/SimAdapter.h"
#include "support/ControllerCommands.h"
#include "support/ControllerFixture.h"
#include "support/RecordingWindowOpener.h"
#include "tools/screenshots/RenderedBounds.h"
#include "ui/KorvanLookAndFeel.h"
#include "ui/TextRoom.h"

#include <cerrno>
#include <map>

#include <juce_gui_basics/juce_gui_basics.h>

namespace
{
/** The main control view on a controller over a simulated network, with the user settings in a
    temporary file. Devices are discovered, placed and put into the active group before the view is
    made. */
class MainViewTest : public ControllerFixture
{
protected:
    // One settings object serves the controllers a test starts one after another. That is how a
    // later start finds the last used setup that the test stored before it.
    MainViewTest()
    {
        juce::PropertiesFile::Options options;
        options.applicationName = "orv4-test";
        settings = std::make_unique<juce::PropertiesFile> (root.getChildFile ("user.settings"), options);
    }

    // The order is needed: the view refers to the controller, and the controller was given a
    // pointer to settings. Members of this class are destroyed before those of the base, so
    // without the reset here the inherited controller would outlive the settings it points to.
    ~MainViewTest() override
    {
        view.reset();
        controller.reset();
    }

    // A client passed in replaces the one from the fixture's services. It is handed over as a
    // pointer, so it must live until the controller is reset.
    MainController& startController (HttpClient* httpClient = nullptr)
    {
        auto s = services();
        s.userSettings = settings.get();

        if (httpClient != nullptr)
            s.http = httpClient;

        return start (s);
    }

    /** Starts as the program does, from the user's settings: the view is built at once, while the
        setup read still waits for the controller thread to put it in place. */
    MonitorControllerComponent& startWithTheViewUpFirst()
    {
        auto s = services();
        s.userSettings = settings.get();
        create (s);
        controller->initialise (versionText);
        waitForStartupRead(); // as the window builds its first page
        auto& v = makeView();
        // The view exists before this call puts the setup in place, and pump() then brings it the
        // changes. With the two swapped the view would start on a finished setup, and the tests
        // would no longer cover a view that has to catch up.
        runCommands();
        pump();
        return v;
    }

    /** A catalogue device, discovered, placed at (ring, index) and in the active group. */
    KNetDevice& place (const juce::String& model, uint32_t uniqueId, int ring, int index)
    {
        // The model must be on the simulated network before discoverAndSync(), which brings it
        // into the setup.
        addModel (model, uniqueId);
        discoverAndSync();
        // The local name hides the fixture's setup(), hence the qualified call.
        auto* setup = &ControllerFixture::setup();

        for (int i = 0; i < setup->getNumDevices(); ++i)
        {
            auto* device = setup->getDevice (i);

            // The device is looked up by its unique id, so the order in which discovery listed the
            // devices does not matter.
            if (static_cast<uint32_t> (device->getSerialNumber()) == uniqueId)
            {
                // Despite its name the call also places the device at this ring and index; the
                // label it makes is not needed here. With -1 for both it takes a device off the
                // grid.
                device->getPlacementLabel (ring, index, 1, false);
                device->getModel()->setGroupOn (true);
                device->setLayoutState (DeviceStateCode::normal);
                return *device;
            }
        }

        // ADD_FAILURE marks the test as failed but lets it run on, and a reference has to be
        // returned, so the first device stands in.
        ADD_FAILURE() << "device " << uniqueId << " not discovered";
        return *setup->getDevice (0);
    }

    MonitorControllerComponent& makeView (int width = 900, int height = 650, bool withWindows = true)
    {
        MonitorControllerComponent::Options options;
        options.updateNoticeDelayMs = 0;
        options.focusDelayMs = 0;
        options.checkForNewVersion = [this] { return getVersionAnswer(); };
        options.startFirmwareUpdate = [this] (const juce::String& serial) { firmwareStarted.push_back (serial); };
        options.windows = withWindows ? &windows : nullptr;
        view = std::make_unique<MonitorControllerComponent> (*controller, prompts, options);
        view->setSize (width, height);
        pump();
        return *view;
    }

    // Runs the message loop on the test's thread for the given time. It always takes that long, so
    // loops that wait for something call it in short slices.
    static void pump (int ms = 30) { juce::MessageManager::getInstance()->runDispatchLoopUntil (ms); }

    // triggerClick only posts the click, so the button's action runs during the pump and not
    // before.
    static void click (juce::Button& button)
    {
        button.triggerClick();
        pump();
    }

    // With no level frame received this gives an empty frame, so a comparison with expected bytes
    // fails cleanly instead of reading past the list.
    Bytes lastLevelFrame() const
    {
        const auto frames = broadcasts (0x1F);
        return frames.empty() ? Bytes() : frames.back();
    }

    // Callers note the number of received frames before an action and pass it as first. The clamp
    // gives an empty list when first lies past the end.
    std::vector<Bytes> requestsSince (size_t first) const
    {
        const auto all = requests();
        return std::vector<Bytes> (all.begin() + static_cast<long> (std::min (first, all.size())), all.end());
    }

    // Acts as a finished edit of the label: the synchronous notification lets the view parse,
    // apply and rewrite the text before the call returns, so no pump is needed.
    void typeLevel (const juce::String& text) { view->getLevelLabel().setText (text, juce::sendNotificationSync); }

    // Paints the component with its children straight into an image, so the view needs no window
    // on the desktop. The image starts out transparent.
    static juce::Image render (juce::Component& component)
    {
        juce::Image image (juce::Image::ARGB, component.getWidth(), component.getHeight(), true);
        juce::Graphics g (image);
        component.paintEntireComponent (g, false);
        return image;
    }

    /** A left press in the middle of a cell, as the mouse gives it. */
    static void press (HexTestComponent& cell)
    {
        const auto now = juce::Time::getCurrentTime();
        const auto middle = cell.getLocalBounds().getCentre().toFloat();
        // The event goes straight to the cell, past the search for the component under the mouse,
        // so the view may be off screen. No release follows the press.
        cell.mouseDown (juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), middle,
                                          juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier), 1.0f, 0.0f, 0.0f,
                                          0.0f, 0.0f, &cell, &cell, now, middle, now, 1, false));
    }

    /** One controller cycle whose adapter ping reply carries these events, then the messages. */
    void adapterEvents (const std::vector<Bytes>& events)
    {
        Bytes all;

        for (const auto& e : events)
            all.insert (all.end(), e.begin(), e.end());

        // The events are joined into one reply, so a single cycle takes them in together and in
        // the order given.
        network->getAdapter().queuePingEvents (all);
        controller->getSupervision().runCycle();
        pump();
    }

    std::unique_ptr<juce::PropertiesFile> settings;
    RecordingWindowOpener windows;
    ScriptedPromptService prompts;
    // The update check's worker reads the answer while the test may set the next one.
    juce::String getVersionAnswer()
    {
        const juce::ScopedLock sl (versionAnswerLock);
        return versionAnswer;
    }

    void setVersionAnswer (const juce::String& answer)
    {
        const juce::ScopedLock sl (versionAnswerLock);
        versionAnswer = answer;
    }

    // Held while versionAnswer is copied out or replaced, so the worker never sees a string that
    // is half written.
    juce::CriticalSection versionAnswerLock;
    // "no" means that no update is available, so the check at the start of a view shows no notice
    // unless a test sets another answer.
    juce::String versionAnswer{"no"};
    std::vector<juce::String> firmwareStarted;
    // Declared last and so destroyed first among these members, ahead of the prompts and the
    // window opener it refers to.
    std::unique_ptr<MonitorControllerComponent> view;
};

} // namespace

TEST_F (MainViewTest, ConstructionShowsTheSetupAndItsGroup)
{
    startController();
    place ("Q201A", 0x10A001, 0, 0);
    controller->setVolume (-42.5f, false); // the setup's stored level, playing
    auto& v = makeView();

    EXPECT_EQ (v.getName(), "MonitorController");
    EXPECT_EQ (v.getComponentID(), "MonitorController");
    EXPECT_EQ (v.getMasterSlider().getName(), "MainVolumeSlider");
    EXPECT_DOUBLE_EQ (v.getMasterSlider().getMinimum(), -130.0);
    EXPECT_DOUBLE_EQ (v.getMasterSlider().getInterval(), 0.5);
    EXPECT_DOUBLE_EQ (v.getMasterSlider().getValue(), -42.5);
    EXPECT_FLOAT_EQ (setup().getVolume(), -42.5f);
    EXPECT_EQ (v.getLevelLabel().getText(), "-42.5 dB");
    // The two preset buttons show the levels the active group holds, -40 and -50 dB in a new
    // setup.
    EXPECT_EQ (v.getPresetLevel1Button().getButtonText(), "-40.0 dB");
    EXPECT_EQ (v.getPresetLevel2Button().getButtonText(), "-50.0 dB");
    EXPECT_EQ (v.getReferenceLevelButton().getButtonText(), "No Ref Level");
    EXPECT_FALSE (v.getReferenceLevelButton().isEnabled());
    EXPECT_FALSE (v.getLinkBracket().isVisible());
    EXPECT_EQ (v.getCalibratedButton().getButtonText(), "Not Calibrated");
    EXPECT_FALSE (v.getCalibratedButton().isEnabled());
    EXPECT_FALSE (v.getMaxLevelLabel().isVisible());
    ASSERT_NE (v.getHexLayout().findDeviceAt (0, 0), nullptr);
    // getDisplayModelName() is the text by which the view names a device: the cells, the windows
    // and the solo and mute calls take it as the serial.
    EXPECT_EQ (v.getHexLayout().findDeviceAt (0, 0)->serial, setup().getDevice (0)->getDisplayModelName());
    EXPECT_EQ (v.getMuteAllButton().getTooltip(), "Toggles system mute.");

    const auto& groups = v.getGroupButtons();
    ASSERT_EQ (groups.size(), 10u);
    EXPECT_TRUE (groups[0]->isVisible());
    EXPECT_TRUE (groups[0]->getToggleState());
    EXPECT_EQ (groups[0]->getButtonText(), setup().getGroupName (1));
    EXPECT_TRUE (groups[0]->getTooltip().startsWith ("Calibrated: No\nSignal: "));

    // The ten buttons always exist. Those without a group are hidden and disabled and keep a
    // numbered text, counted from 1: index 1 reads "Group preset 2".
    for (size_t i = 1; i < groups.size(); ++i)
    {
        EXPECT_FALSE (groups[i]->isVisible());
        EXPECT_FALSE (groups[i]->isEnabled());
        EXPECT_EQ (groups[i]->getButtonText(), "Group preset " + juce::String (i + 1));
    }
}

TEST_F (MainViewTest, EveryStartShowsAndKeepsTheSavedLevelGroupAndGrid)
{
    // A setup saved with its level, group name and grid size is the last used one.
    startController();
    place ("Q201A", 0x10A001, 0, 0);
    controller->setVolume (-37.0f, false);
    setup().groups().getGroup (1)->setName ("Studio");
    setup().setGridSize (4);
    const auto file = root.getChildFile ("Studio.tyr");
    ASSERT_TRUE (controller->WriteSetup (file.getFullPathName(), false));
    // The next start reads the setup named by this key, so the controller must be gone and the
    // file written before it.
    settings->setValue (RecentFiles::lastUsedSetupKey, file.getFullPathName());
    controller.reset();
    // Level frames hold 10^(dB / 20) times 0x7FFFFF, cut to a whole number: for -37 dB 0.014125 x
    // 8388607 = 118492, which is 0x01CEDC.
    const Bytes savedLevel{0xFF, 0x1F, 0x01, 0xCE, 0xDC}; // -37 dB

    // The second pass reads the file that the first one wrote back, so a value lost or changed on
    // the way through would show there.
    for (const char* run : {"first start", "second start"})
    {
        SCOPED_TRACE (run);
        network->clearReceivedFrames();
        auto& v = startWithTheViewUpFirst();

        const auto levels = broadcasts (0x1F);
        // Other level frames may come before the saved one, but from its first appearance on each
        // frame must equal it.
        const auto saved = std::find (levels.begin(), levels.end(), savedLevel);
        ASSERT_NE (saved, levels.end()) << "the saved level is sent";
        EXPECT_TRUE (std::all_of (saved, levels.end(), [&savedLevel] (const Bytes& b) { return b == savedLevel; }))
            << "and nothing overrides it: " << levels.size() << " level frames";
        EXPECT_FLOAT_EQ (controller->getVolume(), -37.0f);
        EXPECT_DOUBLE_EQ (v.getMasterSlider().getValue(), -37.0);
        EXPECT_EQ (v.getLevelLabel().getText(), "-37.0 dB");
        EXPECT_EQ (v.getGroupButtons()[0]->getButtonText(), "Studio");
        EXPECT_TRUE (v.getGroupButtons()[0]->isVisible());
        EXPECT_EQ (v.getHexLayout().getRingCount(), 4);
        EXPECT_NE (v.getHexLayout().findDeviceAt (0, 0), nullptr);

        // The quit writes the setup back: it keeps what was read.
        ASSERT_TRUE (controller->WriteSetup (controller->getSetupPath(), false));
        const auto text = file.loadFileAsString();
        EXPECT_TRUE (text.contains ("Volume: -37\r\n")) << text.substring (0, 1200);
        EXPECT_TRUE (text.contains ("GridSize: 4\r\n"));
        EXPECT_TRUE (text.contains ("Group_Name:Studio\r\n"));
        view.reset();
        controller.reset();
    }
}

// What the bus hears at start: a setup saved muted and dimmed never plays at its level, nor at
// its dimmed level, before its mute goes out; one saved dimmed plays dimmed from the first frame.
TEST_F (MainViewTest, TheFirstLevelFrameAtStartCarriesTheSavedMuteAndDim)
{
    // The mute level is 10^-6 x 8388607 = 8.4, sent as 8. Dim takes 20 dB off, so -37 becomes -57
    // dB: 0.0014125 x 8388607 = 11849, or 0x002E49.
    const Bytes muted{0xFF, 0x1F, 0x00, 0x00, 0x08};  // -120 dB
    const Bytes dimmed{0xFF, 0x1F, 0x00, 0x2E, 0x49}; // -57 dB
    const Bytes level{0xFF, 0x1F, 0x01, 0xCE, 0xDC};  // -37 dB

    struct Case
    {
        const char* name;
        bool mute, dim;
        Bytes first;
    };

    // Mute wins over dim: with both saved the first frame is the muted one, and the dim state is
    // still there when the mute is lifted.
    const Case cases[] = {
        {"muted and dimmed", true, true, muted},
        {"muted", true, false, muted},
        {"dimmed", false, true, dimmed},
        {"neither", false, false, level},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        startController();
        place ("Q201A", 0x10A001, 0, 0);
        controller->setVolume (-37.0f, false);
        controller->setDim (c.dim, false);
        controller->setMute (c.mute, false);
        const auto file = root.getChildFile ("Saved.tyr");
        ASSERT_TRUE (controller->WriteSetup (file.getFullPathName(), false));
        settings->setValue (RecentFiles::lastUsedSetupKey, file.getFullPathName());
        controller.reset();

        network->clearReceivedFrames();
        auto& v = startWithTheViewUpFirst();

        // Every level frame that is not the network held off (below the mute) is the saved
        // state's, from the first on: nothing louder ever went out.
        std::vector<Bytes> sounding;
        // Joins the three level bytes into one number and compares it with the mute's 8. A frame
        // with 2, as sent while the network is held off, is dropped; 8 and above is kept.
        for (const auto& frame : broadcasts (0x1F))
            if (((frame[2] << 16) | (frame[3] << 8) | frame[4]) >= muted[4])
                sounding.push_back (frame);

        ASSERT_FALSE (sounding.empty()) << "the saved state is sent";
        EXPECT_EQ (sounding.front(), c.first);
        // Compares with a list of the same length filled with the expected frame, so one stray
        // level anywhere in it fails the check.
        EXPECT_EQ (sounding, std::vector<Bytes> (sounding.size(), c.first));
        EXPECT_EQ (controller->getMute(), c.mute);
        EXPECT_EQ (controller->getDim(), c.dim);
        EXPECT_EQ (v.getMuteAllButton().getToggleState(), c.mute);
        view.reset();
        controller.reset();
    }
}

// A group's preset level that the file holds damaged is taken as missing: its button shows the
// group's default and a click sends that, never 0 dB, the loudest level.
TEST_F (MainViewTest, APresetLevelThatDoesNotReadShowsAndSendsTheDefaultNeverZeroDb)
{
    const Bytes zeroDb{0xFF, 0x1F, 0x7F, 0xFF, 0xFF};
    const Bytes defaultPreset{0xFF, 0x1F, 0x01, 0x47, 0xAE}; // -40 dB

    startController();
    place ("Q201A", 0x10A001, 0, 0);
    // -25 differs from the default of -40, so a button showing -40 later proves that the default
    // was taken and not the saved value.
    setup().getActiveGroup()->setVolumePreset (1, -25.0f);
    const auto file = root.getChildFile ("Presets.tyr");
    ASSERT_TRUE (controller->WriteSetup (file.getFullPathName(), false));
    controller.reset();
    const auto saved = file.loadFileAsString();

    // Four kinds of damage: no number, nothing at all, a hexadecimal value and a number far beyond
    // the range of levels.
    for (const char* value : {"abc", "", "0x7fffffff", "1e20"})
    {
        SCOPED_TRACE (value);
        ASSERT_TRUE (saved.contains ("VolumePreset1:-25\r\n"));
        // Each pass starts from the text as saved, so the damage of one pass does not carry over
        // into the next.
        file.replaceWithText (
            saved.replace ("VolumePreset1:-25\r\n", "VolumePreset1:" + juce::String (value) + "\r\n"));
        settings->setValue (RecentFiles::lastUsedSetupKey, file.getFullPathName());

        auto& v = startWithTheViewUpFirst();

        EXPECT_EQ (v.getPresetLevel1Button().getButtonText(), "-40.0 dB");
        // Drops the frames of the start, so what is found below comes from the click alone.
        network->clearReceivedFrames();
        click (v.getPresetLevel1Button());
        runCommands();
        EXPECT_FLOAT_EQ (controller->getVolume(), -40.0f);
        const auto levels = broadcasts (0x1F);
        EXPECT_EQ (std::find (levels.begin(), levels.end(), zeroDb), levels.end()) << "0 dB was sent";
        EXPECT_EQ (lastLevelFrame(), defaultPreset);
        view.reset();
        controller.reset();
    }
}

// After a start with a saved setup the devices on the grid show their state in the group, as
// the information panel's Status reads it: members "normal", the others "groupoff"; a device off
// the grid stays "notplaced".
TEST_F (MainViewTest, AfterAStartThePlacedDevicesShowTheirStateInTheGroup)
{
    startController();
    place ("Q201A", 0x10A011, 0, 0);
    // place() puts a device into the group, so this one is taken out again before the setup is
    // saved; it keeps its place on the grid.
    auto& outside = place ("Q201A", 0x10A012, 1, 0);
    outside.getModel()->setGroupOn (false);
    // Placed and then taken off the grid again: it stays in the setup without a place.
    place ("Q201A", 0x10A013, 1, 1).getPlacementLabel (-1, -1, 1, false);
    const auto file = root.getChildFile ("States.tyr");
    ASSERT_TRUE (controller->WriteSetup (file.getFullPathName(), false));
    settings->setValue (RecentFiles::lastUsedSetupKey, file.getFullPathName());
    controller.reset();

    auto& v = startWithTheViewUpFirst();

    // Keyed by serial number, so the checks do not depend on the order of the devices in the
    // snapshot.
    std::map<uint32_t, juce::String> states;
    for (const auto& d : controller->makeSnapshot().devices)
        states[static_cast<uint32_t> (d.serialNumber)] = d.layoutState;

    EXPECT_EQ (states[0x10A011], "normal");
    EXPECT_EQ (states[0x10A012], "groupoff");
    EXPECT_EQ (states[0x10A013], "notplaced");
    ASSERT_NE (v.getHexLayout().findDeviceAt (0, 0), nullptr);
    EXPECT_EQ (v.getHexLayout().findDeviceAt (0, 0)->layoutState, "normal");
}

TEST_F (MainViewTest, ARebuiltViewSendsNothingAndShowsTheLevelThatPlays)
{
    startController();
    place ("Q201A", 0x10A001, 0, 0);
    // The setup stores -50 while one step up of 0.5 dB makes -49.5 play. A new view that took its
    // level from the setup would show -50, and one that applied it would make the sound jump.
    controller->setVolume (-50.0f, false);
    makeView();
    controller->volumeUp(); // the keyboard's step is not stored as the setup's level
    pump();
    ASSERT_FLOAT_EQ (controller->getVolume(), -49.5f);
    // Counted before the old view goes, so a frame sent by its destruction would be found as well.
    const auto first = network->getReceivedFrames().size();

    view.reset(); // as a change of language rebuilds it
    auto& v = makeView();

    EXPECT_TRUE (requestsSince (first).empty()) << requestsSince (first).size() << " requests";
    EXPECT_FLOAT_EQ (controller->getVolume(), -49.5f);
    EXPECT_DOUBLE_EQ (v.getMasterSlider().getValue(), -49.5);
    EXPECT_EQ (v.getLevelLabel().getText(), "-49.5 dB");
}

// The start's delayed calls (the update check, the keyboard focus) are the view's: a view that
// goes before they are due takes them with it, so nothing of them runs later or is left behind
// at a quit (the sanitizer build's leak check sees one left pending at the end of the run).
TEST_F (MainViewTest, TheStartsDelayedCallsGoWithTheView)
{
    startController();
    // Atomic because the update check may call the function from its worker thread.
    std::atomic<int> checks{0};

    for (const int delayMs : {1, 600000}) // due during the pump below; still pending at the end
    {
        MonitorControllerComponent::Options options;
        options.updateNoticeDelayMs = delayMs;
        options.focusDelayMs = delayMs;
        options.checkForNewVersion = [&checks]
        {
            ++checks;
            return juce::String();
        };
        options.windows = &windows;
        // The view is built and destroyed within this one statement, before the message loop has
        // run, so its delayed calls are still pending when it goes.
        std::make_unique<MonitorControllerComponent> (*controller, prompts, options).reset();
        // Long enough for the 1 ms call to come due; if it had outlived the view it would run here
        // and raise the count.
        pump (50);
    }

    EXPECT_EQ (checks.load(), 0);
}

TEST_F (MainViewTest, LayoutAtThreeSizes)
{
    startController();
    auto& v = makeView (900, 650);

    // The left column is as wide as its longest text needs ("Not Calibrated" at the button's font,
    // 112), the middle column and the grid moved over for it.
    EXPECT_EQ (v.getMuteAllButton().getBounds(), juce::Rectangle<int> (0, 56, 112, 32));
    EXPECT_EQ (v.getClickModeBox().getBounds(), juce::Rectangle<int> (0, 448, 112, 32));
    EXPECT_EQ (v.getMasterSlider().getBounds(), juce::Rectangle<int> (140, 56, 60, 562));
    // The grid fills the room between the slider and the group buttons: 220 + 472 = 692, where the
    // buttons begin, and 692 + 208 = 900, the width of the view.
    EXPECT_EQ (v.getHexLayout().getBounds(), juce::Rectangle<int> (220, 24, 472, 586));
    EXPECT_EQ (v.getGroupButtons()[0]->getBounds(), juce::Rectangle<int> (692, 56, 208, 32));
    EXPECT_EQ (v.getAdapterPictureArea(), juce::Rectangle<float> (0, 618, 68, 32));
    EXPECT_EQ (v.getMaxLevelLabel().getBounds(), juce::Rectangle<int> (81, 2, 150, 24));
    EXPECT_TRUE (v.getHexLayout().isVisible());
    EXPECT_TRUE (v.getPlayAllButton().isVisible());
    EXPECT_TRUE (v.getStatusLabel().isVisible());

    // At this width the grid and Play All are hidden, while the status line and the setup's name
    // stay.
    v.setSize (450, 300);
    EXPECT_FALSE (v.getHexLayout().isVisible());
    EXPECT_FALSE (v.getPlayAllButton().isVisible());
    EXPECT_TRUE (v.getStatusLabel().isVisible());
    EXPECT_TRUE (v.getSetupNameLabel().isVisible());
    EXPECT_EQ (v.getSplLabel().getBounds(), juce::Rectangle<int> (111, 268, 100, 32));

    v.setSize (250, 300);
    EXPECT_FALSE (v.getStatusLabel().isVisible());
    EXPECT_FALSE (v.getSetupNameLabel().isVisible());
    // The group buttons shrink to what is left at the right edge: 211 + 39 = 250.
    EXPECT_EQ (v.getGroupButtons()[0]->getBounds(), juce::Rectangle<int> (211, 56, 39, 32));

    v.getClickModeBox().setSelectedItemIndex (1, juce::sendNotificationSync);
    EXPECT_TRUE (v.getPlayAllButton().isVisible()) << "a click-mode change shows Play All until the next resize";
}

// A language whose Play All is longer than the least width ("Reproducir todo"): the button is as wide
// as its text needs at its font, so the text is shown whole on one line.
TEST_F (MainViewTest, PlayAllIsAsWideAsItsTextNeeds)
{
    juce::LocalisedStrings::setCurrentMappings (
        new juce::LocalisedStrings ("\"Play All\" = \"Reproducir todo, bien largo\"", false));
    // The made-up table has to be current while the view is built, because the texts are
    // translated then. It is taken away right after, and the button keeps its text.
    // setCurrentMappings owns the table and deletes the previous one.
    startController();
    auto& v = makeView (900, 650);
    juce::LocalisedStrings::setCurrentMappings (nullptr);

    auto& playAll = v.getPlayAllButton();
    ASSERT_EQ (playAll.getButtonText(), "Reproducir todo, bien largo");
    EXPECT_GT (playAll.getWidth(), MainViewLayout::columnWidth);
    EXPECT_EQ (playAll.getWidth(), TextRoom::buttonWidth (playAll));
    EXPECT_EQ (playAll.getBounds().getCentreX(), 451) << "on the least-width button's centre";
}

// In every language, at the main window's start and minimum sizes, with the most rings a grid has,
// the grid keeps cells of its floor: the left column gives up width and its texts take more lines,
// and every text of the view still fits where it is drawn. A German "Mute All" of 43 characters,
// made up, takes more lines, and the rows under it keep their distance.
TEST_F (MainViewTest, EveryLanguageAtEverySizeKeepsTheGridsCellFloor)
{
    startController();
    setup().setGridSize (GridSize::maxRings);
    // Set as the default, so the views made below measure their texts with its fonts. It is a
    // local object, so the default is cleared at the end of the test before it is destroyed.
    KorvanLookAndFeel lookAndFeel (juce::LookAndFeel_V4::getLightColourScheme());
    juce::LookAndFeel::setDefaultLookAndFeel (&lookAndFeel); // the fonts the program draws with

    struct Language
    {
        juce::String name;
        juce::String table; // a made-up table in place of the language's own; empty: its own
    };

    std::vector<Language> languages;

    for (const auto& table : LanguageTables::all())
    {
        const juce::String name = juce::String (table.fileName) == "english.txt" ? "English" : table.setting;

        // Several tables can belong to one setting, so a name is added once; the English table is
        // listed under "English".
        if (std::none_of (languages.begin(), languages.end(), [&name] (const auto& l) { return l.name == name; }))
            languages.push_back ({name, {}});
    }

    ASSERT_EQ (languages.size(), 10u);
    const juce::String longMuteAll ("Alle Lautsprecher der Gruppe stumm schalten");
    ASSERT_EQ (longMuteAll.length(), 43);
    // German comes a second time with a table of its own, on top of the ten languages.
    languages.push_back ({"German", "language: German\n\"Mute All\" = \"" + longMuteAll + "\""});

    for (const auto& language : languages)
        for (const auto& size : {MainComponent::pageArea (MainComponent::startWidth, MainComponent::startHeight),
                                 MainComponent::pageArea (MainComponent::minimumWidth, MainComponent::minimumHeight)})
        {
            // English is selected with an empty name, the other languages by their setting.
            ASSERT_TRUE (Utils::ApplyLanguage (language.name == "English" ? juce::String() : language.name));

            // Replaces the whole German table, so texts other than "Mute All" fall back to their
            // English keys.
            if (language.table.isNotEmpty())
                juce::LocalisedStrings::setCurrentMappings (new juce::LocalisedStrings (language.table, false));

            auto& v = makeView (size.getWidth(), size.getHeight());
            const auto what = language.name + (language.table.isNotEmpty() ? " (made up)" : "") + " at " +
                              juce::String (size.getWidth()) + " x " + juce::String (size.getHeight()) +
                              ", left column " + juce::String (v.getMuteAllButton().getWidth());

            // The room for a cell depends on the number of rings, so the checks below mean
            // something only with the maximum in place.
            ASSERT_EQ (v.getHexLayout().getRingCount(), GridSize::maxRings);
            EXPECT_TRUE (v.getHexLayout().isVisible()) << what;
            EXPECT_GE (v.getHexLayout().getCellHeight(), MainViewLayout::gridCellFloor) << what;

            for (const auto& offender : RenderedBounds::check (v))
                ADD_FAILURE() << what << ": " << offender.where << ": " << offender.what;

            if (language.table.isNotEmpty())
            {
                EXPECT_EQ (v.getMuteAllButton().getButtonText(), longMuteAll);
                EXPECT_GT (v.getMuteAllButton().getHeight(), MainViewLayout::rowHeight) << what << ": more lines";
                // The next button must start at least the minimum gap below the taller one, so the
                // extra lines push the rows down instead of running into them.
                EXPECT_GE (v.getDimAllButton().getY(), v.getMuteAllButton().getBottom() + MainViewLayout::minimumRowGap)
                    << what;
            }

            // The texts and sizes were worked out for this language and page size, so the next
            // pass starts with a new view.
            view.reset();
        }

    Utils::ApplyLanguage ("");
    juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
}

TEST_F (MainViewTest, MuteAllAndPlayAllReachTheNetwork)
{
    startController();
    auto& a = place ("Q201A", 0x10A001, 0, 0);
    auto& b = place ("Q201A", 0x10A002, 1, 0);
    // Brings the adapter online, so that it takes the mute-all request checked below.
    controller->getAdapterNode()->refresh (true);
    auto& v = makeView();
    controller->setVolume (-20.0f, true); // from a remote: the view follows
    pump();
    const auto first = network->getReceivedFrames().size();

    click (v.getMuteAllButton());
    runCommands(); // the adapter and the devices hear the mute from the controller thread

    EXPECT_TRUE (controller->getMute());
    EXPECT_TRUE (setup().getGroupMute());
    EXPECT_EQ (lastLevelFrame(), (Bytes{0xFF, 0x1F, 0x00, 0x00, 0x08})) << "-120 dB while muted";
    EXPECT_TRUE (containsInOrder (requestsSince (first), {{0x01, 0x2B, 0x01}})) << "the adapter's mute-all";
    EXPECT_EQ (a.getLayoutState(), "muted");
    EXPECT_EQ (b.getLayoutState(), "muted");

    // Adds a solo on top of the mute, so Play All has to undo both: a goes back from soloed and b
    // from muted.
    controller->soloDevice (a.getDisplayModelName(), true);
    const auto beforePlay = network->getReceivedFrames().size();
    click (v.getPlayAllButton());
    runCommands();

    EXPECT_FALSE (controller->getMute());
    EXPECT_FALSE (v.getMuteAllButton().getToggleState());
    // -20 dB is a gain of 0.1: 838860, or 0x0CCCCC. The level from before the mute comes back.
    EXPECT_EQ (lastLevelFrame(), (Bytes{0xFF, 0x1F, 0x0C, 0xCC, 0xCC})) << "-20 dB again";
    EXPECT_TRUE (containsInOrder (requestsSince (beforePlay), {{0x01, 0x2B, 0x00}}));
    EXPECT_EQ (a.getLayoutState(), "normal");
    EXPECT_EQ (b.getLayoutState(), "normal");
}

TEST_F (MainViewTest, PlayAllWithoutMuteOnlyClearsSoloStates)
{
    startController();
    auto& a = place ("Q201A", 0x10A001, 0, 0);
    auto& b = place ("Q201A", 0x10A002, 1, 0);
    auto& v = makeView();
    // Soloing a mutes b without touching the system mute, so Play All has the device states to
    // clear and no mute to lift.
    v.soloCellDevice (a.getDisplayModelName(), true);
    EXPECT_EQ (b.getLayoutState(), "muted");

    click (v.getPlayAllButton());
    EXPECT_EQ (a.getLayoutState(), "normal");
    EXPECT_EQ (b.getLayoutState(), "normal");
    EXPECT_FALSE (controller->getMute());
}

TEST_F (MainViewTest, DimLowersTheNetworkLevelAndFollowsTheGroup)
{
    startController();
    auto& v = makeView();
    // Set as a remote would, with a notification, so the view already follows -20 dB when the
    // button is clicked.
    controller->setVolume (-20.0f, true);
    pump();

    click (v.getDimAllButton());
    EXPECT_TRUE (controller->getDim());
    EXPECT_TRUE (setup().getGroupDim());
    // 20 dB under the level of -20: 0.01 x 8388607 = 83886, or 0x0147AE. The controller's own
    // level is not changed by dimming.
    EXPECT_EQ (lastLevelFrame(), (Bytes{0xFF, 0x1F, 0x01, 0x47, 0xAE})) << "-40 dB";

    click (v.getDimAllButton());
    EXPECT_FALSE (controller->getDim());
    EXPECT_EQ (lastLevelFrame(), (Bytes{0xFF, 0x1F, 0x0C, 0xCC, 0xCC}));
}

TEST_F (MainViewTest, BassManOfferedOnlyWithBassManagementAndSendsBothFrames)
{
    startController();
    place ("Q201A", 0x10A001, 0, 0);
    auto& v = makeView();
    EXPECT_FALSE (v.getBassManButton().isEnabled()) << "no subwoofer";

    auto& sub = place ("Q401A", 0x10A003, 1, 1);
    // The subwoofer came after the view was built, and refreshStateButtons() makes the view look
    // again whether bass management is there.
    sub.getModel()->setCrossover (85, false);
    v.refreshStateButtons();
    EXPECT_TRUE (v.getBassManButton().isEnabled());

    controller->setVolume (-20.0f, true);
    pump();
    const auto first = network->getReceivedFrames().size();
    click (v.getBassManButton());
    runQueuedControllerCommands (*controller);

    EXPECT_TRUE (controller->getBassManagementBypass());
    EXPECT_TRUE (setup().getGroupSubwooferBypass());
    // The order matters: the level first drops to 2, below even the mute's 8, then the two bypass
    // frames go out, and the -20 dB come back last. Switching at full level could be heard.
    EXPECT_TRUE (containsInOrder (requestsSince (first), {{0xFF, 0x1F, 0x00, 0x00, 0x02},
                                                          {0xFF, 0x2D, 0x01},
                                                          {0xFF, 0x3D, 0x00, 0x01},
                                                          {0xFF, 0x1F, 0x0C, 0xCC, 0xCC}}));
}

TEST_F (MainViewTest, SliderSnapsToTheLimitAndShowsTheNotice)
{
    startController();
    // The limit is set before the view is built. A slider value of -5 lies above it, so -10 is
    // applied, stored in the setup and shown, and the slider itself moves back.
    setup().setVolumeMaxLimit (-10.0f);
    auto& v = makeView();

    v.getMasterSlider().setValue (-5.0, juce::sendNotificationSync);
    pump();
    EXPECT_DOUBLE_EQ (v.getMasterSlider().getValue(), -10.0);
    EXPECT_TRUE (v.getMaxLevelLabel().isVisible());
    EXPECT_FLOAT_EQ (controller->getVolume(), -10.0f);
    EXPECT_FLOAT_EQ (setup().getVolume(), -10.0f);
    EXPECT_EQ (v.getLevelLabel().getText(), "-10.0 dB");

    // A level under the limit takes the notice away at once, within the synchronous notification,
    // so no pump is needed here.
    v.getMasterSlider().setValue (-20.0, juce::sendNotificationSync);
    EXPECT_FALSE (v.getMaxLevelLabel().isVisible());
    EXPECT_FLOAT_EQ (controller->getVolume(), -20.0f);
}

TEST_F (MainViewTest, TypedLevels)
{
    struct Case
    {
        float limit;
        juce::String text;
        float applied;
    };

    // A positive number is taken as the level below zero, so "20" gives -20, and a comma works as
    // the decimal point. The limit then caps the result: -20 with a limit of -30 gives -30. "-200"
    // ends at the slider's minimum of -130, and a text without a finite number leaves the level as
    // it was.
    const std::vector<Case> cases{{0.0f, "20", -20.0f},     {0.0f, "-20", -20.0f},   {-10.0f, "20", -20.0f},
                                  {-30.0f, "20", -30.0f},   {0.0f, "0", 0.0f},       {0.0f, "-35.5 dB", -35.5f},
                                  {0.0f, "abc", -60.0f},    {0.0f, "nan", -60.0f},   {0.0f, "1e999", -60.0f},
                                  {0.0f, "", -60.0f},       {0.0f, "-200", -130.0f}, {0.0f, "-35,5", -35.5f},
                                  {0.0f, "20,5 dB", -20.5f}};

    startController();
    auto& v = makeView();

    for (const auto& c : cases)
    {
        setup().setVolumeMaxLimit (c.limit);
        // Each case starts at -60, a level below every limit in the table, so a result of -60
        // means that the text was turned down.
        controller->setVolume (-60.0f, false);
        v.refreshLevelControls();

        typeLevel (c.text);
        EXPECT_FLOAT_EQ (controller->getVolume(), c.applied)
            << "\"" << c.text << "\" limit " << c.limit << " label " << v.getLevelLabel().getText();
        EXPECT_DOUBLE_EQ (v.getMasterSlider().getValue(), c.applied) << "\"" << c.text << "\"";
        // The label is rewritten in the standard form in each case, so a text that was turned down
        // does not stay on show.
        EXPECT_EQ (v.getLevelLabel().getText(), juce::String::formatted ("%.1f dB", c.applied)) << c.text;
    }
}

TEST_F (MainViewTest, SplDisplayWithAReference)
{
    startController();
    // 85 dBSPL now corresponds to a level of -20 dB, and the display adds the difference: the
    // preset at -40 is 20 dB lower and reads 65 dBSPL, the one at -50 reads 55.
    controller->setReferenceLevel (-23, 85, -20.0f);
    setup().setReferenceLevelActive (true);
    auto& v = makeView();
    v.refreshStateButtons();

    EXPECT_TRUE (v.getReferenceLevelButton().getToggleState());
    EXPECT_EQ (v.getReferenceLevelButton().getButtonText(), "SPL");
    EXPECT_TRUE (v.getLinkBracket().isVisible());
    EXPECT_EQ (v.getPresetLevel1Button().getButtonText(), "65 dBSPL");
    EXPECT_EQ (v.getPresetLevel2Button().getButtonText(), "55 dBSPL");

    // With the SPL display on, the number is read as dBSPL: 80 is 5 under 85, so the level becomes
    // -20 - 5 = -25 dB.
    typeLevel ("80");
    EXPECT_FLOAT_EQ (controller->getVolume(), -25.0f);
    EXPECT_EQ (v.getLevelLabel().getText(), "80.0 dBSPL");

    // Switching the display off changes the texts and not the level, which stays at -25 dB.
    click (v.getReferenceLevelButton()); // SPL display off
    EXPECT_FALSE (setup().getReferenceLevelActive());
    EXPECT_EQ (v.getLevelLabel().getText(), "-25.0 dB");
    EXPECT_EQ (v.getPresetLevel1Button().getButtonText(), "-40.0 dB");
}

TEST_F (MainViewTest, PresetButtonsApplyTheirLevelWithinTheLimit)
{
    startController();
    // The limit lies between the two presets: -50 passes, while -40 is above it and is cut to -45.
    setup().setVolumeMaxLimit (-45.0f);
    auto& v = makeView();

    click (v.getPresetLevel2Button());
    EXPECT_FLOAT_EQ (controller->getVolume(), -50.0f);
    EXPECT_TRUE (v.getPresetLevel2Button().getToggleState());
    EXPECT_FALSE (v.getPresetLevel1Button().getToggleState());
    EXPECT_FALSE (v.getMaxLevelLabel().isVisible());

    click (v.getPresetLevel1Button());
    EXPECT_FLOAT_EQ (controller->getVolume(), -45.0f) << "the preset lies above the limit";
    EXPECT_TRUE (v.getMaxLevelLabel().isVisible());
    // The button stays unlit because the level that plays, -45, is not its own -40.
    EXPECT_FALSE (v.getPresetLevel1Button().getToggleState());
}

TEST_F (MainViewTest, WheelStepsAndIsIgnoredWhileDisabled)
{
    startController();
    auto& v = makeView();
    controller->setVolume (-30.0f, false);
    v.refreshLevelControls();

    juce::MouseWheelDetails wheel{};
    // A turn of this size makes one step of 0.5 dB, from -30 to -29.5.
    wheel.deltaY = 0.2f;
    const auto event = juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), {}, {}, 1.0f, 0, 0, 0, 0,
                                         &v.getMasterSlider(), &v.getMasterSlider(), juce::Time::getCurrentTime(), {},
                                         juce::Time::getCurrentTime(), 1, false);

    v.getMasterSlider().mouseWheelMove (event, wheel);
    EXPECT_FLOAT_EQ (controller->getVolume(), -29.5f);

    wheel.deltaY = -0.2f;
    // With Ctrl held the same turn moves 2 dB, from -29.5 to -31.5. The modifiers are a global of
    // JUCE, so they are cleared right after the call; later tests would otherwise run with Ctrl
    // down.
    juce::ModifierKeys::currentModifiers = juce::ModifierKeys (juce::ModifierKeys::ctrlModifier);
    v.getMasterSlider().mouseWheelMove (event, wheel);
    juce::ModifierKeys::currentModifiers = juce::ModifierKeys();
    EXPECT_FLOAT_EQ (controller->getVolume(), -31.5f);

    v.setEnabled (false);
    v.getMasterSlider().mouseWheelMove (event, wheel);
    EXPECT_FLOAT_EQ (controller->getVolume(), -31.5f) << "a disabled parent disables the wheel";
}

TEST_F (MainViewTest, StatusTexts)
{
    startController();
    auto& device = place ("Q201A", 0x10A001, 0, 0);
    auto& v = makeView();

    // The adapter has not been refreshed yet, so the line starts with the adapter's state.
    v.updateStatusText();
    EXPECT_EQ (v.getStatusLabel().getText(), "Status: Adapter Offline");

    controller->getAdapterNode()->refresh (true);
    v.updateStatusText();
    EXPECT_EQ (v.getStatusLabel().getText(), "Status: OK");

    device.setOnline (false);
    v.updateStatusText();
    EXPECT_EQ (v.getStatusLabel().getText(), "Status: LS Offline");

    // The device is still offline, but outside the group it no longer decides the text.
    device.getModel()->setGroupOn (false);
    v.updateStatusText();
    EXPECT_EQ (v.getStatusLabel().getText(), "Status: OK") << "a device outside the group does not count";
}

// An adapter that is plugged in but cannot be opened says why on the status line and its tooltip, in
// place of "Adapter Offline", with the system's reason; the adapter plugged in again with the rule in
// place comes online and the line says the network's state again.
TEST_F (MainViewTest, TheStatusSaysWhyTheAdapterCannotBeOpened)
{
    // Set before the start, so the first attempt to open the adapter already fails.
    network->setOpenRefused (true, EACCES);
    startController();
    auto& v = makeView();
    // One round of what the program's threads do over time: try the link, let the supervision take
    // in the result, then write the status line.
    auto cycle = [this, &v]
    {
        controller->getEngine()->getLink().connect(); // the link's thread tries again
        controller->getSupervision().supervise();
        v.updateStatusText();
    };

    cycle();
    const juce::String told = "The adapter is connected but cannot be opened: Permission denied. Install the "
                              "program's udev rule and plug the adapter in again.";
    EXPECT_EQ (v.getStatusLabel().getText(), told);
    EXPECT_EQ (v.getStatusLabel().getTooltip(), told);

    network->setOpenRefused (false);
    cycle();
    EXPECT_EQ (v.getStatusLabel().getText(), "Status: OK");
    EXPECT_TRUE (v.getStatusLabel().getTooltip().startsWith ("ORV status. OK: network is working normally."))
        << "the status line's own tooltip again";
}

TEST_F (MainViewTest, CalibrationButton)
{
    startController();
    auto& device = place ("Q201A", 0x10A001, 0, 0);
    auto& v = makeView();
    EXPECT_EQ (v.getCalibratedButton().getButtonText(), "Not Calibrated");

    // The texts are changed directly on the group, which is why the view is told to update its
    // button afterwards.
    controller->getActiveGroup()->setCalibrationTexts ("tester", "Calibrated");
    v.updateCalibrationText();
    EXPECT_TRUE (v.getCalibratedButton().isEnabled());
    EXPECT_TRUE (v.getCalibratedButton().getToggleState());
    EXPECT_EQ (v.getCalibratedButton().getButtonText(), "Calibrated");

    device.getModel()->setCalibrationStatusFlag (4);
    v.updateCalibrationText();
    EXPECT_EQ (v.getCalibratedButton().getButtonText(), "Calibrated*");

    controller->setVolume (-20.0f, true);
    pump();
    // The button is lit, so the click turns the calibration off. That takes two steps: the click
    // queues the request and the queued commands carry it out, after which the text can be
    // updated.
    click (v.getCalibratedButton()); // on: asks for the bypass
    runQueuedControllerCommands (*controller);
    v.updateCalibrationText();
    EXPECT_TRUE (controller->getCalibrationBypass());
    EXPECT_EQ (v.getCalibratedButton().getButtonText(), "Cal Bypassed");
    EXPECT_FALSE (v.getCalibratedButton().getToggleState());
    // The bypass plays 2 dB lower, at -22: 0.0794328 x 8388607 = 666330, or 0x0A2ADA.
    EXPECT_EQ (lastLevelFrame(), (Bytes{0xFF, 0x1F, 0x0A, 0x2A, 0xDA})) << "-22 dB";

    click (v.getCalibratedButton());
    runQueuedControllerCommands (*controller);
    v.updateCalibrationText();
    EXPECT_FALSE (controller->getCalibrationBypass());
    EXPECT_EQ (v.getCalibratedButton().getButtonText(), "Calibrated*");
}

TEST_F (MainViewTest, GroupButtonsLightByNumberAndActivate)
{
    startController();
    auto* setup = &ControllerFixture::setup();

    // A new setup has one group. The last two of the twelve get no button, since the view has ten.
    for (int i = 0; i < 11; ++i)
        setup->addGroup(); // twelve groups in all

    // With equal names a comparison by name would light two buttons, so the active group has to be
    // matched by its number.
    setup->groups().getGroup (2)->setName (setup->groups().getGroup (1)->getName()); // two groups of one name
    controller->activateGroup (1, false);
    runCommands();
    auto& v = makeView();
    const auto& groups = v.getGroupButtons();

    ASSERT_EQ (groups.size(), 10u);

    for (const auto& button : groups)
        EXPECT_TRUE (button->isVisible());

    EXPECT_TRUE (groups[0]->getToggleState());
    EXPECT_FALSE (groups[1]->getToggleState()) << "one lit button: the active group's number";
    EXPECT_EQ (groups[9]->getButtonText(), setup->getGroupName (10));

    click (*groups[2]);
    runQueuedControllerCommands (*controller);
    EXPECT_EQ (controller->getActiveGroupNumber(), 3);
    EXPECT_TRUE (groups[2]->getToggleState());
    EXPECT_FALSE (groups[0]->getToggleState());

    // A toggle button would go dark on a second click. It has to stay lit, because its group is
    // still the active one.
    click (*groups[2]); // the lit button activates its group again
    runQueuedControllerCommands (*controller);
    EXPECT_EQ (controller->getActiveGroupNumber(), 3);
    EXPECT_TRUE (groups[2]->getToggleState());
}

TEST_F (MainViewTest, ClickModeFromTheUserSettings)
{
    struct Case
    {
        juce::String stored, text, storedAfter;
    };

    // "solo-x" is taken as Solo and stored back in its clean form, and a missing value becomes
    // Edit. "bogus" selects nothing and stays in the settings as it was.
    const std::vector<Case> cases{{"solo-x", "Solo", "solo"},
                                  {"mute", "Mute", "mute"},
                                  {"", "Edit", "edit"},
                                  {"bogus", "", "bogus"}}; // nothing selected: the box shows its placeholder "Solo"

    startController();
    auto& a = place ("Q201A", 0x10A001, 0, 0);
    place ("Q201A", 0x10A002, 1, 0);

    for (const auto& c : cases)
    {
        // An empty text in the table stands for a key that is not there at all, so the value is
        // removed instead of being stored empty.
        if (c.stored.isEmpty())
            settings->removeValue ("clickmode");
        else
            settings->setValue ("clickmode", c.stored);

        // Soloed anew before each view, so the state has something to clear when the view is
        // built.
        controller->soloDevice (a.getDisplayModelName(), true);
        auto& v = makeView();
        EXPECT_EQ (v.getClickModeBox().getText(), c.text) << c.stored;
        EXPECT_EQ (settings->getValue ("clickmode", "edit"), c.storedAfter) << c.stored;
        EXPECT_EQ (a.getLayoutState(), "normal") << "the first notification clears solo and mute";
        view.reset();
    }
}

TEST_F (MainViewTest, CellActionsSoloMuteAndUnmute)
{
    startController();
    auto& a = place ("Q201A", 0x10A001, 0, 0);
    auto& b = place ("Q201A", 0x10A002, 1, 0);
    auto& v = makeView();

    // Muting a while its neighbour plays leaves b marked "soloed", not "normal".
    v.muteCellDevice (a.getDisplayModelName(), false);
    EXPECT_EQ (a.getLayoutState(), "muted");
    EXPECT_EQ (b.getLayoutState(), "soloed");
    v.clearCellStates();
    EXPECT_EQ (b.getLayoutState(), "normal");

    click (v.getMuteAllButton());
    ASSERT_TRUE (controller->getMute());
    // Lifts the mute and also turns the button off, without a click on it.
    v.unmuteSystem();
    EXPECT_FALSE (controller->getMute());
    EXPECT_FALSE (v.getMuteAllButton().getToggleState());
}

TEST_F (MainViewTest, ChangeNotificationsRefreshTheControls)
{
    startController();
    auto& v = makeView();

    // The second argument asks for notifications. The view is not called directly anywhere here:
    // the controls must follow from the messages alone, which arrive during the pump.
    controller->setVolume (-33.0f, true); // from a remote: volumeChanged
    controller->setMute (true, true);
    controller->setDim (true, true);
    pump();

    EXPECT_DOUBLE_EQ (v.getMasterSlider().getValue(), -33.0);
    EXPECT_EQ (v.getLevelLabel().getText(), "-33.0 dB");
    EXPECT_TRUE (v.getMuteAllButton().getToggleState());
    EXPECT_TRUE (v.getDimAllButton().getToggleState());
}

TEST_F (MainViewTest, FirmwareUpdateOnlyAfterYes)
{
    startController();
    auto& device = place ("Q201A", 0x10A001, 0, 0);
    auto& v = makeView();
    juce::String statusText;
    // The rest of the test depends on this number: 0 means up to date, 1 an update is available,
    // and for others no question is asked, which the branch checks before it ends the test.
    const int status = device.getFirmwareStatus (statusText);

    if (status != 0 && status != 1)
    {
        v.confirmFirmwareUpdate (device.getDisplayModelName());
        EXPECT_TRUE (prompts.getShown().empty()) << "no question for a device without an update";
        EXPECT_TRUE (firmwareStarted.empty());
        return;
    }

    // Answers are queued before the call, as the prompt is answered from the queue while
    // confirmFirmwareUpdate runs.
    prompts.queueAnswer (false);
    v.confirmFirmwareUpdate (device.getDisplayModelName());
    EXPECT_TRUE (firmwareStarted.empty());

    prompts.queueAnswer (true);
    v.confirmFirmwareUpdate (device.getDisplayModelName());
    ASSERT_EQ (firmwareStarted.size(), 1u);
    EXPECT_EQ (firmwareStarted[0], device.getDisplayModelName());

    const auto shown = prompts.getShown();
    ASSERT_EQ (shown.size(), 2u);
    EXPECT_EQ (shown[0].title, "Firmware update");
    EXPECT_EQ (shown[0].message, status == 0 ? "Firmware already UP-TO-DATE, it will be redone, are you sure?"
                                             : "Firmware will be updated, are you sure? ");
    // Two answers are ready in case a question comes up, so an unexpected prompt would be answered
    // with yes and show up in the count of started updates.
    prompts.queueAnswer (true);
    prompts.queueAnswer (true);
    v.confirmFirmwareUpdate ({});
    v.confirmFirmwareUpdate ("4242");
    EXPECT_EQ (firmwareStarted.size(), 1u) << "no device, or a serial the setup does not hold";
    EXPECT_EQ (prompts.getShown().size(), 2u) << "nothing asked";
}

TEST_F (MainViewTest, UpdateNoticeComesBackFromTheWorker)
{
    startController();
    auto& v = makeView();

    setVersionAnswer ("no");
    v.showUpdateNotice();

    // Waits for something that should not come: 20 slices of 10 ms, ending early if a notice does
    // appear.
    for (int i = 0; i < 20 && prompts.getShown().empty(); ++i)
        pump (10);

    EXPECT_TRUE (prompts.getShown().empty());

    setVersionAnswer ("yes");
    v.showUpdateNotice();

    // Waits up to about two seconds for the answer to travel from the worker to the message
    // thread, and stops as soon as the notice is there.
    for (int i = 0; i < 200 && prompts.getShown().empty(); ++i)
        pump (10);

    const auto shown = prompts.getShown();
    ASSERT_EQ (shown.size(), 1u);
    EXPECT_EQ (shown[0].title, "Software update available");
    EXPECT_EQ (shown[0].message, "ORV update available.");
}

TEST_F (MainViewTest, TheUpdateCheckAsksThroughTheControllersHttpClient)
{
    /** The cloud's newest version, counting the requests that reach it (from the check's thread). */
    struct NewerVersionCloud : HttpClient
    {
        HttpReply get (const juce::String& address, const std::vector<HttpParameter>&, int, const HttpOptions&) override
        {
            // get() runs on the check's thread while the test reads the list through asked(), so
            // both take the lock.
            const juce::ScopedLock sl (lock);
            addresses.add (address);
            // A version far above the program's own, so the comparison comes out as an update.
            return {true, 200, "99.0.0"};
        }

        HttpReply postForm (const juce::String&, const std::vector<HttpParameter>&, int, const HttpOptions&) override
        {
            return {};
        }

        juce::StringArray asked()
        {
            const juce::ScopedLock sl (lock);
            return addresses;
        }

        juce::CriticalSection lock;
        juce::StringArray addresses;
    } cloud;

    startController (&cloud);
    // checkForNewVersion is left unset here, unlike in makeView(), so the view falls back on its
    // own check, which asks the controller's client.
    MonitorControllerComponent::Options options;
    options.updateNoticeDelayMs = 0;
    options.focusDelayMs = 0;
    view = std::make_unique<MonitorControllerComponent> (*controller, prompts, options);
    view->showUpdateNotice();

    for (int i = 0; i < 200 && prompts.getShown().empty(); ++i)
        pump (10);

    ASSERT_EQ (prompts.getShown().size(), 1u);
    EXPECT_EQ (prompts.getShown()[0].title, "Software update available");
    int versionRequests = 0;

    // The address is matched by its ending, so requests for something else do not count.
    for (const auto& address : cloud.asked())
        if (address.endsWith ("getnewestorv4version.php"))
            ++versionRequests;

    EXPECT_EQ (versionRequests, 1) << cloud.asked().joinIntoString (", ");
    view.reset(); // the view and the controller go before the client they use
    controller.reset();
}

// The view takes the keyboard a moment after it is built, for the program's key commands; a box
// in front (modal, in a window of its own) keeps it: JUCE would give the main window the window
// system's keyboard, and what the user types into the box would go nowhere.
TEST_F (MainViewTest, TheDelayedFocusGrabLeavesTheKeyboardToABoxInFront)
{
    startController();
    MonitorControllerComponent::Options options;
    options.updateNoticeDelayMs = 0;
    // Long enough for the box to be up and modal before the view reaches for the keyboard.
    options.focusDelayMs = 50;

    for (const bool boxInFront : {false, true})
    {
        SCOPED_TRACE (boxInFront ? "a box in front" : "no box");
        view = std::make_unique<MonitorControllerComponent> (*controller, prompts, options);
        view->setBounds (0, 0, 900, 650);
        // A component needs a window of its own on the desktop to receive the keyboard focus; in
        // makeView() the view has none.
        view->addToDesktop (juce::ComponentPeer::windowIsTemporary);
        view->setVisible (true);
        juce::Component box;
        box.setWantsKeyboardFocus (true);
        box.setBounds (100, 100, 300, 200);

        if (boxInFront)
        {
            box.addToDesktop (juce::ComponentPeer::windowIsTemporary);
            box.setVisible (true);
            box.enterModalState (true);
        }

        // The grab is made (or refused) first; the window system's focus follows it a moment later.
        const auto deadline = juce::Time::getMillisecondCounter() + 30000;
        // Ends when the grab is no longer pending, whether it was made or refused. The deadline of
        // 30 seconds keeps a test that hangs from running forever, and the assertion then reports
        // it.
        while (view->isKeyboardGrabPending() && juce::Time::getMillisecondCounter() < deadline)
            pump (10);
        ASSERT_FALSE (view->isKeyboardGrabPending());

        // Without a box the focus comes, however loaded the machine; with one, the half second the
        // old test looked for it is kept.
        if (boxInFront)
            pump (500);

        while (!boxInFront && !view->hasKeyboardFocus (true) && juce::Time::getMillisecondCounter() < deadline)
            pump (10);

        EXPECT_EQ (view->hasKeyboardFocus (true), !boxInFront);

        // Ends the modal state before the box is destroyed at the end of the pass.
        if (boxInFront)
            box.exitModalState (0);

        view.reset();
        pump();
    }
}

TEST_F (MainViewTest, AViewDeletedBeforeTheUpdateAnswerDropsIt)
{
    startController();
    auto& v = makeView();
    setVersionAnswer ("yes");
    v.showUpdateNotice();
    // Destroyed before the message loop runs again, so the answer cannot have been handled yet.
    view.reset(); // the check is cancelled with its view

    // Waits for the worker to finish, for about half a second at most. The pump after it gives a
    // late message the chance to arrive, so an empty list means that the answer was dropped.
    for (int i = 0; i < 50 && JobRegistry::process().anyRunning(); ++i)
        pump (10);

    pump (30);
    EXPECT_TRUE (prompts.getShown().empty());
}

TEST_F (MainViewTest, ThemeChangeRecoloursThePictures)
{
    startController();
    auto& v = makeView();
    juce::LookAndFeel_V4 theme;
    theme.setColour (KorvanLookAndFeel::foregroundColourId, juce::Colour (0xff112233));
    theme.setColour (KorvanLookAndFeel::surfaceColourId, juce::Colour (0xff445566));

    v.setLookAndFeel (&theme);
    EXPECT_EQ (v.getPictureLineColour(), juce::Colour (0xff112233));
    // The fill is the surface colour made fully transparent, so the colour is kept although
    // nothing of it shows.
    EXPECT_EQ (v.getPictureFillColour(), juce::Colour (0xff445566).withAlpha (0.0f));

    theme.setColour (KorvanLookAndFeel::foregroundColourId, juce::Colour (0xff778899));
    // The theme object is the same and one of its colours has changed, which JUCE does not
    // announce by itself; this call makes the view read its colours again.
    v.sendLookAndFeelChange();
    EXPECT_EQ (v.getPictureLineColour(), juce::Colour (0xff778899));
    // The theme is a local object while the view lives until the fixture goes, so the view must
    // let go of it here.
    v.setLookAndFeel (nullptr);
}

TEST_F (MainViewTest, EditAndInfoClicksAndTheMenuOpenTheirWindowsThroughTheOpener)
{
    startController();
    auto& monitor = place ("Q201A", 0x10A001, 0, 0);
    const auto serial = monitor.getDisplayModelName();
    // The window title carries the serial as a decimal number: 0x10A001 is written as 1089537.
    const auto identity = monitor.getName() + " - " + monitor.getBarcode() + "/" + juce::String (0x10A001);
    auto& v = makeView();
    auto& cell = *v.getHexLayout().getCell (0, 0);
    ASSERT_NE (cell.getDevice(), nullptr);

    struct Case
    {
        int boxIndex; // -1: the menu item instead of a click
        int menuItem;
        juce::String opened;
    };

    // Box index 3 is Edit and 2 is Info. A click in these modes and the matching menu item must
    // open the same window, and the acoustic editor gets a title with the device's identity.
    const Case cases[] = {{3, 0, "editor " + serial + " Acoustic editor - " + identity},
                          {2, 0, "control " + serial},
                          {-1, CellContextMenu::showInfo, "control " + serial},
                          {-1, CellContextMenu::acousticEditor, "editor " + serial + " Acoustic editor - " + identity},
                          {-1, CellContextMenu::testControls, "test " + serial}};

    for (const auto& c : cases)
    {
        windows.opened.clear();

        if (c.boxIndex >= 0)
        {
            // The notification makes the new mode take effect before the press, which acts by the
            // mode then set.
            v.getClickModeBox().setSelectedItemIndex (c.boxIndex, juce::sendNotificationSync);
            press (cell);
        }
        else
        {
            cell.performMenuItem (c.menuItem);
        }

        ASSERT_EQ (windows.opened.size(), 1u);
        EXPECT_EQ (windows.opened[0], c.opened);
    }
}

TEST_F (MainViewTest, AMonitorPairedWithAnInGroupWooferExtensionOpensTheExtensionsEditor)
{
    startController();
    auto& monitor = place ("Q203A", 0x10A001, 0, 0); // a three-way monitor keeps its pair
    auto& woofer = place ("R602A", 0x10A002, 1, 0);
    auto& interface = place ("Q901A", 0x10A003, 1, 1);
    // The pair is stored by serial text. While the woofer is in the group, opening the editor from
    // the monitor's cell leads to the woofer's editor.
    monitor.getModel()->setPhaseCalibratedWith (woofer.getDisplayModelName());
    auto& v = makeView();

    v.getHexLayout().getCell (0, 0)->openAcousticEditor();
    ASSERT_EQ (windows.opened.size(), 1u);
    EXPECT_TRUE (windows.opened[0].startsWith ("editor " + woofer.getDisplayModelName() + " Acoustic editor - "));

    windows.opened.clear();
    v.getHexLayout().getCell (1, 1)->openAcousticEditor();
    EXPECT_TRUE (windows.opened.empty()) << "an interface has no editor: " << interface.getClassName();

    woofer.getModel()->setGroupOn (false);
    // The cell decides from a snapshot, so the woofer's change of group counts only after the
    // snapshot has been taken again.
    v.getSnapshots().refresh();
    v.getHexLayout().getCell (0, 0)->openAcousticEditor();
    ASSERT_EQ (windows.opened.size(), 1u);
    EXPECT_TRUE (windows.opened[0].startsWith ("editor " + monitor.getDisplayModelName()))
        << "outside the group: its own";
}

TEST_F (MainViewTest, TheContextMenuFollowsTheLayoutStateAndItsItemsActOnTheGroup)
{
    startController();
    auto& first = place ("Q201A", 0x10A001, 0, 0);
    auto& second = place ("Q201A", 0x10A002, 1, 0);
    auto& v = makeView();
    auto& cell = *v.getHexLayout().getCell (0, 0);

    // Turns the menu into a map from item id to its enabled flag for one layout state; separators
    // are left out because they cannot be picked.
    const auto enabling = [] (const juce::String& state)
    {
        std::map<int, bool> enabled;

        for (const auto& entry : CellContextMenu::build (state))
            if (entry.id != CellContextMenu::separator)
                enabled[entry.id] = entry.enabled;

        return enabled;
    };

    EXPECT_FALSE (enabling ("soloed")[CellContextMenu::solo]);
    EXPECT_TRUE (enabling ("soloed")[CellContextMenu::mute]);
    EXPECT_TRUE (enabling ("muted")[CellContextMenu::solo]);
    EXPECT_FALSE (enabling ("muted")[CellContextMenu::mute]);
    EXPECT_EQ (enabling ("normal").size(), 7u);

    for (const auto& [id, on] : enabling ("normal"))
        EXPECT_TRUE (on) << id;

    cell.performMenuItem (CellContextMenu::solo); // normal: solo, not exclusive
    EXPECT_EQ (first.getLayoutState(), "soloed");
    EXPECT_EQ (second.getLayoutState(), "muted");

    cell.performMenuItem (CellContextMenu::mute); // soloed: "Mute" mutes it
    EXPECT_EQ (first.getLayoutState(), "muted");

    // The menu built for "muted" has this item disabled, but performMenuItem() is called directly
    // here and still acts on it: mute turns to solo.
    cell.performMenuItem (CellContextMenu::mute); // muted: "Mute" solos it
    EXPECT_EQ (first.getLayoutState(), "soloed");

    cell.performMenuItem (CellContextMenu::playAll);
    EXPECT_EQ (first.getLayoutState(), "normal");
    EXPECT_EQ (second.getLayoutState(), "normal");

    EXPECT_FALSE (settings->getBoolValue ("ShowLevelMeter", false));
    cell.performMenuItem (CellContextMenu::showLevels);
    // The default given is the opposite of the expected value, here and in the check after
    // switching off, so a key that was never stored would fail both.
    EXPECT_TRUE (settings->getBoolValue ("ShowLevelMeter", false));
    // Looks at the other cell: the choice made in one cell's menu applies to the neighbour too.
    EXPECT_TRUE (v.getHexLayout().getCell (1, 0)->isShowingLevelMeter());
    cell.performMenuItem (CellContextMenu::showLevels);
    EXPECT_FALSE (settings->getBoolValue ("ShowLevelMeter", true));
    EXPECT_FALSE (v.getHexLayout().getCell (1, 0)->isShowingLevelMeter());

    // Id 0 is what a menu gives when it is closed without a choice; it must open nothing.
    cell.performMenuItem (0); // dismissed
    EXPECT_TRUE (windows.opened.empty());
}

TEST_F (MainViewTest, TheSplTextAndTheMicrophonePictureFollowTheAdaptersMicrophone)
{
    startController();
    controller->getSupervision().runCycle(); // the adapter comes online
    auto& v = makeView();
    v.timerCallback();
    EXPECT_EQ (v.getSplLabel().getText(), "");

    const auto area = v.getMicrophonePictureArea().toNearestInt();
    // Counts the pixels in the microphone's area that differ from the one just inside its corner,
    // so 0 means that no picture was drawn.
    const auto countDrawn = [&v, area]
    {
        const auto image = render (v);
        const auto background = image.getPixelAt (area.getX() + 1, area.getY() + 1);
        int drawn = 0;

        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                if (image.getPixelAt (x, y) != background)
                    ++drawn;

        return drawn;
    };

    EXPECT_EQ (countDrawn(), 0) << "no microphone, no picture";

    // 2^30 is half of the full scale of 2^31, or -6.02 dB; with 114 added that is 107.98, shown as
    // 108.
    adapterEvents ({sim::SimAdapter::microphoneEvent (true), sim::SimAdapter::microphoneLevelEvent (1 << 30)});
    v.timerCallback();
    EXPECT_EQ (v.getSplLabel().getText(), "108 dBSPL") << "-6 dB + 114";
    EXPECT_GT (countDrawn(), 20) << "the microphone picture";

    adapterEvents ({sim::SimAdapter::microphoneEvent (false)});
    v.timerCallback();
    EXPECT_EQ (v.getSplLabel().getText(), "");
    EXPECT_EQ (countDrawn(), 0);
}

TEST_F (MainViewTest, AViewLeftFromBeforeASetupReadTouchesNoRecordOfTheOldSetup)
{
    // The main page is replaced when a setup is read, and deleted asynchronously: until then its
    // timer, its painting and a click on a cell may still come. It names devices by serial, so
    // none of them reaches a record of the setup that went (ASan watches the old records).
    startController();
    auto& first = place ("Q201A", 0x10A001, 0, 0);
    place ("Q201A", 0x10A002, 1, 0);
    // Copied while the record still exists. After the new setup is in place the reference first
    // must not be used any more.
    const auto serial = first.getDisplayModelName();
    auto& v = makeView();
    v.getClickModeBox().setSelectedItemIndex (0, juce::sendNotificationSync); // solo

    const auto file = root.getChildFile ("Replaced.tyr");
    // The same setup is written and read back, so the serial exists in the old and the new one,
    // and the click further down has a device to find.
    ASSERT_TRUE (controller->WriteSetup (file.getFullPathName(), false));
    ASSERT_TRUE (controller->ReadSetup (file.getFullPathName()));
    runQueuedControllerCommands (*controller);

    auto& cell = *v.getHexLayout().getCell (0, 0);
    EXPECT_EQ (cell.getSerial(), serial) << "the cell keeps its device's state and serial, not its record";
    render (v);

    v.timerCallback(); // the old view's timer before its deletion
    render (v);
    EXPECT_EQ (v.getHexLayout().getCell (0, 0)->getSerial(), serial);

    press (*v.getHexLayout().getCell (0, 0));
    // Looked up afresh by serial, because the device is now a new record in the new setup.
    auto* replacement = controller->findDeviceBySerialText (serial);
    ASSERT_NE (replacement, nullptr);
    EXPECT_EQ (replacement->getLayoutState(), "soloed")
        << "the click reached the device of that serial in the new setup";
}

namespace
{
/** Every text of the main view against what lies under it, by the colours the view draws with. */
void expectEveryTextReads (MonitorControllerComponent& view, const juce::String& theme)
{
    const auto window = view.findColour (juce::ResizableWindow::backgroundColourId);
    // Lays the text colour over its background first, so a translucent text is judged by the
    // colour that is seen.
    const auto reads = [] (juce::Colour text, juce::Colour background)
    { return KorvanLookAndFeel::contrastRatio (background.overlaidWith (text), background); };
    int texts = 0;

    for (auto* child : view.getChildren())
    {
        // Hidden children have no text to read at the moment and are left out.
        if (!child->isVisible())
            continue;

        if (auto* label = dynamic_cast<juce::Label*> (child))
        {
            const auto background = window.overlaidWith (label->findColour (juce::Label::backgroundColourId));
            EXPECT_GE (reads (label->findColour (juce::Label::textColourId), background), 4.5)
                << theme << " label \"" << label->getText() << '"';
            // While a label is edited its text is drawn in the editor's colours, so these have to
            // read as well.
            EXPECT_GE (reads (label->findColour (juce::TextEditor::textColourId),
                              window.overlaidWith (label->findColour (juce::TextEditor::backgroundColourId))),
                       4.5)
                << theme << " the editor of \"" << label->getText() << '"';
            ++texts;
        }
        else if (auto* button = dynamic_cast<juce::TextButton*> (child))
        {
            const bool state = button->getToggleState();

            // Checks both faces of the button, whatever its state. The switch sends no
            // notification, so nothing is muted or dimmed by it, and the old state is put back
            // after the loop.
            for (const bool on : {false, true})
            {
                button->setToggleState (on, juce::dontSendNotification);
                EXPECT_GE (KorvanLookAndFeel::contrastRatio (KorvanLookAndFeel::buttonTextColour (*button),
                                                             KorvanLookAndFeel::buttonFaceColour (*button)),
                           4.5)
                    << theme << " button \"" << button->getButtonText() << (on ? "\" on" : "\" off")
                    << (button->isEnabled() ? "" : " disabled");
            }

            button->setToggleState (state, juce::dontSendNotification);
            ++texts;
        }
        else if (auto* box = dynamic_cast<juce::ComboBox*> (child))
        {
            EXPECT_GE (reads (box->findColour (juce::ComboBox::textColourId),
                              window.overlaidWith (box->findColour (juce::ComboBox::backgroundColourId))),
                       4.5)
                << theme << " click mode box";
            ++texts;
        }
    }

    // A lower bound on the texts found, so the check cannot pass by having looked at nothing.
    EXPECT_GE (texts, 13) << theme << ": the labels, the buttons, the click-mode box";
}
} // namespace

TEST_F (MainViewTest, BadgesAndTextsReadAtTheDefaultSizeInBothThemes)
{
    startController();
    controller->getSupervision().runCycle(); // the adapter online: the devices' states decide the badges
    auto& offline = place ("Q201A", 0x10A001, 0, 0);
    auto& muted = place ("Q201A", 0x10A002, 1, 0);
    auto& soloed = place ("Q201A", 0x10A003, 1, 1);
    auto& clipped = place ("Q201A", 0x10A004, 1, 2);
    auto& protectedDevice = place ("Q201A", 0x10A005, 1, 3);
    network->findDevice (0x10A004)->getStatus().setClipped (true);
    network->findDevice (0x10A005)->getStatus().setProtection (true);

    // The flags were set on the simulated devices; each record has to ask its device and read the
    // reply before the view can show them.
    for (auto* device : {&clipped, &protectedDevice})
    {
        device->checkOnline();
        device->parseStatusReply();
    }

    muted.setLayoutState (DeviceStateCode::muted);
    soloed.setLayoutState (DeviceStateCode::soloed);
    offline.setOnline (false);

    struct Badge
    {
        KNetDevice& device;
        const char* word;
    };

    // One device for each badge, with the word that its cell must show.
    const Badge badges[] = {
        {offline, "OFFLINE"}, {muted, "MUTED"}, {soloed, "SOLOED"}, {clipped, "CLIP"}, {protectedDevice, "PROT."}};

    for (const bool dark : {true, false})
    {
        const juce::String theme (dark ? "dark" : "light");
        KorvanLookAndFeel lookAndFeel (dark ? juce::LookAndFeel_V4::getDarkColourScheme()
                                            : juce::LookAndFeel_V4::getLightColourScheme());
        auto& v = makeView (900, 650);
        v.setLookAndFeel (&lookAndFeel);
        // Changed without a notification, because the view's handling of a mode change clears the
        // solo and mute states the badges need.
        v.getClickModeBox().setSelectedItemIndex (3, juce::dontSendNotification); // keep the states
        // Set again for each theme: building a view clears solo and mute, so the states set before
        // the loop are gone by now.
        muted.setLayoutState (DeviceStateCode::muted);
        soloed.setLayoutState (DeviceStateCode::soloed);
        // Stands in for the view's timer, so the cells take up the states just set before the
        // picture is made.
        v.timerCallback();
        const auto image = render (v);

        for (const auto& badge : badges)
        {
            const auto* cell = v.getHexLayout().getCell (badge.device.getRing(), badge.device.getIndex());
            ASSERT_NE (cell, nullptr);
            EXPECT_EQ (DeviceCellStatus::badgeFor (cell->getPicture()->getStatusIcon()).word, badge.word) << theme;

            // The word's rows in the rendered badge: as high as a small label's capitals.
            const auto area = v.getLocalArea (cell, cell->getBadgeArea()).toNearestInt();
            const auto fill = cell->getBadgeFill();
            int rows = 0;

            // Counts the rows in which at least one pixel stands out from the badge's fill. The
            // break leaves the inner loop, so a row counts once however many such pixels it has;
            // two columns at each side are left out.
            for (int y = area.getY(); y < area.getBottom(); ++y)
                for (int x = area.getX() + 2; x < area.getRight() - 2; ++x)
                    if (KorvanLookAndFeel::contrastRatio (image.getPixelAt (x, y), fill) >= 2.0)
                    {
                        ++rows;
                        break;
                    }

            EXPECT_GE (area.getHeight(), 12) << theme << " " << badge.word;
            EXPECT_GE (rows, 7) << theme << " " << badge.word << ": the word's height in pixels";
            EXPECT_GE (KorvanLookAndFeel::contrastRatio (cell->getBadgeWordColour(), fill),
                       KorvanLookAndFeel::minimumTextContrast)
                << theme << " " << badge.word;
        }

        expectEveryTextReads (v, theme);
        // The look and feel ends with this pass, so the view must drop it before it is destroyed.
        v.setLookAndFeel (nullptr);
        view.reset();
    }
}

TEST_F (MainViewTest, WithoutRegisteredWindowsEditAndInfoSaySoInTheStatusLine)
{
    startController();
    place ("Q201A", 0x10A001, 0, 0);
    // The last argument leaves the window opener out of the options, so the view has nothing to
    // open and has to say so.
    auto& v = makeView (900, 650, false);
    auto& cell = *v.getHexLayout().getCell (0, 0);
    ASSERT_NE (cell.getDevice(), nullptr);

    struct Case
    {
        int boxIndex;
        const char* notice;
    };

    const Case cases[] = {{3, "Edit: the acoustic editor is not available yet"},
                          {2, "Info: the device information panel is not available yet"}};

    for (const auto& c : cases)
    {
        v.getClickModeBox().setSelectedItemIndex (c.boxIndex, juce::sendNotificationSync);
        press (cell);
        EXPECT_EQ (v.getStatusLabel().getText(), c.notice);

        v.updateStatusText(); // the network's announcements keep it for its time
        EXPECT_EQ (v.getStatusLabel().getText(), c.notice);

        // The notice lasts a fixed number of timer ticks. Calling the timer that many times uses
        // them up without waiting.
        for (int tick = 0; tick < MonitorControllerComponent::statusNoticeTicks; ++tick)
            v.timerCallback();

        EXPECT_EQ (v.getStatusLabel().getText(), "Status: Adapter Offline") << "then the status again";
    }

    EXPECT_TRUE (windows.opened.empty());
}
