#include "settings/StoredSwitchReader.h"

#include "controller/MainController.h"
#include "devices/DeviceModel.h"
#include "devices/record/KNetDevice.h"

StoredSwitchReader::StoredSwitchReader (Read readToUse, Answer answerToUse)
    : read (std::move (readToUse)), answer (std::move (answerToUse))
{
}

StoredSwitchReader::~StoredSwitchReader()
{
    // The list's jobs are stopped and their answers dropped: a question still waiting for the
    // controller thread is given up, one under way is one request, which ends within its time-out.
    reads.shutdown();
}

bool StoredSwitchReader::request (const juce::StringArray& serials)
{
    bool expected = false;

    if (serials.isEmpty() || !busy.compare_exchange_strong (expected, true))
        return serials.isEmpty();

    // One job a device, in order on the runner's one thread; the last one's work ends the list.
    for (int i = 0; i < serials.size(); ++i)
    {
        const auto serial = serials[i];
        const bool last = i == serials.size() - 1;
        auto state = std::make_shared<State> (State::notRead);

        reads.run (
            "Stored switch",
            [this, serial, last, state] (RunnerJob& job)
            {
                if (!job.shouldExit())
                    *state = read (serial);

                if (last)
                    busy = false;
            },
            [this, serial, state]
            {
                // Told only while the reader is there: its runner drops the answers as it goes. A
                // copy: the callback may delete the reader.
                if (const auto tell = answer; *state != State::notRead && tell != nullptr)
                    tell (serial, *state);
            });
    }

    return true;
}

bool StoredSwitchReader::waitUntilIdle (int timeoutMs)
{
    return !busy.load() || (reads.waitUntilIdle (timeoutMs) && !busy.load());
}

juce::String StoredSwitchReader::text (State state)
{
    switch (state)
    {
    case State::on:
        return "On";
    case State::off:
        return "Off";
    case State::notAvailable:
    case State::notRead:
        break;
    }

    return "N/A";
}

StoredSwitchReader::Read StoredSwitchReader::fromController (MainController& controller)
{
    return [&controller] (const juce::String& serial)
    {
        // Asked by the controller thread while the list's job waits, which gives the question up
        // when the job is stopped first (ControllerContext::runOnBus).
        auto state = State::notAvailable;
        bool ran = false;

        controller.withDevice (serial,
                               [&state, &ran] (KNetDevice& device, SystemSetup&)
                               {
                                   ran = true;
                                   if (auto* model = device.getModel(); model != nullptr && device.hasStoredSwitch())
                                       state = model->isStoredSwitchOn() ? State::on : State::off;
                               });

        if (ran)
            return state;

        // Not run: the list was stopped while the question waited (the device is still there) or
        // the device went.
        return controller.hasDevice (serial) ? State::notRead : State::notAvailable;
    };
}
