/*
 * Keeps one builder per page id and runs it anew at each create, so every call hands its caller a
 * separate page to own.
 */
#include "app/ui/PageFactory.h"

void PageFactory::add (const juce::String& pageId, Builder builder)
{
    builders[pageId] = std::move (builder);
}

bool PageFactory::has (const juce::String& pageId) const
{
    return builders.find (pageId) != builders.end();
}

std::unique_ptr<juce::Component> PageFactory::create (const juce::String& pageId) const
{
    const auto found = builders.find (pageId);

    // Calling an empty std::function throws, so an id registered with one counts as unregistered
    // here, although has says true.
    if (found == builders.end() || !found->second)
        return nullptr;

    auto page = found->second();

    if (page != nullptr)
        page->setComponentID (pageId);

    return page;
}
