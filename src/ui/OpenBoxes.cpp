#include "ui/OpenBoxes.h"

#include <algorithm>

namespace
{
struct Entry
{
    std::function<bool()> isOpen;
    std::function<void()> cancel;
    OpenBoxes::Scope scope = OpenBoxes::Scope::page;
};

std::vector<Entry>& entries()
{
    static std::vector<Entry> open;
    return open;
}

void forgetClosed()
{
    auto& open = entries();
    open.erase (std::remove_if (open.begin(), open.end(), [] (const Entry& entry) { return !entry.isOpen(); }),
                open.end());
}

/** An answer may open a box of its own (a report): that one is closed in the next round. */
constexpr int maxRounds = 8;

int closingDepth = 0;

/** What waits for every box to be answered, looked at on the message loop's turns; deleted with
    JUCE's other singletons at the shutdown. */
class Waiting final : private juce::Timer, public juce::DeletedAtShutdown
{
public:
    static constexpr int pollMs = 20;

    ~Waiting() override
    {
        stopTimer();
        instance = nullptr;
    }

    static Waiting& get()
    {
        if (instance == nullptr)
            instance = new Waiting();

        return *instance;
    }

    void add (std::function<void()> then)
    {
        waiting.push_back (std::move (then));
        startTimer (pollMs);
    }

private:
    void timerCallback() override
    {
        if (OpenBoxes::count() > 0)
            return;

        stopTimer();
        auto due = std::move (waiting);
        waiting.clear();

        for (auto& then : due)
            then();
    }

    std::vector<std::function<void()>> waiting;
    static inline Waiting* instance = nullptr;
};
} // namespace

void OpenBoxes::add (juce::Component& box, Scope scope)
{
    JUCE_ASSERT_MESSAGE_THREAD
    forgetClosed();
    juce::Component::SafePointer<juce::Component> safe (&box);
    entries().push_back ({[safe] { return safe != nullptr; }, [safe] { delete safe.getComponent(); }, scope});
}

void OpenBoxes::add (std::function<bool()> isOpen, std::function<void()> cancel)
{
    JUCE_ASSERT_MESSAGE_THREAD
    forgetClosed();
    entries().push_back ({std::move (isOpen), std::move (cancel), Scope::page});
}

void OpenBoxes::closeAll (Scope scope)
{
    JUCE_ASSERT_MESSAGE_THREAD
    ++closingDepth;
    const juce::ScopeGuard closed{[] { --closingDepth; }};

    const auto closes = [scope] (const Entry& entry) { return scope == Scope::program || entry.scope == Scope::page; };

    for (int round = 0; round < maxRounds; ++round)
    {
        // Taken out of the list first (what stays goes back): an answer that opens a box lists
        // it for the next round.
        auto listed = std::move (entries());
        entries().clear();
        std::vector<Entry> closing;

        for (auto& entry : listed)
            (closes (entry) ? closing : entries()).push_back (std::move (entry));

        if (closing.empty())
            break;

        for (auto entry = closing.rbegin(); entry != closing.rend(); ++entry)
            if (entry->isOpen())
                entry->cancel();
    }
}

void OpenBoxes::afterAllAnswered (std::function<void()> then)
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (count() == 0)
        then();
    else
        Waiting::get().add (std::move (then));
}

bool OpenBoxes::isClosingAll()
{
    return closingDepth > 0;
}

int OpenBoxes::count()
{
    forgetClosed();
    return (int)entries().size();
}
