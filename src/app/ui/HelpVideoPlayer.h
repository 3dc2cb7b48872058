#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The help page's video area: a component that loads one help video and plays it. A system
    without video playback (JUCE has none on Linux) uses NoVideoPlayer, whose load always fails. */
class HelpVideoPlayer : public juce::Component
{
public:
    /** Opens the file; the result's error message says why it could not. */
    virtual juce::Result load (const juce::File& video) = 0;

    virtual bool isVideoOpen() const = 0;
    virtual void play() = 0;
};

/** The video area where the system plays no video: every load fails with a message saying so. */
class NoVideoPlayer final : public HelpVideoPlayer
{
public:
    juce::Result load (const juce::File& video) override;
    bool isVideoOpen() const override { return false; }
    void play() override {}
    void paint (juce::Graphics&) override;
};
