#include "settings/StoredSwitchReader.h"

#include "controller/MainController.h"
#include "devices/DeviceModel.h"
#include "devices/record/KNetDevice.h"

#include <juce_events/juce_events.h>

#include <mutex>

class StoredSwitchReader::Worker final : public juce::Thread
{
public:
    explicit Worker (StoredSwitchReader& ownerToServe) : juce::Thread ("Stored switch"), owner (ownerToServe) {}

    void give (const juce::StringArray& list)
    {
        {
            std::lock_guard<std::mutex> guard (lock);
            serials = list;
        }
        wake.signal();
    }

    void run() override
    {
        while (!threadShouldExit())
        {
            wake.wait (-1);

            if (threadShouldExit())
                break;

            juce::StringArray list;
            {
                std::lock_guard<std::mutex> guard (lock);
                list.swapWith (serials);
            }

            for (const auto& serial : list)
            {
                if (threadShouldExit())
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
            idle.signal();
        }
    }

    juce::WaitableEvent wake, idle{true};

private:
    StoredSwitchReader& owner;
    std::mutex lock;
    juce::StringArray serials;
};

StoredSwitchReader::StoredSwitchReader (Read readToUse, Answer answerToUse)
    : read (std::move (readToUse)), answer (std::move (answerToUse)), worker (std::make_unique<Worker> (*this))
{
    worker->startThread();
}

StoredSwitchReader::~StoredSwitchReader()
{
    *alive = false;
    worker->signalThreadShouldExit();
    worker->wake.signal();
    worker->stopThread (-1); // the read under way is one request: it ends within its time-out
}

bool StoredSwitchReader::request (const juce::StringArray& serials)
{
    bool expected = false;

    if (!busy.compare_exchange_strong (expected, true))
        return false;

    worker->idle.reset();
    worker->give (serials);
    return true;
}

bool StoredSwitchReader::waitUntilIdle (int timeoutMs)
{
    return !busy.load() || (worker->idle.wait (timeoutMs) && !busy.load());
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
        auto state = State::notAvailable;
        bool ran = false;
        controller.withDeviceOnBus (serial,
                                    [&state, &ran] (KNetDevice& device, SystemSetup&)
                                    {
                                        ran = true;
                                        if (auto* model = device.getModel();
                                            model != nullptr && device.hasStoredSwitch())
                                            state = model->isStoredSwitchOn() ? State::on : State::off;
                                    });
        if (ran)
            return state;

        // Not run: the bus stayed taken (the device is still there) or the device went.
        return controller.findDeviceBySerialText (serial) != nullptr ? State::notRead : State::notAvailable;
    };
}
