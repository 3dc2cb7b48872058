#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The bracket between the main view's reference button and its first preset button: a top and a
    bottom stroke joined by a vertical one, open to the left, in the label text colour. */
class LinkComponent : public juce::Component
{
public:
    static constexpr int initialWidth = 30;
    static constexpr int initialHeight = 100;

    LinkComponent();

    void paint (juce::Graphics& g) override;
    void resized() override {}

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LinkComponent)
};
