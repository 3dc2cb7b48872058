#include "ui/OpenBoxes.h"

#include <algorithm>
#include <memory>

namespace
{
/** Tells OpenBoxes::answered() when a listed box is deleted. */
class DeletionWatch final : private juce::ComponentListener
{
public:
    explicit DeletionWatch (juce::Component& box) : watched (&box) { box.addComponentListener (this); }

    ~DeletionWatch() override
    {
        if (auto* box = watched.getComponent())
            box->removeComponentListener (this);
    }

    bool isOpen() const { return watched != nullptr; }
    void close() const { delete watched.getComponent(); }

private:
    void componentBeingDeleted (juce::Component&) override { OpenBoxes::answered(); }

    juce::Component::SafePointer<juce::Component> watched;
};

struct Entry
{
    std::function<bool()> isOpen;
    std::function<void()> close;
    OpenBoxes::Scope scope = OpenBoxes::Scope::page;
};

std::vector<Entry>& entries()
{
    static std::vector<Entry> open;
    return open;
}

/** What afterAllAnswered holds until the last answer. */
std::vector<std::function<void()>>& waiting()
{
    static std::vector<std::function<void()>> due;
    return due;
}

void forgetClosed()
{
    auto& open = entries();
    open.erase (std::remove_if (open.begin(), open.end(), [] (const Entry& entry) { return !entry.isOpen(); }),
                open.end());
}

/** The listed boxes still open that answer: what a report is not. */
int answersToCome()
{
    forgetClosed();
    const auto& open = entries();
    return (int)std::count_if (open.begin(), open.end(),
                               [] (const Entry& entry) { return entry.scope == OpenBoxes::Scope::page; });
}

void runWhenAllAnswered()
{
    if (waiting().empty() || answersToCome() > 0)
        return;

    auto due = std::move (waiting());
    waiting().clear();

    for (auto& then : due)
        then();
}

} // namespace

void OpenBoxes::add (juce::Component& box, Scope scope)
{
    JUCE_ASSERT_MESSAGE_THREAD
    forgetClosed();
    auto watch = std::make_shared<DeletionWatch> (box);
    entries().push_back ({[watch] { return watch->isOpen(); }, [watch] { watch->close(); }, scope});
}

void OpenBoxes::add (std::function<bool()> isOpen, std::function<void()> close)
{
    JUCE_ASSERT_MESSAGE_THREAD
    forgetClosed();
    entries().push_back ({std::move (isOpen), std::move (close), Scope::page});
}

void OpenBoxes::answered()
{
    if (!waiting().empty())
        juce::MessageManager::callAsync (runWhenAllAnswered);
}

void OpenBoxes::closeAll (Scope scope)
{
    JUCE_ASSERT_MESSAGE_THREAD
    const auto closes = [scope] (const Entry& entry) { return scope == Scope::program || entry.scope == Scope::page; };

    // The program's close (a quit, the window's close) drops what waited for the answers first:
    // a menu item left waiting for an editor's question must not go on (a new setup, a page or a
    // chooser) once the question is closed under the quit. What waits from now on is kept: the
    // window's close waits so for the questions the extra windows ask as they close.
    if (scope == Scope::program)
        waiting().clear();

    for (int round = 0; round < maxCloseRounds; ++round)
    {
        // Taken out of the list first (what stays goes back): a close that opens a box lists it
        // for the next round.
        auto listed = std::move (entries());
        entries().clear();
        std::vector<Entry> closing;

        for (auto& entry : listed)
            (closes (entry) ? closing : entries()).push_back (std::move (entry));

        if (closing.empty())
            break;

        for (auto entry = closing.rbegin(); entry != closing.rend(); ++entry)
            if (entry->isOpen())
                entry->close();
    }
}

void OpenBoxes::afterAllAnswered (std::function<void()> then)
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (answersToCome() == 0)
        then();
    else
        waiting().push_back (std::move (then));
}

int OpenBoxes::count()
{
    forgetClosed();
    return (int)entries().size();
}
