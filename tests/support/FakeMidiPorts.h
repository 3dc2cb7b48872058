#pragma once

#include "control/midi/MidiPorts.h"

#include <juce_events/juce_events.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

/** MIDI ports for tests: device lists set by the test, devices that fail to open, and the messages
    sent to each output. Messages reach the open input from a thread of the fake's own, as they do
    from a real input's thread. */
class FakeMidiPorts final : public MidiPorts
{
public:
    struct Sent
    {
        juce::String output;
        RawMidiMessage message;
    };

    juce::Array<MidiDeviceEntry> inputs{MidiDeviceEntry{"Fader Box", "fader-in"},
                                        MidiDeviceEntry{"Fader Box 2", "fader2-in"}};
    juce::Array<MidiDeviceEntry> outputs{MidiDeviceEntry{"Fader Box", "fader-out"},
                                         MidiDeviceEntry{"Fader Box 2", "fader2-out"}};
    juce::StringArray failingIdentifiers;
    /** Called on the sending thread after each message sent to an output. */
    std::function<void (const RawMidiMessage&)> onSend;

    ~FakeMidiPorts() override { joinInjection(); }

    juce::Array<MidiDeviceEntry> getInputDevices() override { return inputs; }
    juce::Array<MidiDeviceEntry> getOutputDevices() override { return outputs; }

    std::unique_ptr<MidiInputPort> openInput (const juce::String& identifier, MidiInputReceiver& receiver) override
    {
        if (!contains (inputs, identifier) || failingIdentifiers.contains (identifier))
            return nullptr;

        ++inputOpens;
        return std::make_unique<Input> (*this, identifier, receiver);
    }

    std::unique_ptr<MidiOutputPort> openOutput (const juce::String& identifier) override
    {
        if (!contains (outputs, identifier) || failingIdentifiers.contains (identifier))
            return nullptr;

        ++outputOpens;
        return std::make_unique<Output> (*this, identifier);
    }

    /** The identifier of the open, started input; empty when none. */
    juce::String getOpenInput() const
    {
        std::lock_guard<std::mutex> guard (inputLock);
        return currentInput != nullptr && currentInput->started ? currentInput->identifier : juce::String();
    }
    int getOpenOutputCount() const
    {
        std::lock_guard<std::mutex> guard (sentLock);
        return openOutputs;
    }

    std::vector<Sent> getSent() const
    {
        std::lock_guard<std::mutex> guard (sentLock);
        return sent;
    }
    /** The sent control changes as "controller=value" texts, in order. */
    juce::StringArray getSentControls() const
    {
        juce::StringArray texts;
        for (const auto& s : getSent())
            texts.add (juce::String (s.message.getDataByte (1)) + "=" + juce::String (s.message.getDataByte (2)));
        return texts;
    }
    void clearSent()
    {
        std::lock_guard<std::mutex> guard (sentLock);
        sent.clear();
    }

    /** Starts a thread that hands the messages to the open input in order. */
    void startInjecting (std::vector<RawMidiMessage> messages)
    {
        joinInjection();
        injector = std::thread (
            [this, messages = std::move (messages)]
            {
                for (const auto& message : messages)
                {
                    std::lock_guard<std::mutex> guard (inputLock);
                    if (currentInput != nullptr && currentInput->started)
                    {
                        currentInput->receiver.handleIncomingMidiMessage ("Fader Box", message);
                        ++delivered;
                    }
                }
            });
    }
    void joinInjection()
    {
        if (injector.joinable())
            injector.join();
    }
    /** Injects from the fake's thread and waits until every message was handed over. */
    void inject (std::vector<RawMidiMessage> messages)
    {
        startInjecting (std::move (messages));
        joinInjection();
    }

    int inputOpens = 0;
    int outputOpens = 0;
    /** Messages handed to an open, started input (one being reopened misses them, as a real one does). */
    std::atomic<int> delivered{0};

private:
    struct Input final : MidiInputPort
    {
        Input (FakeMidiPorts& o, const juce::String& id, MidiInputReceiver& r)
            : owner (o), identifier (id), receiver (r)
        {
            std::lock_guard<std::mutex> guard (owner.inputLock);
            owner.currentInput = this;
        }
        ~Input() override
        {
            std::lock_guard<std::mutex> guard (owner.inputLock);
            if (owner.currentInput == this)
                owner.currentInput = nullptr;
        }
        void start() override
        {
            std::lock_guard<std::mutex> guard (owner.inputLock);
            started = true;
        }
        juce::String getName() const override { return identifier; }

        FakeMidiPorts& owner;
        juce::String identifier;
        MidiInputReceiver& receiver;
        bool started = false;
    };

    struct Output final : MidiOutputPort
    {
        Output (FakeMidiPorts& o, const juce::String& id) : owner (o), identifier (id)
        {
            std::lock_guard<std::mutex> guard (owner.sentLock);
            ++owner.openOutputs;
        }
        ~Output() override
        {
            std::lock_guard<std::mutex> guard (owner.sentLock);
            --owner.openOutputs;
        }
        void sendMessageNow (const RawMidiMessage& message) override
        {
            {
                std::lock_guard<std::mutex> guard (owner.sentLock);
                owner.sent.push_back ({identifier, message});
            }
            if (owner.onSend)
                owner.onSend (message);
        }

        FakeMidiPorts& owner;
        juce::String identifier;
    };

    static bool contains (const juce::Array<MidiDeviceEntry>& devices, const juce::String& identifier)
    {
        for (const auto& device : devices)
            if (device.identifier == identifier)
                return true;
        return false;
    }

    mutable std::mutex inputLock;
    Input* currentInput = nullptr;
    mutable std::mutex sentLock;
    std::vector<Sent> sent;
    int openOutputs = 0;
    std::thread injector;
};

/** Runs the message loop of the test's (message) thread until the condition holds; false after
    the time-out. */
inline bool dispatchMessagesUntil (const std::function<bool()>& condition, int timeoutMs = 2000)
{
    const auto end = juce::Time::getMillisecondCounter() + static_cast<juce::uint32> (timeoutMs);

    while (!condition())
    {
        if (juce::Time::getMillisecondCounter() > end)
            return false;
        juce::MessageManager::getInstance()->runDispatchLoopUntil (1);
    }
    return true;
}

/** Runs the message loop for a short while, so that every message already posted is handled. */
inline void dispatchPendingMessages()
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
}
