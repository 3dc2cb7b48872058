#pragma once

#include <juce_core/juce_core.h>

/** Content that at most one extra window may show at a time: Utils::ShowInWindow brings the open
    window with the same key to the front instead of opening a second one. The acoustic editor keys
    by its device, the tonal-balance presets page by its kind alone. */
class UniqueWindowContent
{
public:
    virtual ~UniqueWindowContent() = default;

    /** Contents with equal, non-empty keys are the same window. */
    virtual juce::String getUniqueWindowKey() const = 0;
};
