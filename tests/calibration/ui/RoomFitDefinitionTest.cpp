#include "calibration/ui/RoomFitDefinition.h"

#include "calibration/ui/CalibrateComponent.h"
#include "cloud/CloudAccount.h"
#include "cloud/MicrophoneFiles.h"
#include "controller/ControllerInternals.h"
#include "devices/SpeakerGroup.h"
#include "network/KNetAdapterNode.h"
#include "platform/JobRegistry.h"
#include "setup/ApplicationFolders.h"
#include "setup/SystemSetup.h"
#include "support/BusyControllerThread.h"
#include "support/ControllerFixture.h"
#include "support/ScriptedPrompts.h"
#include "support/SilentCloudHost.h"
#include "support/TurnMessageLoop.h"
#include "support/TypedText.h"

namespace
{
/** The cloud service up or down; it knows every microphone. */
struct CloudHttp final : HttpClient
{
    bool serverUp = false;

    HttpReply get (const juce::String& url, const std::vector<HttpParameter>&, int, const HttpOptions&) override
    {
        if (!serverUp)
            return {};

        if (url.contains (MicrophoneFiles::microphoneQueryScript))
            return {true, 200, MicrophoneFiles::cloudFileExists};

        return {true, 200, url.endsWith ("/") ? CloudAccount::serverWord : ""};
    }

    HttpReply postForm (const juce::String&, const std::vector<HttpParameter>&, int, const HttpOptions&) override
    {
        return {};
    }
};

/** The room definition dialog of a calibration page on the simulated network. */
class RoomFitDefinitionTest : public ControllerFixture
{
protected:
    RoomFitDefinitionTest()
    {
        auto s = services();
        s.http = &silentCloud;
        start (s);
        controller->getAdapterNode()->refresh (true);
        placeInGroup ("Q201A", 0x20E001, 1, 0);
        const auto tools = ApplicationFolders (platform).getInstalledToolsFolder();
        tools.createDirectory();
        tools.getChildFile ("Roomopt.exe").replaceWithText ("stand-in");
        network->getAdapter().setRemoteMicrophone (sim::SimAdapter::RemoteMicrophone{-70, -64});
        controller->getAdapterNode()->ping();
        controller->getAdapterNode()->pollEvents();
    }

    ~RoomFitDefinitionTest() override
    {
        dialog.reset();
        page.reset();
        // A cloud check the dialog left ends at its cancel, before the controller it asks goes (a
        // bound for a broken run, not a measure).
        silentCloud.release();
        JobRegistry::process().waitUntilNoneRunning (60000);
        controller.reset();
    }

    /** The dialog as the page's Start Calibration opens it on a route (0 cloud, 1 local); the
        cloud is up while the page checks it. */
    RoomFitDefinition& makeDialog (int calibrationMode = 0, int optimiserChoice = 0,
                                   SnapshotPublisher* snapshots = nullptr)
    {
        dialog.reset();
        page.reset();
        CalibrateComponent::Options options;
        options.snapshots = snapshots;
        options.showPage = [] (const juce::String&) {};
        options.showRoomDefinition = [this] (std::unique_ptr<juce::Component> d)
        { dialog.reset (dynamic_cast<RoomFitDefinition*> (d.release())); };
        options.launchMeasurement = [this] (CalibrateComponent&, int position) { measured.push_back (position); };
        page = std::make_unique<CalibrateComponent> (*controller, prompts, options);
        page->getModeBox().setSelectedItemIndex (calibrationMode, juce::sendNotificationSync);
        page->getOptimiserBox().setSelectedItemIndex (optimiserChoice, juce::dontSendNotification);
        page->getSerialEditor().setText ("204500", false);
        controller->getCloud().getMicrophoneFiles()->getFileFor ("204500").create();

        const bool wasUp = cloud.serverUp;
        cloud.serverUp = true;
        page->startCalibration();
        // Once the page's cloud check is done and the route it posted was stored.
        turnMessageLoopUntil (
            [this]
            {
                runCommands();
                return dialog != nullptr;
            });
        cloud.serverUp = wasUp;

        if (dialog == nullptr)
        {
            ADD_FAILURE() << "Start Calibration opened no dialog";
            dialog = std::make_unique<RoomFitDefinition> (*controller, prompts, *page);
        }

        dialog->onClose = [this] { ++closed; };
        dialog->setSize (600, 700);
        prompts.reports.clear();
        return *dialog;
    }

    SpeakerGroup& group() const { return *setup().getActiveGroup(); }

    /** Measure, and its cloud check waited for. */
    static void measure (RoomFitDefinition& d)
    {
        d.buttonClicked (&d.getMeasureButton());
        EXPECT_TRUE (turnMessageLoopUntil ([&d] { return !d.isCheckingCloud(); }));
    }
    SystemSetup::Settings& settings() const { return setup().getSettings(); }

    CloudHttp cloud;
    SilentCloudHost silentCloud{cloud};
    ScriptedPrompts prompts;
    std::unique_ptr<CalibrateComponent> page;
    std::unique_ptr<RoomFitDefinition> dialog;
    std::vector<int> measured;
    int closed = 0;
};
} // namespace

TEST_F (RoomFitDefinitionTest, TheDrawingAndTextFollowThePagesMode)
{
    auto& single = makeDialog (0);
    EXPECT_EQ (single.getDrawingName(), "micophonepositionsinglepoint_svg");
    EXPECT_TRUE (single.getInstructions().getText().startsWith ("Place the microphone at the listening position (A)."));

    // The drawing's captions read as the dialog's own: at its captions' font, inside the dialog.
    auto& drawing = single.getDrawing();
    EXPECT_EQ (drawing.getParentComponent(), &single);
    EXPECT_TRUE (drawing.isVisible());
    EXPECT_TRUE (single.getLocalBounds().contains (drawing.getBounds()));

    for (const auto& text : drawing.getPaintedTexts())
        EXPECT_GE (text.font.getHeight(), single.getInstructions().getFont().getHeight()) << text.text;

    auto& multi = makeDialog (1);
    EXPECT_EQ (multi.getDrawingName(), "micophonepositionmultipoint_svg");
    EXPECT_TRUE (multi.getInstructions().getText().startsWith (
        "Place the microphone at the listening position first, then to optional measurement positions."));
}

TEST_F (RoomFitDefinitionTest, TheDimensionsShowFeetAndVolumeAndAreStoredAtEveryChange)
{
    settings().roomWidth = 3.0;
    settings().roomLength = 4.0;
    settings().roomHeight = 2.5;
    auto& d = makeDialog();

    EXPECT_EQ (d.getLengthFeet().getText(), "13.1 ft");
    EXPECT_EQ (d.getWidthFeet().getText(), "9.8 ft");
    EXPECT_EQ (d.getHeightFeet().getText(), "8.2 ft");
    EXPECT_EQ (d.getVolumeLabel().getText(), "30.0 m3 (1059.4 ft3)");

    d.getWidthSlider().setValue (5.0, juce::sendNotificationSync);
    EXPECT_DOUBLE_EQ (settings().roomWidth, 5.0);
    EXPECT_DOUBLE_EQ (settings().roomLength, 4.0);
    EXPECT_EQ (d.getVolumeLabel().getText(), "50.0 m3 (1765.7 ft3)");

    // Cancel keeps the dimensions and leaves the description as it was.
    group().setDescription ("before");
    auto& again = makeDialog();
    again.getDescriptionEditor().setText ("typed", true);
    again.getHeightSlider().setValue (3.0, juce::sendNotificationSync);
    again.buttonClicked (&again.getCancelButton());
    EXPECT_EQ (closed, 1);
    EXPECT_DOUBLE_EQ (settings().roomHeight, 3.0);
    EXPECT_EQ (group().getDescription(), "before");
    EXPECT_TRUE (measured.empty());
}

// While a cycle has the bus the dimensions wait for the controller thread; the labels follow the
// sliders at once.
TEST_F (RoomFitDefinitionTest, ADimensionChangedWhileTheBusIsTakenIsStoredByTheControllerThread)
{
    settings().roomWidth = 3.0;
    settings().roomLength = 4.0;
    settings().roomHeight = 2.5;
    auto& d = makeDialog();

    {
        BusyControllerThread cycle (ControllerInternals::context (*controller));
        d.getWidthSlider().setValue (5.0, juce::sendNotificationSync);
    }

    EXPECT_DOUBLE_EQ (settings().roomWidth, 3.0) << "not made yet";
    EXPECT_EQ (d.getVolumeLabel().getText(), "50.0 m3 (1765.7 ft3)");
    runCommands();
    EXPECT_DOUBLE_EQ (settings().roomWidth, 5.0);
}

// The dialog starts from its page's snapshot, never from the live setup, and stores what it shows.
TEST_F (RoomFitDefinitionTest, TheDialogShowsTheRoomAndDescriptionOfThePagesSnapshot)
{
    settings().roomWidth = 3.0;
    settings().roomLength = 4.0;
    settings().roomHeight = 2.5;
    group().setDescription ("Live");
    SnapshotPublisher given (SnapshotPublisher::Source{[this]
                                                       {
                                                           auto s = controller->makeSnapshot();
                                                           s.roomWidth = 5.0;
                                                           s.roomLength = 6.0;
                                                           s.roomHeight = 3.0;

                                                           for (auto& g : s.groups)
                                                               g.description = "Shown";

                                                           return s;
                                                       },
                                                       {}});

    auto& d = makeDialog (0, 0, &given);
    EXPECT_DOUBLE_EQ (d.getWidthSlider().getValue(), 5.0);
    EXPECT_DOUBLE_EQ (d.getLengthSlider().getValue(), 6.0);
    EXPECT_DOUBLE_EQ (d.getHeightSlider().getValue(), 3.0);
    EXPECT_EQ (d.getVolumeLabel().getText(), "90.0 m3 (3178.3 ft3)");
    EXPECT_EQ (d.getDescriptionEditor().getText(), "Shown");
    EXPECT_DOUBLE_EQ (settings().roomLength, 6.0);
    dialog.reset(); // the dialog and its page before the snapshots they read
    page.reset();
}

TEST_F (RoomFitDefinitionTest, StoredDimensionsOutsideTheRangesAreClamped)
{
    settings().roomWidth = 25.0;
    settings().roomLength = 0.2;
    settings().roomHeight = 12.0;
    auto& d = makeDialog();

    EXPECT_DOUBLE_EQ (d.getWidthSlider().getValue(), 20.0);
    EXPECT_DOUBLE_EQ (d.getLengthSlider().getValue(), 1.0);
    EXPECT_DOUBLE_EQ (d.getHeightSlider().getValue(), 10.0);
    EXPECT_DOUBLE_EQ (settings().roomWidth, 20.0);
    EXPECT_EQ (d.getVolumeLabel().getText(), "200.0 m3 (7062.9 ft3)");
}

TEST_F (RoomFitDefinitionTest, TheDescriptionCounterCountsUpToAThousand)
{
    group().setDescription (juce::String::repeatedString ("x", 1000));
    auto& d = makeDialog();
    EXPECT_EQ (d.getCounter().getText(), "1000/1000");

    d.getDescriptionEditor().moveCaretToEnd();
    d.getDescriptionEditor().insertTextAtCaret ("more");
    EXPECT_EQ (d.getDescriptionEditor().getText().length(), 1000);
    EXPECT_EQ (d.getCounter().getText(), "1000/1000");

    d.getDescriptionEditor().setText ("Nearfield pair", true);
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20); // the editor announces its change later
    EXPECT_EQ (d.getCounter().getText(), "14/1000");
}

// A group without a description keeps "-" (and writes it); the box shows none, so the user's text
// does not start with it, and a blank text is kept as none again.
TEST_F (RoomFitDefinitionTest, TheDescriptionOfAGroupWithoutOneStartsEmpty)
{
    ASSERT_EQ (group().getDescription(), "-");
    auto& d = makeDialog (0, 1);
    EXPECT_EQ (d.getDescriptionEditor().getText(), "");
    EXPECT_EQ (d.getCounter().getText(), "0/1000");

    d.getDescriptionEditor().insertTextAtCaret ("Mix room");
    measure (d);
    EXPECT_EQ (group().getDescription(), "Mix room");

    auto& again = makeDialog (0, 1);
    EXPECT_EQ (again.getDescriptionEditor().getText(), "Mix room");
    again.getDescriptionEditor().setText (" \n ", true);
    measure (again);
    EXPECT_EQ (group().getDescription(), "-");
}

TEST_F (RoomFitDefinitionTest, TheReportIsOffWithoutTheCloudRouteOrALogin)
{
    for (const int route : {0, 1})
    {
        auto& d = makeDialog (0, route);
        EXPECT_FALSE (d.getReportToggle().isEnabled()) << route << ": nobody is logged in";
        EXPECT_FALSE (d.getReportLabel().isEnabled());
        EXPECT_FALSE (d.getReportToggle().getToggleState());
    }
}

TEST_F (RoomFitDefinitionTest, MeasureOnTheLocalRouteStoresTheDescriptionAndStarts)
{
    auto& d = makeDialog (0, 1);
    page->setReportRequested (true); // from an earlier cloud run
    d.getDescriptionEditor().setText ("Mix room, sofa", true);
    measure (d);

    EXPECT_EQ (group().getDescription(), "Mix room, sofa");
    EXPECT_FALSE (page->isReportRequested());
    EXPECT_EQ (measured, std::vector<int>{0});
    EXPECT_EQ (closed, 1);
    EXPECT_TRUE (prompts.reports.empty());
}

TEST_F (RoomFitDefinitionTest, MeasureOnTheCloudRouteNeedsTheServer)
{
    group().setDescription ("before");
    auto& down = makeDialog (0, 0);
    group().setRoomFitCloud (false); // as a hand-edited group might have it meanwhile
    down.getDescriptionEditor().setText ("typed", true);
    measure (down);

    ASSERT_EQ (prompts.reports.size(), 1u);
    EXPECT_EQ (prompts.reports[0].title, "Cloud connection error");
    EXPECT_TRUE (measured.empty());
    EXPECT_EQ (closed, 1) << "the dialog closes after the message";
    EXPECT_TRUE (group().isRoomFitCloud());
    EXPECT_EQ (group().getDescription(), "before");

    cloud.serverUp = true;
    auto& up = makeDialog (0, 0);
    up.getDescriptionEditor().setText ("typed", true);
    measure (up);
    EXPECT_EQ (measured, std::vector<int>{0});
    runCommands(); // the description waits behind the microphone's serial
    EXPECT_EQ (group().getDescription(), "typed");
    EXPECT_EQ (network->getAdapter().getMicrophoneSerial(), "204500") << "the cloud knows the microphone";
}

// Measure writes the serial the cloud knows to the adapter on the controller thread: while a cycle
// has the bus nothing goes out from the message thread, and the write follows.
TEST_F (RoomFitDefinitionTest, MeasureWritesTheMicrophoneSerialOnTheControllerThread)
{
    cloud.serverUp = true;
    auto& d = makeDialog (0, 0);
    network->getAdapter().setMicrophoneSerial ("000000");
    const auto sent = requests().size();

    {
        BusyControllerThread cycle (ControllerInternals::context (*controller));
        measure (d);
        EXPECT_EQ (requests().size(), sent) << "nothing sent from the message thread";
    }

    EXPECT_EQ (measured, std::vector<int>{0});
    EXPECT_EQ (network->getAdapter().getMicrophoneSerial(), "000000") << "not written yet";
    runCommands();
    EXPECT_EQ (network->getAdapter().getMicrophoneSerial(), "204500");
}

// Measure on a cloud host that never answers returns at once: the window goes on turning while
// the check waits on a thread of its own, the dialog's buttons waiting with it; when the check
// fails, the same box as ever, and the dialog closes.
TEST_F (RoomFitDefinitionTest, MeasureOnASilentCloudHostLeavesTheWindowTurning)
{
    auto& d = makeDialog (0, 0);
    silentCloud.fallSilent();

    d.buttonClicked (&d.getMeasureButton());
    ASSERT_TRUE (silentCloud.arrived.wait (60000)); // a bound for a broken run, not a measure
    EXPECT_EQ (silentCloud.held.load(), 1) << "the check still waits after Measure returned";
    EXPECT_EQ (silentCloud.onMessageThread.load(), 0);
    EXPECT_EQ (closed, 0);
    EXPECT_FALSE (d.getMeasureButton().isEnabled());
    EXPECT_FALSE (d.getCancelButton().isEnabled());

    bool turned = false;
    juce::MessageManager::callAsync ([&turned] { turned = true; });
    EXPECT_TRUE (turnMessageLoopUntil ([&turned] { return turned; }));
    EXPECT_EQ (silentCloud.held.load(), 1);

    silentCloud.release(); // the host never answered
    ASSERT_TRUE (turnMessageLoopUntil ([this] { return closed == 1; }));
    ASSERT_EQ (prompts.reports.size(), 1u);
    EXPECT_EQ (prompts.reports[0].title, "Cloud connection error");
    EXPECT_EQ (prompts.reports[0].message, "Please check your Internet connection and then press Start Calibration!");
    EXPECT_TRUE (measured.empty());
}

// The dialog closed (its close button) while its check waits: the request ends at its cancel and
// nothing starts.
TEST_F (RoomFitDefinitionTest, ClosingTheDialogEndsItsCloudCheck)
{
    auto& d = makeDialog (0, 0);
    silentCloud.fallSilent();

    d.buttonClicked (&d.getMeasureButton());
    ASSERT_TRUE (silentCloud.arrived.wait (60000));
    ASSERT_EQ (silentCloud.held.load(), 1);
    dialog.reset();

    EXPECT_TRUE (turnMessageLoopUntil ([this] { return silentCloud.held.load() == 0; }));
    EXPECT_EQ (silentCloud.endedByCancel.load(), 1) << "ended by the cancel, not by its time-out";
    EXPECT_TRUE (JobRegistry::process().waitUntilNoneRunning (60000));
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    EXPECT_TRUE (prompts.reports.empty());
    EXPECT_TRUE (measured.empty());
}

// A room size typed into its value box: text that is no number is refused and the size stays;
// a comma is a decimal point.
TEST_F (RoomFitDefinitionTest, TypedSizesFollowTheTypedNumberRule)
{
    settings().roomWidth = 3.0;
    auto& d = makeDialog();
    EXPECT_GE (expectTypedNumbersFollowTheRule (d, "room definition"), 3);

    const std::pair<const char*, double> cases[] = {{"abc", 3.0}, {"", 3.0},        {"m", 3.0},  {"inf", 3.0},
                                                    {"4,5", 4.5}, {"5.25 m", 5.25}, {"x4", 5.25}};

    for (const auto& [text, width] : cases)
    {
        typeInto (d.getWidthSlider(), text);
        EXPECT_DOUBLE_EQ (d.getWidthSlider().getValue(), width) << text;
        EXPECT_DOUBLE_EQ (settings().roomWidth, width) << text;
    }
}
