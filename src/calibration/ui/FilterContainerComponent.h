#pragma once

#include "calibration/ui/FilterControlComponent.h"

#include <memory>
#include <vector>

/** A column of filter rows under the headings "Frequency (Hz)", "Gain (dB)" and "Q": one row per
    active filter of a device (in the order its class shows them), or the group's two shelves (no
    Q heading). Its height follows its rows. Message thread only. */
class FilterContainerComponent : public juce::Component
{
public:
    static constexpr int headingHeight = 24, rowPitch = 35;

    /** Device variant: the device's class and its active filters (index = list position). */
    FilterContainerComponent (const juce::String& className, const std::vector<FilterSection>& activeFilters);

    /** Group variant: the group's low shelf and high shelf. */
    explicit FilterContainerComponent (const std::vector<FilterSection>& groupShelves);

    ~FilterContainerComponent() override;

    void resized() override;

    int getNumRows() const { return (int)rows.size(); }
    FilterControlComponent& getRow (int i) { return *rows[(size_t)i]; }
    bool isQHeadingVisible() const { return qHeading.isVisible(); }

private:
    void addHeadings();
    void addRow (std::unique_ptr<FilterControlComponent> row);

    juce::Label frequencyHeading, gainHeading, qHeading;
    std::vector<std::unique_ptr<FilterControlComponent>> rows;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FilterContainerComponent)
};
