/*
 * Checks the panel that shows a group preset as text and lets its description be edited, by
 * handing the panel's own buttons to buttonClicked instead of sending mouse events. Each test
 * calls start() first, prepares the active group, and then builds the panel. Results are compared
 * in the panel's editors, the group in memory and, where a setup was saved, the file on disk. An
 * edit passes through the controller's command queue, so some tests hold that queue back to see
 * what happens before and after the change is made.
 */
#include "layout/ui/GroupPresetInfoComponent.h"

#include "devices/SpeakerGroup.h"
#include "support/BusyControllerThread.h"
#include "support/ControllerFixture.h"

namespace
{
class GroupSummaryPanelTest : public ControllerFixture
{
protected:
    ~GroupSummaryPanelTest() override
    {
        // The panel was given a reference to the controller, so it has to go first. Left to member
        // destruction, it would outlive the controller reset below.
        panel.reset();
        controller.reset();
    }

    GroupPresetInfoComponent& makePanel()
    {
        // The close callback only counts, so the panel stays alive after closing. On a second call
        // the new panel is built before the old one is destroyed, and references to the old one
        // are then invalid.
        panel = std::make_unique<GroupPresetInfoComponent> (*controller, [this] { ++closed; });
        panel->setSize (600, 700);
        return *panel;
    }

    // Looked up on each call and dereferenced directly, so an active group must exist.
    SpeakerGroup& group() const { return *setup().getActiveGroup(); }

    juce::File saveSetup()
    {
        const auto file = juce::File (controller->getSetupFilesFolder()).getChildFile ("Room A.tyr");
        EXPECT_TRUE (controller->WriteSetup (file.getFullPathName(), false));
        return file;
    }

    std::unique_ptr<GroupPresetInfoComponent> panel;
    int closed = 0;
};

TEST_F (GroupSummaryPanelTest, TheSummaryNamesTheSavedSetupFileAndEndsWithTheDescription)
{
    start();
    group().setName ("Mix");
    group().setDescription ("mic at the desk");
    saveSetup();

    auto& p = makePanel();
    const auto text = p.getSummaryEditor().getText();
    // Only the head and tail of the summary are pinned; the text between them may vary.
    EXPECT_TRUE (text.startsWith ("Setup Name: Room A.tyr\nGroup Name: Mix\n\n")) << text;
    EXPECT_TRUE (text.endsWith ("\nDescription: \nmic at the desk")) << text;
    EXPECT_FALSE (p.isEditing());
    EXPECT_FALSE (p.getReportLabel().isVisible());
    EXPECT_FALSE (p.getReportToggle().isVisible());
    EXPECT_EQ (p.getSummaryLabel().getText(), "Summary of the group preset:");
}

// While the controller thread runs, the panel shows the snapshot it handed over last, never the
// setup it may be changing: here a snapshot that disagrees with it.
TEST_F (GroupSummaryPanelTest, ThePanelShowsTheHandedOverSnapshot)
{
    start();
    group().setName ("Mix");
    group().setDescription ("mic at the desk");
    auto snapshot = controller->makeSnapshot();
    // Group numbers count from 1 and the vector from 0, so group 1 is at index 0. This is a
    // reference: the edits below land in the snapshot and must come before it is handed over.
    auto& shown = snapshot.groups.at (static_cast<size_t> (snapshot.activeGroupNumber - 1));
    shown.name = "Booth";
    shown.description = "mic at the window";
    auto& context = ControllerInternals::context (*controller);
    context.snapshots.handOver (snapshot);
    BusyControllerThread busy (context);

    auto& p = makePanel();
    const auto text = p.getSummaryEditor().getText();
    EXPECT_TRUE (text.contains ("Group Name: Booth\n")) << text;
    EXPECT_TRUE (text.endsWith ("\nDescription: \nmic at the window")) << text;

    p.buttonClicked (&p.getEditButton());
    EXPECT_EQ (p.getDescriptionEditor().getText(), "mic at the window");
    // Locals are destroyed before the fixture, so without this reset the panel would outlive the
    // busy thread object.
    panel.reset();
}

TEST_F (GroupSummaryPanelTest, EditThenCancelChangesNothingAndEditThenSaveStoresAndWritesTheDescription)
{
    start();
    group().setDescription ("old");
    const auto file = saveSetup();
    const auto written = file.loadFileAsString();
    auto& p = makePanel();

    // One button both starts editing and saves: the first click opens the editor, the next one
    // stores its text.
    p.buttonClicked (&p.getEditButton());
    EXPECT_TRUE (p.isEditing());
    EXPECT_EQ (p.getEditButton().getButtonText(), "Save");
    EXPECT_EQ (p.getSummaryLabel().getText(), "Edit the group preset description");
    EXPECT_EQ (p.getDescriptionEditor().getText(), "old");

    // The false suppresses the text change message, so the panel gets no notice of the new text.
    p.getDescriptionEditor().setText ("dropped", false);
    p.buttonClicked (&p.getCancelButton());
    EXPECT_FALSE (p.isEditing());
    EXPECT_EQ (closed, 0) << "Cancel while editing only leaves editing";
    EXPECT_EQ (group().getDescription(), "old");
    EXPECT_EQ (file.loadFileAsString(), written);
    EXPECT_EQ (p.getEditButton().getButtonText(), "Edit");

    p.buttonClicked (&p.getEditButton());
    p.getDescriptionEditor().setText ("new text\nsecond line", false);
    p.buttonClicked (&p.getEditButton());
    EXPECT_FALSE (p.isEditing());
    EXPECT_EQ (group().getDescription(), "new text\nsecond line");
    EXPECT_TRUE (p.getSummaryEditor().getText().endsWith ("Description: \nnew text\nsecond line"));
    EXPECT_TRUE (file.loadFileAsString().contains ("new text"));

    p.buttonClicked (&p.getCancelButton());
    EXPECT_EQ (closed, 1) << "Cancel while viewing closes";
}

// The description is the controller thread's change: while a command waits before it, Save leaves
// the group and the file as they are; the summary and the file follow once it is in the group,
// the file also when the panel was closed meanwhile.
TEST_F (GroupSummaryPanelTest, SaveWritesTheDescriptionOnceItIsInTheGroup)
{
    start();
    group().setDescription ("old");
    const auto file = saveSetup();
    const auto written = file.loadFileAsString();
    auto& p = makePanel();

    // An empty command is enough to occupy the queue, so the change made by Save has to wait
    // behind it.
    controller->runOnControllerThread ([] {});
    p.buttonClicked (&p.getEditButton());
    p.getDescriptionEditor().setText ("new text", false);
    p.buttonClicked (&p.getEditButton());

    EXPECT_EQ (group().getDescription(), "old");
    EXPECT_EQ (file.loadFileAsString(), written) << "nothing is written before the change is made";

    runCommands();

    EXPECT_EQ (group().getDescription(), "new text");
    EXPECT_FALSE (p.isEditing());
    EXPECT_TRUE (p.getSummaryEditor().getText().endsWith ("Description: \nnew text"));
    EXPECT_TRUE (file.loadFileAsString().contains ("new text"));

    // The queue was emptied by runCommands() above and needs a new command in front of the second
    // Save.
    controller->runOnControllerThread ([] {});
    p.buttonClicked (&p.getEditButton());
    p.getDescriptionEditor().setText ("after close", false);
    p.buttonClicked (&p.getEditButton());
    panel.reset();
    // The panel is already gone here, so the pending change and the file write must complete
    // without it.
    runCommands();

    EXPECT_EQ (group().getDescription(), "after close");
    EXPECT_TRUE (file.loadFileAsString().contains ("after close"));
}

TEST_F (GroupSummaryPanelTest, TheDescriptionOfAGroupWithoutOneIsEditedFromEmpty)
{
    start();
    // The stored "-" stands for no description; the rest of the test depends on it, hence ASSERT.
    ASSERT_EQ (group().getDescription(), "-");
    auto& p = makePanel();
    EXPECT_TRUE (p.getSummaryEditor().getText().endsWith ("Description: \n-")) << "the summary shows it as stored";

    p.buttonClicked (&p.getEditButton());
    EXPECT_EQ (p.getDescriptionEditor().getText(), "");
    // Inserting keeps whatever the editor holds, so a leftover "-" would end up in the stored text
    // beside "desk".
    p.getDescriptionEditor().insertTextAtCaret ("desk");
    p.buttonClicked (&p.getEditButton());
    EXPECT_EQ (group().getDescription(), "desk");

    p.buttonClicked (&p.getEditButton());
    p.getDescriptionEditor().setText ("", false);
    p.buttonClicked (&p.getEditButton());
    EXPECT_EQ (group().getDescription(), "-") << "a blank description is none again";
}

TEST_F (GroupSummaryPanelTest, CloseWhileEditingDropsTheTextAndASetupNeverSavedIsNotWritten)
{
    start();
    const auto before = group().getDescription();
    auto& first = makePanel();
    first.buttonClicked (&first.getEditButton());
    first.getDescriptionEditor().setText ("lost", false);
    // Close calls back at once even while editing, whereas Cancel would first return to viewing.
    first.buttonClicked (&first.getCloseButton());
    EXPECT_EQ (closed, 1);
    EXPECT_EQ (group().getDescription(), before);

    auto& p = makePanel();
    p.buttonClicked (&p.getEditButton());
    p.getDescriptionEditor().setText ("kept in memory", false);
    p.buttonClicked (&p.getEditButton());
    EXPECT_EQ (group().getDescription(), "kept in memory");
    EXPECT_TRUE (controller->getSetupPath().isEmpty());
    // Searching the folder for the extension also catches a file written under an unexpected name.
    EXPECT_TRUE (juce::File (controller->getSetupFilesFolder())
                     .findChildFiles (juce::File::findFiles, false, "*.tyr")
                     .isEmpty());
}
} // namespace
