/*
 * Stands in for the controller in tests by holding its audio state in atomics, which a test may
 * set directly or change through the overridden operations. An operation stores its result and
 * adds a line to a mutex-guarded log before it calls the feedback object, so feedback that reads
 * the state back finds the new value. The getters answer from the same fields and leave no trace
 * in the log.
 */
#pragma once

#include "controller/MidiFeedback.h"
#include "controller/MonitorControl.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <atomic>
#include <mutex>

/** A controller stand-in that keeps the audio state, records every operation ("setVolume -63 remote")
    and sends the MIDI feedback the controller's operations send (setVolume: preset levels always, the
    level too unless fromRemote; setMute unless fromRemote; setDim and bypass always; activateGroup
    unless fromRemote). Safe to drive from several threads. */
class FakeMonitorControl final : public MonitorControl
{
public:
    static constexpr float offLevel = -130.0f;

    /* Not owned, and null means that no feedback is sent. It is a plain pointer, unlike the
       atomics below, so set it before other threads call the operations. */
    MidiFeedback* feedback = nullptr;
    std::atomic<float> volume{-20.0f};
    std::atomic<float> limit{0.0f};
    std::atomic<bool> mute{false};
    std::atomic<bool> dim{false};
    std::atomic<bool> bypass{false};
    std::atomic<int> activeGroup{1};
    std::atomic<int> groupCount{3};
    std::atomic<float> preset1{-20.0f};
    std::atomic<float> preset2{-30.0f};

    juce::StringArray getCalls() const
    {
        /* The copy is made under the lock, so the caller can go through it while other threads go
           on recording. */
        std::lock_guard<std::mutex> guard (lock);
        return calls;
    }
    void clearCalls()
    {
        std::lock_guard<std::mutex> guard (lock);
        calls.clear();
    }

    float getCurrentVolume() const override { return volume; }
    bool isSystemMuted() const override { return mute; }
    bool isSystemDimmed() const override { return dim; }
    bool isBassManagementBypassed() const override { return bypass; }
    bool isPotentiometerConnected() const override { return false; }
    int getActiveGroupNumber() const override { return activeGroup; }
    int getGroupCount() const override { return groupCount; }
    float getPresetLevel (int which) const override
    {
        /* Any number other than 1 or 2 gives the fixed -50. */
        return which == 1 ? preset1.load() : which == 2 ? preset2.load() : -50.0f;
    }

    void setVolume (float level, bool fromRemote) override
    {
        /* The floor is applied last: with the limit at -10, a level of -5 becomes -10 and -200
           becomes -130. The log gets the level as asked for, not the clamped one. */
        volume = std::max (offLevel, std::min (limit.load(), level));
        record ("setVolume " + juce::String (level) + remoteText (fromRemote));

        if (feedback != nullptr)
        {
            if (!fromRemote)
                feedback->sendVolumeFeedback();
            feedback->sendPresetLevelFeedback();
        }
    }

    void volumeUp() override
    {
        /* The step stops at 0 even when the limit is higher. A limit below the present volume
           pulls it down: from -20 with the limit at -30, a step up gives -30. */
        volume = std::min (limit.load(), std::min (0.0f, volume + 0.5f));
        record ("volumeUp");
        if (feedback != nullptr)
            feedback->sendVolumeFeedback();
    }

    void volumeDown() override
    {
        volume = std::max (offLevel, volume - 0.5f);
        record ("volumeDown");
        if (feedback != nullptr)
            feedback->sendVolumeFeedback();
    }

    void setMute (bool on, bool fromRemote) override
    {
        mute = on;
        record ("setMute " + juce::String (on ? "on" : "off") + remoteText (fromRemote));
        if (feedback != nullptr && !fromRemote)
            feedback->sendMuteFeedback();
    }

    void setDim (bool on, bool fromRemote) override
    {
        dim = on;
        record ("setDim " + juce::String (on ? "on" : "off") + remoteText (fromRemote));
        if (feedback != nullptr)
            feedback->sendDimFeedback();
    }

    void setBassManagementBypass (bool on, bool fromRemote) override
    {
        bypass = on;
        record ("setBassManagementBypass " + juce::String (on ? "on" : "off") + remoteText (fromRemote));
        if (feedback != nullptr)
            feedback->sendBassBypassFeedback();
    }

    void activateGroup (int number, bool fromRemote) override
    {
        /* Recorded before the range check, so a refused number still shows in the log. With three
           groups, 4 is logged but changes no state and sends no feedback. */
        record ("activateGroup " + juce::String (number) + remoteText (fromRemote));

        if (number < 1 || number > groupCount)
            return;

        activeGroup = number;
        if (feedback != nullptr && !fromRemote)
            feedback->sendGroupFeedback();
    }

private:
    static juce::String remoteText (bool fromRemote) { return fromRemote ? " remote" : " view"; }

    void record (const juce::String& call)
    {
        /* The lock ends with this call, before any feedback goes out, so feedback that calls an
           operation again does not block on it. */
        std::lock_guard<std::mutex> guard (lock);
        calls.add (call);
    }

    mutable std::mutex lock;
    juce::StringArray calls;
};
