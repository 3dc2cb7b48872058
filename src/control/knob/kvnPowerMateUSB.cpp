/*
 * Reads a knob's HID reports on a thread of its own and sums them into a rotation and two flags.
 * run() waits and calls poll(), which either tries to open the device or reads the waiting reports
 * through takeReport(); getState() hands out the sums and resets them. readLock guards the sums
 * and openLock the opening and closing. poll() and the destructor take readLock first and openLock
 * second, an order new code must keep to avoid a deadlock.
 */
#include "control/knob/kvnPowerMateUSB.h"

#include <array>

const juce::String kvnPowerMateUSB::readyText ("USB connection for Powermate ready");
const juce::String kvnPowerMateUSB::notOpenedText ("USB connection for Powermate could not be opened");

namespace
{
constexpr int minimumReportBytes = 2; // button byte and rotation byte
constexpr int readError = -1;

void log (const juce::String& line)
{
    if (juce::Logger::getCurrentLogger() != nullptr)
        juce::Logger::writeToLog (line);
    else
        juce::Logger::outputDebugString (line);
}
} // namespace

kvnPowerMateUSB::kvnPowerMateUSB (std::shared_ptr<HidTransport> transportToUse, bool startReading)
    : juce::Thread ("PowermateUSB"), transport (std::move (transportToUse))
{
    if (startReading)
        startThread();
}

KnobReader::Factory kvnPowerMateUSB::factory (std::shared_ptr<HidTransport> transport)
{
    return [transport] { return std::make_unique<kvnPowerMateUSB> (transport); };
}

kvnPowerMateUSB::~kvnPowerMateUSB()
{
    signalThreadShouldExit();
    notify();

    // A timeout is only logged: the members must outlive run(), so the second wait has no limit.
    if (!waitForThreadToExit (stopTimeoutMs))
    {
        log ("PowerMate reader: the thread did not stop within " + juce::String (stopTimeoutMs) + " ms, waiting on");
        waitForThreadToExit (-1);
    }

    std::lock_guard<std::mutex> read (readLock);
    close();
}

void kvnPowerMateUSB::run()
{
    while (!threadShouldExit())
    {
        wait (connected.load() ? connectedIntervalMs : absentIntervalMs);

        if (threadShouldExit())
            break;

        poll();
    }
}

bool kvnPowerMateUSB::open()
{
    std::lock_guard<std::mutex> guard (openLock);
    return openLocked();
}

// Expects openLock to be held, as open() does.
bool kvnPowerMateUSB::openLocked()
{
    // The old device is dropped first, so a failure at any step below leaves the reader
    // disconnected and the next poll() tries again.
    connected = false;
    device.reset();

    if (transport == nullptr)
        return false;

    if (!transport->init())
    {
        transport->exit();
        return false;
    }

    // chosen and candidate point into this list, so it must live until openPath() has been called.
    const auto list = transport->enumerate (vendorId, productId);
    const HidDeviceInfo* chosen = nullptr;
    const HidDeviceInfo* candidate = nullptr;

    for (const auto& entry : list)
    {
        if (entry.vendorId != vendorId || entry.productId != productId)
            continue;

        // The first match with a path wins; one without is only a fallback. With the paths "", "a"
        // and "b", candidate is the first entry and "a" is opened.
        if (entry.path.isNotEmpty())
        {
            chosen = &entry;
            break;
        }

        if (candidate == nullptr)
            candidate = &entry;
    }

    if (chosen == nullptr)
        chosen = candidate;

    if (chosen == nullptr)
    {
        log (notOpenedText);
        return false;
    }

    device = transport->openPath (chosen->path);

    if (device == nullptr)
        return false;

    device->setNonBlocking (true);
    // Set last, so that connected is true only once the device is open and switched to
    // non-blocking.
    connected = true;
    log (readyText);
    return true;
}

void kvnPowerMateUSB::close()
{
    std::lock_guard<std::mutex> guard (openLock);
    closeLocked();
}

// Expects openLock to be held; without a device it only clears connected.
void kvnPowerMateUSB::closeLocked()
{
    if (device != nullptr)
    {
        device->cancelPendingInput();
        device.reset();
    }

    connected = false;
}

void kvnPowerMateUSB::poll()
{
    std::lock_guard<std::mutex> read (readLock);

    // A pass that opens the device reads nothing; its reports wait for the next pass.
    if (!connected.load() || device == nullptr)
    {
        open();
        return;
    }

    std::array<uint8_t, reportLength> report{};
    // Counted afresh in each pass, so button reports spread over two passes do not add up to a
    // long press.
    int presses = 0;
    int result = 0;

    for (int reports = 0; reports < maxReportsPerPass; ++reports)
    {
        result = device->readTimeout (report.data(), report.size(), readTimeoutMs);

        // 0 or a negative result ends the loop, but only readError closes the device below.
        if (result <= 0)
            break;

        takeReport (report.data(), juce::jmin (result, reportLength), presses);
    }

    if (result == readError)
        close();

    // Placed after the close, so presses read before an error still set the flags.
    if (presses >= 1)
    {
        pressed = true;

        // The comparison is strict: exactly longPressReports reports in one pass are still a plain
        // press.
        if (presses > longPressReports)
            longPress = true;
    }
}

void kvnPowerMateUSB::takeReport (const uint8_t* bytes, int length, int& presses)
{
    if (length < minimumReportBytes)
        return;

    // Returning here keeps the second byte of a button report from being taken as a turn.
    if (bytes[0] == buttonReport)
    {
        ++presses;
        return;
    }

    // Read as a signed byte, 0xFF is -1 and 0x01 is 1; only the sign is used, so each such report
    // moves one step.
    const auto turn = static_cast<int8_t> (bytes[1]);

    if (turn != 0)
        rotation = static_cast<float> (static_cast<double> (rotation) + (turn < 0 ? -rotationStepDb : rotationStepDb));
}

bool kvnPowerMateUSB::getState (float& rotationOut, bool& pressedOut, bool& longPressOut)
{
    std::lock_guard<std::mutex> read (readLock);

    // While disconnected the outputs stay untouched and nothing is reset.
    if (!connected.load())
        return false;

    rotationOut = rotation;
    pressedOut = pressed;
    longPressOut = longPress;
    rotation = 0.0f;
    pressed = false;
    longPress = false;
    return true;
}
