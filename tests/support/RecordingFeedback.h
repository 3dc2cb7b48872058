/*
 * Each sender appends its own fixed word to one public list, which a test compares with the
 * sequence it expects; sendAllFeedback adds a single "all", not the words of the others.
 */
#pragma once

#include "controller/MidiFeedback.h"

#include <juce_core/juce_core.h>

/** Remembers every feedback call, in order. */
class RecordingFeedback final : public MidiFeedback
{
public:
    void sendVolumeFeedback() override { calls.add ("volume"); }
    void sendPresetLevelFeedback() override { calls.add ("preset"); }
    void sendMuteFeedback() override { calls.add ("mute"); }
    void sendDimFeedback() override { calls.add ("dim"); }
    void sendBassBypassFeedback() override { calls.add ("bypass"); }
    void sendGroupFeedback() override { calls.add ("group"); }
    void sendAllFeedback() override { calls.add ("all"); }

    juce::StringArray calls;
};
