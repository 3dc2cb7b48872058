// Commands that replace each other merge while they wait: the last one asked for wins, a toggle
// back cancels the pair, commands without a kind never merge, and the completions of every
// command asked for still run.

#include "controller/CommandQueue.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
/** A post of the table: its kind ("" for none), the state it asks for and the one it found. */
struct Post
{
    const char* name;
    const char* kind;
    int value;
    int before;
    bool toggle;
};

struct Case
{
    const char* what;
    std::vector<Post> posts;
    std::vector<juce::String> ran; // the commands that ran, in order
};

/** Posts each command (recording its run and its completion), runs the queue, and gives what ran
    and how many completions ran. */
std::pair<std::vector<juce::String>, int> runPosts (const std::vector<Post>& posts)
{
    std::vector<juce::String> ran;
    int completions = 0;
    CommandQueue queue (nullptr, nullptr);

    for (const auto& post : posts)
        queue.post (
            post.name, [&ran, name = juce::String (post.name)] { ran.push_back (name); },
            [&completions] { ++completions; }, {post.kind, post.value, post.before, post.toggle});

    queue.runPending();
    return {ran, completions};
}
} // namespace

TEST (CommandQueueTest, WaitingCommandsOfOneKindMergeAsTheTableSays)
{
    const std::vector<Case> cases{
        {"the last activation asked for wins",
         {{"group 2", "group", 2, 0, false}, {"group 4", "group", 4, 0, false}, {"group 3", "group", 3, 0, false}},
         {"group 3"}},
        {"the newer takes its place after what came between",
         {{"group 2", "group", 2, 0, false}, {"standby", "standby", 1, 0, true}, {"group 3", "group", 3, 0, false}},
         {"standby", "group 3"}},
        {"kinds merge each with its own",
         {{"mute", "mute", 1, 0, true},
          {"group 2", "group", 2, 0, false},
          {"bypass", "bypass", 1, 0, true},
          {"group 4", "group", 4, 0, false}},
         {"mute", "bypass", "group 4"}},
        {"a toggle and its way back cancel", {{"mute", "mute", 1, 0, true}, {"unmute", "mute", 0, 1, true}}, {}},
        {"a third toggle after a cancelled pair waits alone",
         {{"mute", "mute", 1, 0, true}, {"unmute", "mute", 0, 1, true}, {"mute again", "mute", 1, 0, true}},
         {"mute again"}},
        {"the same switch twice is one send",
         {{"bypass", "bypass", 1, 0, true}, {"bypass", "bypass", 1, 1, true}},
         {"bypass"}},
        {"a value without toggle never cancels",
         {{"group 2", "group", 2, 1, false}, {"group 1", "group", 1, 2, false}},
         {"group 1"}},
        {"commands without a kind never merge",
         {{"page", "", 0, 0, false}, {"page", "", 0, 0, false}},
         {"page", "page"}},
    };

    for (const auto& c : cases)
    {
        const auto [ran, completions] = runPosts (c.posts);
        EXPECT_EQ (ran, c.ran) << c.what;
        EXPECT_EQ (completions, static_cast<int> (c.posts.size())) << c.what << ": every completion runs";
    }
}

TEST (CommandQueueTest, ATogglePairCancelsAlsoWhenNeitherHasACompletion)
{
    // The keyboard's and the MIDI controller's switches post without a completion.
    CommandQueue queue (nullptr, nullptr);
    std::vector<juce::String> ran;
    queue.post ("dim", [&] { ran.push_back ("dim"); }, {}, {"dim", 1, 0, true});
    queue.post ("undim", [&] { ran.push_back ("undim"); }, {}, {"dim", 0, 1, true});

    EXPECT_EQ (queue.size(), 0);
    EXPECT_EQ (queue.runPending(), 0);
    EXPECT_TRUE (ran.empty());
}

TEST (CommandQueueTest, TheRunningCommandFinishesAndOneOfItsKindPostedMeanwhileRunsAfter)
{
    CommandQueue queue (nullptr, nullptr);
    std::vector<juce::String> ran;
    queue.post ("group 2",
                [&]
                {
                    ran.push_back ("group 2");
                    queue.post ("group 3", [&] { ran.push_back ("group 3"); }, {}, {"group", 3});
                },
                {}, {"group", 2});

    EXPECT_EQ (queue.runPending(), 2);
    EXPECT_EQ (ran, (std::vector<juce::String>{"group 2", "group 3"}));
}

TEST (CommandQueueTest, RunNextRunsOneCommandAndDropPendingDropsTheRest)
{
    CommandQueue queue (nullptr, nullptr);
    int ran = 0, completions = 0;

    for (int i = 0; i < 3; ++i)
        queue.post (
            "page", [&] { ++ran; }, [&] { ++completions; });

    ASSERT_TRUE (queue.runNext());
    EXPECT_EQ (ran, 1);
    EXPECT_EQ (queue.size(), 2);
    EXPECT_EQ (queue.dropPending(), 2);
    EXPECT_FALSE (queue.runNext());
    EXPECT_EQ (ran, 1);
    EXPECT_EQ (completions, 1) << "a dropped command's completion never runs";
}
