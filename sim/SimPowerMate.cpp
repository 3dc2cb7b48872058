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

// Records in one write to a stream: well inside the one buffer a socket pair's stream takes a
// write into, so a write goes in whole or not at all, never cut inside a record.
constexpr size_t recordsPerWrite = 512;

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
    {
        plugged = true;
        openStreamLocked();
    }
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

    if (!plugged || path != node)
        return errno = ENOENT, -1;

    if (openError != 0)
        return errno = openError, -1;

    // The ready stream taken by an earlier open: a fresh one, the other readers' streams untouched.
    if (readerEnd < 0 && !openStreamLocked())
        return errno = EMFILE, -1;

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

void SimPowerMate::queueEvent (uint16_t type, uint16_t code, int value, int afterMs)
{
    std::lock_guard<std::mutex> guard (lock);
    clockMs += std::max (0, afterMs);
    sendLocked ({eventAt (clockMs, type, code, value)});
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
    {
        plugged = true;
        openStreamLocked();
    }
}

std::vector<int> SimPowerMate::lights()
{
    std::lock_guard<std::mutex> guard (lock);
    std::vector<int> values;
    input_event event{};

    for (const int knobEnd : knobEnds)
        while (::read (knobEnd, &event, sizeof (event)) == static_cast<ssize_t> (sizeof (event)))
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

bool SimPowerMate::openStreamLocked()
{
    int ends[2];

    if (::socketpair (AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, ends) != 0)
        return false; // no stream: a knob that cannot be read

    closeEnd (readerEnd);
    readerEnd = ends[0];
    knobEnds.push_back (ends[1]);
    return true;
}

void SimPowerMate::unplugLocked()
{
    closeEnd (readerEnd);

    for (int& knobEnd : knobEnds)
        closeEnd (knobEnd); // every reader's stream ends: each sees the knob go

    knobEnds.clear();
    plugged = false;
}

void SimPowerMate::sendLocked (const std::vector<input_event>& events)
{
    auto stream = knobEnds.begin();

    while (stream != knobEnds.end())
    {
        bool readerGone = false;

        // What does not fit into the stream's buffer is lost in whole records, as a knob's events
        // the kernel drops; a reader gone is no signal, its stream goes.
        for (size_t first = 0; first < events.size(); first += recordsPerWrite)
        {
            const auto count = std::min (recordsPerWrite, events.size() - first);
            const auto bytes = count * sizeof (input_event);

            const auto sent = ::send (*stream, events.data() + first, bytes, MSG_NOSIGNAL);

            if (sent != static_cast<ssize_t> (bytes))
            {
                readerGone = sent < 0 && (errno == EPIPE || errno == ECONNRESET);
                break;
            }
        }

        if (readerGone)
        {
            ::close (*stream);
            stream = knobEnds.erase (stream);
        }
        else
            ++stream;
    }
}
} // namespace sim
