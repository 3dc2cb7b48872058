/*
 * Paints a heading and below it one text line per fact about the open setup. The figures come from
 * the SetupSource at each paint and are not kept between paints.
 */
#include "app/ui/SetupSummaryView.h"

#include "app/ui/PageFactory.h"
#include "ui/KorvanLookAndFeel.h"

namespace
{
constexpr float titleHeight = 22.0f;
constexpr float lineHeight = 16.0f;
constexpr int margin = 20;
constexpr int lineSpacing = 24;
} // namespace

// Only a reference is kept, so the source must outlive the view.
SetupSummaryView::SetupSummaryView (const SetupSource& source) : setup (source)
{
    setName (PageIds::monitorController);
    setComponentID (PageIds::monitorController);
}

void SetupSummaryView::paint (juce::Graphics& g)
{
    const auto state = setup.getState();
    auto area = getLocalBounds().reduced (margin);

    g.setColour (findColour (KorvanLookAndFeel::foregroundColourId));
    g.setFont (juce::Font (titleHeight, juce::Font::bold));
    // Each removeFromTop cuts its strip off the area: the heading takes 24 + 8 = 32 pixels, so the
    // first line starts at y = 20 + 32 = 52 and the next at 76.
    g.drawText (TRANS ("Main control view"), area.removeFromTop (lineSpacing + 8), juce::Justification::centredLeft);

    juce::StringArray lines;

    // This line comes on top of the four below, which are shown without a setup too.
    if (!state.loaded)
        lines.add (TRANS ("No setup is loaded"));

    lines.add (TRANS ("Setup") + ": " + (state.name.isNotEmpty() ? state.name : TRANS ("Untitled")));
    lines.add (TRANS ("Devices") + ": " + juce::String (state.devices));
    lines.add (TRANS ("Online") + ": " + juce::String (state.onlineDevices));
    lines.add (TRANS ("Groups") + ": " + juce::String (state.groups));

    g.setColour (findColour (juce::Label::textColourId));
    g.setFont (juce::Font (lineHeight, juce::Font::plain));

    for (const auto& line : lines)
        g.drawText (line, area.removeFromTop (lineSpacing), juce::Justification::centredLeft);
}
