#include "calibration/ui/AcousticEditorComponent.h"

#include "controller/MainController.h"
#include "controller/Supervision.h"
#include "devices/DeviceModel.h"
#include "devices/SpeakerGroup.h"
#include "platform/PromptService.h"
#include "support/ControllerFixture.h"
#include "support/ScriptedPrompts.h"
#include "support/TypedText.h"

#include <sys/stat.h>

namespace
{
/** Acoustic editors on a controller over a simulated network: a second-generation two-way
    monitor (201), a woofer extension (601) paired with a three-way monitor (203) and a subwoofer
    with optional gain (405), all in the active group; the setup written to a file once. */
class AcousticEditorTest : public ControllerFixture
{
protected:
    AcousticEditorTest()
    {
        start();

        for (const auto& [modelNumber, id] : std::vector<std::pair<juce::String, uint32_t>>{
                 {"Q201A", 201}, {"R601A", 601}, {"Q203A", 203}, {"Q405A", 405}})
            addModel (modelNumber, id);

        discoverAndSync();

        for (auto id : {201u, 601u, 203u, 405u})
            if (auto* model = device (id).getModel())
                model->setGroupOn (true);

        model (601).setPhaseCalibratedWith ("203");
        model (203).setPhaseCalibratedWith ("601");
        setupFile = root.getChildFile ("editor.tyr");
        EXPECT_TRUE (controller->WriteSetup (setupFile.getFullPathName(), false));
    }

    ~AcousticEditorTest() override { controller.reset(); }

    KNetDevice& device (uint32_t id)
    {
        for (auto* d : controller->copyDeviceList())
            if (d->getSerialNumber() == id)
                return *d;

        ADD_FAILURE() << id;
        return *setup().getDevice (0);
    }

    DeviceModel& model (uint32_t id) { return *device (id).getModel(); }
    sim::SimDevice& simDevice (uint32_t id) { return *network->findDevice (id); }

    /** An editor opened, and the controller thread's turn after: its copy of the device shown. */
    std::unique_ptr<AcousticEditorComponent> open (uint32_t id, bool unconfirmed = false)
    {
        auto editor = make (id, unconfirmed);
        runCommands();
        return editor;
    }

    /** An editor made on the message thread, nothing run on the controller thread yet. */
    std::unique_ptr<AcousticEditorComponent> make (uint32_t id, bool unconfirmed = false)
    {
        AcousticEditorComponent::Options options;
        options.unconfirmedResults = unconfirmed;
        options.closeWindow = [this] (AcousticEditorComponent&) { ++closes; };
        options.positiveGainWarning = [this] { ++warnings; };
        options.afterStore = [this] { ++stores; };
        auto editor = std::make_unique<AcousticEditorComponent> (*controller, prompts,
                                                                 device (id).getDisplayModelName(), options);
        editor->setSize (900, 600);
        return editor;
    }

    /** The level the simulated device plays now. */
    double liveLevel (uint32_t id) { return simDevice (id).getValue ("level", "levelDb", 999.0); }

    /** The stored level of the device in the written setup file. */
    double levelInFile (uint32_t id)
    {
        juce::StringArray lines;
        lines.addLines (setupFile.loadFileAsString());
        bool inDevice = false;

        for (const auto& line : lines)
        {
            if (line.contains (juce::String (id)))
                inDevice = true;

            if (inDevice && line.startsWith ("Level_Sensitivity"))
                return DeviceModel::parseDecimal (line.fromFirstOccurrenceOf (":", false, false).trim());
        }

        return 999.0;
    }

    /** A text result with three rows for the device, in the folder. */
    void writeTextResult (const juce::File& folder, uint32_t id)
    {
        folder.createDirectory();
        folder.getChildFile (juce::String (id) + ".tt")
            .replaceWithText (juce::String (id) + ".gtd\n100\t-1\t0\t-1\n1000\t2\t0\t2\n10000\t3\t0\t3\nend\n");
    }

    /** A control moved as the user moves it, and the controller thread's turn after. */
    void move (juce::Slider& slider, double value)
    {
        slider.setValue (value, juce::sendNotificationSync);
        runCommands();
    }

    /** The editor left by its close button, and the controller thread's turn after. */
    void close (AcousticEditorComponent& editor)
    {
        editor.windowClosing();
        runCommands();
    }

    /** The editor deleted, and the controller thread's turn after (its undo, when it posted one). */
    void discard (std::unique_ptr<AcousticEditorComponent>& editor)
    {
        editor.reset();
        runCommands();
    }

    ScriptedPromptService prompts;
    juce::File setupFile;
    int closes = 0, warnings = 0, stores = 0;

    /** A click as the user makes it: the button's handler runs from the message loop; then the
        controller thread's turn. */
    void click (juce::Button& button)
    {
        button.triggerClick();
        juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
        runCommands();
    }
};
} // namespace

TEST_F (AcousticEditorTest, OpeningAndClosingWithoutChangesAsksAndSendsNothing)
{
    auto editor = open (201);
    simDevice (201).clearRequestLog();
    const auto written = setupFile.getLastModificationTime();

    close (*editor);
    discard (editor);

    EXPECT_EQ (simDevice (201).getRequestLog().size(), 0u);
    EXPECT_EQ (setupFile.getLastModificationTime(), written);
    for (const auto& shown : prompts.getShown())
        EXPECT_NE (shown.title, "Save settings");
}

TEST_F (AcousticEditorTest, CloseSequences)
{
    struct Case
    {
        const char* name;
        bool moveLevel;
        bool confirm;
        std::optional<bool> answer; // the question is asked only with an answer here
        double storedLevel;
        double liveLevelAfter;
        int calibrationStatusAfter;
    };

    const Case cases[] = {
        {"no change", false, false, {}, -3.0, -3.0, 3},
        {"Confirm", true, true, {}, -12.5, -12.5, 4},
        {"Yes", true, false, true, -12.5, -12.5, 4},
        {"No", true, false, false, -3.0, -3.0, 3},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        model (201).setLevel (-3.0, false);
        model (201).setCalibrationStatusFlag (3);
        ASSERT_TRUE (controller->WriteSetup (setupFile.getFullPathName(), false));
        const auto before = prompts.getShown().size();
        auto editor = open (201);

        if (c.moveLevel)
        {
            move (editor->getLevelSlider(), -12.5);
            EXPECT_NEAR (liveLevel (201), -12.5, 0.01) << "sent while moving";
            EXPECT_DOUBLE_EQ (model (201).getLevel(), -3.0) << "not stored while moving";
        }

        if (c.answer.has_value())
            prompts.queueAnswer (*c.answer);

        if (c.confirm)
            click (editor->getConfirmButton());
        else
            close (*editor);

        discard (editor);

        const auto shown = prompts.getShown();
        const bool asked = shown.size() > before && shown.back().title == "Save settings";
        EXPECT_EQ (asked, c.answer.has_value());
        EXPECT_DOUBLE_EQ (model (201).getLevel(), c.storedLevel);
        EXPECT_NEAR (liveLevel (201), c.liveLevelAfter, 0.01);
        EXPECT_NEAR (levelInFile (201), c.storedLevel, 0.01);
        EXPECT_EQ (model (201).getCalibrationStatusFlag(), c.calibrationStatusAfter);
    }
}

// The question's answer comes after the window has gone, as a box answers from the message loop:
// the editor is closed and deleted first, nothing settled meanwhile; then Yes stores the change
// and writes the setup, No undoes it, each in the controller thread's turn.
TEST_F (AcousticEditorTest, TheAnswerAfterTheEditorWasDeletedStoresOrUndoes)
{
    for (const bool yes : {true, false})
    {
        SCOPED_TRACE (yes ? "Yes" : "No");
        model (201).setLevel (-3.0, false);
        ASSERT_TRUE (controller->WriteSetup (setupFile.getFullPathName(), false));
        ScriptedPrompts held;
        held.holdAnswers();
        AcousticEditorComponent::Options options;
        options.closeWindow = [] (AcousticEditorComponent&) {};
        options.afterStore = [this] { ++stores; };
        auto editor =
            std::make_unique<AcousticEditorComponent> (*controller, held, device (201).getDisplayModelName(), options);
        runCommands();
        move (editor->getLevelSlider(), -12.5);
        const int storesBefore = stores;

        close (*editor);
        discard (editor);

        ASSERT_EQ (held.questions.size(), 1u);
        EXPECT_EQ (held.questions[0].title, "Save settings");
        EXPECT_NEAR (liveLevel (201), -12.5, 0.01) << "nothing undone before the answer";
        EXPECT_DOUBLE_EQ (model (201).getLevel(), -3.0) << "nothing stored before the answer";

        ASSERT_TRUE (held.release (yes));
        runCommands();

        EXPECT_DOUBLE_EQ (model (201).getLevel(), yes ? -12.5 : -3.0);
        EXPECT_NEAR (liveLevel (201), yes ? -12.5 : -3.0, 0.01);
        EXPECT_NEAR (levelInFile (201), yes ? -12.5 : -3.0, 0.01) << "the setup written after Yes only";
        EXPECT_EQ (stores, storesBefore + (yes ? 1 : 0));
    }
}

TEST_F (AcousticEditorTest, ConfirmMovesOnlyTheEditedCalibrationStates)
{
    for (const auto& [from, to] : std::vector<std::pair<int, int>>{{1, 2}, {3, 4}, {0, 0}, {-1, -1}, {2, 2}})
    {
        model (201).setCalibrationStatusFlag (from);
        auto editor = open (201);
        move (editor->getDelaySlider(), 1.5 + from); // a value the slider did not show yet
        click (editor->getConfirmButton());
        discard (editor);
        EXPECT_EQ (model (201).getCalibrationStatusFlag(), to) << from;
    }

    EXPECT_GE (stores, 5);
}

TEST_F (AcousticEditorTest, AWooferExtensionIsEditedWithItsMonitorAndNoRestoresEachFromItsOwnValues)
{
    model (601).setLevel (-2.0, false);
    model (203).setLevel (-5.0, false);
    float f = 0, g = 0, q = 0;
    model (203).getNotch (13, f, g, q);
    const float monitorNotch13Gain = g;

    auto editor = open (601);
    ASSERT_TRUE (editor->hasPartner());

    // Notch 2 (position 5): the woofer extension's notch 1 and the monitor's notch 13.
    auto& column = editor->getFilterColumn();
    FilterControlComponent* notchRow = nullptr;

    for (int i = 0; i < column.getNumRows(); ++i)
        if (column.getRow (i).getFilter().index == 5)
            notchRow = &column.getRow (i);

    ASSERT_NE (notchRow, nullptr);
    EXPECT_EQ (notchRow->getLabelText(), "Notch 2");
    simDevice (203).clearRequestLog();
    move (notchRow->getGainSlider(), -7.0);

    model (601).getNotch (1, f, g, q);
    EXPECT_FLOAT_EQ (g, -7.0f);
    model (203).getNotch (13, f, g, q);
    EXPECT_FLOAT_EQ (g, -7.0f);
    const auto biquads = simDevice (203).findRequests ("setBiquad");
    ASSERT_FALSE (biquads.empty());
    EXPECT_EQ ((int)biquads.back().fields["filter"], 4 + 13) << "the monitor's notch 13 on the wire";

    // Level moves on both.
    move (editor->getLevelSlider(), -20.0);
    EXPECT_NEAR (liveLevel (601), -20.0, 0.01);
    EXPECT_NEAR (liveLevel (203), -20.0, 0.01);

    prompts.queueAnswer (false);
    close (*editor);
    discard (editor);

    EXPECT_NEAR (liveLevel (601), -2.0, 0.01);
    EXPECT_NEAR (liveLevel (203), -5.0, 0.01) << "the monitor's own stored level";
    model (203).getNotch (13, f, g, q);
    EXPECT_FLOAT_EQ (g, monitorNotch13Gain) << "the monitor's own notch at open";
    model (601).getNotch (1, f, g, q);
    EXPECT_NE (g, -7.0f);
}

TEST_F (AcousticEditorTest, ControlsFollowTheDeviceClass)
{
    model (405).setCrossover (85, false);
    auto sub = open (405);
    EXPECT_TRUE (sub->isPhaseShown());
    EXPECT_EQ (sub->getPhaseLabelText(), "Phase (degrees) - Crossover 85Hz");
    EXPECT_TRUE (sub->isOptionalGainShown());

    auto monitor = open (201);
    EXPECT_FALSE (monitor->isPhaseShown());
    EXPECT_FALSE (monitor->isOptionalGainShown());
    EXPECT_EQ (monitor->getFilterColumn().getNumRows(), 20);
    EXPECT_EQ (monitor->getFilterColumn().getRow (4).getLabelText(), "Notch 1+");

    // Layout: graph on the upper half, Confirm at (w - 151, h - 36).
    monitor->resized();
    EXPECT_EQ (monitor->getGraph().getBounds(), juce::Rectangle<int> (0, 0, 900, 300));
    EXPECT_EQ (monitor->getConfirmButton().getBounds(), juce::Rectangle<int> (749, 564, 150, 32));
    EXPECT_EQ (monitor->getViewport().getBounds(), juce::Rectangle<int> (208, 308, 684, 220));
}

TEST_F (AcousticEditorTest, SlidersAreClampedAndNothingOutOfRangeIsSent)
{
    model (201).setLevel (-90.0, false); // a hand-edited setup
    auto editor = open (201);
    EXPECT_DOUBLE_EQ (editor->getLevelSlider().getValue(), -60.0);
    move (editor->getLevelSlider(), 12.0);
    EXPECT_DOUBLE_EQ (editor->getLevelSlider().getValue(), 0.0);
    EXPECT_LE (liveLevel (201), 0.0);
    close (*editor);
}

TEST_F (AcousticEditorTest, ThePresetLocksTheSharedShelfRows)
{
    auto* group = controller->getActiveGroup();
    ASSERT_NE (group, nullptr);

    for (const auto& [preset, strength, locked] :
         std::vector<std::tuple<int, int, bool>>{{2, 0, true}, {0, 0, false}, {0, -1, true}})
    {
        group->setRoomProfile (0, strength);
        group->applyProfilePreset (preset);
        auto editor = open (201);
        auto& lowRow = editor->getFilterColumn().getRow (0);
        auto& highRow = editor->getFilterColumn().getRow (2);
        (void)editor->createComponentSnapshot (editor->getLocalBounds());

        EXPECT_EQ (lowRow.isLocked(), locked) << preset << " " << strength;
        EXPECT_EQ (highRow.isLocked(), locked);
        EXPECT_EQ (highRow.getGainSlider().isEnabled(), !locked);
        EXPECT_FALSE (editor->getFilterColumn().getRow (1).isLocked());

        // A locked row refuses a change.
        const auto shelfBefore = static_cast<DeviceModel&> (model (201)).getHighShelf (0);
        move (highRow.getGainSlider(), -9.0);
        const auto shelfAfter = static_cast<DeviceModel&> (model (201)).getHighShelf (0);
        EXPECT_EQ (shelfAfter.gainDb == shelfBefore.gainDb, locked);

        (void)editor->createComponentSnapshot (editor->getLocalBounds());

        if (locked)
        {
            EXPECT_FLOAT_EQ (highRow.getGainSlider().getValue(), (float)group->getShelfFilters()[1].gain)
                << "the row shows the group's shelf";
        }

        close (*editor);
    }
}

TEST_F (AcousticEditorTest, NoResultsGiveTheErrorAndResultsBecomeTheCurves)
{
    {
        auto editor = open (201);
        const auto shown = prompts.getShown();
        ASSERT_FALSE (shown.empty());
        EXPECT_EQ (shown.back().title, "Error");
        EXPECT_EQ (shown.back().message, "Calibration data not found!");
        EXPECT_GE (logs.count ("Response data not found for the acoustic editor.."), 1);
        EXPECT_TRUE (editor->getGraph().getDrawnCurves().empty());
    }

    // Accepted results in the group's data folder; unconfirmed ones in the calibration folder.
    writeTextResult (controller->getActiveGroupDataFolder(), 201);
    auto editor = open (201);
    EXPECT_EQ (editor->getGraph().getCurve ("Measurement").points.size(), 3u);
    EXPECT_EQ (editor->getGraph().getDrawnCurves().size(), 3u);

    auto unconfirmed = open (201, true);
    EXPECT_TRUE (unconfirmed->getGraph().getDrawnCurves().empty()) << "nothing in the calibration folder yet";
    writeTextResult (juce::File (controller->getCalibrationFolder()), 201);
    auto again = open (201, true);
    EXPECT_EQ (again->getGraph().getCurve ("Measurement").points.size(), 3u);
}

// A FIFO under the reply's name in the group's data folder is no reply: the editor reads the
// device's text result instead, without waiting for a writer.
TEST_F (AcousticEditorTest, AReplyNameThatIsNoRegularFileLeavesTheTextResult)
{
    const auto dataFolder = controller->getActiveGroupDataFolder();
    writeTextResult (dataFolder, 201);
    ASSERT_EQ (::mkfifo (dataFolder.getChildFile ("toorv.json").getFullPathName().toRawUTF8(), 0600), 0);

    auto editor = open (201);

    EXPECT_EQ (editor->getGraph().getCurve ("Measurement").points.size(), 3u);
    for (const auto& shown : prompts.getShown())
        EXPECT_NE (shown.message, "Calibration data not found!");
}

TEST_F (AcousticEditorTest, AFilterSumAboveSixDecibelsWarnsAtEveryChange)
{
    writeTextResult (controller->getActiveGroupDataFolder(), 201);
    auto editor = open (201);
    auto& notchRow = editor->getFilterColumn().getRow (4);    // Notch 1+: up to +6 dB
    auto& lowShelfRow = editor->getFilterColumn().getRow (0); // Low Shelf 1+: up to +3 dB
    move (notchRow.getFrequencySlider(), 1000.0);
    move (notchRow.getGainSlider(), 5.0);
    EXPECT_EQ (warnings, 0);
    EXPECT_NEAR (editor->getGraph().getCurve ("Filter Sum").points[1].y, 5.0f, 0.05f);
    EXPECT_NEAR (editor->getGraph().getCurve ("Corrected").points[1].y, 7.0f, 0.05f) << "measured + sum";

    move (lowShelfRow.getFrequencySlider(), 21000.0);
    move (lowShelfRow.getGainSlider(), 3.0);
    EXPECT_EQ (warnings, 1);
    move (notchRow.getQSlider(), 2.0);
    EXPECT_EQ (warnings, 2) << "again at every change while it holds";
    prompts.queueAnswer (false);
    close (*editor);
}

TEST_F (AcousticEditorTest, AfterAnotherGroupBecameActiveTheEditorChangesNothing)
{
    ModelValues::Notch notch{500.0f, -4.0f, 2.0f};
    ASSERT_TRUE (model (201).setNotch (5, notch));
    auto* groupAtOpen = controller->getActiveGroup();
    auto editor = open (201);
    move (editor->getLevelSlider(), -30.0);

    controller->addGroup();
    runCommands();
    ASSERT_NE (controller->getActiveGroup(), groupAtOpen);
    const auto newGroupNotch = model (201).getNotch (5);
    ASSERT_NE (newGroupNotch.gainDb, -4.0f) << "the new group's model has its own filters";

    // Closed with every extra window at the group change: the old group's filters at open are not
    // put into the new group's model.
    discard (editor);
    EXPECT_EQ (model (201).getNotch (5).gainDb, newGroupNotch.gainDb);
    EXPECT_GE (logs.count ("no longer finds its device in the group it opened with"), 1);
}

// Confirmed after another group became active: the store is dropped, and the setup, which is not
// the one the editor changed, is not written; the main view is still told.
TEST_F (AcousticEditorTest, ADroppedStoreWritesNoSetup)
{
    auto editor = open (201);
    move (editor->getLevelSlider(), -30.0);
    controller->addGroup();
    runCommands();
    const auto written = setupFile.loadFileAsString();
    const int storesBefore = stores;

    click (editor->getConfirmButton());
    discard (editor);

    EXPECT_GE (logs.count ("no longer finds its device in the group it opened with"), 1);
    EXPECT_EQ (setupFile.loadFileAsString(), written) << "nothing written";
    EXPECT_EQ (stores, storesBefore + 1) << "afterStore still runs";
}

// The window holding the editor disabled (its parent's enablement is not the editor's state): a
// change made is still asked about at the close, and No still undoes it.
TEST_F (AcousticEditorTest, AChangeIsAskedAboutWhateverTheWindowsEnablement)
{
    model (201).setLevel (-3.0, false);
    juce::Component window;
    auto editor = open (201);
    window.addAndMakeVisible (*editor);
    move (editor->getLevelSlider(), -20.0);
    window.setEnabled (false);
    const auto before = prompts.getShown().size();

    EXPECT_TRUE (editor->hasChanges());
    prompts.queueAnswer (false);
    close (*editor);
    discard (editor);

    const auto shown = prompts.getShown();
    ASSERT_GT (shown.size(), before);
    EXPECT_EQ (shown.back().title, "Save settings");
    EXPECT_NEAR (liveLevel (201), -3.0, 0.01) << "undone";
}

// The level and a notch frequency typed into their value boxes: text that is no number is
// refused and the value stays (nothing sent or stored); a comma is a decimal point.
TEST_F (AcousticEditorTest, TypedValuesFollowTheTypedNumberRule)
{
    model (201).setLevel (-3.0, false);
    auto editor = open (201);
    auto& column = editor->getFilterColumn();
    FilterControlComponent* notch = nullptr;

    for (int i = 0; i < column.getNumRows() && notch == nullptr; ++i)
        if (column.getRow (i).getFilter().type == FilterSection::notch)
            notch = &column.getRow (i);

    ASSERT_NE (notch, nullptr);
    EXPECT_GE (expectTypedNumbersFollowTheRule (*editor, "acoustic editor"), 3 + 3 * column.getNumRows());
    runCommands(); // what the rule's typing sent
    const double notchAtOpen = notch->getFrequencySlider().getValue();

    struct Case
    {
        const char* text;
        double level;   // the level shown and playing afterwards
        double notchHz; // the notch frequency shown afterwards
        bool sends;     // whether the device received anything
    };

    const Case cases[] = {
        {"abc", -3.0, notchAtOpen, false}, {"", -3.0, notchAtOpen, false}, {"nan", -3.0, notchAtOpen, false},
        {"dB", -3.0, notchAtOpen, false},  {"-4,5", -4.5, 500.5, true},    {"-6.5 dB", -6.5, 250.0, true},
    };
    const juce::String notchTexts[] = {"abc", "", "nan", "Hz", "500,5", "250 Hz"};

    for (size_t i = 0; i < std::size (cases); ++i)
    {
        const auto& c = cases[i];
        SCOPED_TRACE (c.text);
        simDevice (201).clearRequestLog();

        typeInto (editor->getLevelSlider(), c.text);
        typeInto (notch->getFrequencySlider(), notchTexts[i]);
        runCommands();

        EXPECT_DOUBLE_EQ (editor->getLevelSlider().getValue(), c.level);
        EXPECT_NEAR (liveLevel (201), c.level, 0.01);
        EXPECT_DOUBLE_EQ (notch->getFrequencySlider().getValue(), c.notchHz);
        EXPECT_EQ (simDevice (201).getRequestLog().empty(), !c.sends);
    }
}

// The editor asked for while the controller thread has thirty group activations to run: the
// window is made at once, disabled, without waiting for them or touching a model, and shows the
// device as it is after them once they ran.
TEST_F (AcousticEditorTest, OpenedWhileThirtyActivationsWaitItShowsAtOnceAndGetsItsCopyAfterThem)
{
    model (201).setLevel (-7.0, false); // the model of group 1
    controller->addGroup();
    runCommands();
    ASSERT_EQ (controller->getActiveGroupNumber(), 2);
    model (201).setLevel (-3.0, false); // group 2's own model

    for (int i = 0; i < 30; ++i)
        controller->activateGroup (i % 2 == 0 ? 2 : 1, false); // the last one: group 1

    auto editor = make (201);
    (void)editor->createComponentSnapshot (editor->getLocalBounds());

    EXPECT_EQ (controller->getActiveGroupNumber(), 2) << "none of the activations ran";
    EXPECT_FALSE (editor->isReady());
    EXPECT_FALSE (editor->isEnabled()) << "nothing to change before the copy is there";
    EXPECT_EQ (editor->getFilterColumn().getNumRows(), 0);

    runCommands();

    EXPECT_EQ (controller->getActiveGroupNumber(), 1);
    EXPECT_TRUE (editor->isReady());
    EXPECT_TRUE (editor->isEnabled());
    EXPECT_DOUBLE_EQ (editor->getLevelSlider().getValue(), -7.0) << "the group active after the activations";
    EXPECT_EQ (editor->getFilterColumn().getNumRows(), 20);
}

// A slider or a filter row moved: the change is posted, nothing is sent or changed on the message
// thread; the controller thread applies it in its turn, and the graph follows then. The undo of a
// discarded editor runs after the editor is gone.
TEST_F (AcousticEditorTest, AChangeIsPostedAndAppliedInTheControllerThreadsTurn)
{
    model (201).setLevel (-3.0, false);
    writeTextResult (controller->getActiveGroupDataFolder(), 201);
    auto editor = open (201);
    auto& notchRow = editor->getFilterColumn().getRow (4); // Notch 1+
    const int notch = notchRow.getFilter().index - 4;
    const auto notchAtOpen = model (201).getNotch (notch);
    simDevice (201).clearRequestLog();

    editor->getLevelSlider().setValue (-20.0, juce::sendNotificationSync);
    notchRow.getFrequencySlider().setValue (1000.0, juce::sendNotificationSync);
    notchRow.getGainSlider().setValue (-6.0, juce::sendNotificationSync);

    EXPECT_TRUE (simDevice (201).getRequestLog().empty()) << "nothing sent from the message thread";
    EXPECT_FLOAT_EQ (model (201).getNotch (notch).gainDb, notchAtOpen.gainDb);
    EXPECT_NEAR (editor->getGraph().getCurve ("Filter Sum").points[1].y, 0.0f, 0.05f);
    EXPECT_TRUE (editor->hasChanges());

    runCommands();

    EXPECT_NEAR (liveLevel (201), -20.0, 0.01);
    EXPECT_FLOAT_EQ (model (201).getNotch (notch).gainDb, -6.0f);
    EXPECT_NEAR (editor->getGraph().getCurve ("Filter Sum").points[1].y, -6.0f, 0.05f)
        << "the graph follows once the step ran";

    editor.reset();
    EXPECT_NEAR (liveLevel (201), -20.0, 0.01) << "the undo is posted, not run by the destructor";
    runCommands();
    EXPECT_NEAR (liveLevel (201), -3.0, 0.01);
    EXPECT_FLOAT_EQ (model (201).getNotch (notch).gainDb, notchAtOpen.gainDb);
    EXPECT_FLOAT_EQ (model (201).getNotch (notch).frequencyHz, notchAtOpen.frequencyHz);
}

// Two moves posted before the controller thread's turn: their steps and completions run in order,
// and the first one's result, which comes back after the second move, puts nothing older back
// under the user's hand: neither the graph nor a shared shelf row goes back to the first move.
TEST_F (AcousticEditorTest, AnEarlierStepsResultNeverOverwritesALaterMove)
{
    auto* group = controller->getActiveGroup();
    ASSERT_NE (group, nullptr);
    group->setRoomProfile (0, 0);
    group->applyProfilePreset (0); // the shelf rows unlocked
    writeTextResult (controller->getActiveGroupDataFolder(), 201);
    auto editor = open (201);
    auto& notchRow = editor->getFilterColumn().getRow (4); // Notch 1+
    move (notchRow.getFrequencySlider(), 1000.0);
    const auto filterSum = [&] { return editor->getGraph().getCurve ("Filter Sum").points[1].y; };

    notchRow.getGainSlider().setValue (-3.0, juce::sendNotificationSync);
    notchRow.getGainSlider().setValue (-6.0, juce::sendNotificationSync);
    ASSERT_TRUE (controller->getSupervision().runNextCommand()); // the first move, and its completion
    EXPECT_GT (std::abs (filterSum() - -3.0f), 0.05f) << "the graph does not go back to the first move";
    runCommands();
    EXPECT_NEAR (filterSum(), -6.0f, 0.05f) << "the graph shows the last move";

    auto& lowShelfRow = editor->getFilterColumn().getRow (0); // a shared shelf row
    const auto shownLowShelfGain = [&]
    {
        (void)editor->createComponentSnapshot (editor->getLocalBounds()); // the row paints, reading the copy
        float frequency = 0.0f, gain = 0.0f;
        EXPECT_FALSE (editor->readPresetShelf (0, frequency, gain));
        EXPECT_DOUBLE_EQ (lowShelfRow.getGainSlider().getValue(), gain);
        return gain;
    };

    lowShelfRow.getGainSlider().setValue (-3.0, juce::sendNotificationSync);
    lowShelfRow.getGainSlider().setValue (-6.0, juce::sendNotificationSync);
    ASSERT_TRUE (controller->getSupervision().runNextCommand());
    EXPECT_FLOAT_EQ (shownLowShelfGain(), -6.0f) << "the row keeps the last move";
    runCommands();
    EXPECT_FLOAT_EQ (shownLowShelfGain(), -6.0f);
    EXPECT_FLOAT_EQ (static_cast<DeviceModel&> (model (201)).getLowShelf (0).gainDb, -6.0f);

    prompts.queueAnswer (false);
    close (*editor);
}
