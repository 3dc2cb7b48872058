#include "settings/ui/StoreSettingsComponent.h"

#include "app/ui/Language.h"
#include "controller/ControllerInternals.h"
#include "controller/DeviceOperations.h"
#include "layout/ui/HexTestComponent.h"
#include "network/kvnKNetEngine.h"
#include "settings/ui/SettingsFixture.h"
#include "support/BusyControllerThread.h"
#include "support/CellPress.h"
#include "support/TypedText.h"

namespace
{
class StoreSettingsTest : public SettingsFixture
{
protected:
    /** The page inside a window of its own, as the menu opens it. */
    StoreSettingsComponent& open (std::function<void()> afterStored = {}, bool waitForReads = true)
    {
        StoreSettingsComponent::Services s;
        s.controller = controller.get();
        s.prompts = &prompts;
        s.afterStored = std::move (afterStored);
        window = new juce::DocumentWindow ("store", juce::Colours::black, 0);
        window->setContentOwned (new StoreSettingsComponent (std::move (s)), true);
        page = dynamic_cast<StoreSettingsComponent*> (window->getContentComponent());

        if (waitForReads)
            waitForTheSwitchReads();

        return *page;
    }

    /** The page's first reads of the Stored switches (a request to each device) hold the bus, and
        no controller thread runs here: a Store pressed while they run would be queued for one.
        Waits until the reads have ended and their answers are shown. */
    void waitForTheSwitchReads()
    {
        EXPECT_TRUE (page->getStoredSwitchReader().waitUntilIdle (10000)) << "the Stored switch reads did not end";
        dispatch();
    }

    ~StoreSettingsTest() override
    {
        if (window != nullptr)
        {
            if (page != nullptr)
                page->getStoredSwitchReader().waitUntilIdle (5000);
            delete window.getComponent();
        }
    }

    /** Presses Store, once the page's Stored-switch reads are done, and waits for the outcome's
        box: the message thread never waits for a read's turn, so a Store pressed while one holds
        the bus is queued for the controller thread, which these tests do not run. */
    void store()
    {
        ASSERT_TRUE (page->getStoredSwitchReader().waitUntilIdle (5000));
        const auto before = prompts.reports.size();
        click (page->getStoreButton());

        if (prompts.questions.empty() || page == nullptr || !page->isRunning())
            return;

        ASSERT_TRUE (dispatchUntil ([&] { return prompts.reports.size() > before; }));
        dispatch();
    }

    SystemSetup::Settings settings() const
    {
        const ControllerOwner::Turn state;
        return setup().getSettings();
    }

    /** The adapter's start-up gain frames received, as hex. */
    juce::StringArray gainFrames() const
    {
        juce::StringArray frames;

        for (const auto& r : requests())
            if (r.size() == 7 && r[0] == 0x01 && r[1] == 0x10 && r[2] == 0x01 && r[3] == 0x05)
                frames.add (juce::String::toHexString (r.data() + 4, 3, 0).toUpperCase());

        return frames;
    }

    juce::Component::SafePointer<juce::DocumentWindow> window;
    juce::Component::SafePointer<StoreSettingsComponent> page;
};
} // namespace

TEST_F (StoreSettingsTest, ControlsLoadFromTheSetupAndShowOutOfRangeValuesAsTheDefaults)
{
    startOnline();

    struct Case
    {
        float startup;
        int delay, sensitivity, led, input;
        double slider;
        int delayIndex, sensitivityIndex, ledIndex, inputIndex;
    };

    const float nan = std::numeric_limits<float>::quiet_NaN();

    for (const auto& k : {Case{-20.0f, 30, 1, 0, 1, -20.0, 3, 1, 0, 1}, Case{-80.0f, 45, 5, 100, 4, -60.0, 0, 0, 0, 0},
                          Case{5.0f, 0, -1, 1, 2, 0.0, 0, 0, 1, 2}, Case{nan, 240, 2, 0, 3, 0.0, 7, 2, 0, 0}})
    {
        SCOPED_TRACE (k.startup);
        {
            const ControllerOwner::Turn state;
            auto& s = setup().getSettings();
            s.startupLevel = k.startup;
            s.zdtDelay = k.delay;
            s.zdtSensitivity = k.sensitivity;
            s.ledDisable = k.led;
            s.inputMode = k.input;
        }

        auto& p = open();
        EXPECT_GE (expectTypedNumbersFollowTheRule (p, "store page"), 1); // the start-up level
        EXPECT_EQ (p.getStartupLevelSlider().getValue(), k.slider);
        EXPECT_EQ (p.getDelayBox().getSelectedItemIndex(), k.delayIndex);
        EXPECT_EQ (p.getSensitivityBox().getSelectedItemIndex(), k.sensitivityIndex);
        EXPECT_EQ (p.getLedBox().getSelectedItemIndex(), k.ledIndex);
        EXPECT_EQ (p.getInputBox().getSelectedItemIndex(), k.inputIndex);

        click (p.getCancelButton());
        EXPECT_EQ (window.getComponent(), nullptr) << "Cancel closes the window";
        EXPECT_EQ (settings().zdtDelay, k.delay) << "kept until the user stores";
    }
}

// -40 dB asks only the store question; -40.5 dB asks about the low level first; No writes nothing.
TEST_F (StoreSettingsTest, LowStartupLevelIsAskedStrictlyBelowMinus40)
{
    startOnline();
    auto& p = open();

    p.getStartupLevelSlider().setValue (-40.0);
    click (p.getStoreButton());
    ASSERT_EQ (prompts.questions.size(), 1u);
    EXPECT_EQ (prompts.questions[0].title, "Store Acoustic Settings");

    p.getStartupLevelSlider().setValue (-40.5);
    click (p.getStoreButton());
    ASSERT_EQ (prompts.questions.size(), 2u);
    EXPECT_EQ (prompts.questions[1].title, "Low Startup Level");

    EXPECT_EQ (settings().startupLevel, 0.0f) << "answered No: nothing written";
    EXPECT_FALSE (p.isRunning());
    EXPECT_TRUE (gainFrames().isEmpty());
}

// A store of -20 dB, 30 min, Medium, LEDs On and Analog with every Stored switch on: the eight
// lines, the adapter's start-up gain, the information box, the page closed and the group recalled.
TEST_F (StoreSettingsTest, SuccessfulStoreLogsEightLinesClosesAndRecallsTheGroup)
{
    startOnline();
    placeInGroup ("Q204A", 0x204A01, 1, 0);
    sim (0x204A01).getStatus().setStoredSwitchOn (true);
    int recalled = 0;
    auto& p = open ([&] { ++recalled; });

    p.getStartupLevelSlider().setValue (-20.0);
    p.getDelayBox().setSelectedItemIndex (3);
    p.getSensitivityBox().setSelectedItemIndex (1);
    p.getLedBox().setSelectedItemIndex (0);
    p.getInputBox().setSelectedItemIndex (1);
    prompts.answer (true);
    store();

    const auto lines = logs.getLines();
    const auto first = lines.indexOf ("Start to Store Settings to the monitors...");
    ASSERT_GE (first, 0);
    const juce::StringArray expected{"Start to Store Settings to the monitors...",
                                     "    Startup Level: -20",
                                     "    ZDT Delay: 30 min",
                                     "    ZDT Sensitivity: Medium",
                                     "    Leds: Enabled",
                                     "    Input Mode: Analog",
                                     "    Result: OK, Settings Stored (all stored DIPs ON)",
                                     "End Store Settings"};
    juce::StringArray logged;

    for (const auto& line : lines)
        if (expected.contains (line))
            logged.add (line);

    EXPECT_EQ (logged, expected);
    ASSERT_EQ (prompts.reports.size(), 1u);
    EXPECT_EQ (prompts.reports[0].title, "Settings Stored");
    EXPECT_EQ (prompts.icons[0], PromptService::Icon::info);
    EXPECT_EQ (window.getComponent(), nullptr) << "the page closes after a store";
    EXPECT_EQ (recalled, 1);
    EXPECT_EQ (gainFrames(), juce::StringArray ({"0CCCCC"})) << "-20 dB";
    EXPECT_EQ (sim (0x204A01).countRequests ("storeSettings"), 1);

    const auto s = settings();
    EXPECT_EQ (s.startupLevel, -20.0f);
    EXPECT_EQ (s.zdtDelay, 30);
    EXPECT_EQ (s.zdtSensitivity, 1);
    EXPECT_EQ (s.ledDisable, 0);
    EXPECT_EQ (s.inputMode, 1);
}

// While a cycle has the bus the values wait for the controller thread, and the store, which reads
// them from the setup, starts only once they are written.
TEST_F (StoreSettingsTest, AStoreAskedWhileTheBusIsTakenStartsOnceTheValuesAreWritten)
{
    startOnline();
    placeInGroup ("Q204A", 0x204A01, 1, 0);
    auto& p = open();
    ASSERT_TRUE (p.getStoredSwitchReader().waitUntilIdle (5000));
    p.getDelayBox().setSelectedItemIndex (3);
    prompts.answer (true);

    {
        BusyControllerThread cycle (ControllerInternals::context (*controller));
        click (p.getStoreButton());
    }

    EXPECT_EQ (settings().zdtDelay, 0) << "not written yet";
    EXPECT_FALSE (p.isRunning()) << "the store waits for its values";
    EXPECT_EQ (sim (0x204A01).countRequests ("storeSettings"), 0);

    runCommands();
    EXPECT_EQ (settings().zdtDelay, 30);
    ASSERT_TRUE (dispatchUntil ([&] { return !prompts.reports.empty(); }));
    dispatch();
    EXPECT_EQ (prompts.reports[0].title, "Settings Stored");
    EXPECT_EQ (sim (0x204A01).countRequests ("storeSettings"), 1);
}

// While the controller thread runs, the page opens with the values of the snapshot that thread
// handed over last, never reading the setup it may be changing: here a snapshot that disagrees.
TEST_F (StoreSettingsTest, ThePageOpensWithTheHandedOverSnapshotsValues)
{
    startOnline();
    placeInGroup ("Q204A", 0x204A01, 1, 0);
    auto& context = ControllerInternals::context (*controller);
    auto snapshot = controller->makeSnapshot();
    ASSERT_EQ (snapshot.storedValues.zdtDelay, 0);
    snapshot.storedValues.zdtDelay = 30;
    context.snapshots.handOver (snapshot);
    {
        BusyControllerThread cycle (context);
        open ({}, false);
        EXPECT_EQ (page->getDelayBox().getSelectedItemIndex(), 3) << "30";
    }

    runCommands(); // the Stored switch reads that waited
    waitForTheSwitchReads();
    EXPECT_EQ (settings().zdtDelay, 0) << "nothing written";
}

TEST_F (StoreSettingsTest, AdapterGetsTheStartupGainOfTheLevel)
{
    startOnline();

    for (const double dB : {0.0, -40.0, -60.0})
    {
        auto& p = open();
        p.getStartupLevelSlider().setValue (dB);
        prompts.answer (true);
        prompts.answer (true); // -60 dB asks about the low level first
        store();
        prompts.answers.clear();
    }

    EXPECT_EQ (gainFrames(), juce::StringArray ({"7FFFFF", "0147AE", "0020C4"}));
}

// One Stored switch off: the warning box, and the page still closes.
TEST_F (StoreSettingsTest, StoredSwitchOffWarnsAndCloses)
{
    startOnline();
    placeInGroup ("Q204A", 0x204A01, 1, 0);
    placeInGroup ("Q206A", 0x206A01, 1, 1);
    sim (0x204A01).getStatus().setStoredSwitchOn (true);
    open();
    prompts.answer (true);
    store();

    ASSERT_EQ (prompts.reports.size(), 1u);
    EXPECT_EQ (prompts.icons[0], PromptService::Icon::warning);
    EXPECT_TRUE (prompts.reports[0].message.startsWith ("WARNING! Please check the Stored switches"));
    EXPECT_EQ (logs.count ("    Result: Warning, Settings Stored (some stored DIPs OFF)"), 1);
    EXPECT_EQ (window.getComponent(), nullptr);
}

// The count of the Stored switches cannot start (another sequence took the runner between the
// store's end and its completion): the switches were not read, so the page does not say they are on.
TEST_F (StoreSettingsTest, SwitchesThatCouldNotBeCountedAreNotReportedOn)
{
    startOnline();
    placeInGroup ("Q204A", 0x204A01, 1, 0);
    sim (0x204A01).getStatus().setStoredSwitchOn (true);
    open();
    prompts.answer (true);

    // The page's values wait for the busy controller thread until the test runs them; their
    // completion starts the store, whose own completion is posted while the message loop stands
    // still.
    auto& context = ControllerInternals::context (*controller);
    {
        BusyControllerThread busy (context);
        page->getStoreButton().triggerClick();
        ASSERT_TRUE (dispatchUntil ([&] { return !context.commands.isEmpty(); })) << "the values were not handed over";
    }

    runCommands();
    ASSERT_TRUE (page->isRunning());

    auto& runner = controller->getDevices().getSequenceRunner();
    ASSERT_TRUE (runner.waitUntilIdle (10000));
    juce::WaitableEvent release;
    ASSERT_TRUE (runner.start (
        "other", [&] (const DeviceSequenceRunner::Progress&) { return release.wait (10000) ? 1 : 0; }, nullptr, {}));

    ASSERT_TRUE (dispatchUntil ([&] { return !prompts.reports.empty(); }));
    release.signal();
    ASSERT_TRUE (runner.waitUntilIdle (10000));
    EXPECT_EQ (prompts.icons[0], PromptService::Icon::warning);
    EXPECT_TRUE (prompts.reports[0].message.startsWith ("WARNING! Please check the Stored switches"));
    EXPECT_EQ (logs.count ("    Result: OK, Settings Stored (all stored DIPs ON)"), 0);
    dispatch();
}

// The adapter unplugged: the FAILED line, "Operation Failed", the page open with its values, the
// values in the setup, and the master level back from -130 dB.
TEST_F (StoreSettingsTest, UnpluggedAdapterFailsKeepsThePageAndRestoresTheLevel)
{
    auto& c = startOnline();
    placeInGroup ("Q204A", 0x204A01, 1, 0);
    c.applyVolume (-30.0f);
    auto& p = open();
    p.getDelayBox().setSelectedItemIndex (2);
    network->unplug();
    prompts.answer (true);
    store();

    ASSERT_EQ (prompts.reports.size(), 1u);
    EXPECT_EQ (prompts.reports[0].title, "Operation Failed");
    EXPECT_EQ (logs.count ("    Result: FAILED to store acoustic settings"), 1);
    EXPECT_EQ (logs.count ("End Store Settings"), 1);
    ASSERT_NE (window.getComponent(), nullptr) << "the page stays open";
    EXPECT_FALSE (p.isRunning());
    EXPECT_TRUE (p.getStoreButton().isEnabled());
    EXPECT_EQ (p.getDelayBox().getSelectedItemIndex(), 2);
    EXPECT_EQ (settings().zdtDelay, 10);
    EXPECT_NE (c.getEngine()->getMasterLevel(), -130.0f) << "the level is not left at -130 dB";
}

TEST_F (StoreSettingsTest, FactoryResetAnsweredNoSendsNothingAndYesResetsTheGroup)
{
    startOnline();
    placeInGroup ("Q204A", 0x204A01, 1, 0);
    auto& p = open();
    ASSERT_TRUE (p.getStoredSwitchReader().waitUntilIdle (5000));
    network->clearReceivedFrames();

    click (p.getFactoryResetButton());
    EXPECT_TRUE (requests().empty()) << "No: nothing sent";
    EXPECT_FALSE (p.isRunning());

    prompts.answer (true);
    click (p.getFactoryResetButton());
    ASSERT_TRUE (dispatchUntil ([&] { return !prompts.reports.empty(); }));
    dispatch();

    EXPECT_EQ (sim (0x204A01).countRequests ("factoryReset"), 1);
    EXPECT_EQ (prompts.reports[0].title, "Factory Reset Successful");
    EXPECT_EQ (logs.count ("    Result: FACTORY DONE."), 1);
    EXPECT_EQ (logs.count ("End Store Settings"), 1);
    EXPECT_NE (window.getComponent(), nullptr) << "the page stays open after a reset";
    EXPECT_FALSE (p.isRunning());
}

// An empty device list with the adapter online stores (only the master level and the adapter's
// frames go out) and reports success.
TEST_F (StoreSettingsTest, EmptyDeviceListStoresSuccessfully)
{
    startOnline();
    open();
    prompts.answer (true);
    store();
    ASSERT_EQ (prompts.reports.size(), 1u);
    EXPECT_EQ (prompts.reports[0].title, "Settings Stored");
}

// The cells caption the Stored switch as it is read back: On, Off, or N/A for a model without one.
TEST_F (StoreSettingsTest, CellsCaptionTheStoredSwitch)
{
    startOnline();
    auto& on = placeInGroup ("Q204A", 0x204A01, 1, 0);
    auto& off = placeInGroup ("Q206A", 0x206A01, 1, 1);
    auto& none = placeInGroup ("Q201A", 0x201A01, 1, 2);
    sim (0x204A01).getStatus().setStoredSwitchOn (true);
    auto& p = open();
    ASSERT_TRUE (p.getStoredSwitchReader().waitUntilIdle (5000));
    dispatch();

    EXPECT_EQ (p.getCellCaption (describe (on)), "On");
    EXPECT_EQ (p.getCellCaption (describe (off)), "Off");
    EXPECT_EQ (p.getCellCaption (describe (none)), "N/A");
    EXPECT_EQ (p.getLayout().getCell (1, 0)->getLabel().getText(), "On");
}

// The captions are in the language in use, as the page's other texts are.
TEST_F (StoreSettingsTest, CellCaptionsAreTranslated)
{
    startOnline();
    auto& on = placeInGroup ("Q204A", 0x204A01, 1, 0);
    auto& off = placeInGroup ("Q206A", 0x206A01, 1, 1);
    auto& none = placeInGroup ("Q201A", 0x201A01, 1, 2);
    sim (0x204A01).getStatus().setStoredSwitchOn (true);
    ASSERT_TRUE (Utils::ApplyLanguage ("German"));
    auto& p = open();
    ASSERT_TRUE (p.getStoredSwitchReader().waitUntilIdle (5000));
    dispatch();

    EXPECT_EQ (p.getCellCaption (describe (on)), "Ein");
    EXPECT_EQ (p.getCellCaption (describe (off)), "Aus");
    EXPECT_EQ (p.getCellCaption (describe (none)), "k. A.");
    EXPECT_EQ (p.getLayout().getCell (1, 0)->getLabel().getText(), "Ein");
    Utils::ApplyLanguage ("");
}

namespace
{
/** The topmost row of the caption's letters as drawn, in its cell's coordinates (its bottom without any). */
int captionInkTop (juce::Label& caption)
{
    const auto image = caption.createComponentSnapshot (caption.getLocalBounds());

    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (image.getPixelAt (x, y).getAlpha() > 0)
                return caption.getY() + y;

    return caption.getBottom();
}
} // namespace

// A cell with a badge (here a muted device) keeps its caption readable: the badge ends where the
// caption's letters begin, in a script whose letters rise above their line (Japanese) too.
TEST_F (StoreSettingsTest, ABadgeLeavesTheCaptionReadable)
{
    startOnline();
    auto& muted = placeInGroup ("Q204A", 0x204A01, 1, 0);
    placeInGroup ("Q206A", 0x206A01, 1, 1);
    muted.setLayoutState ("muted");

    for (const auto* language : {"", "Japanese"})
    {
        ASSERT_TRUE (Utils::ApplyLanguage (language));
        auto& p = open();
        ASSERT_TRUE (p.getStoredSwitchReader().waitUntilIdle (5000));
        dispatch();

        for (const int index : {0, 1})
        {
            auto& cell = *p.getLayout().getCell (1, index);
            cell.createComponentSnapshot (cell.getLocalBounds()); // painted: the badge is placed
            auto& caption = cell.getLabel();
            ASSERT_TRUE (caption.isVisible());
            const auto captionTextTop = (float)caption.getBottom() - HexTestComponent::labelFontHeight;
            const auto badge = cell.getBadgeArea();

            if (index == 1)
            {
                EXPECT_TRUE (badge.isEmpty()) << "no badge on the other cell";
                continue;
            }

            ASSERT_FALSE (badge.isEmpty());
            EXPECT_LE (badge.getBottom(), captionTextTop + 0.01f) << language << " " << badge.toString();
            EXPECT_LE (badge.getBottom(), (float)captionInkTop (caption) - 1.0f)
                << language << ": the badge covers the caption \"" << caption.getText() << "\" " << badge.toString();
            EXPECT_EQ (caption.getJustificationType(), juce::Justification::centredBottom);
            EXPECT_GE (badge.getHeight(), 8.0f) << "a word can be read in it";
        }

        delete window.getComponent();
    }

    Utils::ApplyLanguage ("");
}

// A Store or a Factory Reset asked for while another device sequence runs (here a replacement's
// file work) is refused: the user is told in a box why nothing happened, nothing is sent to the
// devices, and the page stays usable.
TEST_F (StoreSettingsTest, ARefusedStoreOrResetShowsItsBox)
{
    startOnline();
    placeInGroup ("Q204A", 0x204A01, 1, 0);
    auto& p = open();
    ASSERT_TRUE (p.getStoredSwitchReader().waitUntilIdle (5000));

    struct Release
    {
        juce::WaitableEvent event;
        ~Release() { event.signal(); } // also when an assertion ends the test early
    } release;
    auto& runner = controller->getDevices().getSequenceRunner();
    ASSERT_TRUE (runner.start ("Replace Device",
                               [&release] (const DeviceSequenceRunner::Progress&)
                               {
                                   release.event.wait (10000);
                                   return 1;
                               },
                               nullptr, {}));

    struct Case
    {
        juce::Button& button;
        const char* title;
        const char* message;
    };

    const Case cases[] = {
        {p.getStoreButton(), "Store Acoustic Settings",
         "Nothing was stored: another operation on the loudspeakers is still running. Please try again when it has "
         "ended."},
        {p.getFactoryResetButton(), "Factory Reset",
         "Nothing was reset: another operation on the loudspeakers is still running. Please try again when it has "
         "ended."},
    };

    const auto sent = requests().size();

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.title);
        prompts.reports.clear();
        prompts.icons.clear();
        prompts.answer (true);
        click (c.button);

        ASSERT_EQ (prompts.reports.size(), 1u);
        EXPECT_EQ (prompts.reports[0].title, c.title);
        EXPECT_EQ (prompts.reports[0].message, c.message);
        EXPECT_EQ (prompts.icons[0], PromptService::Icon::warning);
        EXPECT_FALSE (p.isRunning());
        EXPECT_TRUE (p.getStoreButton().isEnabled());
        EXPECT_TRUE (p.getFactoryResetButton().isEnabled());
    }

    EXPECT_EQ (requests().size(), sent) << "nothing sent";
    EXPECT_EQ (sim (0x204A01).countRequests ("storeSettings"), 0);

    release.event.signal();
    EXPECT_TRUE (runner.waitUntilIdle (10000));
}

// A press on an empty cell ends every solo and mute, as it does on the main view.
TEST_F (StoreSettingsTest, APressOnAnEmptyCellEndsEverySoloAndMute)
{
    startOnline();
    auto& soloed = placeInGroup ("Q204A", 0x204A01, 1, 0);
    auto& muted = placeInGroup ("Q206A", 0x206A01, 1, 1);
    controller->soloDevice (soloed.getDisplayModelName(), true);
    ASSERT_EQ (muted.getLayoutState(), "muted");
    auto& p = open();
    ASSERT_TRUE (p.getStoredSwitchReader().waitUntilIdle (5000));
    auto* empty = p.getLayout().getCell (0, 0);
    ASSERT_NE (empty, nullptr);
    ASSERT_EQ (empty->getDevice(), nullptr);

    empty->mouseDown (pressOn (*empty, {36.0f, 32.0f}));

    EXPECT_EQ (soloed.getLayoutState(), "normal");
    EXPECT_EQ (muted.getLayoutState(), "normal");
    ASSERT_NE (p.getLayout().getCell (1, 0)->getDevice(), nullptr);
    EXPECT_EQ (p.getLayout().getCell (1, 0)->getDevice()->layoutState, "normal") << "the cells show it";
}

// A device that went offline before the store is left out, and the failure names it.
TEST_F (StoreSettingsTest, AFailedStoreNamesTheLoudspeakersItLeftOut)
{
    startOnline();
    placeInGroup ("Q204A", 0x204A01, 1, 0);
    auto& gone = placeInGroup ("Q206A", 0x206A01, 1, 1);
    auto& p = open();
    ASSERT_TRUE (p.getStoredSwitchReader().waitUntilIdle (5000));
    sim (0x206A01).disappear();
    controller->getEngine()->setNodeId (gone.getAddress(), 0);
    gone.setOnline (false);
    prompts.answer (true);
    store();

    ASSERT_EQ (prompts.reports.size(), 1u);
    EXPECT_EQ (prompts.reports[0].title, "Operation Failed");
    ASSERT_TRUE (gone.getBarcode().isNotEmpty());
    const auto name = gone.getName() + " (" + gone.getBarcode() + ")";
    EXPECT_TRUE (prompts.reports[0].message.startsWith ("Failed to store acoustic settings of the current group!!"));
    EXPECT_TRUE (prompts.reports[0].message.endsWith ("\n\nThese loudspeakers were not stored:\n" + name))
        << prompts.reports[0].message;
    EXPECT_EQ (logs.count ("    Not stored: " + name), 1);
}
