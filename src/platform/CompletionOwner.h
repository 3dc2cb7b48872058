#pragma once

#include <functional>
#include <memory>

/** What a call handed back to the message thread belongs to: an object that takes completions
    (a page's request, a reader, the controller) holds one, and a call posted under it runs only
    while it lives. A JobRunner holds one too, ended as its shutdown begins, so a job's completion
    (JobRunner::run with a completion) runs only while both its owner and its runner do.

    end(), or the destruction, drops every call not yet begun. A call under way on the message
    thread finishes first: end() on the message thread never waits for it (it is that call, or
    none runs), end() on another thread waits for it, so it must not hold a lock that such a call
    takes. A call may end its own owner (a completion that deletes its page). Any thread. */
class CompletionOwner
{
public:
    CompletionOwner();
    ~CompletionOwner();

    CompletionOwner (const CompletionOwner&) = delete;
    CompletionOwner& operator= (const CompletionOwner&) = delete;

    /** Runs the call on the message thread later, unless this owner has ended by then (dropped
        too when no message loop is there to take it). Any thread. */
    void post (std::function<void()> call) const;

    /** From now on no call of this owner begins. */
    void end();

private:
    friend class JobRunner;

    struct Gate;

    /** Posts the call, to run while both gates are open (`second` may be the first or empty). */
    static void postWhileOpen (std::shared_ptr<Gate> first, std::shared_ptr<Gate> second, std::function<void()> call);

    std::shared_ptr<Gate> gate;
};
