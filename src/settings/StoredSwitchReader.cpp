#include "settings/StoredSwitchReader.h"

#include "controller/MainController.h"
#include "devices/DeviceModel.h"
#include "devices/record/KNetDevice.h"

#include <juce_events/juce_events.h>

class StoredSwitchReader::ListJob final : public RunnerJob
{
public:
    ListJob (StoredSwitchReader& ownerToServe, const juce::StringArray& list)
        : RunnerJob ("Stored switch"), owner (ownerToServe), serials (list)
    {
    }

private:
    void perform() override
    {
        for (const auto& serial : serials)
        {
            if (shouldExit())
                break;

            const auto state = owner.read (serial);

            if (state == State::notRead)
                continue;

            juce::MessageManager::callAsync (
                [alive = owner.alive, answer = owner.answer, serial, state]
                {
                    if (alive->load() && answer)
                        answer (serial, state);
                });
        }

        owner.busy = false;
    }

    StoredSwitchReader& owner;
    const juce::StringArray serials;
};

StoredSwitchReader::StoredSwitchReader (Read readToUse, Answer answerToUse)
    : read (std::move (readToUse)), answer (std::move (answerToUse))
{
}

StoredSwitchReader::~StoredSwitchReader()
{
    *alive = false;
    // The list's job is stopped: a question still waiting for the controller thread is given up,
    // one under way is one request, which ends within its time-out.
    reads.shutdown();
}

bool StoredSwitchReader::request (const juce::StringArray& serials)
{
    bool expected = false;

    if (!busy.compare_exchange_strong (expected, true))
        return false;

    reads.run (std::make_unique<ListJob> (*this, serials));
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
