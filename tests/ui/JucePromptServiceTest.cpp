// The window program's questions and file choosers: each returns at once and hands its answer to
// its callback once the box has gone, in the program's own message loop; a box closed by a page
// that goes or by a quit is answered as Cancel at once, and never again later.

#include "ui/JucePromptService.h"
#include "support/LogCapture.h"
#include "support/TempFolder.h"
#include "support/TurnMessageLoop.h"
#include "ui/OpenBoxes.h"
#include "ui/Utils.h"

#include <gtest/gtest.h>

#include <optional>

namespace
{
class JucePromptServiceTest : public ::testing::Test
{
protected:
    void TearDown() override
    {
        OpenBoxes::closeAll();
        turnMessageLoopUntil ([] { return juce::Component::getCurrentlyModalComponent() == nullptr; });
    }

    static juce::Component* frontBox() { return juce::Component::getCurrentlyModalComponent(); }

    JucePromptService prompts;
    LogCapture logs;
    std::vector<bool> answers;
};
} // namespace

// The user's button ends the box; the answer comes after the box has gone, from the message loop
// the program runs anyway (no loop of the box's own).
TEST_F (JucePromptServiceTest, AQuestionAnswersThroughItsCallbackOnceItsBoxHasGone)
{
    for (const int button : {1, 0})
    {
        answers.clear();
        prompts.ask ("Store Acoustic Settings", "Store them?", "Yes", "No",
                     [this] (bool ok) { answers.push_back (ok); });

        auto* box = frontBox();
        ASSERT_NE (dynamic_cast<juce::AlertWindow*> (box), nullptr) << "the box is up once ask returns";
        EXPECT_TRUE (answers.empty()) << "ask returns before the answer";
        EXPECT_EQ (OpenBoxes::count(), 1);

        juce::Component::SafePointer<juce::Component> gone (box);
        box->exitModalState (button);
        ASSERT_TRUE (turnMessageLoopUntil ([this] { return !answers.empty(); }));
        EXPECT_EQ (gone, nullptr) << "the box went before its answer";
        EXPECT_EQ (answers, std::vector<bool> ({button != 0}));
        EXPECT_EQ (
            logs.count (juce::String ("Box closed: Store Acoustic Settings (") + (button != 0 ? "Yes" : "No") + ")"),
            1);
        EXPECT_EQ (OpenBoxes::count(), 0);
    }

    EXPECT_EQ (logs.count ("Box shown: Store Acoustic Settings"), 2);
}

// A page that goes, or a quit, closes the boxes: each open question is answered as Cancel at once,
// the newest first, and the answer the box's own end would give later never comes.
TEST_F (JucePromptServiceTest, OpenQuestionsAndChoosersAreAnsweredAsCancelOnceWhenClosed)
{
    std::vector<juce::String> order;
    std::optional<juce::File> chosen;
    prompts.ask ("First", "?", "Yes", "No",
                 [&] (bool ok)
                 {
                     order.push_back ("First");
                     answers.push_back (ok);
                 });
    TempFolder folder;
    prompts.chooseFile ("ORV4 - Save As...", folder.get(), "*.tyr", true,
                        [&] (juce::File file)
                        {
                            order.push_back ("chooser");
                            chosen = file;
                        });
    juce::Component::SafePointer<juce::Component> chooserBox (frontBox());
    ASSERT_NE (chooserBox, nullptr);
    EXPECT_EQ (OpenBoxes::count(), 2);

    prompts.cancelOpen();

    EXPECT_EQ (order, std::vector<juce::String> ({"chooser", "First"})) << "answered at once, the newest first";
    EXPECT_EQ (answers, std::vector<bool> ({false}));
    ASSERT_TRUE (chosen.has_value());
    EXPECT_EQ (*chosen, juce::File()) << "no file";
    EXPECT_TRUE (chooserBox == nullptr || !chooserBox->isShowing()) << "the chooser's box closed";
    EXPECT_EQ (OpenBoxes::count(), 0);
    EXPECT_EQ (logs.count ("Box closed: ORV4 - Save As... (Cancel)"), 1);
    EXPECT_EQ (logs.count ("Box closed: First (No)"), 1);

    turnMessageLoopUntil ([] { return juce::Component::getCurrentlyModalComponent() == nullptr; });
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    EXPECT_EQ (order.size(), 2u) << "no second answer from the boxes' own ends";
}

// The chooser's own Cancel (its button hides the box) answers with no file, through the callback.
TEST_F (JucePromptServiceTest, TheChoosersCancelHandsOnNoFile)
{
    TempFolder folder;
    std::optional<juce::File> chosen;
    prompts.chooseFile ("ORV4 - Open the TYR File...", folder.get(), "*.tyr", false,
                        [&chosen] (juce::File file) { chosen = file; });
    auto* box = dynamic_cast<juce::FileChooserDialogBox*> (frontBox());
    ASSERT_NE (box, nullptr);
    EXPECT_FALSE (chosen.has_value()) << "chooseFile returns before the answer";

    box->setVisible (false); // what its Cancel button does
    ASSERT_TRUE (turnMessageLoopUntil ([&chosen] { return chosen.has_value(); }));
    EXPECT_EQ (*chosen, juce::File());
    EXPECT_EQ (logs.count ("Box closed: ORV4 - Open the TYR File... (Cancel)"), 1);
}

// A question that the user answers hands on that no one closed it; one closed unanswered (a quit,
// a close, a page that goes) says so: its Cancel is no one's choice.
TEST_F (JucePromptServiceTest, AnAnswerTellsWhetherTheBoxWasClosedUnanswered)
{
    std::vector<PromptService::Reply> replies;
    std::vector<PromptService::ChosenFile> files;
    const auto ask = [&]
    {
        prompts.ask ("Notification", "Delete?", "Yes", "No",
                     [&] (PromptService::Reply reply) { replies.push_back (reply); });
    };
    TempFolder folder;

    ask();
    frontBox()->exitModalState (0); // the user's No
    ASSERT_TRUE (turnMessageLoopUntil ([&] { return replies.size() == 1; }));
    ask();
    prompts.chooseFile ("ORV4 - Save As...", folder.get(), "*.tyr", true,
                        [&] (PromptService::ChosenFile chosen) { files.push_back (chosen); });
    prompts.cancelOpen();

    ASSERT_EQ (replies.size(), 2u);
    EXPECT_FALSE (replies[0].ok);
    EXPECT_FALSE (replies[0].closed) << "the user's answer";
    EXPECT_FALSE (replies[1].ok);
    EXPECT_TRUE (replies[1].closed);
    ASSERT_EQ (files.size(), 1u);
    EXPECT_EQ (files[0].file, juce::File());
    EXPECT_TRUE (files[0].closed);
}

// What waits for every answer (a quit, a menu item once the extra windows have closed) runs after
// the last question's answer, and once a dialog goes; a report answers nothing and holds nothing.
TEST_F (JucePromptServiceTest, AfterAllAnsweredWaitsForTheQuestionsAndDialogsNotForAReport)
{
    std::vector<juce::String> order;
    const auto then = [&order] { order.push_back ("then"); };
    prompts.inform (PromptService::Icon::info, "Info", "No more group presets allowed.");

    OpenBoxes::afterAllAnswered (then);
    EXPECT_EQ (order, std::vector<juce::String> ({"then"})) << "at once: a report is open, no question";

    order.clear();
    juce::Component::SafePointer<juce::Component> dialog (
        Utils::ShowDialog (std::make_unique<juce::Label> ("midi", "MIDI"), "MIDI Settings", 300, 200));
    ASSERT_NE (dialog, nullptr);
    prompts.ask ("Save settings", "Save?", "Yes", "No", [&order] (bool) { order.push_back ("answer"); });
    OpenBoxes::afterAllAnswered (then);
    EXPECT_TRUE (order.empty());

    frontBox()->exitModalState (1);
    ASSERT_TRUE (turnMessageLoopUntil ([&order] { return !order.empty(); }));
    bool turned = false; // posted after what the answer posted
    juce::MessageManager::callAsync ([&turned] { turned = true; });
    ASSERT_TRUE (turnMessageLoopUntil ([&turned] { return turned; }));
    EXPECT_EQ (order, std::vector<juce::String> ({"answer"})) << "the dialog is still open";

    delete dialog.getComponent();
    ASSERT_TRUE (turnMessageLoopUntil ([&order] { return order.size() == 2; }));
    EXPECT_EQ (order, std::vector<juce::String> ({"answer", "then"}));
}

// A quit's close of the boxes drops what waited for their answers (a menu item held by an editor's
// question must not go on while the program closes), and keeps what is handed over after it (the
// window's close waits so for the questions the extra windows ask as they close). Before, the
// close's answer ran the menu item too, once the later question was answered.
TEST_F (JucePromptServiceTest, AQuitsCloseDropsWhatWaitedAndKeepsWhatWaitsAfterIt)
{
    std::vector<juce::String> order;
    prompts.ask ("Save settings", "Save?", "Yes", "No", [&order] (bool) { order.push_back ("closed"); });
    OpenBoxes::afterAllAnswered ([&order] { order.push_back ("menu item"); });

    prompts.cancelOpen(); // the quit's close
    prompts.ask ("Save settings", "Save?", "Yes", "No", [&order] (bool) { order.push_back ("answered"); });
    OpenBoxes::afterAllAnswered ([&order] { order.push_back ("quit"); });
    EXPECT_EQ (order, std::vector<juce::String> ({"closed"}));

    frontBox()->exitModalState (1);
    ASSERT_TRUE (turnMessageLoopUntil ([&order] { return order.size() >= 3; }));
    bool turned = false; // posted after what the answer posted
    juce::MessageManager::callAsync ([&turned] { turned = true; });
    ASSERT_TRUE (turnMessageLoopUntil ([&turned] { return turned; }));
    EXPECT_EQ (order, std::vector<juce::String> ({"closed", "answered", "quit"}));
}
