#pragma once

#include "controller/ControllerSnapshot.h"
#include "support/ControllerFixture.h"
#include "support/ScriptedPrompts.h"

#include <juce_events/juce_events.h>

/** A controller on a simulated network with the adapter online, for the settings pages: devices
    are placed in the active group with placeInGroup(), a page gets a device's display state from
    describe(), and what the simulated devices received is read through sim(). */
class SettingsFixture : public ControllerFixture
{
protected:
    MainController& startOnline()
    {
        auto& c = start();
        c.getAdapterNode()->refresh (true);
        return c;
    }

    ControllerSnapshot::Device describe (KNetDevice& device)
    {
        const ControllerOwner::Turn state;
        return describeDevice (device);
    }

    sim::SimDevice& sim (uint32_t uniqueId) { return *network->findDevice (uniqueId); }

    /** Runs the message loop until the condition holds (a bounded number of turns). */
    template <typename Condition> static bool dispatchUntil (Condition done)
    {
        for (int i = 0; i < 2000 && !done(); ++i)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (1);

        return done();
    }

    /** A few turns of the message loop (posted messages handled). */
    static void dispatch()
    {
        for (int i = 0; i < 5; ++i)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (1);
    }

    /** A click as the user makes it: JUCE posts it, so the loop runs until it was handled. */
    static void click (juce::Button& button)
    {
        button.triggerClick();
        dispatch();
    }

    ScriptedPrompts prompts;
};
