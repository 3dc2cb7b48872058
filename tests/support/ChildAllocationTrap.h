#pragma once

#include <atomic>
#include <cstddef>
#include <stdexcept>
#include <sys/types.h>
#include <unistd.h>

// Only the sanitizers' allocators let a test watch every allocation of the process.
#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#include <sanitizer/allocator_interface.h>
#define ORV_TEST_WATCHES_ALLOCATIONS 1
#endif
#endif

/** While one lives, a child process of this program that allocates before it runs its program
    writes a line on its stderr and ends at once with exitCode.

    A child made by fork is a copy of this program with only the forking thread in it: an allocator
    lock another thread held at the fork stays held there, and a child that allocates can wait on it
    forever. Whether it does depends on the other threads' timing; an allocation in the child is
    seen on every start. Only the sanitizer builds can watch the allocator; in the others the trap
    does nothing. */
class ChildAllocationTrap
{
public:
    static constexpr int exitCode = 97;

    ChildAllocationTrap()
    {
#ifdef ORV_TEST_WATCHES_ALLOCATIONS
        // The hooks cannot be removed again: they are installed once and armed by a process id.
        static const int installed = __sanitizer_install_malloc_and_free_hooks (onAllocation, onRelease);
        if (installed == 0)
            throw std::runtime_error ("the allocation hooks could not be installed");
#endif
        parent().store (::getpid());
    }

    ~ChildAllocationTrap()
    {
        parent().store (0);
    }

    ChildAllocationTrap (const ChildAllocationTrap&) = delete;
    ChildAllocationTrap& operator= (const ChildAllocationTrap&) = delete;

private:
    /** The armed program's process id, 0 while no trap lives. */
    static std::atomic<pid_t>& parent()
    {
        static std::atomic<pid_t> id{0};
        return id;
    }

    /** Runs on every allocation of every thread: only what is safe in a forked child. */
    [[maybe_unused]] static void onAllocation (const volatile void*, size_t)
    {
        const auto armed = parent().load (std::memory_order_relaxed);
        if (armed == 0 || ::getpid() == armed)
            return;

        static constexpr char line[] = "allocated before running its program\n";
        [[maybe_unused]] const auto written = ::write (STDERR_FILENO, line, sizeof (line) - 1);
        ::_exit (exitCode);
    }

    /** The hooks are installed in pairs. */
    [[maybe_unused]] static void onRelease (const volatile void*) {}
};
