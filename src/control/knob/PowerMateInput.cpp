/*
 * Reads a knob's input events on a thread of its own and gathers them until the controller asks.
 * run() waits and calls poll(), which either tries to open the knob or passes its queued events
 * through take(), where they become the rotation and the flags that getState() hands out. readLock
 * guards that state; the descriptor is atomic, so isConnected() can be asked without the lock.
 */
#include "control/knob/PowerMateInput.h"

#include "control/knob/LinuxInputEventSource.h"

#include <array>
#include <cerrno>
#include <cstring>

#include <linux/input.h>
#include <unistd.h>

const juce::String PowerMateInput::readyText ("USB connection for Powermate ready");
const juce::String PowerMateInput::notOpenedText ("USB connection for Powermate could not be opened");

namespace
{
constexpr int keyDown = 1; // EV_KEY values: 0 up, 1 down, 2 the kernel's repeat
constexpr int keyUp = 0;

void log (const juce::String& line)
{
    if (juce::Logger::getCurrentLogger() != nullptr)
        juce::Logger::writeToLog (line);
    else
        juce::Logger::outputDebugString (line);
}

// Widened before multiplying, since seconds times 1000000 would overflow 32 bits: 5 s and 250000
// us give 5250000.
juce::int64 microseconds (const input_event& event)
{
    return static_cast<juce::int64> (event.input_event_sec) * 1000000 +
           static_cast<juce::int64> (event.input_event_usec);
}
} // namespace

PowerMateInput::PowerMateInput (std::shared_ptr<InputEventSource> sourceToUse, bool startReading)
    : juce::Thread ("PowermateInput"), source (std::move (sourceToUse))
{
    // run() waits before its first pass, so the first search comes absentIntervalMs after the
    // start unless notify() ends the wait.
    if (startReading)
        startThread();
}

KnobReader::Factory PowerMateInput::factory()
{
    return [] { return std::make_unique<PowerMateInput> (std::make_shared<LinuxInputEventSource>()); };
}

KnobReader::Factory PowerMateInput::factory (std::shared_ptr<InputEventSource> source)
{
    // The lambda shares ownership of the source, so it outlives the caller's pointer and serves
    // each reader made here.
    return [source] { return std::make_unique<PowerMateInput> (source); };
}

PowerMateInput::~PowerMateInput()
{
    // The exit flag is set before the wake-up; the other way round, the thread could wake, see no
    // flag and wait again.
    signalThreadShouldExit();
    notify();

    if (!waitForThreadToExit (stopTimeoutMs))
    {
        log ("PowerMate reader: the thread did not stop within " + juce::String (stopTimeoutMs) + " ms, waiting on");
        // -1 waits without limit, because run() uses members that are destroyed once this
        // destructor returns.
        waitForThreadToExit (-1);
    }

    std::lock_guard<std::mutex> read (readLock);
    // The light goes out before close(), as setLight() writes through the open descriptor.
    setLight (lightOff);
    close();
}

juce::String PowerMateInput::deniedText (const juce::String& node, const juce::String& reason)
{
    return notOpenedText + ": the knob " + node + " is connected but cannot be opened (" + reason +
           "). Install the program's udev rule and plug the knob in again.";
}

void PowerMateInput::run()
{
    while (!threadShouldExit())
    {
        wait (isConnected() ? connectedIntervalMs : absentIntervalMs);

        if (threadShouldExit())
            break;

        poll();
    }
}

void PowerMateInput::poll()
{
    // Held through searching and opening as well, so getState() may have to wait for a whole pass.
    std::lock_guard<std::mutex> read (readLock);

    if (isConnected())
        readEvents();
    else
        open();
}

void PowerMateInput::open()
{
    const auto node = source != nullptr ? source->find (vendorId, productId) : juce::String();
    juce::String problem = notOpenedText;

    if (node.isNotEmpty())
    {
        // errno has to reach strerror() below before another call can change it.
        const int opened = source->open (node);

        if (opened >= 0)
        {
            // What was read before the knob went is not handed out when it is back.
            fd = opened;
            // Forgetting the last problem lets the same one be logged again after the next
            // disconnection.
            lastProblem.clear();
            buttonDown = false;
            rotation = 0.0f;
            pressed = false;
            longPress = false;
            setLight (lightOn);
            log (readyText);
            return;
        }

        problem = deniedText (node, std::strerror (errno));
    }

    // A knob that stays away, or stays closed to the user, is logged once, not every search.
    if (problem != lastProblem)
        log (problem);

    lastProblem = problem;
}

void PowerMateInput::close()
{
    // The exchange takes the descriptor and marks the knob as closed in one step, so the same
    // descriptor is not closed twice.
    if (const int was = fd.exchange (-1); was >= 0)
        ::close (was);

    // Otherwise a release after reconnecting could be paired with a press from before.
    buttonDown = false;
}

void PowerMateInput::readEvents()
{
    std::array<input_event, 64> events{};
    int taken = 0;

    // The bound is checked between reads of up to 64 events, so full reads reach 1024 after 16
    // rounds; what is left stays queued for the next pass.
    while (taken < maxEventsPerPass)
    {
        const auto bytes = ::read (fd.load(), events.data(), sizeof (events));

        // EAGAIN means the queue is empty and EINTR that a signal cut in; neither is a lost knob,
        // so the descriptor stays open.
        if (bytes < 0 && (errno == EAGAIN || errno == EINTR))
            return;

        if (bytes <= 0)
        {
            // The node has gone (ENODEV) or ended: the knob was pulled out.
            log ("The Powermate was disconnected");
            close();
            return;
        }

        const auto count = static_cast<int> (static_cast<size_t> (bytes) / sizeof (input_event));

        for (int i = 0; i < count; ++i)
            take (events[static_cast<size_t> (i)]);

        taken += count;
    }
}

void PowerMateInput::take (const input_event& event)
{
    // Only the sign of the value counts: a value of -3 moves the rotation by -0.5, the same as -1.
    if (event.type == EV_REL && event.code == REL_DIAL && event.value != 0)
    {
        rotation =
            static_cast<float> (static_cast<double> (rotation) + (event.value < 0 ? -rotationStepDb : rotationStepDb));
        return;
    }

    if (event.type != EV_KEY || event.code != BTN_0)
        return;

    // The kernel's repeats match neither branch, so downAtUs keeps the time of the first down
    // event.
    if (event.value == keyDown)
    {
        buttonDown = true;
        downAtUs = microseconds (event);
    }
    else if (event.value == keyUp && buttonDown)
    {
        buttonDown = false;
        pressed = true;

        // Down at 5.2 s and up at 6.2 s is just long enough. A long press sets pressed as well.
        if (microseconds (event) - downAtUs >= static_cast<juce::int64> (longPressMs) * 1000)
            longPress = true;
    }
}

void PowerMateInput::setLight (int value)
{
    if (!isConnected())
        return;

    // The SYN_REPORT event ends the packet that carries the light's value.
    std::array<input_event, 2> events{};
    events[0].type = EV_MSC;
    events[0].code = MSC_PULSELED;
    events[0].value = value;
    events[1].type = EV_SYN;
    events[1].code = SYN_REPORT;

    // A knob that takes no light is read all the same.
    if (::write (fd.load(), events.data(), sizeof (events)) != static_cast<ssize_t> (sizeof (events)))
        log ("The Powermate's light could not be set");
}

bool PowerMateInput::getState (float& rotationOut, bool& pressedOut, bool& longPressOut)
{
    std::lock_guard<std::mutex> read (readLock);

    if (!isConnected())
        return false;

    rotationOut = rotation;
    pressedOut = pressed;
    longPressOut = longPress;
    // Cleared under the same lock as the copy, so no turn or press can slip in between and be
    // lost.
    rotation = 0.0f;
    pressed = false;
    longPress = false;
    return true;
}
