#pragma once

#include "app/SetupSource.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** The main control view's stand-in until the real one is built: named "MonitorController" like
    it, it shows the open setup's name, its devices (and how many are online) and its groups. */
class SetupSummaryView final : public juce::Component
{
public:
    explicit SetupSummaryView (const SetupSource& setup);

    void paint (juce::Graphics&) override;

private:
    const SetupSource& setup;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SetupSummaryView)
};
