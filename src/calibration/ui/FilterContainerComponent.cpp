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
    const int w = getWidth();
    const auto cut = [w] (int x) { return juce::jlimit (0, headingWidth, w - x); };
    frequencyHeading.setBounds (frequencyHeadingX, 0, cut (frequencyHeadingX), headingHeight);
    gainHeading.setBounds (gainHeadingX, 0, cut (gainHeadingX), headingHeight);
    qHeading.setBounds (qHeadingX, 0, cut (qHeadingX), headingHeight);

    for (size_t i = 0; i < rows.size(); ++i)
        rows[i]->setBounds (0, headingHeight + rowPitch * (int)i, w, FilterControlComponent::rowHeight);

    const int height = headingHeight + rowPitch * (int)rows.size();

    if (getHeight() != height)
        setSize (w, height);
}
