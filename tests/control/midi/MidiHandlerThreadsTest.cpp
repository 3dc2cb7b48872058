// The feedback operations run on the controller thread while the message thread reloads the
// settings and replaces the output; run under ThreadSanitizer by scripts/test.sh.
#include "support/MidiHandlerFixture.h"

#include <thread>

namespace
{
using MidiHandlerThreadsTest = MidiHandlerFixture;
}

TEST_F (MidiHandlerThreadsTest, FeedbackWhileSettingsAndOutputAreReplaced)
{
    // Toggle buttons get feedback, and the reload loop below ends only after 500 sent messages.
    for (const auto& info : MidiFunctions::all())
        userSettings->setValue (info.typeKey, juce::var (MidiFunctionType::toggle));
    handler->loadSettings();

    std::atomic<bool> running{true};
    std::thread controllerThread (
        [this, &running]
        {
            while (running.load())
            {
                controller.mute = !controller.mute;
                handler->sendMuteFeedback();
                handler->sendDimFeedback();
                handler->sendAllFeedback();
            }
        });

    // At least 200 reloads, and on until the controller thread has sent a good many messages.
    for (int i = 0; i < 200 || ports.getSent().size() < 500; ++i)
    {
        userSettings->setValue (MidiSettings::channelKey, 1 + i % 16);
        // The output changes on two of every three reloads: fader2-out at i = 0, fader-out at 1
        // and 2, fader2-out again at 3.
        userSettings->setValue (MidiSettings::outputDeviceKey, i % 3 == 0 ? "fader2-out" : "fader-out");
        userSettings->setValue (MidiSettings::enabledKey, i % 5 != 0);
        handler->loadSettings();
    }

    // The thread holds references to this frame's flag, so it must be joined before the test
    // returns.
    running = false;
    controllerThread.join();

    const auto sent = ports.getSent();
    EXPECT_FALSE (sent.empty());
    for (const auto& s : sent)
    {
        ASSERT_TRUE (s.message.isWellFormed());
        EXPECT_TRUE (s.message.isControlChange());
    }
}

TEST_F (MidiHandlerThreadsTest, InputThreadAndMessageThreadTogether)
{
    std::vector<RawMidiMessage> messages;
    for (int i = 0; i < 500; ++i)
        messages.push_back (cc (20, i % 128));

    ports.startInjecting (messages);
    for (int i = 0; i < 20; ++i)
    {
        // The ids run from 60 to 79 and so never reach 20, the number the injected messages carry.
        userSettings->setValue ("muteMessageId", 60 + i);
        handler->loadSettings();
        juce::MessageManager::getInstance()->runDispatchLoopUntil (1);
    }
    // The delivered count is final only after this join; the checks below compare against it.
    ports.joinInjection();

    // With nothing delivered, the comparisons below would pass as 0 == 0.
    EXPECT_GT (ports.delivered.load(), 0);
    ASSERT_TRUE (dispatchMessagesUntil ([this] { return controller.getCalls().size() == ports.delivered.load(); }));
    // The wait stops as soon as the counts match; one more dispatch lets a message handled twice
    // push the count past it.
    dispatchPendingMessages();
    EXPECT_EQ (controller.getCalls().size(), ports.delivered.load()) << "every delivered message is handled once";
}
