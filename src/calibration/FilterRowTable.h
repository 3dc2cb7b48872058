#pragma once

#include "devices/FilterSection.h"

#include <juce_core/juce_core.h>

#include <vector>

/** What a filter row of the acoustic editor or of the tonal-balance dialog shows for one filter:
    its label and the ranges of its three sliders, chosen by the device's class and the filter's
    position in the model's active-filter list (low shelves, high shelves, notches), or for the
    group's two shelves by their type. Also the order in which a device's rows are stacked. */
namespace FilterRowTable
{
struct Range
{
    double minimum = 0.0;
    double maximum = 0.0;

    bool operator== (const Range& other) const { return minimum == other.minimum && maximum == other.maximum; }
    double clamp (double value) const;
};

struct RowTraits
{
    juce::String label; // already translated; empty for rows the table has no name for
    Range frequency{0.0, 24000.0};
    Range gain{-20.0, 0.0};
    Range q{0.1, 20.0};
    bool qVisible = true;
};

/** The slider step of all three sliders. */
constexpr double sliderStep = 0.1;

/** The row of filter `index` of a device of this class (compared without regard to case). */
RowTraits deviceRow (const juce::String& className, int index);

/** The row of one of the group's shelves, by its type ("LOWSHELF", "HISHELF"). */
RowTraits groupRow (const juce::String& type);

/** The order of a device's rows: list positions. First-generation monitors put the list entries 4
    and 6 (their two HF notches) last, when the list has them; every other class keeps the list's
    order. */
std::vector<int> rowOrder (const juce::String& className, int filterCount);

/** The classes whose list starts with two low and two high shelves (monitors, the woofer
    extension); the others list notches only. */
bool hasShelves (const juce::String& className);

/** First-generation monitors: "TwowayGen1", "ThreewayGen1", "ThreewayGen1_1". */
bool isFirstGenerationMonitor (const juce::String& className);

/** The rows of index 0 (first low shelf) and 2 (first high shelf) of a class with shelves: shared
    with the group's tonal-balance preset. */
bool isPresetShelfRow (const juce::String& className, int index);
} // namespace FilterRowTable
