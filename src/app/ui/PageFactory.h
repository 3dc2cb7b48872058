#pragma once

#include "ui/PageIds.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <map>

/** Builds pages by id. Each area registers the builders of its pages where the program is put
    together; an id without a builder builds nothing. */
class PageFactory
{
public:
    using Builder = std::function<std::unique_ptr<juce::Component>()>;

    void add (const juce::String& pageId, Builder builder);
    bool has (const juce::String& pageId) const;

    /** A new page, its component id set to pageId; nullptr when no builder is registered. */
    std::unique_ptr<juce::Component> create (const juce::String& pageId) const;

private:
    std::map<juce::String, Builder> builders;
};
