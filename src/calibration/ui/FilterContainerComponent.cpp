/*
 * Stacks filter rows under three headings and keeps headings and sliders in line across them. Each
 * constructor adds the headings, then the rows, and calls setSize last, because that triggers
 * resized, which measures the rows to find the name column's width and the final height.
 */
#include "calibration/ui/FilterContainerComponent.h"

#include "calibration/ui/EditorControls.h"

namespace
{
constexpr int deviceWidth = 250, deviceHeight = 400, groupWidth = 400, groupHeight = 200;
constexpr int headingWidth = 120;
constexpr int frequencyHeadingX = 100, gainHeadingX = 240, qHeadingX = 380;
} // namespace

FilterContainerComponent::FilterContainerComponent (const juce::String& className,
                                                    const std::vector<FilterSection>& activeFilters)
{
    addHeadings();

    // The order holds indices into activeFilters, so a row's place in the column can differ from
    // its filter's index in the list.
    for (int i : FilterRowTable::rowOrder (className, (int)activeFilters.size()))
        addRow (std::make_unique<FilterControlComponent> (className, activeFilters[(size_t)i]));

    setSize (deviceWidth, deviceHeight);
}

FilterContainerComponent::FilterContainerComponent (const std::vector<FilterSection>& groupShelves)
{
    addHeadings();
    qHeading.setVisible (false);

    for (const auto& shelf : groupShelves)
        addRow (std::make_unique<FilterControlComponent> (shelf));

    setSize (groupWidth, groupHeight);
}

FilterContainerComponent::~FilterContainerComponent() = default;

void FilterContainerComponent::addHeadings()
{
    EditorControls::setUpLabel (frequencyHeading, TRANS ("Frequency (Hz)"));
    EditorControls::setUpLabel (gainHeading, TRANS ("Gain (dB)"));
    EditorControls::setUpLabel (qHeading, TRANS ("Q"));
    addAndMakeVisible (frequencyHeading);
    addAndMakeVisible (gainHeading);
    addAndMakeVisible (qHeading);
}

void FilterContainerComponent::addRow (std::unique_ptr<FilterControlComponent> row)
{
    addAndMakeVisible (*row);
    rows.push_back (std::move (row));
}

void FilterContainerComponent::resized()
{
    // The names' column is as wide as the longest name in the language in use; the sliders and
    // their headings move right with it.
    int nameWidth = FilterControlComponent::leastNameWidth;

    for (auto& row : rows)
        nameWidth = juce::jmax (nameWidth, row->nameWidthNeeded());

    // A longest name of 130 gives a shift of 30: the headings then start at 130, 270 and 410.
    const int w = getWidth(), shift = nameWidth - FilterControlComponent::leastNameWidth;
    // Ends a heading at the right edge: at width 400 a heading at 380 keeps 20, and at width 250
    // it gets 0 instead of a negative width.
    const auto cut = [w] (int x) { return juce::jlimit (0, headingWidth, w - x); };
    frequencyHeading.setBounds (shift + frequencyHeadingX, 0, cut (shift + frequencyHeadingX), headingHeight);
    gainHeading.setBounds (shift + gainHeadingX, 0, cut (shift + gainHeadingX), headingHeight);
    qHeading.setBounds (shift + qHeadingX, 0, cut (shift + qHeadingX), headingHeight);

    for (size_t i = 0; i < rows.size(); ++i)
    {
        // Set before the bounds, so that a layout caused by a new size already uses the common
        // name width.
        rows[i]->setNameWidth (nameWidth);
        rows[i]->setBounds (0, headingHeight + rowPitch * (int)i, w, FilterControlComponent::rowHeight);
    }

    // Three rows need 24 + 3 * 35 = 129. setSize runs resized again; the width is unchanged, so
    // the second pass finds the same height and stops.
    const int height = headingHeight + rowPitch * (int)rows.size();

    if (getHeight() != height)
        setSize (w, height);
}
