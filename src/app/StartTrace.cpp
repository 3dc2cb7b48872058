#include "app/StartTrace.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace StartTrace
{
namespace
{
using Clock = std::chrono::steady_clock;

/** Taken while the program's statics are made, before main. */
const Clock::time_point loaded = Clock::now();
const bool traced = std::getenv ("ORV4_START_TRACE") != nullptr;
} // namespace

bool isOn()
{
    return traced;
}

void mark (const char* stage)
{
    if (!traced)
        return;

    const auto ms = std::chrono::duration<double, std::milli> (Clock::now() - loaded).count();
    std::fprintf (stderr, "start trace: %8.1f %s\n", ms, stage);
    std::fflush (stderr);
}
} // namespace StartTrace
