// What a quit asked for while long jobs run comes to: at once without jobs; otherwise every job
// is asked to end and the program quits once none runs; a firmware update is never left halfway
// (the user is asked first, a signal waits).

#include "app/QuitCoordinator.h"
#include "support/LogCapture.h"
#include "support/ScriptedPrompts.h"

#include <gtest/gtest.h>

#include <utility>

namespace
{
/** Jobs the test starts and ends by hand; the coordinator's turns are run by the test. */
class QuitCoordinatorTest : public testing::Test
{
protected:
    QuitCoordinatorTest()
        : coordinator (QuitCoordinator::Jobs{[this] { return running > 0; }, [this] { return firmwareRunning; },
                                             [this] { ++stops; }},
                       prompts, [this] { ++quits; })
    {
    }

    int running = 0;
    bool firmwareRunning = false;
    int stops = 0;
    int quits = 0;
    ScriptedPrompts prompts;
    LogCapture logs;
    QuitCoordinator coordinator;
};

TEST_F (QuitCoordinatorTest, WithoutJobsTheProgramQuitsAtOnce)
{
    for (const bool askFirst : {true, false})
    {
        coordinator.requestQuit (askFirst);
        EXPECT_FALSE (coordinator.isQuitPending());
    }

    EXPECT_EQ (quits, 2);
    EXPECT_TRUE (prompts.questions.empty());
}

// A job (a measurement, a store) is asked to end, and the quit waits for it; a job that a
// completion starts meanwhile (the store's count of Stored switches) is asked to end as well.
TEST_F (QuitCoordinatorTest, RunningJobsAreStoppedAndTheQuitWaitsForThem)
{
    running = 1;
    coordinator.requestQuit (true);

    EXPECT_TRUE (coordinator.isQuitPending());
    EXPECT_EQ (stops, 1);
    EXPECT_EQ (quits, 0);
    EXPECT_TRUE (prompts.questions.empty()) << "no question: the job's cancel leaves nothing halfway";

    coordinator.requestQuit (true);
    EXPECT_EQ (logs.count ("Quit asked for again"), 1);

    coordinator.poll(); // the job ended, its completion started the next one
    EXPECT_EQ (stops, 2);
    EXPECT_EQ (quits, 0);

    running = 0;
    coordinator.poll();
    EXPECT_EQ (quits, 1);
    EXPECT_FALSE (coordinator.isQuitPending());

    coordinator.poll();
    EXPECT_EQ (quits, 1) << "one quit";
}

// A firmware update: the user's quit asks first; "No" withdraws it and the update is not even
// asked to stop; "Yes" and a signal (which asks nothing) wait for the update's end.
TEST_F (QuitCoordinatorTest, AFirmwareUpdateIsWaitedForAfterTheUsersYesOrASignal)
{
    struct Case
    {
        const char* name;
        bool askFirst;
        bool answer;
        size_t questions;
        bool pending;
    };

    const Case cases[] = {
        {"user says no", true, false, 1, false},
        {"user says yes", true, true, 1, true},
        {"signal", false, false, 0, true},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        prompts.questions.clear();
        prompts.answers.clear();
        prompts.answer (c.answer);
        running = 1;
        firmwareRunning = true;
        stops = quits = 0;

        coordinator.requestQuit (c.askFirst);

        ASSERT_EQ (prompts.questions.size(), c.questions);
        if (c.questions > 0)
        {
            EXPECT_EQ (prompts.questions[0].title, "Firmware update");
            EXPECT_TRUE (prompts.questions[0].message.contains ("without working firmware"));
        }

        EXPECT_EQ (coordinator.isQuitPending(), c.pending);
        EXPECT_EQ (stops, c.pending ? 1 : 0);
        EXPECT_EQ (quits, 0) << "never while the update runs";

        running = 0;
        firmwareRunning = false;
        coordinator.poll();
        EXPECT_EQ (quits, c.pending ? 1 : 0);
    }

    EXPECT_EQ (logs.count ("Quit withdrawn: a firmware update is running"), 1);
    EXPECT_EQ (logs.count ("Quit waits for the firmware update to end"), 2);
}

// The question stays open while the message loop runs on: a second quit of the user's changes
// nothing, a signal decides (no question) and answers the open question as Cancel, and the
// user's answer, had it come afterwards, changes nothing.
TEST_F (QuitCoordinatorTest, ASignalWhileTheQuestionIsOpenDecidesAndAnswersItAsCancel)
{
    running = 1;
    firmwareRunning = true;

    struct HeldQuestion final : PromptService
    {
        void inform (Icon, const juce::String&, const juce::String&) override {}
        void ask (const juce::String&, const juce::String&, const juce::String&, const juce::String&,
                  Answer answered) override
        {
            ++asked;
            held = std::move (answered);
        }
        void chooseFile (const juce::String&, const juce::File&, const juce::String&, bool, Chosen chosen) override
        {
            chosen ({});
        }
        void cancelOpen() override
        {
            ++cancels;

            if (auto answer = std::exchange (held, nullptr))
                answer (false);
        }

        Answer held;
        int asked = 0, cancels = 0;
    } asking;

    QuitCoordinator withSignal (
        QuitCoordinator::Jobs{[this] { return running > 0; }, [] { return true; }, [this] { ++stops; }}, asking,
        [this] { ++quits; });

    withSignal.requestQuit (true);
    ASSERT_EQ (asking.asked, 1);
    ASSERT_NE (asking.held, nullptr) << "the question is open";
    EXPECT_FALSE (withSignal.isQuitPending());

    withSignal.requestQuit (true); // the user's second quit: nothing
    EXPECT_EQ (asking.asked, 1);
    EXPECT_FALSE (withSignal.isQuitPending());

    withSignal.requestQuit (false); // a signal
    EXPECT_TRUE (withSignal.isQuitPending());
    EXPECT_EQ (asking.cancels, 1);
    EXPECT_EQ (asking.held, nullptr) << "answered as Cancel";
    EXPECT_EQ (logs.count ("Quit withdrawn: a firmware update is running"), 0) << "the Cancel withdraws nothing";

    running = 0;
    withSignal.poll();
    EXPECT_EQ (quits, 1);
}

// The user's answer comes after the question returned: "Yes" starts the wait, "No" withdraws.
TEST_F (QuitCoordinatorTest, TheAnswerToTheQuestionDecidesWhenItComes)
{
    for (const bool agreed : {true, false})
    {
        running = 1;
        firmwareRunning = true;
        stops = quits = 0;
        PromptService::Answer held;

        struct Held final : PromptService
        {
            explicit Held (PromptService::Answer& a) : answer (a) {}
            void inform (Icon, const juce::String&, const juce::String&) override {}
            void ask (const juce::String&, const juce::String&, const juce::String&, const juce::String&,
                      Answer answered) override
            {
                answer = std::move (answered);
            }
            void chooseFile (const juce::String&, const juce::File&, const juce::String&, bool, Chosen) override {}
            PromptService::Answer& answer;
        } asking (held);

        QuitCoordinator quitting (
            QuitCoordinator::Jobs{[this] { return running > 0; }, [] { return true; }, [this] { ++stops; }}, asking,
            [this] { ++quits; });
        quitting.requestQuit (true);
        ASSERT_NE (held, nullptr);
        EXPECT_FALSE (quitting.isQuitPending()) << "nothing decided before the answer";

        held (agreed);
        EXPECT_EQ (quitting.isQuitPending(), agreed);
        EXPECT_EQ (stops, agreed ? 1 : 0);
    }
}

// The window's close while the question is open closes it (answered as closed) and then asks for
// the quit again: the closed question withdrew nothing, and the quit asks anew.
TEST_F (QuitCoordinatorTest, AClosedQuestionWithdrawsNothingAndTheNextQuitAsksAgain)
{
    running = 1;
    firmwareRunning = true;

    struct Held final : PromptService
    {
        void inform (Icon, const juce::String&, const juce::String&) override {}
        void ask (const juce::String&, const juce::String&, const juce::String&, const juce::String&,
                  Answer answered) override
        {
            ++asked;
            answer = std::move (answered);
        }
        void chooseFile (const juce::String&, const juce::File&, const juce::String&, bool, Chosen) override {}
        Answer answer;
        int asked = 0;
    } asking;

    QuitCoordinator quitting (
        QuitCoordinator::Jobs{[this] { return running > 0; }, [] { return true; }, [this] { ++stops; }}, asking,
        [this] { ++quits; });
    quitting.requestQuit (true);
    ASSERT_NE (asking.answer, nullptr);

    std::exchange (asking.answer, nullptr) (PromptService::Reply{false, true});
    EXPECT_EQ (logs.count ("Quit withdrawn"), 0) << "no one answered";
    EXPECT_FALSE (quitting.isQuitPending());

    quitting.requestQuit (true);
    EXPECT_EQ (asking.asked, 2) << "asked anew";
    EXPECT_EQ (quits, 0);
}
} // namespace
