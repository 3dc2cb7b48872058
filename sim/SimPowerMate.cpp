#include "sim/SimPowerMate.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <utility>

#include <linux/input.h>
#include <sys/socket.h>
#include <unistd.h>

namespace sim
{
const juce::String SimPowerMate::node ("/dev/input/event-sim-powermate");

namespace
{
constexpr int eventGapMs = 8; // between two queued events of the knob
constexpr int keyDown = 1;
constexpr int keyUp = 0;
constexpr int mostTurnSteps = 1024; // a scenario's turns, bounded

input_event eventAt (int ms, uint16_t type, uint16_t code, int value)
{
    input_event event{};
    event.input_event_sec = ms / 1000;
    event.input_event_usec = (ms % 1000) * 1000;
    event.type = type;
    event.code = code;
    event.value = value;
    return event;
}

void closeEnd (int& end)
{
    if (end >= 0)
        ::close (std::exchange (end, -1));
}
} // namespace

SimPowerMate::SimPowerMate (bool pluggedIn)
{
    if (pluggedIn)
        plugInLocked();
}

SimPowerMate::~SimPowerMate()
{
    unplugLocked();
}

juce::String SimPowerMate::find (uint16_t vendor, uint16_t product)
{
    std::lock_guard<std::mutex> guard (lock);
    return plugged && vendor == vendorId && product == productId ? node : juce::String();
}

int SimPowerMate::open (const juce::String& path)
{
    std::lock_guard<std::mutex> guard (lock);
    ++opens;

    if (!plugged || path != node)
        return errno = ENOENT, -1;

    if (openError != 0)
        return errno = openError, -1;

    // Opened again (the reader lost its stream): a fresh one, as the kernel's node gives.
    if (readerEnd < 0)
        plugInLocked();

    return std::exchange (readerEnd, -1); // the reader closes it
}

void SimPowerMate::queueTurn (int steps)
{
    std::lock_guard<std::mutex> guard (lock);
    std::vector<input_event> events;

    for (int i = 0; i < std::abs (steps); ++i)
    {
        clockMs += eventGapMs;
        events.push_back (eventAt (clockMs, EV_REL, REL_DIAL, steps > 0 ? 1 : -1));
        events.push_back (eventAt (clockMs, EV_SYN, SYN_REPORT, 0));
    }

    sendLocked (events);
}

void SimPowerMate::queuePress (int heldMs)
{
    std::lock_guard<std::mutex> guard (lock);
    clockMs += eventGapMs;
    const int downMs = clockMs;
    clockMs += std::max (0, heldMs);
    sendLocked ({eventAt (downMs, EV_KEY, BTN_0, keyDown), eventAt (downMs, EV_SYN, SYN_REPORT, 0),
                 eventAt (clockMs, EV_KEY, BTN_0, keyUp), eventAt (clockMs, EV_SYN, SYN_REPORT, 0)});
}

void SimPowerMate::send (const std::vector<input_event>& events)
{
    std::lock_guard<std::mutex> guard (lock);
    sendLocked (events);
}

void SimPowerMate::setOpenError (int error)
{
    std::lock_guard<std::mutex> guard (lock);
    openError = error;
}

void SimPowerMate::unplug()
{
    std::lock_guard<std::mutex> guard (lock);
    unplugLocked();
}

void SimPowerMate::plugBack()
{
    std::lock_guard<std::mutex> guard (lock);

    if (!plugged)
        plugInLocked();
}

bool SimPowerMate::isPlugged() const
{
    std::lock_guard<std::mutex> guard (lock);
    return plugged;
}

int SimPowerMate::getOpenCount() const
{
    std::lock_guard<std::mutex> guard (lock);
    return opens;
}

std::vector<int> SimPowerMate::lights()
{
    std::lock_guard<std::mutex> guard (lock);
    std::vector<int> values;
    input_event event{};

    while (knobEnd >= 0 && ::read (knobEnd, &event, sizeof (event)) == static_cast<ssize_t> (sizeof (event)))
        if (event.type == EV_MSC && event.code == MSC_PULSELED)
            values.push_back (event.value);

    return values;
}

void SimPowerMate::applyScenario (const juce::var& settings)
{
    if (!settings.isObject())
        return;

    if (!static_cast<bool> (settings.getProperty ("plugged", true)))
        unplug();

    queueTurn (juce::jlimit (-mostTurnSteps, mostTurnSteps, static_cast<int> (settings.getProperty ("turns", 0))));

    for (int i = juce::jlimit (0, 64, static_cast<int> (settings.getProperty ("presses", 0))); i > 0; --i)
        queuePress();
}

void SimPowerMate::plugInLocked()
{
    unplugLocked();
    int ends[2];

    if (::socketpair (AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, ends) != 0)
        return; // no stream: a knob that is not there

    readerEnd = ends[0];
    knobEnd = ends[1];
    plugged = true;
}

void SimPowerMate::unplugLocked()
{
    closeEnd (readerEnd);
    closeEnd (knobEnd); // the reader's stream ends: it sees the knob go
    plugged = false;
}

void SimPowerMate::sendLocked (const std::vector<input_event>& events)
{
    if (knobEnd < 0 || events.empty())
        return;

    // What does not fit into the stream's buffer is lost, as a knob's events the kernel drops.
    const auto bytes = events.size() * sizeof (input_event);
    juce::ignoreUnused (::send (knobEnd, events.data(), bytes, MSG_NOSIGNAL)); // a reader gone is no signal
}
} // namespace sim
