#include "support/StalledNameLookup.h"

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <dlfcn.h>
#include <mutex>
#include <netdb.h>

namespace
{
/** Shared with lookups that may outlive the object (a client that leaves its resolver thread
    behind): never destroyed. */
struct State
{
    std::mutex lock;
    std::condition_variable changed;
    bool stalling = false;
    int started = 0;
    bool answered = false;
};

State& state()
{
    static auto* shared = new State();
    return *shared;
}

/** The lookup of the stalled name: waits while the object exists, then fails as a lookup that
    reached no name server. */
int stalledLookup()
{
    auto& s = state();
    std::unique_lock<std::mutex> guard (s.lock);
    ++s.started;
    s.changed.notify_all();

    if (!s.changed.wait_for (guard, std::chrono::seconds (StalledNameLookup::giveUpSeconds),
                             [&s] { return !s.stalling; }))
        s.answered = true;

    return EAI_AGAIN;
}
} // namespace

// The system's lookup, taken over for the stalled name only (the program's own symbol comes before
// the C library's for every library that calls it).
extern "C" int getaddrinfo (const char* node, const char* service, const struct addrinfo* hints,
                            struct addrinfo** result)
{
    if (node != nullptr && std::strcmp (node, StalledNameLookup::hostName) == 0 && state().stalling)
        return stalledLookup();

    using Lookup = int (*) (const char*, const char*, const struct addrinfo*, struct addrinfo**);
    static const auto systemLookup = reinterpret_cast<Lookup> (::dlsym (RTLD_NEXT, "getaddrinfo"));
    return systemLookup (node, service, hints, result);
}

StalledNameLookup::StalledNameLookup()
{
    auto& s = state();
    std::lock_guard<std::mutex> guard (s.lock);
    s.stalling = true;
    s.started = 0;
    s.answered = false;
}

StalledNameLookup::~StalledNameLookup()
{
    auto& s = state();
    std::lock_guard<std::mutex> guard (s.lock);
    s.stalling = false;
    s.changed.notify_all();
}

void StalledNameLookup::waitForLookup() const
{
    auto& s = state();
    std::unique_lock<std::mutex> guard (s.lock);
    s.changed.wait (guard, [&s] { return s.started > 0; });
}

bool StalledNameLookup::stillUnanswered() const
{
    auto& s = state();
    std::lock_guard<std::mutex> guard (s.lock);
    return !s.answered;
}
